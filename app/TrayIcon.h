#pragma once
// The status item in the desktop's tray: a QSystemTrayIcon with a QMenu made
// from the tray's model (shell/MenuBarModel.h), the hourly weekly check, and
// the weekly notification. It follows the "menu bar" switch of the settings
// at once, and rebuilds its menu on every refresh, so the "Checked" line
// tells the time as of the last refresh. GUI thread only.
//
// The tray shows no text beside its icon, so the size safe to free is in
// the icon's tooltip, as the screen reader's label also says it.

#include "app/shell/MenuBarModel.h"
#include "app/shell/Services.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class DesktopNotifier;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// What the tray asks of the main window; each may be empty.
struct TrayHooks {
    std::function<void()> open;      // show the main window and bring the app forward
    std::function<void()> scan;      // start a scan
    std::function<void()> cleanUp;   // the free-up dialog for every project
    std::function<void()> quit;
    std::function<bool()> windowExists;
    std::function<bool()> windowBusy;  // a scan or a dialog in progress
    // Whether the desktop has a tray to show the icon in; empty: ask Qt.
    std::function<bool()> desktopHasTray;
};

class TrayIcon : public QObject, public shell::MenuBarItem {
    Q_OBJECT
public:
    // `preferences`: the app's general defaults store, which holds the
    // switches and the last scan.
    TrayIcon(std::shared_ptr<platform::Defaults> preferences, TrayHooks hooks, DesktopNotifier* notifier,
             std::function<platform::TimePoint()> clock = [] { return platform::Clock::now(); });
    ~TrayIcon() override;

    // shell::MenuBarItem
    void update(std::int64_t safeToFree, int onlyOnThisComputer) override;
    void scanned(std::int64_t clutterSize) override;
    void startWeeklyCheck() override;

    // Shows or hides the icon by the setting and rebuilds its menu.
    void refresh();
    // One tick of the weekly check (the timer's; tests call it on their clock).
    void tick();

    // Fills `menu` with the model's lines; `perform` runs the one chosen.
    static void fillMenu(QMenu& menu, const std::vector<shell::MenuBarLine>& lines,
                         const std::function<void(shell::MenuBarAction)>& perform);

    bool isShown() const override;
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* icon() const { return icon_.get(); }

private:
    void perform(shell::MenuBarAction action);
    void open();

    std::shared_ptr<platform::Defaults> preferences_;
    TrayHooks hooks_;
    DesktopNotifier* notifier_;
    shell::MenuBarModel model_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer* timer_ = nullptr;
    platform::NotificationCenter::Token observer_ = 0;
};
