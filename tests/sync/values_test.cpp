#include "sync/SyncValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace {

using nlohmann::json;

SyncStamped stamped(const SyncJSON& value, double stamp, std::string device) {
    return SyncStamped(value, VaultDate{stamp}, std::move(device));
}

TEST(SyncValues, WinnerRuleTable) {
    struct Row {
        const char* name;
        SyncStamped a, b;
        const char* winner;  // the value's text
    };
    const Row rows[] = {
        {"later stamp wins as first", stamped("a", 20, "d1"), stamped("b", 10, "d2"), "a"},
        {"later stamp wins as second", stamped("a", 10, "d2"), stamped("b", 20, "d1"), "b"},
        {"same instant: greater device, second", stamped("a", 10, "a-mac"), stamped("b", 10, "b-mac"), "b"},
        {"same instant: greater device, first", stamped("b", 10, "b-mac"), stamped("a", 10, "a-mac"), "b"},
        {"complete tie keeps the first", stamped("x", 10, "same"), stamped("y", 10, "same"), "x"},
        {"complete tie swapped keeps the first", stamped("y", 10, "same"), stamped("x", 10, "same"), "y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SyncStamped::later(row.a, row.b).value, SyncJSON(row.winner));
    }
}

TEST(SyncValues, ATombstoneWinsOverOlderAndLosesToNewer) {
    const SyncItem live(SyncJSON("x"), VaultDate{100}, "d");
    const SyncItem removed = SyncItem::tombstone(VaultDate{101}, "d");
    EXPECT_TRUE(SyncItem::later(live, removed).deleted);
    EXPECT_TRUE(SyncItem::later(removed, live).deleted);
    const SyncItem back(SyncJSON("x"), VaultDate{102}, "d");
    EXPECT_FALSE(SyncItem::later(removed, back).deleted);
    EXPECT_EQ(SyncItem::later(back, removed).value, SyncJSON("x"));
}

TEST(SyncValues, NumbersStayNumbersAndBooleansStayBooleans) {
    EXPECT_EQ(SyncJSON::fromJSON(json::parse("1")).kind(), SyncJSON::Case::number);
    EXPECT_EQ(SyncJSON::fromJSON(json::parse("1")).number(), 1.0);
    EXPECT_EQ(SyncJSON::fromJSON(json::parse("true")).kind(), SyncJSON::Case::boolean);
    EXPECT_EQ(SyncJSON::fromJSON(json::parse("\"1\"")).kind(), SyncJSON::Case::string);
    EXPECT_EQ(SyncJSON::fromJSON(json::parse("2.5")).number(), 2.5);
    EXPECT_TRUE(SyncJSON::fromJSON(json::parse("null")).isNull());
    // Integral numbers are written as integers, so equal values give equal bytes.
    EXPECT_EQ(SyncJSON(3.0).toJSON().dump(), "3");
    EXPECT_EQ(SyncJSON(0.25).toJSON().dump(), "0.25");
}

TEST(SyncValues, EqualityIsStructuralAndNaNEqualsNothing) {
    const SyncJSON nan(std::nan(""));
    EXPECT_FALSE(nan == nan);
    SyncJSON a(SyncJSON::Object{{"k", SyncJSON(SyncJSON::Array{1, "x", true})}});
    SyncJSON b = SyncJSON::fromJSON(json::parse(R"({"k": [1.0, "x", true]})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, SyncJSON::fromJSON(json::parse(R"({"k": [1, "x", false]})")));
    EXPECT_EQ(SyncJSON(0.0).hash(), SyncJSON(-0.0).hash());
    std::unordered_set<SyncJSON> set{a, b, SyncJSON("other")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(SyncValues, StringsListKeysInOrderThenValues) {
    const SyncJSON value = SyncJSON::fromJSON(json::parse(R"({"b": "x", "a": ["y", 2]})"));
    const auto strings = value.strings();
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0], "a");
    EXPECT_EQ(strings[1], "b");
    EXPECT_EQ(std::multiset<std::string>(strings.begin() + 2, strings.end()), (std::multiset<std::string>{"x", "y"}));
}

TEST(SyncValues, ItemWithoutValueLeavesTheKeyOutAndNullReadsAsNone) {
    const SyncItem none = SyncItem::tombstone(VaultDate{0.25}, "d");
    EXPECT_FALSE(none.toJSON().contains("value"));
    EXPECT_EQ(none.toJSON()["stamp"], 0.25);

    const SyncItem withNull(SyncJSON(nullptr), VaultDate{1}, "d");
    const json written = withNull.toJSON();
    ASSERT_TRUE(written.contains("value"));
    EXPECT_TRUE(written["value"].is_null());
    auto read = SyncItem::fromJSON(written);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->value.has_value());
}

TEST(SyncValues, StampedNeedsAllThreeKeysAndIgnoresOthers) {
    EXPECT_FALSE(SyncStamped::fromJSON(json::parse(R"({"value": 1, "stamp": 2})")).ok());
    EXPECT_FALSE(SyncStamped::fromJSON(json::parse(R"({"value": 1, "stamp": "2024-01-01T00:00:00Z", "device": "d"})")).ok());
    auto extra = SyncStamped::fromJSON(json::parse(R"({"value": 1, "stamp": 2, "device": "d", "more": 3})"));
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(*extra, stamped(1, 2, "d"));
    EXPECT_FALSE(SyncItem::fromJSON(json::parse(R"({"stamp": 2, "device": "d"})")).ok());
}

TEST(SyncValues, StampsSurviveAWriteAndReadExactly) {
    const double odd = 756432123.123456789;
    auto back = SyncStamped::fromJSON(json::parse(stamped("v", odd, "d").toJSON().dump()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->stamp.seconds, odd);
}

}  // namespace
