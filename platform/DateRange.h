#pragma once
// The range of dates a time point can hold, and conversions that keep to it.
// A time point holds nanoseconds in 64 bits, so it reaches only from 1677 to
// 2262: a commit dated far ahead, a vault's "9999-12-31" or an edited file
// time must not wrap round to another date. Parsers refuse a date outside the
// range (parseISO8601 in Ids.h gives nothing for it); numbers of seconds
// outside it (or not a number) are clamped to its nearest end.

#include "platform/Ids.h"

#include <optional>
#include <string>

namespace platform {

inline constexpr long long kLatestSecond = 9'200'000'000;     // mid 2261
inline constexpr long long kEarliestSecond = -9'200'000'000;  // mid 1678

// A file system's seconds and nanoseconds since 1970 (struct timespec), clamped.
TimePoint fromUnixTime(long long seconds, long nanoseconds = 0);

// The seconds since 1970 that an ISO 8601 text (as parseISO8601 reads it)
// names, also for dates a time point cannot hold.
std::optional<double> parseISO8601Seconds(const std::string& text);

}  // namespace platform
