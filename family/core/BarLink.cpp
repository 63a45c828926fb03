/*
 * Issues and checks the one-use codes of a browser sign-in, reads commands and flags out of
 * incoming links, and publishes the signed-in account and current status for the menu-bar app. A
 * status may pass through ThrottledReports first; report then stores the entry before it sends the
 * notice, so a listener that looks at once finds the new entry. The pending codes and the
 * throttle's memory are each guarded by a lock of their own object.
 */
#include "family/core/BarLink.h"

#include "family/core/Base64.h"
#include "family/core/Link.h"
#include "platform/Text.h"

#include <openssl/rand.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace family {

namespace {

using namespace std::chrono_literals;
constexpr auto kCodeLife = 600s;

}  // namespace

std::string OstrelBarLink::stateName(State state) {
    switch (state) {
    case State::idle: return "idle";
    case State::working: return "working";
    case State::syncing: return "syncing";
    case State::watching: return "watching";
    case State::recording: return "recording";
    case State::attention: return "attention";
    }
    return "idle";
}

std::string SignInCodes::make(platform::TimePoint now) {
    std::array<unsigned char, 24> bytes{};
    // Without random bytes no code can be safe; one that could be guessed
    // would let any page sign the app in.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for a sign-in code");
    // 24 bytes make exactly 32 Base64 characters, without padding. Replacing "+" and "/" leaves
    // only characters that need no escaping in a query.
    std::string code = base64::encode(bytes.data(), bytes.size());
    std::replace(code.begin(), code.end(), '+', '-');
    std::replace(code.begin(), code.end(), '/', '_');
    code.erase(std::remove(code.begin(), code.end(), '='), code.end());
    std::lock_guard guard(lock_);
    codes_[code] = now;
    return code;
}

bool SignInCodes::accepts(std::string_view url, platform::TimePoint now) {
    std::lock_guard guard(lock_);
    // Lapsed codes are dropped on every call, even for a link that turns out invalid. A code made
    // at second 0 still works at 599 and is gone at 600.
    std::erase_if(codes_, [now](const auto& pair) { return now - pair.second >= kCodeLife; });
    auto link = Link::parse(url);
    if (!link || link->query.empty()) return false;
    auto state = link->item("state");
    if (!state || !*state) return false;
    // Erasing is the test: it gives 1 only while the code is pending, so a second callback with
    // the same state is refused. With the lock held, two threads cannot both succeed.
    return codes_.erase(**state) == 1;
}

void OstrelBarLink::signedIn(const std::string& email) const {
    if (inputs_.shared) (void)inputs_.shared->set(accountKey, platform::text::lowerASCII(email));
}

void OstrelBarLink::signedOut() const {
    if (inputs_.shared) inputs_.shared->remove(accountKey);
}

bool OstrelBarLink::isQuiet(std::string_view url) {
    auto link = Link::parse(url);
    if (!link) return false;
    // One "quiet=1" is enough, even beside a "quiet=0"; "quiet=true" does not count. Scheme and
    // host are not looked at.
    return std::any_of(link->query.begin(), link->query.end(),
                       [](const auto& item) { return item.first == "quiet" && item.second == "1"; });
}

std::optional<OstrelBarLink::Action> OstrelBarLink::action(std::string_view url) {
    auto link = Link::parse(url);
    if (!link || link->scheme != "ostrel-code") return std::nullopt;
    if (link->host == "check") return Action::check;
    if (link->host == "backup") return Action::backup;
    // A "signed-in" link ends here too, as it is no action; OstrelAccount::handle deals with it.
    return std::nullopt;
}

nlohmann::json OstrelBarLink::entry(State state, const std::optional<std::string>& text,
                                    std::optional<double> progress, platform::TimePoint now) {
    nlohmann::json result = {{"state", stateName(state)},
                             {"pid", static_cast<long long>(::getpid())},
                             {"at", platform::secondsSince1970(now)}};
    if (text) result["text"] = *text;
    // 1.7 is stored as 1, and both -0.2 and a NaN as 0, so a given progress always lies between 0
    // and 1.
    if (progress) result["progress"] = std::isnan(*progress) ? 0.0 : std::min(1.0, std::max(0.0, *progress));
    return result;
}

void OstrelBarLink::report(State state, const std::optional<std::string>& text, std::optional<double> progress,
                           platform::TimePoint now) const {
    if (inputs_.shared) (void)inputs_.shared->set(statusKey, entry(state, text, progress, now));
    if (inputs_.tell) inputs_.tell(statusChanged, appID);
}

void ThrottledReports::report(OstrelBarLink::State state, const std::optional<std::string>& text,
                              std::optional<double> progress, platform::TimePoint now) {
    {
        std::lock_guard guard(lock_);
        // A repeat of the same state within a second is dropped with its text and progress and not
        // sent later; a change of state passes at once. Dropped reports do not move lastAt_: of
        // three equal states at 0, 0.4 and 1.0 seconds, the first and third go out.
        if (state == last_ && lastAt_ && now - *lastAt_ < 1s) return;
        last_ = state;
        lastAt_ = now;
    }
    link_.report(state, text, progress, now);
}

}  // namespace family
