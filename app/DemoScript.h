#pragma once

#include <functional>
// Demo mode's start-up: builds the sandbox, turns every store that would touch
// the user's data towards it (support folder, Trash, defaults, shown home),
// gives the main window its demo overrides, tells a screenshot tool on
// standard output which window to watch, and starts the first scan. With a
// shots folder the end of that scan starts the tour.
//
// The sandbox is built on the thread pool while the window stays responsive;
// the first scan starts when it is ready. It is removed when the app quits.

#include "app/shell/DemoProjects.h"
#include "app/shell/LaunchFlags.h"

#include <QObject>

#include <memory>
#include <optional>

class MainWindowController;

class DemoScript : public QObject {
    Q_OBJECT
public:
    DemoScript(shell::LaunchFlags flags, MainWindowController& main);
    ~DemoScript() override;

    void run();

private:
    void sandboxReady();
    void firstScanDone();
    void shot(std::size_t index);

    shell::LaunchFlags flags_;
    MainWindowController& main_;
    std::optional<DemoProjects> sandbox_;
};
