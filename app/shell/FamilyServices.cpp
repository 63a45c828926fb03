/*
 * Turns a services bundle into the hooks the shell calls for sign-on, the account and status
 * reports. `familyHost` copies the stores, clock and poster out of the bundle. The caller then
 * sets the browser and the two work runners before `addFamily`, because the hooks take their
 * copies of the host there and don't see later changes to it. Each hook owns what it captures, so
 * it stays usable after `addFamily` returns.
 */
#include "app/shell/FamilyServices.h"

#include "config/AppConfig.h"
#include "family/core/Account.h"
#include "family/core/BarLink.h"
#include "family/core/BarSSO.h"

#include <memory>

namespace shell {

namespace {

family::OstrelBarLink::State linkState(BarState state) {
    switch (state) {
    case BarState::idle: return family::OstrelBarLink::State::idle;
    case BarState::working: return family::OstrelBarLink::State::working;
    case BarState::syncing: return family::OstrelBarLink::State::syncing;
    case BarState::watching: return family::OstrelBarLink::State::watching;
    case BarState::recording: return family::OstrelBarLink::State::recording;
    case BarState::attention: return family::OstrelBarLink::State::attention;
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // still warn when a new state has no match.
    return family::OstrelBarLink::State::idle;
}

}  // namespace

FamilyHost familyHost(const platform::Services& bundle) {
    FamilyHost host;
    host.clock = bundle.clock;
    host.secrets = bundle.secrets;
    host.defaults = bundle.defaults;
    host.familySuite = bundle.familySuite;
    host.tellFamily = bundle.tellFamily;
    // With an empty data folder the path would begin at "/", so the socket stays empty and sign-on
    // picks its own.
    if (!bundle.environment.dataHome.empty())
        host.barSocket = bundle.environment.dataHome + "/" + family::OstrelBarSSO::socketName;
    return host;
}

void addFamily(ShellServices& services, FamilyHost host) {
    using family::OstrelAccount;
    const family::OstrelBarLink bar({host.familySuite, host.tellFamily});
    OstrelAccount::Inputs inputs{host.secrets, {}, host.openInBrowser, bar};
    // The website is read at each call, not once here. Without a store `server` stays empty.
    if (host.defaults) inputs.server = [defaults = host.defaults] { return AppConfig::website(*defaults); };
    const OstrelAccount account(std::move(inputs));
    services.startSignOn = [account, signOn = family::SignOnInputs{host.defaults, host.barSocket, {}}] {
        family::OstrelBarSSO::start("zoru", account.barHooks(), signOn, true);
    };
    const auto now = host.clock;
    services.isSignedIn = [account, now] { return account.isSignedIn(now()); };
    services.signIn = [account, now] { account.signIn(now()); };
    services.signOut = [account, onMain = host.onMain, inBackground = host.inBackground,
                        now](std::function<void()> done) {
        // The "logout" request may wait up to a minute: never on the GUI
        // thread, and on the pool, so that quitting waits for it to end.
        std::function<void()> work = [account, onMain, now, done = std::move(done)] {
            // `signOut` has returned before `done` is posted, and `done` runs only through
            // `onMain`, never directly on the pool thread.
            account.signOut(now());
            if (onMain && done) onMain(done);
        };
        if (inBackground) inBackground(std::move(work));
        else work();
    };
    services.accountEmail = [account, now] { return account.email(now()); };
    services.handleSignInReply = [account](std::string_view url, platform::TimePoint at) {
        return account.handle(url, at);
    };
    // The throttle sits behind a shared pointer so that copies of this hook count against the same
    // limit. Working at 0.4 is throttled; working without progress, or idle at 0.4, goes straight
    // out.
    services.reportToBar = [now, bar, throttled = std::make_shared<family::ThrottledReports>(bar)](
                               BarState state, std::optional<std::string> text, std::optional<double> progress) {
        // A change of what the app does (starting, idle, also at quit) always
        // goes out; a run of progress steps is thinned to one a second.
        if (state == BarState::idle || !progress) bar.report(linkState(state), text, progress, now());
        else throttled->report(linkState(state), text, progress, now());
    };
}

}  // namespace shell
