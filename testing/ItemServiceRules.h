#pragma once
// The vault item service's rules for the rows settings sync relies on, as the
// service emulator applies them to every record row:
//   - the service clock is read with milliseconds ("2024-05-01T12:30:00.250Z");
//   - a listing "since" a clock text gives the rows whose "updated" reads as
//     a date strictly later than it; a "since" that is not a date gives every
//     row with a readable "updated";
//   - every store gets an "updated" time strictly later than the one before,
//     by at least 1 ms, even when two stores fall in one instant or the clock
//     steps back; and strictly later than every listing's "now" already given
//     out, since times are written in whole milliseconds and a store in the
//     same millisecond as a listing would otherwise never be listed after it;
//   - a put carries the version it last saw: a row that exists must have
//     exactly that version (else 409 and nothing is stored); a new row
//     accepts any, and the stored version is the sent one plus 1.
// Tests may replace the clock and force the next puts to be refused with 409.
// Not thread-safe: the emulator calls it under its own lock.

#include "platform/Ids.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

class ItemServiceRules {
public:
    using Clock = std::function<platform::TimePoint()>;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void forceConflicts(int count) { conflictsToForce_ = count; }

    // The clock as the listing's "now" text.
    std::string nowText();
    // Whether a row belongs in a listing since `since` (absent: every row).
    static bool listed(const nlohmann::json& row, const std::optional<std::string>& since);
    // The "updated" text of a new store.
    std::string storeTime();
    // True (and one fewer left) when this put is to be refused with 409.
    bool takeForcedConflict();
    // The expected version of a put: its "version" when that is an integer, else 0.
    static long long expectedVersion(const nlohmann::json& body);
    // Whether a put with that expected version may replace `existing` (none: a new row).
    static bool versionAccepted(const nlohmann::json* existing, long long expected);

private:
    Clock clock_ = [] { return platform::Clock::now(); };
    std::optional<platform::TimePoint> lastUpdated_;
    std::optional<platform::TimePoint> lastListed_;
    int conflictsToForce_ = 0;
};

}  // namespace testing_support
