#pragma once
// What an action flow (the versions screens, freeing up, safekeeping,
// restoring) asks of the window it runs in, handed to the flow when it is
// made: the window itself for its toasts, the stop token its long work takes,
// and the window's own reactions to what a flow changed. GUI thread only.

#include "ui/views/rules/SidebarRules.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

class QWidget;
struct TrashBatch;

struct FlowWindow {
    // The main window: toasts show over it.
    QWidget* widget = nullptr;
    // Asked to stop when the window closes; work started later gets a fresh
    // one, so it is asked each time work starts.
    std::function<std::stop_token()> stop;
    // The folders re-read (and their git state when the flag says so).
    std::function<void(const std::vector<std::string>&, bool)> reread;
    // A whole scan again (new folders came in).
    std::function<void()> rescan;
    // A change to the model made for a worker's answer: the views catch up
    // on later turns, so the answer never holds the window for long.
    std::function<void(const std::function<void()>&)> changeLater;
    // Shows one of the sidebar's places.
    std::function<void(Sidebar::Section)> showPlace;
    // Opens the Settings window.
    std::function<void()> openSettings;
    // Folders went to the Trash as one batch: the window's state follows.
    std::function<void(const TrashBatch&)> trashed;
    // The top bar's Undo: the journal's newest batch back; and the top bar's
    // Undo button again after the journal changed.
    std::function<void()> undo;
    std::function<void()> refreshUndo;
    // Runs `work` once a scan's result is in: at once when one is and no
    // scan runs, else after the next scan (started when none runs).
    std::function<void(std::function<void()> work)> whenScanned;
    // The space figures (the history, the Trash count) read again.
    std::function<void()> readDisk;
    // Items left the Trash for good: Undo, the Trash place and the space
    // figures catch up.
    std::function<void()> trashEmptied;
};
