/*
 * Keeps a tray icon and its menu in step with a model and the stored preferences. Sizes, finished
 * scans and timer ticks go into the model, which answers with a label, menu lines, a notice or the
 * word to scan; the code here carries those answers to Qt, the notifier and the hooks. What the
 * icon shows is set in refresh(), which runs at construction, on each update() and after a
 * preference change. Menu choices go the other way, through perform(), which calls a hook or
 * writes a preference.
 */
#include "app/TrayIcon.h"

#include "app/DesktopNotifier.h"
#include "config/Preferences.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/Background.h"
#include "ui/views/Theme.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>

namespace {

QIcon sparkles() {
    // Drawn in the desktop's text colour, as a template image would be.
    QColor tint = QApplication::palette().color(QPalette::WindowText);
    return QIcon(QPixmap::fromImage(OTSymbol::image(QStringLiteral("sparkles"), 22, OTSymbol::Weight::medium, tint,
                                                    {}, 2)));
}

}  // namespace

TrayIcon::TrayIcon(std::shared_ptr<platform::Defaults> preferences, TrayHooks hooks, DesktopNotifier* notifier,
                   std::function<platform::TimePoint()> clock)
    : preferences_(std::move(preferences)),
      hooks_(std::move(hooks)),
      notifier_(notifier),
      model_(std::move(clock)),
      menu_(std::make_unique<QMenu>()) {
    // Must come after the menu and the model are built, since refresh() fills the one from the
    // other.
    refresh();
    // The settings may be written on any thread; the icon changes here.
    observer_ = platform::NotificationCenter::shared().observe(
        Preferences::changed, [this](const platform::Notification&) { Background::post(this, [this] { refresh(); }); });
}

TrayIcon::~TrayIcon() { platform::NotificationCenter::shared().remove(observer_); }

void TrayIcon::update(std::int64_t safeToFree, int onlyOnThisComputer) {
    model_.update(safeToFree, onlyOnThisComputer);
    refresh();
}

void TrayIcon::scanned(std::int64_t clutterSize) {
    auto notice = model_.scanned(clutterSize);
    // The model may hold the notice back, and the notifier may be null; either way nothing is
    // posted.
    if (notice && notifier_) notifier_->post(*notice);
}

void TrayIcon::startWeeklyCheck() {
    // A second call keeps the running timer, so it neither doubles the ticks nor restarts the
    // interval. The first tick comes one full interval after the start, not at once.
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(shell::MenuBarModel::tickInterval));
    connect(timer_, &QTimer::timeout, this, &TrayIcon::tick);
    timer_->start();
}

void TrayIcon::tick() {
    shell::WeeklyState state;
    state.checksWeekly = Preferences::checksWeekly(*preferences_);
    state.lastScan = Preferences::lastScan(*preferences_);
    // An empty hook counts as no window, and below as not busy.
    state.windowExists = hooks_.windowExists && hooks_.windowExists();
    state.windowBusy = hooks_.windowBusy && hooks_.windowBusy();
    // The model is asked first, so it sees the tick even when there is no scan hook to call.
    if (model_.tick(state) && hooks_.scan) hooks_.scan();
}

// An icon made on a desktop without a tray shows nowhere.
bool TrayIcon::isShown() const {
    return icon_ != nullptr && (hooks_.desktopHasTray ? hooks_.desktopHasTray() : QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::refresh() {
    if (!Preferences::showsInMenuBar(*preferences_)) {
        // Destroying the icon takes it out of the tray; the menu stays and serves the next icon.
        icon_.reset();
        return;
    }
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>(sparkles());
        // The icon does not own its menu. menu_ is declared before icon_, so the icon is destroyed
        // first and never points at a dead menu.
        icon_->setContextMenu(menu_.get());
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A plain click opens the window; a request for the context menu arrives with another
            // reason, and Qt shows the menu itself.
            if (reason == QSystemTrayIcon::Trigger) open();
        });
        icon_->show();
        // Without the desktop's notification service the notice is this icon's bubble.
        if (notifier_) notifier_->setFallback(icon_.get());
    }
    icon_->setToolTip(qs(model_.accessibleLabel()));
    fillMenu(*menu_, model_.menu(Preferences::lastScan(*preferences_), Preferences::checksWeekly(*preferences_)),
             [this](shell::MenuBarAction what) { perform(what); });
}

void TrayIcon::fillMenu(QMenu& menu, const std::vector<shell::MenuBarLine>& lines,
                        const std::function<void(shell::MenuBarAction)>& perform) {
    // Clearing deletes the actions the menu owns along with their connections, so a refill cannot
    // make one click run twice.
    menu.clear();
    for (const auto& line : lines) {
        if (line.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(qs(line.title));
        // A line without an action is text only: greyed out and left unconnected.
        if (line.action == shell::MenuBarAction::none) {
            action->setEnabled(false);
            continue;
        }
        if (line.action == shell::MenuBarAction::toggleWeekly) {
            action->setCheckable(true);
            action->setChecked(line.checked);
        }
        // The action is copied out of the line, because refresh() passes a temporary list that is
        // gone by the time of the click.
        QObject::connect(action, &QAction::triggered, &menu, [perform, what = line.action] { perform(what); });
    }
    menu.setLayoutDirection(QApplication::layoutDirection());
}

void TrayIcon::open() {
    if (hooks_.open) hooks_.open();
}

void TrayIcon::perform(shell::MenuBarAction action) {
    using A = shell::MenuBarAction;
    switch (action) {
    case A::open: open(); break;
    // The window comes up before the work starts, here and for the clean-up; the weekly check
    // calls the scan hook alone and leaves the window as it is.
    case A::scan: open(); if (hooks_.scan) hooks_.scan(); break;
    case A::cleanUp: open(); if (hooks_.cleanUp) hooks_.cleanUp(); break;
    // Flips the stored value and ignores the entry's own tick: with true stored, false is written.
    // The next refill sets the tick from the store.
    case A::toggleWeekly: Preferences::setChecksWeekly(*preferences_, !Preferences::checksWeekly(*preferences_)); break;
    // Writes the switch only; the change observers then drop the icon and, with no window visible,
    // quit the app.
    case A::hide: Preferences::setShowsInMenuBar(*preferences_, false); break;
    case A::quit: if (hooks_.quit) hooks_.quit(); break;
    case A::none: break;
    }
}
