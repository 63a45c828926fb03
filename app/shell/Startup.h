#pragma once
// The order in which the app comes up, and what it does when its last window
// closes, when it is opened again and when it quits. The widgets carry out the
// steps (StartupSteps); the order and the demo exceptions live here so that
// they are the same in the app and in its tests.

#include "app/shell/LaunchFlags.h"
#include "app/shell/Services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace shell {

// What the window side does at each step. Called on the main thread, once
// each, in the order of Startup::run.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    virtual void registerFonts() = 0;
    virtual void applyAppearance() = 0;
    virtual void installLinkHandler() = 0;
    virtual void buildMenu() = 0;
    virtual void makeAndShowMainWindow() = 0;
    virtual void activate() = 0;
    // The main window's two hooks for the menu-bar item.
    virtual void setOnSummary(std::function<void(std::int64_t, int)> hook) = 0;
    virtual void setOnScanned(std::function<void()> hook) = 0;
    // The current scan result's clutter size; nothing once the window is gone.
    virtual std::optional<std::int64_t> currentClutterSize() = 0;
    // True when demo mode took over (it starts its own scan).
    virtual bool runDemoIfAsked() = 0;
    virtual void startScan() = 0;
    virtual void offerRestoreIfNew() = 0;
};

struct Started {
    std::shared_ptr<MenuBarItem> menuBar;  // none in demo mode or without the item
};

class Startup {
public:
    static Started run(const LaunchFlags& flags, StartupSteps& steps, const ShellServices& services);
};

// The app quits after its last window closes unless the menu-bar item exists
// and the user keeps it in the menu bar.
bool quitsAfterLastWindowClosed(bool itemShown, bool showsInMenuBar);

// Tells the menu-bar app once that this app is idle; later calls do nothing,
// so a quit that passes through more than one path reports once.
class Shutdown {
public:
    explicit Shutdown(const ShellServices& services) : services_(services) {}
    void willTerminate();

private:
    const ShellServices& services_;
    bool reported_ = false;
};

}  // namespace shell
