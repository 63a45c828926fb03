#pragma once
// The family's services in the shell's hooks: single sign-on through the
// menu-bar app, the account (browser sign-in, its reply link, sign-out) and
// the status the menu-bar app shows. The composition root calls addFamily
// once at start with the host the services bundle gives (`familyHost`) and
// what only the GUI side can do: the browser and its two ways of running work.
// Every store and poster comes from the bundle, so demo mode's bundle keeps
// the family's status and sign-on to itself with nothing else set.

#include "app/shell/Services.h"
#include "platform/Defaults.h"
#include "platform/Ids.h"
#include "platform/SecretStore.h"
#include "platform/Services.h"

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
    // The app's general store: the "website" the sign-in page is on (none:
    // the built-in web site), the sign-on's opt-out and the maker's key.
    std::shared_ptr<platform::Defaults> defaults;
    // The family's shared suite, where the bar reads the status and e-mail;
    // none: nothing is written there.
    std::shared_ptr<platform::Defaults> familySuite;
    // Tells the family's apps on the session bus; empty: nobody is told.
    std::function<void(const std::string& note, const std::string& object)> tellFamily;
    // The menu-bar app's sign-on socket; empty: the one under the data
    // folder of the environment in place when sign-on starts.
    std::string barSocket;
    // Runs work off the GUI thread, on the pool that quitting waits for;
    // empty: the work runs where it is asked for.
    std::function<void(std::function<void()> work)> inBackground;
};

// The host's stores, clock and bus poster from a services bundle.
FamilyHost familyHost(const platform::Services& bundle);

void addFamily(ShellServices& services, FamilyHost host);

}  // namespace shell
