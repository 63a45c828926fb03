/*
 * Ties the tray item and the update controller to the shell through stored closures, and decides
 * when a hidden tray must end the app. install() builds nothing itself: the tray is made when the
 * shell calls makeMenuBarItem, and the shell's hold on it sets how long it lives. A preference
 * change is posted to this object and ends in quitIfNothingShows(), which does nothing until a
 * tray exists. The closures hold a bare pointer to this object, so they must not be called once it
 * is gone.
 */
#include "app/TrayAndUpdates.h"

#include "app/AppRoot.h"
#include "app/DesktopNotifier.h"
#include "app/TrayIcon.h"
#include "app/UpdateController.h"
#include "app/shell/UpdateFeed.h"
#include "config/Preferences.h"
#include "ui/kit/Background.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/MainWindowController.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayAndUpdates::TrayAndUpdates(std::shared_ptr<platform::Defaults> preferences, update::AppVersion app,
                               update::Installation where, QString notifications)
    : preferences_(std::move(preferences)),
      notifier_(new DesktopNotifier(this, std::move(notifications))),
      updates_(std::make_unique<UpdateController>(*preferences_, std::move(app), std::move(where))) {
    quit = [] { QApplication::quit(); };
    // The switches may be written on any thread; windows are looked at here.
    observer_ = platform::NotificationCenter::shared().observe(Preferences::changed, [this](const platform::Notification&) {
        Background::post(this, [this] { quitIfNothingShows(); });
    });
}

// The observer's closure captures this, so it is removed before the members it reads are
// destroyed.
TrayAndUpdates::~TrayAndUpdates() { platform::NotificationCenter::shared().remove(observer_); }

void TrayAndUpdates::quitIfNothingShows() {
    // An expired tray means none was made yet or the shell let it go, so no icon was hidden and
    // there is no reason to quit.
    if (tray_.expired() || Preferences::showsInMenuBar(*preferences_)) return;
    // The tray's own menu is a top-level widget and may still be open when its hide entry is
    // chosen; counting it would keep the app running. A minimised window still counts as visible
    // in Qt.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !qobject_cast<QMenu*>(window)) return;
    if (quit) quit();
}

// Needs the QApplication to exist, as Qt gives no program path before that. Version and build stay
// unset here; UpdateController's constructor copies them from its AppVersion.
update::Installation TrayAndUpdates::runningInstall(const platform::Defaults& standard) {
    update::Installation where;
    where.installFolder = update::installFolderOf(QCoreApplication::applicationFilePath().toStdString());
    where.makerKey = update::makerKey(standard);
    return where;
}

void TrayAndUpdates::install(shell::ShellServices& services, std::function<AppRoot*()> root) {
    services.makeMenuBarItem = [this, root]() -> std::shared_ptr<shell::MenuBarItem> {
        // Each hook asks again: the window may be gone by the time the menu is used.
        auto window = [root]() -> MainWindowController* {
            AppRoot* app = root();
            return app ? app->main() : nullptr;
        };
        TrayHooks hooks;
        hooks.open = [root] {
            if (AppRoot* app = root(); app && app->main()) app->showMainWindow();
        };
        hooks.scan = [window] {
            if (auto* main = window()) main->scan().start();
        };
        hooks.cleanUp = [window] {
            if (auto* main = window()) main->freeUp().freeAll();
        };
        hooks.quit = [this] {
            if (quit) quit();
        };
        hooks.windowExists = [window] { return window() != nullptr; };
        // Reads the member at each call, so a function set after install() is still used.
        hooks.desktopHasTray = [this] {
            return desktopHasTray ? desktopHasTray() : QSystemTrayIcon::isSystemTrayAvailable();
        };
        hooks.windowBusy = [window] {
            auto* main = window();
            return main && main->isBusy();
        };
        auto item = std::make_shared<TrayIcon>(preferences_, std::move(hooks), notifier_);
        // Held weakly, so that tray() turns null as soon as the shell drops the item.
        tray_ = item;
        return item;
    };
    services.updateMenuTitle = [this]() -> std::optional<std::string> { return updates_->menuTitle(); };
    // True marks a check the user asked for: its offer is shown even while another program is in
    // front, where a silent one waits.
    services.checkForUpdates = [this] { updates_->check(true); };
    services.startUpdates = [this] { updates_->start(); };
}
