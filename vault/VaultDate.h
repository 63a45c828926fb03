#pragma once
// The date of the vault formats: seconds since 2001-01-01 00:00:00 UTC, held
// as the same double the JSON carries. A clock time point would round it to
// whole nanoseconds and back, and a stamp read from another computer and written
// again must stay exactly the number that computer wrote (settings sync compares
// stamps).

#include "platform/Ids.h"

#include <compare>

struct VaultDate {
    double seconds = 0;  // negative before the reference moment

    static VaultDate now() { return from(platform::Clock::now()); }
    static VaultDate from(platform::TimePoint when) { return {platform::secondsSinceReferenceDate(when)}; }
    platform::TimePoint timePoint() const { return platform::fromSecondsSinceReferenceDate(seconds); }

    auto operator<=>(const VaultDate&) const = default;
};
