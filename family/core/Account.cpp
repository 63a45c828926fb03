/*
 * Signs the app in and out and builds authorised requests, with the token and its companions kept
 * as separate text items in the secret store. A sign-in arrives as a browser callback in handle or
 * as a grant in keepFromBar; both write through storeSignIn, then update the bar and post the
 * change. email and request ask token first, which applies the age limit, so an outdated sign-in
 * gives neither although its items stay stored. One lock for the whole process covers the store
 * accesses, while bar updates, notifications and network calls happen outside it.
 */
#include "family/core/Account.h"

#include "config/AppConfig.h"
#include "family/core/BarLink.h"
#include "family/core/Link.h"
#include "platform/Notifications.h"

#include <charconv>
#include <cstdio>
#include <vector>
#include <chrono>
#include <cmath>
#include <mutex>

namespace family {

namespace {

// Recursive because storeSignIn, token and email hold it while they call stored, keep or
// removeValue, which take it again; a plain mutex would deadlock there. As a single static rather
// than a member it also serialises copies of an account and separate accounts over the same store.
std::recursive_mutex& storeLock() {
    static std::recursive_mutex m;
    return m;
}

// Takes a text only when the whole of it is one finite number: "12.5" gives 12.5, while "12s",
// "inf" and an empty text give nothing.
std::optional<double> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// to_chars writes the shortest text that reads back as the same value, whatever the locale, so
// number() recovers a stored time exactly.
std::string secondsText(platform::TimePoint when) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, platform::secondsSince1970(when));
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

void postChanged() { platform::NotificationCenter::shared().post(OstrelAccount::changed); }

}  // namespace

OstrelAccount::OstrelAccount(Inputs inputs) : inputs_(std::move(inputs)) {}

OstrelAccount::OstrelAccount(std::shared_ptr<platform::SecretStore> secrets)
    : OstrelAccount(Inputs{std::move(secrets), {}, {}, {}}) {}

std::string OstrelAccount::server() const {
    return inputs_.server ? inputs_.server() : std::string(AppConfig::builtInWebsite);
}

std::optional<std::string> OstrelAccount::stored(const std::string& name) const {
    std::lock_guard guard(storeLock());
    auto value = inputs_.secrets->load(service, name);
    if (!value) return std::nullopt;
    return *value;
}

platform::Status OstrelAccount::keep(const std::string& name, const std::string& value) const {
    std::lock_guard guard(storeLock());
    return inputs_.secrets->save(service, name, value);
}

void OstrelAccount::removeValue(const std::string& name) const {
    std::lock_guard guard(storeLock());
    (void)inputs_.secrets->remove(service, name);
}

// Stores the values of one sign-in in one step under the lock; on a failed
// write the account is left signed out rather than half written.
platform::Status OstrelAccount::storeSignIn(const std::vector<std::pair<std::string, std::string>>& values,
                                            const std::vector<std::string>& removed) const {
    std::lock_guard guard(storeLock());
    for (const auto& [name, value] : values) {
        if (auto written = keep(name, value); !written) {
            // A write can fail after earlier items were already replaced. All five names are
            // cleared, including those not in `values`, so that leftovers of an older sign-in are
            // not combined with parts of the new one.
            for (const char* each : {"token", "email", "since", "source", "expires"}) removeValue(each);
            return written;
        }
    }
    // Reached only when all writes succeeded. A browser sign-in passes "source" and "expires"
    // here, since a "bar" mark left from an earlier grant would make the fromBar hook answer true
    // for it.
    for (const auto& name : removed) removeValue(name);
    return {};
}

std::optional<std::string> OstrelAccount::token(platform::TimePoint now) const {
    std::lock_guard guard(storeLock());
    auto value = stored("token");
    if (!value || value->empty()) return std::nullopt;
    auto since = number(stored("since"));
    // Sixty days are 5184000 seconds: a token of exactly that age still passes, and one second
    // more ends it. The "expires" item of a bar grant plays no part here; it is only handed out
    // through barHooks.
    if (since && platform::secondsSince1970(now) - *since > lifetimeDays * 86400.0) return std::nullopt;
    return value;
}

bool OstrelAccount::isSignedIn(platform::TimePoint now) const { return token(now).has_value(); }

std::optional<std::string> OstrelAccount::email(platform::TimePoint now) const {
    std::lock_guard guard(storeLock());
    // The lock spans both reads, so a sign-out or a new sign-in cannot slip in between the check
    // and the e-mail.
    if (!token(now)) return std::nullopt;
    return stored("email");
}

std::optional<std::string> OstrelAccount::source() const { return stored("source"); }

std::optional<std::string> OstrelAccount::signInLink(const std::string& state) const {
    std::string base = server();
    if (platform::http::checkAddress(base) != platform::http::AddressCheck::ok) return std::nullopt;
    // The return address is escaped so that it stays a single query value. handle later looks for
    // `state` in the callback, where it must match a pending code.
    return base + "/account?app=" + queryEscaped(AppConfig::serverAppTag) + "&return=" +
           queryEscaped(std::string(scheme) + "://signed-in") + "&state=" + queryEscaped(state);
}

void OstrelAccount::signIn(platform::TimePoint now) const {
    // The code stays pending, shared by copies of this account, until a callback uses it or it
    // lapses.
    if (auto link = signInLink(codes_->make(now)); link && inputs_.openLink) inputs_.openLink(*link);
}

bool OstrelAccount::handle(std::string_view url, platform::TimePoint now) const {
    auto link = Link::parse(url);
    if (!link || link->scheme != scheme || link->host != "signed-in") return false;
    // This uses up the code, so it comes after the scheme and host test, which keeps unrelated
    // links from spending one. A callback with the right state but a malformed token has still
    // spent it, and the sign-in must start again from signIn.
    if (!codes_->accepts(url, now)) return false;
    auto tokenItem = link->item("token");
    // item tells a name that is absent from one that has no value, hence the two tests before the
    // text is read.
    if (!tokenItem || !*tokenItem || !OstrelBarSSO::isTokenText(**tokenItem)) return false;
    auto emailItem = link->item("email");
    std::string mail = emailItem && *emailItem ? **emailItem : std::string();
    auto written = storeSignIn({{"token", **tokenItem}, {"email", mail}, {"since", secondsText(now)}},
                               {"source", "expires"});
    if (!written) return false;
    // The bar shows this app's account: an earlier account's e-mail must not
    // stay beside a new sign-in that did not name one.
    if (mail.empty()) inputs_.bar.signedOut();
    else inputs_.bar.signedIn(mail);
    postChanged();
    return true;
}

platform::Status OstrelAccount::keepFromBar(const OstrelBarSSO::Grant& grant, platform::TimePoint now) const {
    auto written = storeSignIn({{"token", grant.token},
                                {"email", grant.email},
                                {"since", secondsText(now)},
                                {"source", "bar"},
                                {"expires", secondsText(grant.expires)}},
                               {});
    if (!written) return written;
    // A grant without an e-mail leaves the account the bar shows as it is.
    if (!grant.email.empty()) inputs_.bar.signedIn(grant.email);
    postChanged();
    return {};
}

// Each hook captures a copy of the account rather than `this`, so the hooks may outlive the object
// they were made from and still reach the same store.
OstrelBarSSO::Hooks OstrelAccount::barHooks() const {
    OstrelBarSSO::Hooks hooks;
    hooks.token = [account = *this] { return account.token(platform::Clock::now()); };
    hooks.fromBar = [account = *this] { return account.source() == "bar"; };
    hooks.expires = [account = *this]() -> std::optional<platform::TimePoint> {
        auto seconds = number(account.stored("expires"));
        // A browser sign-in stores no "expires", so the hook has no date to give for it.
        if (!seconds) return std::nullopt;
        return platform::fromSecondsSince1970(*seconds);
    };
    hooks.keep = [account = *this](const OstrelBarSSO::Grant& grant, const std::optional<nlohmann::json>&) {
        // The hook returns nothing, so a failed write shows only on standard error.
        if (auto kept = account.keepFromBar(grant, platform::Clock::now()); !kept)
            std::fprintf(stderr, "The account from Ostrel Bar could not be stored: %s\n", kept.error().message.c_str());
    };
    hooks.forget = [account = *this] { account.forget(); };
    return hooks;
}

std::optional<platform::http::Request> OstrelAccount::request(const std::string& action, platform::TimePoint now) const {
    auto bearer = token(now);
    if (!bearer) return std::nullopt;
    platform::http::Request request;
    request.method = "POST";
    request.url = server() + "/api/account?action=" + action;
    // Checked on the full address before the token goes into a header, so no authorised request is
    // ever built for an address that the check refuses.
    if (platform::http::checkAddress(request.url) != platform::http::AddressCheck::ok) return std::nullopt;
    request.headers = {{"Authorization", "Bearer " + *bearer}, {"Content-Type", "application/json"}};
    request.body = "{}";
    request.idle = std::chrono::seconds(60);
    // The account API answers with a small JSON object.
    request.downloadLimit = 64 * 1024;
    return request;
}

void OstrelAccount::signOut(platform::TimePoint now) const {
    OstrelBarSSO::signedOutOfThisApp();
    // Must be built before forget, which removes the token it carries. Without a current token it
    // is empty, and the sign-out then stays on this computer.
    auto logout = request("logout", now);
    // Forgotten before the service is told: signing out is this computer's
    // own decision, whatever the service answers, and however slowly.
    forget();
    if (logout) (void)platform::http::perform(*logout);
}

void OstrelAccount::forget() const {
    {
        // The inner block releases the lock before the bar and the observers are told, so slow
        // work there does not hold up other threads that need the store.
        std::lock_guard guard(storeLock());
        for (const char* name : {"token", "email", "since", "source", "expires"}) removeValue(name);
    }
    inputs_.bar.signedOut();
    postChanged();
}

// Settings share their names with the account's own items: writing one called "token" or "since"
// would change the sign-in. Names outside the five that forget clears survive a sign-out.
std::optional<std::string> OstrelAccount::setting(const std::string& name) const { return stored(name); }

platform::Status OstrelAccount::setSetting(const std::string& name, const std::string& value) const {
    return keep(name, value);
}

}  // namespace family
