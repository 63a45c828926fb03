/*
 * Asks for a sign-in code, asks for the token with it, and paces those asks. start() and ask()
 * both send through post() and hand the body to a reader that touches no network, so the body
 * decides the outcome and the HTTP status is not looked at. waitForToken knows neither requests
 * nor answers: its caller supplies the sleep, and an ask that turns what came back into a Turn.
 */
#include "platform/DeviceSignIn.h"

#include "platform/Text.h"

#include <algorithm>

namespace platform::github {

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// Names and values are encoded before '=' and '&' are added, so those signs inside a value cannot
// be taken for separators. Fields keep the order given.
std::string formBody(const Form& form) {
    // What a query component leaves as it is (RFC 3986 unreserved).
    constexpr std::string_view keep = "-._~";
    std::string body;
    for (const auto& [name, value] : form) {
        if (!body.empty()) body += '&';
        body += text::percentEncode(name, keep) + '=' + text::percentEncode(value, keep);
    }
    return body;
}

}  // namespace

std::variant<DeviceCode, NoCode> readDeviceCode(std::string_view body, const std::string& web) {
    auto answer = object(body);
    const Json* a = answer ? &*answer : nullptr;
    auto device = text(member(a, "device_code"));
    auto user = text(member(a, "user_code"));
    const auto given = text(member(a, "verification_uri"));
    // A missing address is fine, as the page then falls back to the site's own; one that is
    // present but malformed spoils the whole answer.
    const bool readable = !given || http::checkAddress(*given) != http::AddressCheck::invalid;
    if (!device || !user || !readable) return NoCode{text(member(a, "error_description"))};
    DeviceCode code;
    code.deviceCode = *device;
    code.userCode = *user;
    code.verificationURL = given && http::sameHost(*given, web) ? *given : web + "/login/device";
    // A missing interval counts as 5. The clamp turns 2 into 5, leaves 10 alone and cuts 1000 to
    // 300.
    code.interval = std::chrono::seconds(
        std::clamp<std::int64_t>(number(member(a, "interval")).value_or(5), 5, maxInterval.count()));
    // A missing lifetime counts as 900 seconds. A negative one becomes 0, which waitForToken
    // answers with ranOut before it sleeps or asks.
    code.expiresIn = std::chrono::seconds(
        std::clamp<std::int64_t>(number(member(a, "expires_in")).value_or(900), 0, maxLifetime.count()));
    return code;
}

PollAnswer readPoll(std::string_view body) {
    auto answer = object(body);
    if (!answer) return {};
    const Json* a = &*answer;
    // An empty token does not count as granted; the answer then goes on to the error check.
    if (auto granted = text(member(a, "access_token")); granted && !granted->empty())
        return {PollAnswer::Kind::granted, *granted, std::nullopt};
    if (auto error = text(member(a, "error"))) {
        if (*error == "authorization_pending") return {PollAnswer::Kind::pending, {}, std::nullopt};
        if (*error == "slow_down") return {PollAnswer::Kind::slowDown, {}, std::nullopt};
        if (*error == "expired_token") return {PollAnswer::Kind::expired, {}, std::nullopt};
        if (*error == "access_denied") return {PollAnswer::Kind::denied, {}, std::nullopt};
    }
    // An unknown error word ends here, and so does an answer with neither token nor error.
    return {PollAnswer::Kind::refused, {}, text(member(a, "error_description"))};
}

DeviceSignIn::DeviceSignIn(std::string web, std::string clientID, std::string userAgent, std::chrono::seconds idle)
    : web_(std::move(web)), clientID_(std::move(clientID)), userAgent_(std::move(userAgent)), idle_(idle) {}

std::variant<http::Response, http::NoAnswer> DeviceSignIn::post(const std::string& path, const Form& form) const {
    http::Request request;
    request.method = "POST";
    request.url = web_ + path;
    // Checked before the form is built or anything is sent. Every result but ok, a malformed
    // address included, gives the same refusal.
    if (http::checkAddress(request.url) != http::AddressCheck::ok) return http::insecureRefusal();
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"User-Agent", userAgent_}};
    request.body = formBody(form);
    request.idle = idle_;
    request.downloadLimit = maxAnswerBytes;
    return http::perform(request);
}

std::variant<DeviceCode, NoCode, http::NoAnswer> DeviceSignIn::start() const {
    auto answer = post("/login/device/code", {{"client_id", clientID_}});
    // The failure has to leave first: std::get below throws when the variant holds the other
    // alternative.
    if (auto* failure = std::get_if<http::NoAnswer>(&answer)) return *failure;
    auto read = readDeviceCode(std::get<http::Response>(answer).body, web_);
    // A two-way variant does not turn into the three-way one by itself, so each alternative is
    // taken out and returned on its own.
    if (auto* code = std::get_if<DeviceCode>(&read)) return *code;
    return std::get<NoCode>(read);
}

std::variant<PollAnswer, http::NoAnswer> DeviceSignIn::ask(const DeviceCode& code) const {
    auto answer = post("/login/oauth/access_token", {{"client_id", clientID_},
                                                     {"device_code", code.deviceCode},
                                                     {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}});
    if (auto* failure = std::get_if<http::NoAnswer>(&answer)) return *failure;
    return readPoll(std::get<http::Response>(answer).body);
}

Waited waitForToken(const DeviceCode& code, const std::function<void(std::chrono::seconds)>& sleep,
                    const std::function<Turn()>& ask) {
    using std::chrono::seconds;
    if (code.expiresIn < seconds(1)) return Waited::ranOut;
    // Held within bounds however the code was made, so neither the sleep nor
    // the count can run away.
    seconds interval = std::clamp(code.interval, seconds(1), maxInterval);
    const seconds lifetime = std::min(code.expiresIn, maxLifetime);
    seconds counted{0};
    while (true) {
        sleep(interval);
        // Only the sleeps are added up, not the time the asks take. With an interval of 5 and a
        // lifetime of 12, asks come at 5, 10 and 15; after the third, 15 >= 12 gives ranOut.
        counted += interval;
        switch (ask()) {
            case Turn::done: return Waited::done;
            // The longer interval holds for the later rounds too: two slowDowns take 5 to 15. The
            // break leaves only the switch, so the lifetime check below still runs.
            case Turn::slowDown: interval = std::min(interval + seconds(5), maxInterval); break;
            case Turn::wait: break;
        }
        if (counted >= lifetime) return Waited::ranOut;
    }
}

}  // namespace platform::github
