#pragma once
// Identifiers and dates as the stored formats write them.

#include <chrono>
#include <optional>
#include <string>

namespace platform {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// Version-4 UUID from RAND_bytes, upper-case canonical text
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string newUUID();
bool isUUID(const std::string& text);

// ISO 8601 in UTC: "2024-05-01T12:30:00Z", or with milliseconds
// "2024-05-01T12:30:00.250Z". Parsing accepts both, and offsets "+02:00".
std::string iso8601(TimePoint when, bool fraction = false);
std::optional<TimePoint> parseISO8601(const std::string& text);

// Seconds since 2001-01-01T00:00:00Z, the reference date of the vault formats.
double secondsSinceReferenceDate(TimePoint when);
TimePoint fromSecondsSinceReferenceDate(double seconds);

// Seconds since 1970 as a double, and back (exact round trip for stamps).
double secondsSince1970(TimePoint when);
TimePoint fromSecondsSince1970(double seconds);

}  // namespace platform
