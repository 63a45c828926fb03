// Actions whose screens are not built yet. Each does nothing until the part
// of the window that carries it out is written; the menu items and buttons
// that reach them are already wired.

#include "ui/window/MainWindowController.h"

void MainWindowController::offerRestoreIfNew() {}

void MainWindowController::vaultConnected() { showWindow(); }
