#pragma once
// The app's account with the maker: the browser sign-in (the maker's page
// calls back through "ostrel-code://signed-in" with a token), the token and
// a few values in the desktop's secret store (service "com.ostrel.zoru.account"),
// authorised requests to the account API, sign-out, and the hooks through
// which the menu-bar sign-on keeps tokens the bar hands over.
//
// An account is a small value over the inputs it was handed (the run's secret
// store, web site and browser from the composition root; a memory store in
// tests and the demo):
// copies share that store and the sign-in's one-use codes, so one made in one
// place and copied into hooks and closures reads and writes the same items.
//
// Threads: every call is safe from any thread. Reads and writes of the store
// go through one lock, so a sign-out finishing on a worker never interleaves
// with a callback or a hand-over. `changed` is posted on the thread that made
// the change.

#include "family/core/BarLink.h"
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
#include <utility>
#include <vector>

namespace family {

class OstrelAccount {
public:
    static constexpr const char* changed = "ostrelZoruAccountChanged";
    static constexpr const char* scheme = "ostrel-code";
    static constexpr const char* service = "com.ostrel.zoru.account";
    static constexpr int lifetimeDays = 60;

    struct Inputs {
        // Where the token and values are kept; must not be null.
        std::shared_ptr<platform::SecretStore> secrets;
        // The web site's origin, asked at each use (a setting may move it);
        // empty: the built-in one.
        std::function<std::string()> server;
        // Opens a link in the browser; empty: nothing opens.
        std::function<void(const std::string& url)> openLink;
        // Where the signed-in e-mail is shown to the menu-bar app.
        OstrelBarLink bar;
    };

    explicit OstrelAccount(Inputs inputs);
    // Over a store alone: the built-in web site, no browser, no bar.
    explicit OstrelAccount(std::shared_ptr<platform::SecretStore> secrets);

    std::optional<std::string> token(platform::TimePoint now) const;
    bool isSignedIn(platform::TimePoint now) const;
    std::optional<std::string> email(platform::TimePoint now) const;
    std::optional<std::string> source() const;

    std::optional<std::string> signInLink(const std::string& state) const;
    // Opens the maker's sign-in page with a new one-use code of this account.
    void signIn(platform::TimePoint now) const;
    // True when the link was a valid callback and its token was stored. A
    // token that is not 20 to 512 letters, digits, "-" and "_" is refused: it
    // would travel in an HTTP header.
    bool handle(std::string_view url, platform::TimePoint now) const;
    platform::Status keepFromBar(const OstrelBarSSO::Grant& grant, platform::TimePoint now) const;
    OstrelBarSSO::Hooks barHooks() const;

    std::optional<platform::http::Request> request(const std::string& action, platform::TimePoint now) const;
    // Blocking (the "logout" request): call it off the GUI thread.
    void signOut(platform::TimePoint now) const;
    void forget() const;

    std::optional<std::string> setting(const std::string& name) const;
    platform::Status setSetting(const std::string& name, const std::string& value) const;

private:
    std::optional<std::string> stored(const std::string& name) const;
    platform::Status keep(const std::string& name, const std::string& value) const;
    void removeValue(const std::string& name) const;
    platform::Status storeSignIn(const std::vector<std::pair<std::string, std::string>>& values,
                                 const std::vector<std::string>& removed) const;

    std::string server() const;

    Inputs inputs_;
    std::shared_ptr<SignInCodes> codes_ = std::make_shared<SignInCodes>();
};

}  // namespace family
