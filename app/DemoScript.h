#pragma once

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

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MainWindowController;
struct Project;
class QWidget;

class DemoScript : public QObject {
    Q_OBJECT
public:
    DemoScript(shell::LaunchFlags flags, MainWindowController& main);
    ~DemoScript() override;

    void run();
    // Opens the app's Settings window and gives it back (the delegate owns it).
    std::function<QWidget*()> openSettings;

    // One step of the tour: after `delay` seconds the action runs; the next
    // step waits until `ready` holds (at most `patience` seconds), so slow
    // work in a dialog is pictured when it has finished.
    struct Step {
        // Most steps only act; the table stays short by leaving the wait out.
        Step(double delay, std::function<void()> action, std::function<bool()> ready = {}, double patience = 60)
            : delay(delay), action(std::move(action)), ready(std::move(ready)), patience(patience) {}
        double delay = 0.4;
        std::function<void()> action;
        std::function<bool()> ready;
        double patience = 60;
    };

private:
    void sandboxReady();
    void firstScanDone();
    std::vector<Step> tour();
    void next(std::size_t index);
    void waitThenNext(std::size_t index, double waited);
    // Pictures the window in both looks, named "<nn>-<name>-<look>-<lang>.png".
    void shot(const std::string& name, QWidget* target = nullptr);
    const Project* named(const std::string& name) const;

    shell::LaunchFlags flags_;
    MainWindowController& main_;
    std::optional<DemoProjects> sandbox_;
    std::vector<Step> steps_;
    int count_ = 0;
    QWidget* settings_ = nullptr;
};
