// Actions whose screens are not built yet. Each does nothing until the part
// of the window that carries it out is written; the menu items and buttons
// that reach them are already wired.

#include "ui/window/MainWindowController.h"

void MainWindowController::backUpAllPressed() {}
void MainWindowController::backUpUnpushed() {}
void MainWindowController::offerRestoreIfNew() {}
void MainWindowController::archiveProject(const std::string&) {}
void MainWindowController::backUpProjects(const std::vector<std::string>&) {}
void MainWindowController::confirmDoAll(const std::string&, const std::vector<PlanStep>&) {}
void MainWindowController::dockerPressed() {}
void MainWindowController::confirmDeleteForGood(const std::vector<TrashItem>&) {}
void MainWindowController::revealLastArchive() {}
void MainWindowController::loadTrash() {}

void MainWindowController::vaultConnected() { showWindow(); }
