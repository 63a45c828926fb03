/*
 * Checks path lookup, argument capture, UUIDs and date conversion through their public functions.
 * The path tests run under a fake home, so the expected folders are built from its path. The date
 * tests go both ways between ISO 8601 text, seconds as a double and TimePoint, then press on the
 * limits of that type, where text is rejected but numbers are pulled to the nearest end.
 */
#include "platform/DateRange.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace platform;

TEST(Places, XdgFoldersFollowTheEnvironment) {
    testing_support::FakeHome home;
    EXPECT_EQ(places::home(), home.path());
    EXPECT_EQ(places::dataHome(), home.path() + "/.local/share");
    EXPECT_EQ(places::supportFolder(), home.path() + "/.local/share/Ostrel Zoru");
    EXPECT_EQ(places::defaultsFolder(), home.path() + "/.config/ostrel");
    EXPECT_EQ(places::cacheHome(), home.path() + "/.cache");
    // The override replaces the support folder alone; dataHome still follows the fake home.
    testing_support::ScopedSupportFolder demo("/demo/sandbox");
    EXPECT_EQ(places::supportFolder(), "/demo/sandbox");
    EXPECT_EQ(places::dataHome(), home.path() + "/.local/share");
}

TEST(Places, ArgumentsAreCapturedOnce) {
    const char* argv[] = {"ostrel-zoru", "--demo", "-appearance", "dark"};
    places::captureArguments(4, argv);
    EXPECT_TRUE(places::hasArgument("--demo"));
    EXPECT_FALSE(places::hasArgument("--dark"));
    // The count includes the program name in argv[0].
    EXPECT_EQ(places::arguments().size(), 4u);
    places::captureArguments(0, nullptr);
}

TEST(Ids, UUIDsAreVersionFourUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = newUUID();
        ASSERT_TRUE(isUUID(id)) << id;
        // Groups of 8 and 4 digits with their hyphens put the version digit at 8+1+4+1 = 14.
        EXPECT_EQ(id[14], '4');
        // The variant digit opens the fourth group, at 14+4+1 = 19; its top bits are 10, which
        // leaves 8, 9, A or B.
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
        for (char c : id) EXPECT_FALSE(c >= 'a' && c <= 'f') << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_FALSE(isUUID("not-a-uuid"));
}

TEST(Ids, ISO8601Texts) {
    // A quarter second is exact in binary, so the printed .250 and the parsed value need no
    // rounding allowance.
    auto t = fromSecondsSince1970(1714566600.25);  // 2024-05-01T12:30:00.25Z
    EXPECT_EQ(iso8601(t), "2024-05-01T12:30:00Z");
    EXPECT_EQ(iso8601(t, true), "2024-05-01T12:30:00.250Z");
    struct Case { const char* text; double seconds; };
    // Offsets are subtracted to reach UTC, with or without a colon: 14:30 less 2:00 and 07:00 plus
    // 5:30 both give 12:30.
    const Case cases[] = {
        {"2024-05-01T12:30:00Z", 1714566600}, {"2024-05-01T12:30:00.250Z", 1714566600.25},
        {"2024-05-01T14:30:00+02:00", 1714566600}, {"2024-05-01T07:00:00-0530", 1714566600},
        {"1970-01-01T00:00:00Z", 0},
    };
    for (const auto& c : cases) {
        auto parsed = parseISO8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_DOUBLE_EQ(secondsSince1970(*parsed), c.seconds) << c.text;
    }
    // In turn: no time, month 13, no zone, a non-digit in the year, and text left over after a
    // valid date.
    for (const char* bad : {"2024-05-01", "2024-13-01T00:00:00Z", "2024-05-01T12:30:00", "x024-05-01T12:30:00Z",
                            "2024-05-01T12:30:00Zjunk"})
        EXPECT_FALSE(parseISO8601(bad)) << bad;
}

TEST(Ids, ReferenceDateIs2001) {
    auto ref = parseISO8601("2001-01-01T00:00:00Z");
    ASSERT_TRUE(ref);
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(*ref), 0);
    EXPECT_EQ(iso8601(fromSecondsSinceReferenceDate(86400)), "2001-01-02T00:00:00Z");
}

// A time point ends in 2262 and starts in 1677 (nanoseconds in 64 bits). A
// commit dated far ahead, a vault's "9999-12-31" or an edited file must not
// wrap round to another date: texts outside are refused, numbers clamped.
TEST(Ids, DatesATimePointCannotHoldAreRefusedOrClamped) {
    const TimePoint latest = fromUnixTime(kLatestSecond);
    const TimePoint earliest = fromUnixTime(kEarliestSecond);
    EXPECT_EQ(iso8601(latest).substr(0, 4), "2261");
    EXPECT_EQ(iso8601(earliest).substr(0, 4), "1678");

    // The 64-bit range ends during 2262-04-11, so the following midnight is just outside it.
    for (const char* text : {"9999-12-31T00:00:00Z", "2262-04-12T00:00:00Z", "1600-01-01T00:00:00Z",
                             "9999-12-31T23:59:59.999+14:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseISO8601(text), std::nullopt);
    }
    // Seconds in a double are not bound by TimePoint's range, so the same text parses here.
    EXPECT_EQ(parseISO8601Seconds("9999-12-31T00:00:00Z"), 253402214400.0);
    EXPECT_EQ(parseISO8601("2261-01-01T00:00:00Z"), fromUnixTime(9183110400));

    struct Row {
        const char* name;
        double seconds;
        TimePoint expected;
    };
    // NaN has no nearest end and gives the epoch, while infinity clamps like any other large
    // number.
    const Row rows[] = {
        {"far ahead", 253402214400.0, latest},
        {"beyond any integer", 1e300, latest},
        {"infinity", std::numeric_limits<double>::infinity(), latest},
        {"far back", -1e12, earliest},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), TimePoint()},
        {"an ordinary date", 1700000000.5, TimePoint(std::chrono::milliseconds(1700000000500))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fromSecondsSince1970(row.seconds), row.expected);
    }
    EXPECT_EQ(fromSecondsSinceReferenceDate(253402214400.0), latest);
    // Scaling these seconds to nanoseconds would overflow 64 bits, so the limit has to apply
    // before the multiplication.
    EXPECT_EQ(fromUnixTime(std::numeric_limits<long long>::max()), latest);
    EXPECT_EQ(fromUnixTime(std::numeric_limits<long long>::min()), earliest);
    // The second argument adds nanoseconds: 1 s and 5 ns make 1,000,000,005 ns.
    EXPECT_EQ(fromUnixTime(1, 5), TimePoint(std::chrono::nanoseconds(1'000'000'005)));
}
