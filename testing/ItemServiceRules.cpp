/*
 * Gives out the times of stores and listings and decides which rows are listed and which puts are
 * accepted. nowText() and storeTime() share two remembered times: a listing leaves behind the
 * latest "now" it gave, and the next store is pushed past it. The listing and version checks keep
 * no state and read only the JSON they are given.
 */
#include "testing/ItemServiceRules.h"

#include <chrono>

namespace testing_support {

namespace {

// The service writes milliseconds; the store times are kept at that grain so
// that what is listed compares exactly with what was written.
platform::TimePoint toMilliseconds(platform::TimePoint when) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(when);
}

}  // namespace

std::string ItemServiceRules::nowText() {
    const platform::TimePoint now = toMilliseconds(clock_());
    // Only moves forward: after the clock steps back, the text returned is the earlier time, but
    // stores must still pass the latest one given.
    if (!lastListed_ || now > *lastListed_) lastListed_ = now;
    return platform::iso8601(now, true);
}

bool ItemServiceRules::listed(const nlohmann::json& row, const std::optional<std::string>& since) {
    const nlohmann::json updated = row.value("updated", nlohmann::json());
    if (!updated.is_string()) return false;
    const auto when = platform::parseISO8601(updated.get<std::string>());
    if (!when) return false;
    const auto bound = since ? platform::parseISO8601(*since) : std::nullopt;
    return !bound || *when > *bound;
}

std::string ItemServiceRules::storeTime() {
    platform::TimePoint when = toMilliseconds(clock_());
    // With the last store at .250, the last listing at .251 and the clock at .250, this line gives
    // .251 and the next .252.
    if (lastUpdated_ && when <= *lastUpdated_) when = *lastUpdated_ + std::chrono::milliseconds(1);
    if (lastListed_ && when <= *lastListed_) when = *lastListed_ + std::chrono::milliseconds(1);
    lastUpdated_ = when;
    return platform::iso8601(when, true);
}

bool ItemServiceRules::takeForcedConflict() {
    if (conflictsToForce_ <= 0) return false;
    --conflictsToForce_;
    return true;
}

long long ItemServiceRules::expectedVersion(const nlohmann::json& body) {
    const nlohmann::json version = body.value("version", nlohmann::json());
    return version.is_number_integer() ? version.get<long long>() : 0;
}

bool ItemServiceRules::versionAccepted(const nlohmann::json* existing, long long expected) {
    if (!existing) return true;
    const nlohmann::json version = existing->value("version", nlohmann::json());
    // A stored row without an integer version refuses every put, even one whose expected version
    // fell back to 0.
    return version.is_number_integer() && version.get<long long>() == expected;
}

}  // namespace testing_support
