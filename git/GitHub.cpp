#include "git/GitHub.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Http.h"
#include "platform/Notifications.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace GitHub {

using platform::Result;

namespace {

constexpr std::chrono::seconds timeout{60};
// GitHub refuses API requests that name no client.
constexpr const char* userAgent = "Ostrel Zoru";

struct Settings {
    std::mutex lock;
    std::optional<std::map<std::string, std::string>> memory;
};

Settings& settings() {
    static Settings s;
    return s;
}

std::shared_ptr<platform::SecretStore> secrets() { return platform::services().secrets; }

// Store failures are silent by design: a read gives none, a write or a
// removal is skipped; the worst outcome is signing in again.
std::optional<std::string> stored(const std::string& account) {
    {
        Settings& s = settings();
        std::lock_guard guard(s.lock);
        if (s.memory) {
            auto found = s.memory->find(account);
            if (found == s.memory->end()) return std::nullopt;
            return found->second;
        }
    }
    auto loaded = secrets()->load(service(), account);
    if (!loaded) return std::nullopt;
    return *loaded;
}

void store(const std::string& account, const std::string& text) {
    {
        Settings& s = settings();
        std::lock_guard guard(s.lock);
        if (s.memory) {
            (*s.memory)[account] = text;
            return;
        }
    }
    (void)secrets()->save(service(), account, text);
}

void remove(const std::string& account) {
    {
        Settings& s = settings();
        std::lock_guard guard(s.lock);
        if (s.memory) {
            s.memory->erase(account);
            return;
        }
    }
    (void)secrets()->remove(service(), account);
}

void postChanged() { platform::NotificationCenter::shared().post(changed); }

void signOut() {
    remove("token");
    remove("login");
    postChanged();
}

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
        case platform::http::AddressCheck::invalid: break;
    }
    return badAddress();
}

platform::Error unreachable(const platform::http::NoAnswer& failure) {
    if (failure.stopped) return platform::stoppedError();
    return platform::fail(L::format("GitHub can't be reached ({reason}).", "تعذّر الوصول إلى GitHub ({reason}).",
                                    {{"reason", L::name(failure.text)}}));
}

using platform::github::text;

std::int64_t clampSeconds(std::optional<std::int64_t> value, std::int64_t fallback, std::int64_t low, std::int64_t high) {
    return std::clamp(value.value_or(fallback), low, high);
}

}  // namespace

std::string web() { return platform::services().github.web; }

std::string api() { return platform::services().github.api; }

void setMemoryStore(std::optional<std::map<std::string, std::string>> memory) {
    std::lock_guard guard(settings().lock);
    settings().memory = std::move(memory);
}

std::optional<std::map<std::string, std::string>> memoryStore() {
    std::lock_guard guard(settings().lock);
    return settings().memory;
}

std::string service() { return std::string(AppConfig::bundleID) + ".github"; }

// --- Stored sign-in

std::optional<std::string> token() {
    auto kept = stored("token");
    if (!kept || kept->empty()) return std::nullopt;
    return kept;
}

std::optional<std::string> login() { return stored("login"); }

bool isConnected() { return token().has_value(); }

void disconnect() { signOut(); }

void keep(const std::string& newToken) {
    store("token", newToken);
    if (auto body = get("/user")) {
        if (auto answer = object(*body); answer) {
            if (auto name = text(member(&*answer, "login"))) store("login", *name);
        }
    }
    postChanged();
}

std::string chooseRepositoriesLink() { return web() + "/apps/" + std::string(AppConfig::githubAppSlug) + "/installations/new"; }

// --- Requests

std::string formBody(const std::map<std::string, std::string>& form) {
    // What a query component leaves as it is (RFC 3986 unreserved).
    constexpr std::string_view keep = "-._~";
    std::string body;
    for (const auto& [name, value] : form) {  // a std::map is sorted by name
        if (!body.empty()) body += '&';
        body += platform::text::percentEncode(name, keep) + '=' + platform::text::percentEncode(value, keep);
    }
    return body;
}

Result<std::string> post(const std::string& address, const std::map<std::string, std::string>& form) {
    if (auto no = refused(address)) return *no;
    auto answer = platform::github::postForm(address, formBody(form), userAgent, timeout);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return unreachable(*failure);
    // GitHub's device endpoints put their errors in the body, whatever the status.
    return std::get<platform::http::Response>(answer).body;
}

Result<std::string> get(const std::string& path, std::stop_token stop) {
    const std::string address = api() + path;
    if (auto no = refused(address)) return *no;
    platform::http::Request request;
    request.url = address;
    request.headers = {{"Accept", "application/vnd.github+json"},
                       {"X-GitHub-Api-Version", "2022-11-28"},
                       {"User-Agent", userAgent}};
    if (auto kept = token()) request.headers.emplace_back("Authorization", "Bearer " + *kept);
    request.idle = timeout;
    request.stop = std::move(stop);
    auto answer = platform::http::perform(request);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return unreachable(*failure);
    const auto& response = std::get<platform::http::Response>(answer);
    if (response.status == 401) {
        signOut();
        return platform::fail(L::t("GitHub signed Ostrel Zoru out. Connect again in Settings.",
                                   "سجّل GitHub خروج Ostrel Zoru. اتصل مجددًا من الإعدادات."),
                              401);
    }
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

Result<DeviceZoru> startSignIn(const std::string& clientID) {
    const std::string base = web();
    auto body = post(base + "/login/device/code", {{"client_id", clientID}});
    if (!body) return body.error();
    auto answer = object(*body);
    const Json* a = answer ? &*answer : nullptr;
    auto device = text(member(a, "device_code"));
    auto user = text(member(a, "user_code"));
    // The page is opened in the user's browser, where they type the code and
    // trust what they see: only a page on the GitHub the app speaks to.
    // An answer whose page is no address at all is no answer.
    const auto given = text(member(a, "verification_uri"));
    const std::string page = given && platform::http::sameHost(*given, base) ? *given : base + "/login/device";
    const bool readable = !given || platform::http::checkAddress(*given) != platform::http::AddressCheck::invalid;
    if (device && user && readable) {
        DeviceZoru code;
        code.deviceZoru = *device;
        code.userZoru = *user;
        code.verificationURL = page;
        code.interval = clampSeconds(number(member(a, "interval")), 5, 5, maxInterval);
        code.expiresIn = std::min(number(member(a, "expires_in")).value_or(900), maxLifetime);
        return code;
    }
    if (auto description = text(member(a, "error_description"))) return platform::fail(*description);
    return platform::fail(L::t("GitHub didn't give a sign-in code. Try again.", "لم يعطِ GitHub رمز تسجيل دخول. حاول مجددًا."));
}

Result<DeviceZoru> startSignIn() { return startSignIn(AppConfig::githubClientID()); }

Poll poll(const DeviceZoru& code, const std::string& clientID) {
    auto body = post(web() + "/login/oauth/access_token", {{"client_id", clientID},
                                                           {"device_code", code.deviceZoru},
                                                           {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}});
    if (!body) return Poll::failed(L::t("Couldn't reach GitHub.", "تعذّر الوصول إلى GitHub."));
    return readPoll(*body);
}

Poll readPoll(std::string_view body) {
    using Kind = platform::github::PollAnswer::Kind;
    const auto answer = platform::github::readPoll(body);
    switch (answer.kind) {
        case Kind::granted: return Poll::signedIn(answer.token);
        case Kind::pending: return {Poll::Kind::waiting, {}};
        case Kind::slowDown: return {Poll::Kind::slowDown, {}};
        case Kind::expired: return {Poll::Kind::expired, {}};
        case Kind::denied: return {Poll::Kind::denied, {}};
        case Kind::unreadable: return Poll::failed(L::t("GitHub's answer couldn't be read.", "تعذّرت قراءة رد GitHub."));
        case Kind::refused: break;
    }
    if (answer.description) return Poll::failed(*answer.description);
    return Poll::failed(L::t("GitHub didn't sign you in.", "لم يسجّل GitHub دخولك."));
}

Poll waitForSignIn(const DeviceZoru& code, Sleep sleep, Check check) {
    if (!sleep) sleep = [](std::int64_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
    if (!check) check = [](const DeviceZoru& c) { return poll(c, AppConfig::githubClientID()); };
    if (code.expiresIn < 1) return {Poll::Kind::expired, {}};
    // Held within bounds however the code was made, so neither the sleep nor
    // the count can run away.
    std::int64_t interval = std::clamp<std::int64_t>(code.interval, 1, maxInterval);
    const std::int64_t lifetime = std::min(code.expiresIn, maxLifetime);
    std::int64_t counted = 0;
    while (true) {
        sleep(interval);
        counted += interval;
        Poll answer = check(code);
        if (answer.kind == Poll::Kind::slowDown) {
            interval = std::min(interval + 5, maxInterval);
        } else if (answer.kind != Poll::Kind::waiting) {
            return answer;
        }
        if (counted >= lifetime) return {Poll::Kind::expired, {}};
    }
}

}  // namespace GitHub
