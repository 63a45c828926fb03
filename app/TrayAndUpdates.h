#pragma once
// The tray item, its notifications and the update checks, as the shell's
// hooks: the composition root makes one for the life of the app and lets it
// fill `makeMenuBarItem`, `updateMenuTitle`, `checkForUpdates` and
// `startUpdates`. The tray reaches the main window through the app root,
// which exists by the time the shell asks for the tray. It must outlive the
// app root: the tray posts through its notifier. GUI thread only.
//
// Hiding the item while no window of the app is shown would leave the app
// running with nothing of it on screen: it quits then, as closing its last
// window would have done.

#include "app/shell/Services.h"
#include "app/shell/UpdateCheck.h"
#include "app/shell/UpdateInstall.h"
#include "platform/Notifications.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppRoot;
class DesktopNotifier;
class TrayIcon;
class UpdateController;

namespace platform {
class Defaults;
}

class TrayAndUpdates : public QObject {
    Q_OBJECT
public:
    // `preferences`: the run's general defaults store (the bundle's), for
    // the tray's switches and the update checks. `notifications`: the bus
    // name of the desktop's notification service.
    TrayAndUpdates(std::shared_ptr<platform::Defaults> preferences, update::AppVersion app, update::Installation where,
                   QString notifications = QStringLiteral("org.freedesktop.Notifications"));
    ~TrayAndUpdates() override;

    // Fills the four hooks. `root` gives the app root once it exists.
    void install(shell::ShellServices& services, std::function<AppRoot*()> root);

    UpdateController& updates() { return *updates_; }
    // The tray item while the shell keeps the one it made; null before.
    std::shared_ptr<TrayIcon> tray() const { return tray_.lock(); }

    // Quits the app (QApplication::quit; tests record it).
    std::function<void()> quit;
    // Whether the desktop has a tray; empty: ask Qt (tests say it has one).
    std::function<bool()> desktopHasTray;

    // The running program's own install: the folder holding bin/ostrel-zoru,
    // the maker's key from the settings.
    static update::Installation runningInstall(const platform::Defaults& standard);

private:
    void quitIfNothingShows();

    std::shared_ptr<platform::Defaults> preferences_;
    DesktopNotifier* notifier_;
    std::unique_ptr<UpdateController> updates_;
    std::weak_ptr<TrayIcon> tray_;
    platform::NotificationCenter::Token observer_ = 0;
};
