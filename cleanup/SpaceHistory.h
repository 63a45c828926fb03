#pragma once
// One number per calendar day: how many bytes were safe to free that day, for
// the last 60 days, kept in "History.json" in the app's data folder. Unlike
// the other caches it stays there in demo mode too: it does not follow the
// support-folder override. Nothing is cached in memory and there is no lock;
// writes are atomic, so of two overlapping writers the later one stays.

#include "platform/Ids.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SpaceHistory {

struct Point {
    std::string day;             // "2026-03-07", in the recording computer's time zone
    std::int64_t safeToFree = 0; // the last value recorded that day
    bool operator==(const Point&) const = default;
};

inline constexpr std::size_t keptDays = 60;

// The environment's data folder/"Ostrel Zoru"/"History.json".
std::string file();

// The points in file order; empty when the file is missing or any part of it
// fails to decode.
std::vector<Point> load();

// Replaces that day's point with `safeToFree`, sorts by day and keeps the
// newest 60 days.
void record(std::int64_t safeToFree, platform::TimePoint on = platform::Clock::now());

// Writes exactly `points` (no sorting, no trimming); errors are ignored.
void replace(const std::vector<Point>& points);

// The day of `date` in the current time zone ("yyyy-MM-dd").
std::string dayKey(platform::TimePoint date);

// The file format (for tests): a JSON array of {"day", "safeToFree"}.
std::string encode(const std::vector<Point>& points);
std::optional<std::vector<Point>> decode(const std::string& text);

}  // namespace SpaceHistory
