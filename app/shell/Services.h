#pragma once
// The services the app shell starts or asks but does not own: the menu-bar
// item, single sign-on and the account, settings sync, update checks, and the
// status link to the family's menu-bar app. Each is a hook that its subsystem
// installs in the composition root. An empty hook means that subsystem is not
// part of this build: the shell then goes without it (no item, no sync, no
// sign-in) and never pretends that it ran.

#include "platform/Ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The menu-bar item with its weekly check. Lives as long as the app; the
// shell's callbacks hold it weakly.
class MenuBarItem {
public:
    virtual ~MenuBarItem() = default;
    virtual void update(std::int64_t safeToFree, int onlyOnThisComputer) = 0;
    virtual void scanned(std::int64_t clutterSize) = 0;
    virtual void startWeeklyCheck() = 0;
    // Whether the item is on screen now: switched on, and the desktop has a
    // tray to show it in.
    virtual bool isShown() const = 0;
};

// The app's status as the family's menu-bar app shows it.
enum class BarState { idle, working, syncing, watching, recording, attention };

struct ShellServices {
    std::function<std::shared_ptr<MenuBarItem>()> makeMenuBarItem;
    std::function<void()> startSignOn;   // single sign-on through the menu-bar app
    std::function<void()> startSync;     // settings sync against the remembered vault
    std::function<void()> startUpdates;  // update checks and their timer
    std::function<void(BarState, std::optional<std::string> text, std::optional<double> progress)> reportToBar;

    // The account with the maker. Without these the app is signed out and a
    // sign-in reply is never accepted.
    std::function<bool()> isSignedIn;
    std::function<void()> signIn;  // opens the browser; the answer comes by link
    std::function<void(std::function<void()> done)> signOut;
    std::function<std::optional<std::string>()> accountEmail;
    std::function<bool(std::string_view url, platform::TimePoint now)> handleSignInReply;

    // The vault destination's grant reply check; empty when this run has no
    // vault destination (demo mode, or no vault app installed).
    std::function<bool(std::string_view url)> handleVaultReply;

    // Whether an update item exists for the app menu, with its title.
    std::function<std::optional<std::string>()> updateMenuTitle;
    std::function<void()> checkForUpdates;

    bool signedIn() const { return isSignedIn && isSignedIn(); }
    void report(BarState state) const {
        if (reportToBar) reportToBar(state, std::nullopt, std::nullopt);
    }
};

}  // namespace shell
