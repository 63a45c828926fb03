#pragma once
// The app's spine on the GUI thread: it starts every long-lived piece in the
// fixed order (shell/Startup.h), builds the main menu and carries out its
// items, answers the app's links, and decides what closing the last window
// and quitting do. It owns the one main window controller for the life of
// the process, and the menu-bar item when there is one. The outside services
// it hands to what it makes (`bundle`), and the vault destination when this
// run has one, come from the composition root.

#include "app/settings/SettingsWindow.h"
#include "app/shell/AppLink.h"
#include "app/shell/LaunchFlags.h"
#include "app/shell/MenuModel.h"
#include "app/shell/Services.h"
#include "app/shell/Startup.h"
#include "git/OstrelGit.h"
#include "platform/Services.h"

#include <QObject>

#include <memory>
#include <optional>

class DemoScript;
class MainWindowController;
class QAction;
class QMenuBar;
class VaultDestination;
namespace ZoruSync {
class AppSync;
class LocalAppSyncState;
}

// The Settings window's way back for a project kept on another computer:
// at once when something is at `folder` already; otherwise its parent
// folders are made and the versions tool clones into it on a worker, and a
// clone that worked is handed to `broughtBack` (sync drops the project from
// its missing list and says so) before the window hears of it. Answers on
// the GUI thread; nothing once `owner` is gone.
OtherComputersSource::BringBack bringBackThrough(QObject* owner, OstrelGit::Tool tool,
                                                std::function<void(const ZoruSync::GitProject&)> broughtBack);

class AppRoot : public QObject, public shell::StartupSteps, public shell::LinkTarget {
    Q_OBJECT
public:
    AppRoot(shell::LaunchFlags flags, shell::ShellServices services, platform::Services bundle,
                std::unique_ptr<VaultDestination> vault);
    ~AppRoot() override;

    // The start-up sequence; once, after the application object exists.
    void start();
    // A link opened by the desktop (a later start's argument, or our own).
    void openLink(const QString& link);
    // A later start without a link: the app was opened again.
    void reopen();
    void willTerminate();

    MainWindowController* main() const { return main_.get(); }
    ZoruSync::AppSync* sync() const { return sync_.get(); }
    const shell::ShellServices& services() const { return services_; }
    bool quitsAfterLastWindowClosed() const;
    void perform(shell::MenuAction action);
    QMenuBar* menuBar() const { return menuBar_; }
    // Made by the first openSettings, then kept; null until then.
    SettingsWindowController* settings() const { return settings_.get(); }

    // StartupSteps
    void registerFonts() override;
    void applyAppearance() override;
    void installLinkHandler() override;
    void buildMenu() override;
    void makeAndShowMainWindow() override;
    void activate() override;
    void setOnSummary(std::function<void(std::int64_t, int)> hook) override;
    void setOnScanned(std::function<void()> hook) override;
    std::optional<std::int64_t> currentClutterSize() override;
    bool runDemoIfAsked() override;
    void startScan() override;
    void offerRestoreIfNew() override;

    // LinkTarget
    void showMainWindow() override;
    void vaultConnected() override;
    void backUpUnpushed() override;
    void openSettings() override;
    void toast(const std::string& text, bool overSettings) override;

private:
    void makeSync();
    void undo();
    void contact();

    shell::LaunchFlags flags_;
    shell::ShellServices services_;
    platform::Services bundle_;
    shell::Shutdown shutdown_;
    std::unique_ptr<VaultDestination> vault_;
    // Settings sync (none in demo mode), over the stores the app reads.
    std::unique_ptr<ZoruSync::LocalAppSyncState> syncState_;
    std::unique_ptr<ZoruSync::AppSync> sync_;
    std::uint64_t preferencesWatch_ = 0;
    std::unique_ptr<MainWindowController> main_;
    std::shared_ptr<shell::MenuBarItem> menuBarItem_;
    std::unique_ptr<DemoScript> demo_;
    std::unique_ptr<SettingsWindowController> settings_;
    OtherComputersSource others_;
    QMenuBar* menuBar_ = nullptr;
    QAction* accountAction_ = nullptr;
};
