#pragma once

// Demo mode's start-up: places the sandbox and makes the main window's sources
// from it (the sandbox's folders and fixed answers for Docker, GitHub and the
// storage page), then builds the sandbox, turns every store that would touch
// the user's data towards it (support folder, Trash, defaults, shown home),
// tells a screenshot tool on standard output which window to watch, and
// starts the first scan. With a shots folder the end of that scan starts the
// tour.
//
// The sandbox is built on the thread pool while the window stays responsive;
// the first scan starts when it is ready. It is removed when the app quits.

#include "app/settings/SettingsWindow.h"
#include "app/shell/DemoProjects.h"
#include "app/shell/LaunchFlags.h"
#include "app/shell/UpdateCheck.h"
#include "ui/model/WindowSources.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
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
    explicit DemoScript(shell::LaunchFlags flags);
    ~DemoScript() override;

    // The main window's sources: the sandbox's, still being made until run()
    // has built it. Without a sandbox they stay so, and nothing is scanned.
    // The sandbox's versions are kept through these sources' versions tool.
    WindowSources sources(const platform::Services& services);
    void run(MainWindowController& main);
    // Opens the app's Settings window and gives it back (the root owns it).
    std::function<QWidget*()> openSettings;
    // Gives the open Settings window a fixed state to show (nothing: live).
    std::function<void(std::optional<SettingsWindowController::Preview>)> previewSettings;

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
    static std::vector<GitHub::Repo> sampleRepos();
    void next(std::size_t index);
    void waitThenNext(std::size_t index, double waited);
    // Pictures the window in both looks, named "<nn>-<name>-<look>-<lang>.png".
    void shot(const std::string& name, QWidget* target = nullptr);
    const Project* named(const std::string& name) const;
    // The Settings window's preview: a device code on show, GitHub connected,
    // repositories chosen, or the other computers' sample state.
    void settingsPreview(bool code, bool connected, bool chosen, bool others = false);
    QWidget* settingsPage() const;
    // Shows a window or menu that the tour pictures, closing the one before.
    void picture(QWidget* widget);
    QWidget* trayMenu() const;
    static update::AppVersion appVersion();
    static update::Feed sampleUpdate();

    shell::LaunchFlags flags_;
    MainWindowController* main_ = nullptr;
    std::optional<DemoProjects> sandbox_;
    std::optional<OstrelGit::Tool> versions_;
    std::shared_ptr<platform::Defaults> defaults_;  // the window's store, for the tray's picture
    std::vector<Step> steps_;
    int count_ = 0;
    QPointer<QWidget> settings_;
    QPointer<QWidget> pictured_;
    std::pair<std::int64_t, int> summary_{0, 0};  // the window's figures for the tray
};
