/*
 * Brings the app up in a fixed order: the window first, then the menu-bar item hooked to it, then
 * the scan, and last sign-on, sync and updates. The item's hooks are set before the scan starts,
 * so its first result reaches them. An empty service hook skips its step.
 */
#include "app/shell/Startup.h"

namespace shell {

namespace {

void hookMenuBar(StartupSteps& steps, const std::shared_ptr<MenuBarItem>& item) {
    std::weak_ptr<MenuBarItem> weakItem = item;
    // The hook holds the item weakly, so it doesn't keep the item alive and does nothing once it
    // is gone.
    steps.setOnSummary([weakItem](std::int64_t safe, int onlyHere) {
        if (auto strong = weakItem.lock()) strong->update(safe, onlyHere);
    });
    // `steps` is the app root, which outlives the main window's hooks.
    steps.setOnScanned([weakItem, &steps] {
        if (auto strong = weakItem.lock()) strong->scanned(steps.currentClutterSize().value_or(0));
    });
}

}  // namespace

Started Startup::run(const LaunchFlags& flags, StartupSteps& steps, const ShellServices& services) {
    Started started;
    steps.registerFonts();
    steps.applyAppearance();
    steps.installLinkHandler();
    steps.buildMenu();
    steps.makeAndShowMainWindow();
    steps.activate();

    if (!flags.demo && services.makeMenuBarItem) {
        started.menuBar = services.makeMenuBarItem();
        if (started.menuBar) {
            hookMenuBar(steps, started.menuBar);
            started.menuBar->startWeeklyCheck();
        }
    }

    if (!steps.runDemoIfAsked()) steps.startScan();

    if (!flags.demo) {
        if (services.startSignOn) services.startSignOn();
        if (services.startSync) services.startSync();
        steps.offerRestoreIfNew();
        if (services.startUpdates) services.startUpdates();
    }
    return started;
}

bool quitsAfterLastWindowClosed(bool itemShown, bool showsInMenuBar) {
    return !itemShown || !showsInMenuBar;
}

void Shutdown::willTerminate() {
    if (reported_) return;
    // Set before the report, so a call made from inside it returns at once.
    reported_ = true;
    services_.report(BarState::idle);
}

}  // namespace shell
