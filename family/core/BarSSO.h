#pragma once
// Single sign-on through the family's menu-bar app, Ostrel Bar. The bar
// listens on a Unix-domain stream socket ($XDG_DATA_HOME/Ostrel Bar/sso.sock)
// and hands account tokens to the family's apps. One request per connection:
// the client connects, proves the peer is the bar (its signed program, see
// OTTrust), writes one compact JSON line, reads one line back (at most
// 1,000,000 bytes) and closes. The whole exchange, from connecting to the
// last byte, is bounded by `exchangeTimeout`, so a peer that drips one byte
// at a time cannot hold it longer.
//
// Threads: every call that talks to the bar blocks; call them off the GUI
// thread. Several requests may be in flight at once; a token is kept only
// when no request sent after it has been kept already, so a slow old reply
// never overwrites a newer token. The hooks are called on the thread that
// made the request; the account behind them guards its own store.

#include "family/core/Trust.h"
#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace family {

// When a started client renews by itself. The period is counted on the
// clock that goes on while the computer sleeps, so a token that comes due
// during a suspend is renewed at the first timer after it, and a wake
// renews at once.
struct SignOnRenewals {
    // The wall clock that token expiries are read against.
    std::function<platform::TimePoint()> now;
    // Starts hearing the computer wake; the handle, when dropped, stops
    // it. Empty: logind's resume signal on the system bus.
    std::function<std::shared_ptr<void>(std::function<void()> onWake)> watchWake;
    std::chrono::milliseconds every = std::chrono::seconds(1800);
};

// What a started client works with; the composition root builds it from the
// services bundle.
struct SignOnInputs {
    // Where the opt-out is kept: the app's general store; none: this app is
    // never opted out.
    std::shared_ptr<platform::Defaults> defaults;
    // The bar's socket; empty: `socketName` under $XDG_DATA_HOME.
    std::string socketPath;
    // Whether the peer at the socket is the bar; empty: its program is signed
    // by the maker as the bar, under the trust of `defaults` (the maker's key
    // setting lives there).
    std::function<bool(const OTTrust::Caller& peer)> isBar;
    // The whole exchange's limit.
    std::chrono::milliseconds exchangeTimeout = std::chrono::seconds(25);
};

struct OstrelBarSSO {
    struct Grant {
        std::string token;
        platform::TimePoint expires;
        std::string email;
        std::optional<std::string> name;
        bool operator==(const Grant&) const = default;
    };

    struct BarAccount {
        std::string email;
        std::optional<std::string> name;  // never empty
        bool silent = false;
        std::string shown() const { return name && !name->empty() ? *name : email; }
        bool operator==(const BarAccount&) const = default;
    };

    // signedIn with a grant, or a fallback with the bar's error word.
    struct Outcome {
        std::optional<Grant> grant;
        std::string word;
        static Outcome signedIn(Grant grant) { return {std::move(grant), {}}; }
        static Outcome fallback(std::string word) { return {std::nullopt, std::move(word)}; }
        bool isSignedIn() const { return grant.has_value(); }
        bool operator==(const Outcome&) const = default;
    };

    struct Hooks {
        std::function<std::optional<std::string>()> token;
        std::function<bool()> fromBar;
        std::function<std::optional<platform::TimePoint>()> expires;
        std::function<void(const Grant&, const std::optional<nlohmann::json>& me)> keep;
        std::function<void()> forget;
    };

    static constexpr const char* socketName = "Ostrel Bar/sso.sock";  // under $XDG_DATA_HOME
    static constexpr const char* barBundleID = "com.ostrel.bar";
    static constexpr const char* barBusName = "com.ostrel.bar";  // the bar owns it on the session bus
    static constexpr const char* signedOutNote = "com.ostrel.bar.signedOut";
    static constexpr const char* barSignedInNote = "com.ostrel.bar.signedIn";
    static constexpr std::chrono::seconds renewBefore{7200};
    static constexpr std::size_t replyLimit = 1000000;

    using Renewals = SignOnRenewals;
    using Inputs = SignOnInputs;

    // Sets the app's name, hooks and inputs; with `listen`, also hears the
    // bar's sign-in and sign-out (the latter only from the bar's own bus name)
    // and the computer waking, renews every `every` on a thread of its own,
    // and renews once now. Until it is started the client asks nothing: no
    // socket is known, and the bar's account and a token are nothing.
    static void start(const std::string& app, Hooks hooks, Inputs inputs, bool listen = true, Renewals renewals = {});
    static bool isStarted();
    // Tests only: forget the hooks and stop listening.
    static void stop();

    static std::optional<BarAccount> barAccount();
    static Outcome continueWithBar();
    static std::optional<Outcome> renewIfNeeded(platform::TimePoint now);
    static bool needsRenewal(platform::TimePoint now);
    static void barSignedOut();

    static std::string optOutKey(const std::string& app) { return "sso.optOut." + app; }
    static bool isOptedOut();
    static void setOptedOut(bool optedOut);
    static void signedOutOfThisApp();

    // One exchange with the bar at `inputs.socketPath`.
    static std::optional<nlohmann::json> askSocket(const nlohmann::json& request, const Inputs& inputs);
    // The blocking exchange. A peer that is not the bar gets nothing written
    // and gives the reply {"ok":false,"error":"notBar"}.
    static std::optional<std::string> blockingAsk(const std::string& request, const std::string& path,
                                                  const std::function<bool(const OTTrust::Caller&)>& isBar,
                                                  std::chrono::milliseconds timeout);

    // One token request; keeps the grant through the hooks when it is the newest.
    static Outcome requestToken(bool interactive, platform::TimePoint now);
    // Whether `token` is 20 to 512 ASCII letters, digits, "-" and "_".
    static bool isTokenText(std::string_view token);
};

}  // namespace family
