/*
 * Tests a history file that holds one number per local calendar day. SpaceHistory::record merges a
 * value into the stored list, keeps the days in order and cuts to the newest 60, while replace
 * stores a list just as it is given; load reads back what either wrote. Which day a moment belongs
 * to depends on the time zone of the process, so the fixture pins UTC and some tests put another
 * zone inside it for a while.
 */
#include "cleanup/SpaceHistory.h"

#include "config/AppConfig.h"
#include "platform/Files.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace files = platform::files;
using testing_support::FakeHome;
using SpaceHistory::Point;

namespace {

// Sets TZ for the whole process and puts the former value back at the end. Each object saves what
// it found, so scopes must nest, the inner one ending first.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied into a string at once, since the pointer leads into the environment that setenv
        // is about to change.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; without it, local time conversions may go on using
        // the former zone.
        tzset();
    }
    ~ScopedTimeZone() {
        // Nothing saved means that TZ was not set before, so it is removed again.
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

platform::TimePoint at(const char* iso) { return platform::parseISO8601(iso).value(); }

// Noon UTC on the given day counted from 2026-01-01.
platform::TimePoint day(int n) { return at("2026-01-01T12:00:00Z") + std::chrono::hours(24 * n); }

class SpaceHistoryTest : public ::testing::Test {
protected:
    FakeHome home;
    // Makes day(0) fall on 2026-01-01 whatever zone the machine is in.
    ScopedTimeZone utc{"UTC"};
};

// Moving the support folder, which the Trash journal tests use to relocate the journal, must not
// move the history. Only the data home decides where it lies.
TEST_F(SpaceHistoryTest, LivesInTheDataFolderEvenWhenTheSupportFolderMoves) {
    const std::string usual = home.path() + "/.local/share/Ostrel Zoru/History.json";
    EXPECT_EQ(SpaceHistory::file(), usual);
    {
        testing_support::ScopedSupportFolder demo(home.path() + "/demo");
        EXPECT_EQ(SpaceHistory::file(), usual);
    }

    platform::Environment elsewhere = platform::environment();
    elsewhere.dataHome = home.path() + "/elsewhere";
    platform::ScopedEnvironment moved(elsewhere);
    SpaceHistory::record(5, day(0));
    EXPECT_TRUE(files::isRegularFile(home.path() + "/elsewhere/Ostrel Zoru/History.json"));
    EXPECT_FALSE(files::exists(usual));
}

TEST_F(SpaceHistoryTest, AFirstRecordMakesTheFolderAndTheFile) {
    EXPECT_TRUE(SpaceHistory::load().empty());
    // Zero is a value like any other and makes a point.
    SpaceHistory::record(0, day(0));
    EXPECT_EQ(SpaceHistory::load(), (std::vector<Point>{{"2026-01-01", 0}}));
    auto text = files::readFile(SpaceHistory::file());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, R"([{"day":"2026-01-01","safeToFree":0}])");
}

TEST_F(SpaceHistoryTest, TheSameDayKeepsItsPlaceWithTheLastValue) {
    SpaceHistory::record(100, day(0));
    SpaceHistory::record(200, day(1));
    SpaceHistory::record(300, day(2));
    // Five hours after noon is still 2026-01-02, so 250 replaces the 200 there and the point stays
    // in the middle.
    SpaceHistory::record(250, day(1) + std::chrono::hours(5));
    EXPECT_EQ(SpaceHistory::load(),
              (std::vector<Point>{{"2026-01-01", 100}, {"2026-01-02", 250}, {"2026-01-03", 300}}));
}

// Days 5, 9 and 7 become January 6, 10 and 8; the last one recorded has to go between the other
// two.
TEST_F(SpaceHistoryTest, AnEarlierDayIsPutInOrder) {
    SpaceHistory::record(1, day(5));
    SpaceHistory::record(2, day(9));
    SpaceHistory::record(3, day(7));
    EXPECT_EQ(SpaceHistory::load(),
              (std::vector<Point>{{"2026-01-06", 1}, {"2026-01-08", 3}, {"2026-01-10", 2}}));
}

TEST_F(SpaceHistoryTest, KeepsTheNewest60Days) {
    // 61 records, days 0 to 60, are one too many, so 2026-01-01 drops out and the list runs from
    // January 2 to March 2.
    for (int i = 0; i < 61; ++i) SpaceHistory::record(i, day(i));
    auto points = SpaceHistory::load();
    ASSERT_EQ(points.size(), 60u);
    EXPECT_EQ(points.front(), (Point{"2026-01-02", 1}));
    EXPECT_EQ(points.back(), (Point{"2026-03-02", 60}));

    // An older day than all 60 kept ones does not survive its own record.
    SpaceHistory::record(999, day(-3));
    EXPECT_EQ(SpaceHistory::load(), points);
}

TEST_F(SpaceHistoryTest, DaysFollowTheLocalTimeZone) {
    {
        ScopedTimeZone zone("Europe/Berlin");  // UTC+1 in January
        SpaceHistory::record(1, at("2026-01-10T22:30:00Z"));  // 23:30 local
        SpaceHistory::record(2, at("2026-01-10T23:30:00Z"));  // 00:30 local, the next day
        EXPECT_EQ(SpaceHistory::load(), (std::vector<Point>{{"2026-01-10", 1}, {"2026-01-11", 2}}));
    }
    // Clears the Berlin points so that the same moments can be recorded afresh.
    SpaceHistory::replace({});
    SpaceHistory::record(1, at("2026-01-10T22:30:00Z"));  // the same two moments in UTC
    SpaceHistory::record(2, at("2026-01-10T23:30:00Z"));
    // In UTC both moments fall on January 10, so the second value replaces the first.
    EXPECT_EQ(SpaceHistory::load(), (std::vector<Point>{{"2026-01-10", 2}}));
}

TEST_F(SpaceHistoryTest, DayKeys) {
    struct Case {
        const char* zone;
        const char* moment;
        const char* key;
    };
    // New York is five hours behind UTC on that date, so 03:00 is still the evening before; Tokyo
    // is nine ahead, so 16:00 is already the next day. The last moment is half a second before the
    // Unix epoch: cutting its seconds toward zero would give 1970-01-01, so they must be rounded
    // down.
    const Case cases[] = {
        {"UTC", "2026-03-07T00:00:00Z", "2026-03-07"},
        {"UTC", "2026-03-07T23:59:59Z", "2026-03-07"},
        {"America/New_York", "2026-03-07T03:00:00Z", "2026-03-06"},
        {"Asia/Tokyo", "2026-03-07T16:00:00Z", "2026-03-08"},
        {"UTC", "1999-12-31T23:59:59.900Z", "1999-12-31"},
        {"UTC", "1969-12-31T23:59:59.500Z", "1969-12-31"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(SpaceHistory::dayKey(at(c.moment)), c.key) << c.zone << " " << c.moment;
    }
}

TEST_F(SpaceHistoryTest, ReplaceWritesExactlyWhatItIsGiven) {
    std::vector<Point> given;
    for (int i = 0; i < 75; ++i) {
        // 37 and 75 share no factor, so d takes each value from 0 to 74 once: 0, 37, 74, 36 and so
        // on.
        int d = (i * 37) % 75;  // every day once, out of order
        char key[16];
        // 28 days to a month keeps every key a real date; the last, d = 74, is 2025-03-19.
        std::snprintf(key, sizeof key, "2025-%02d-%02d", 1 + d / 28, 1 + d % 28);
        given.push_back({key, i});
    }
    given.push_back(given.front());  // and one twice
    SpaceHistory::replace(given);
    EXPECT_EQ(SpaceHistory::load(), given);

    // One day after the newest key. The next record brings back the order and the limit that
    // replace left aside.
    SpaceHistory::record(7, at("2025-03-20T12:00:00Z"));
    auto points = SpaceHistory::load();
    ASSERT_EQ(points.size(), 60u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const Point& a, const Point& b) { return a.day < b.day; }));
    EXPECT_EQ(points.back().day, "2025-03-20");
    EXPECT_EQ(points.back().safeToFree, 7);
}

// One bad point spoils the whole file, which then reads as empty, and the next record starts a new
// history in its place. 18446744073709551615 is the largest unsigned 64-bit number, too big for a
// signed one.
TEST_F(SpaceHistoryTest, AFileThatDoesNotDecodeAsAWholeReadsEmptyAndIsReplaced) {
    const std::string bad[] = {
        R"([{"day":"2026-01-01","safeToFree":5},{"day":"2026-01-02"}])",
        R"([{"day":"2026-01-01","safeToFree":"5"}])",
        R"([{"day":7,"safeToFree":5}])",
        R"([{"day":"2026-01-01","safeToFree":1.5}])",
        R"([{"day":"2026-01-01","safeToFree":18446744073709551615}])",
        R"({"day":"2026-01-01","safeToFree":5})",
        "[1]",
        "not json",
        "",
    };
    for (const auto& text : bad) {
        ASSERT_TRUE(files::makeFolders(files::parent(SpaceHistory::file())).ok());
        ASSERT_TRUE(files::writeAtomically(SpaceHistory::file(), text).ok());
        EXPECT_TRUE(SpaceHistory::load().empty()) << text;
        SpaceHistory::record(9, day(3));
        EXPECT_EQ(SpaceHistory::load(), (std::vector<Point>{{"2026-01-04", 9}})) << text;
    }
}

TEST_F(SpaceHistoryTest, ExtraKeysAndNegativeValuesDecode) {
    auto points = SpaceHistory::decode(R"([{"safeToFree":-4,"day":"2026-01-01","note":"x"}])");
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(*points, (std::vector<Point>{{"2026-01-01", -4}}));
    // An empty array decodes to an empty list, which is not the same as a failed decode.
    EXPECT_EQ(SpaceHistory::decode("[]"), std::vector<Point>{});
}

TEST_F(SpaceHistoryTest, WriteErrorsAreSilent) {
    home.dir().write("blocked", "a file where the folder should be");
    platform::Environment blocked = platform::environment();
    // The data home is now a regular file, so no folder can be made beneath it. record must return
    // quietly and leave that file as it was.
    blocked.dataHome = home.path() + "/blocked";
    platform::ScopedEnvironment underAFile(blocked);
    SpaceHistory::record(1, day(0));
    EXPECT_TRUE(SpaceHistory::load().empty());
    auto kept = files::readFile(home.path() + "/blocked");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, "a file where the folder should be");
}

}  // namespace
