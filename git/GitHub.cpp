/*
 * Signs the app in to GitHub, keeps the resulting token and login in the secret store, and makes
 * authenticated GET requests. Sign-in runs from `startSignIn` to `waitForSignIn`, whose signedIn
 * result carries the token in its text; the caller hands that to `keep`, since waiting stores
 * nothing. From then on `get` reads the token back from the store for each request, so a sign-in
 * or sign-out takes effect on the next call. A 401 in `get` clears both stored items, and `keep`
 * and `signOut` post `changed` once the store has been updated.
 */
#include "git/GitHub.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Http.h"
#include "platform/Notifications.h"
#include "platform/Text.h"

#include <algorithm>
#include <thread>

namespace GitHub {

using platform::Result;

namespace {

// Serves both as the idle limit of each GET and as the time limit handed to the device sign-in.
constexpr std::chrono::seconds timeout{60};
// GitHub refuses API requests that name no client.
constexpr const char* userAgent = "Ostrel Zoru";

void postChanged() { platform::NotificationCenter::shared().post(changed); }

platform::Error badAddress() { return platform::fail(L::t("Bad address", "عنوان غير صالح")); }

platform::Error insecureAddress() {
    return platform::fail(L::t("GitHub's address must be https, or http on this computer.",
                               "يجب أن يكون عنوان GitHub بـ https، أو http على هذا الجهاز."));
}

// The address is refused before anything is sent when it is not one the
// token may go to.
std::optional<platform::Error> refused(const std::string& address) {
    switch (platform::http::checkAddress(address)) {
        case platform::http::AddressCheck::ok: return std::nullopt;
        case platform::http::AddressCheck::insecure: return insecureAddress();
        // Leaves the switch for the return below, so a value matching no case is refused too, not
        // let through.
        case platform::http::AddressCheck::invalid: break;
    }
    return badAddress();
}

platform::Error unreachable(const platform::http::NoAnswer& failure) {
    // A stop comes first so that a request the caller ended is reported as stopped and not as
    // GitHub being out of reach.
    if (failure.stopped) return platform::stoppedError();
    if (failure.overLimit)
        return platform::fail(L::t("GitHub's answer was longer than any answer it gives, so it was left unread. Try again in a moment.",
                                   "كان ردّ GitHub أطول من أي ردّ يعطيه، فتُرك دون قراءة. حاول مجددًا بعد قليل."));
    return platform::fail(L::format("GitHub can't be reached ({reason}).", "تعذّر الوصول إلى GitHub ({reason}).",
                                    {{"reason", L::name(failure.text)}}));
}

using platform::github::text;

}  // namespace

Client::Client(std::shared_ptr<platform::SecretStore> secrets, platform::GitHubAddresses addresses,
               std::string clientID)
    : secrets_(std::move(secrets)), addresses_(std::move(addresses)), clientID_(std::move(clientID)) {}

// The defaults store may be null; the built-in client id is used then.
Client::Client(const platform::Services& services)
    : Client(services.secrets, services.github,
             services.defaults ? AppConfig::githubClientID(*services.defaults)
                               : std::string(AppConfig::builtInGithubClientID)) {}

// Both items are found under this name, so changing it would leave an existing sign-in unread and
// the user signed out.
std::string service() { return std::string(AppConfig::bundleID) + ".github"; }

// --- Stored sign-in

std::optional<std::string> Client::stored(const std::string& account) const {
    // A failed load and an absent item look the same to callers. An empty text is passed on as it
    // is; `token` filters that out itself.
    auto loaded = secrets_->load(service(), account);
    if (!loaded) return std::nullopt;
    return *loaded;
}

void Client::store(const std::string& account, const std::string& text) const {
    (void)secrets_->save(service(), account, text);
}

void Client::signOut() const {
    (void)secrets_->remove(service(), "token");
    (void)secrets_->remove(service(), "login");
    postChanged();
}

std::optional<std::string> Client::token() const {
    // An empty token counts as none, so `get` doesn't send a bare "Bearer " header and
    // `isConnected` answers false.
    auto kept = stored("token");
    if (!kept || kept->empty()) return std::nullopt;
    return kept;
}

std::optional<std::string> Client::login() const { return stored("login"); }

// Looks only at the store and asks GitHub nothing: a token GitHub has revoked counts as connected
// until a `get` meets a 401.
bool Client::isConnected() const { return token().has_value(); }

void Client::disconnect() const { signOut(); }

void Client::keep(const std::string& newToken) const {
    // Must come before the request, because `get` takes its token from the store. If GitHub
    // answers 401, `get` has already signed out again, and `changed` is posted twice. After
    // another failure the token stays and no login is written.
    store("token", newToken);
    if (auto body = get("/user")) {
        if (auto answer = object(*body); answer) {
            if (auto name = text(member(&*answer, "login"))) store("login", *name);
        }
    }
    postChanged();
}

std::string Client::chooseRepositoriesLink() const {
    return web() + "/apps/" + std::string(AppConfig::githubAppSlug) + "/installations/new";
}

// --- Requests

Result<std::string> Client::get(const std::string& path, std::stop_token stop) const {
    // Joined without a separator, so `path` has to begin with "/", as "/user" does.
    const std::string address = api() + path;
    if (auto no = refused(address)) return *no;
    platform::http::Request request;
    request.url = address;
    request.headers = {{"Accept", "application/vnd.github+json"},
                       {"X-GitHub-Api-Version", "2022-11-28"},
                       {"User-Agent", userAgent}};
    // Without a stored token the request still goes out, just with no Authorization header.
    if (auto kept = token()) request.headers.emplace_back("Authorization", "Bearer " + *kept);
    request.idle = timeout;
    request.stop = std::move(stop);
    // Held whole before it is read: no answer GitHub gives comes near this.
    request.downloadLimit = platform::github::maxAnswerBytes;
    auto answer = platform::http::perform(request);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return unreachable(*failure);
    const auto& response = std::get<platform::http::Response>(answer);
    // Handled apart from other failures because the stored sign-in is dropped before returning.
    // The error keeps 401 as its code, so callers can tell it from the rest.
    if (response.status == 401) {
        signOut();
        return platform::fail(L::t("GitHub signed Ostrel Zoru out. Connect again in Settings.",
                                   "سجّل GitHub خروج Ostrel Zoru. اتصل مجددًا من الإعدادات."),
                              401);
    }
    // Anything outside 200 to 299 is a failure, redirects included: a 204 gives its body, while a
    // 302 or 404 gives "GitHub answered 302." or "GitHub answered 404." with that number as the
    // error's code.
    if (response.status >= 200 && response.status <= 299) return response.body;
    return platform::fail(
        L::format("GitHub answered {code}.", "ردّ GitHub بالرمز {code}.", {{"code", L::number(response.status)}}),
        int(response.status));
}

// --- JSON

std::optional<platform::TimePoint> date(const Json* value) {
    auto written = text(value);
    if (!written) return std::nullopt;
    return platform::parseISO8601(*written);
}

// --- Device flow

namespace {

platform::github::DeviceSignIn signInAt(const std::string& base, const std::string& clientID) {
    return platform::github::DeviceSignIn(base, clientID, userAgent, timeout);
}

// Shared by `Client::poll` and `readPoll`, so an answer from the network and a body given directly
// are judged alike.
Poll pollOf(const platform::github::PollAnswer& answer) {
    using Kind = platform::github::PollAnswer::Kind;
    switch (answer.kind) {
        case Kind::granted: return Poll::signedIn(answer.token);
        case Kind::pending: return {Poll::Kind::waiting, {}};
        case Kind::slowDown: return {Poll::Kind::slowDown, {}};
        case Kind::expired: return {Poll::Kind::expired, {}};
        case Kind::denied: return {Poll::Kind::denied, {}};
        case Kind::unreadable: return Poll::failed(L::t("GitHub's answer couldn't be read.", "تعذّرت قراءة رد GitHub."));
        // Goes on below the switch, where GitHub's own description is preferred to the general
        // sentence.
        case Kind::refused: break;
    }
    if (answer.description) return Poll::failed(*answer.description);
    return Poll::failed(L::t("GitHub didn't sign you in.", "لم يسجّل GitHub دخولك."));
}

}  // namespace

Result<DeviceCode> Client::startSignIn(const std::string& clientID) const {
    const std::string base = web();
    if (auto no = refused(base + "/login/device/code")) return *no;
    auto started = signInAt(base, clientID).start();
    // The result holds one of three things: no answer, a code, or an answer without a code. The
    // first two are ruled out before `std::get` below, which would throw on either of them.
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&started)) return unreachable(*failure);
    if (auto* code = std::get_if<DeviceCode>(&started)) return *code;
    if (auto description = std::get<platform::github::NoCode>(started).description) return platform::fail(*description);
    return platform::fail(L::t("GitHub didn't give a sign-in code. Try again.", "لم يعطِ GitHub رمز تسجيل دخول. حاول مجددًا."));
}

Result<DeviceCode> Client::startSignIn() const { return startSignIn(clientID_); }

Poll Client::poll(const DeviceCode& code, const std::string& clientID) const {
    auto answer = signInAt(web(), clientID).ask(code);
    if (auto* read = std::get_if<platform::github::PollAnswer>(&answer)) return pollOf(*read);
    // Being out of reach counts as failed, not waiting, so a single lost connection ends
    // `waitForSignIn`.
    return Poll::failed(L::t("Couldn't reach GitHub.", "تعذّر الوصول إلى GitHub."));
}

Poll readPoll(std::string_view body) { return pollOf(platform::github::readPoll(body)); }

Poll waitForSignIn(const DeviceCode& code, Sleep sleep, const Check& check) {
    if (!sleep) sleep = [](std::int64_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
    using platform::github::Turn;
    // Keeps the latest answer outside the callback, which can return only a turn. For the answers
    // waiting, slowDown, signedIn the turns are wait, slowDown, done, and the signedIn poll with
    // its token is what gets returned.
    Poll last;
    const auto waited = platform::github::waitForToken(
        code, [&](std::chrono::seconds interval) { sleep(interval.count()); },
        [&] {
            last = check(code);
            if (last.kind == Poll::Kind::slowDown) return Turn::slowDown;
            // Everything but waiting and slowDown ends the loop, so denied, expired and failed are
            // handed back as they came.
            return last.kind == Poll::Kind::waiting ? Turn::wait : Turn::done;
        });
    // When time runs out `last` still says waiting or slowDown, which would tell the caller to go
    // on, so expired replaces it.
    if (waited == platform::github::Waited::ranOut) return {Poll::Kind::expired, {}};
    return last;
}

Poll Client::waitForSignIn(const DeviceCode& code, Sleep sleep) const {
    // The qualification is needed because the member of the same name hides the free function.
    // Polling uses `clientID_`, so `code` should come from the `startSignIn` without arguments, or
    // from one given the same id.
    return GitHub::waitForSignIn(code, std::move(sleep),
                                 [this](const DeviceCode& c) { return poll(c, clientID_); });
}

}  // namespace GitHub
