#pragma once
// The app's account with the maker: the browser sign-in (the maker's page
// calls back through "ostrel-code://signed-in" with a token), the token and
// a few values in the desktop's secret store (service "com.ostrel.zoru.account"),
// authorised requests to the account API, sign-out, and the hooks through
// which the menu-bar sign-on keeps tokens the bar hands over.
//
// Threads: every call is safe from any thread. Reads and writes of the store
// go through one lock, so a sign-out finishing on a worker never interleaves
// with a callback or a hand-over. `changed` is posted on the thread that made
// the change.

#include "family/core/BarSSO.h"
#include "platform/Http.h"
#include "platform/Ids.h"
#include "platform/Result.h"
#include "platform/SecretStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace family {

struct OstrelAccount {
    static constexpr const char* changed = "ostrelZoruAccountChanged";
    static constexpr const char* scheme = "ostrel-code";
    static constexpr const char* service = "com.ostrel.zoru.account";
    static constexpr int lifetimeDays = 60;

    // Replaceable at start-up: the web site's origin, the store that takes
    // the place of the desktop's (tests, demo: a memory store), and how a
    // link is opened in the browser.
    static std::function<std::string()> server;
    static std::shared_ptr<platform::SecretStore> memoryStore;
    static std::function<void(const std::string& url)> openLink;

    static std::optional<std::string> token(platform::TimePoint now);
    static bool isSignedIn(platform::TimePoint now);
    static std::optional<std::string> email(platform::TimePoint now);
    static std::optional<std::string> source();

    static std::optional<std::string> signInLink(const std::string& state);
    static void signIn(platform::TimePoint now);
    // True when the link was a valid callback and its token was stored. A
    // token that is not 20 to 512 letters, digits, "-" and "_" is refused: it
    // would travel in an HTTP header.
    static bool handle(std::string_view url, platform::TimePoint now);
    static platform::Status keepFromBar(const OstrelBarSSO::Grant& grant, platform::TimePoint now);
    static OstrelBarSSO::Hooks barHooks();

    static std::optional<platform::http::Request> request(const std::string& action, platform::TimePoint now);
    // Blocking (the "logout" request): call it off the GUI thread.
    static void signOut(platform::TimePoint now);
    static void forget();

    static std::optional<std::string> setting(const std::string& name);
    static platform::Status setSetting(const std::string& name, const std::string& value);
};

}  // namespace family
