#pragma once
// The family's services in the shell's hooks: single sign-on through the
// menu-bar app, the account (browser sign-in, its reply link, sign-out) and
// the status the menu-bar app shows. The composition root calls addFamily
// once at start with the two things only the GUI side can do, the clock and
// the secret store the account keeps its items in.

#include "app/shell/Services.h"
#include "platform/Defaults.h"
#include "platform/Ids.h"
#include "platform/SecretStore.h"

#include <functional>
#include <memory>
#include <string>

namespace shell {

struct FamilyHost {
    // Opens an address in the user's browser.
    std::function<void(const std::string& url)> openInBrowser;
    // Runs work on the GUI thread later; safe from any thread.
    std::function<void(std::function<void()> work)> onMain;
    // The present moment: the installed services' clock.
    std::function<platform::TimePoint()> clock;
    // Where the account keeps its token and values: the run's secret store.
    std::shared_ptr<platform::SecretStore> secrets;
    // The app's general store, whose "website" the sign-in page is on; none:
    // the built-in web site.
    std::shared_ptr<platform::Defaults> defaults;
    // Runs work off the GUI thread, on the pool that quitting waits for;
    // empty: the work runs where it is asked for.
    std::function<void(std::function<void()> work)> inBackground;
};

void addFamily(ShellServices& services, FamilyHost host);

}  // namespace shell
