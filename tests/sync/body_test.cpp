/*
 * Pins down the rules a synced document body follows whatever its kind: how it is counted and
 * totalled, how stamps from the future are pulled back, how a log is cut to its cap, and how it is
 * written to and read from JSON. Bodies are values here: clamped() and capped() return a new body
 * and leave the original alone. The coding tests send bodies through encode() and decode() and
 * then feed decode() malformed text.
 */
#include "sync/SyncBody.h"
#include "sync/SyncCoding.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

SyncStamped at(double stamp, const SyncJSON& value = "v", std::string device = "d") {
    return SyncStamped(value, VaultDate{stamp}, std::move(device));
}

TEST(SyncBody, CountsTotalsAndLiveItems) {
    // Counters count as one thing however many devices contribute, and as zero when there are
    // none.
    EXPECT_EQ(SyncBody::counters({{"a", 5}, {"b", 7}, {"c", 1}}).count(), 1);
    EXPECT_EQ(SyncBody::counters({}).count(), 0);
    EXPECT_EQ(SyncBody::counters({{"a", 5}, {"b", 7}}).total(), 12);
    EXPECT_EQ(SyncBody::settings({{"a", at(1, 5)}}).total(), 0);
    // An ordered body counts the elements of its array; a value that is not an array counts as
    // one.
    EXPECT_EQ(SyncBody::ordered(at(1, SyncJSON(SyncJSON::Array{1, 2, 3, 4}))).count(), 4);
    EXPECT_EQ(SyncBody::ordered(at(1, "text")).count(), 1);

    const SyncBody list = SyncBody::list({{"a", SyncItem(SyncJSON("x"), VaultDate{1}, "d")},
                                          {"b", SyncItem(SyncJSON("y"), VaultDate{1}, "d")},
                                          {"c", SyncItem(std::nullopt, VaultDate{1}, "d")},
                                          {"t", SyncItem::tombstone(VaultDate{1}, "d")}});
    // The tombstone t is not counted, but c is: it has no value, yet it is not deleted. items()
    // needs a value, so it returns just a and b.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.items(), (std::map<std::string, SyncJSON>{{"a", "x"}, {"b", "y"}}));
    EXPECT_TRUE(SyncBody::settings({{"a", at(1)}}).items().empty());
}

TEST(SyncBody, TotalSaturatesInsteadOfWrapping) {
    EXPECT_EQ(SyncBody::counters({{"a", INT64_MAX}, {"b", 1}}).total(), INT64_MAX);
}

TEST(SyncBody, ClampingPullsFutureStampsBack) {
    const VaultDate now{1000};
    // Stamps may run up to 600 ahead of now. With now at 1000, 1600 is kept and 1601 falls back to
    // 1000, not to the edge.
    const SyncBody settings = SyncBody::settings({{"late", at(1601)}, {"edge", at(1600)}});
    const SyncBody clamped = settings.clamped(now);
    EXPECT_EQ(clamped.asSettings()->at("late").stamp, now);
    EXPECT_EQ(clamped.asSettings()->at("edge").stamp, VaultDate{1600});
    EXPECT_EQ(clamped.asSettings()->at("late").device, "d");

    // A set differs from the other kinds: 4600 is cut to now plus 600, which is 1600, rather than
    // to now.
    const SyncBody set = SyncBody::set({{"m", VaultDate{4600}}}).clamped(now);
    EXPECT_EQ(set.asSet()->at("m"), VaultDate{1600});

    const SyncBody list = SyncBody::list({{"k", SyncItem::tombstone(VaultDate{5000}, "d")}}).clamped(now);
    EXPECT_EQ(list.asList()->at("k").stamp, now);
    EXPECT_TRUE(list.asList()->at("k").deleted);

    const SyncBody log = SyncBody::appendOnly({{"k", at(5000)}}, 7).clamped(now);
    EXPECT_EQ(log.asAppendOnly()->cap, 7);
    EXPECT_EQ(log.asAppendOnly()->items.at("k").stamp, now);
    EXPECT_EQ(SyncBody::blob(at(5000)).clamped(now).asBlob()->value.stamp, now);
}

TEST(SyncBody, CappingKeepsTheNewestAndBreaksTiesByGreaterKey) {
    const SyncBody log = SyncBody::appendOnly({{"old", at(1)}, {"x", at(2)}, {"y", at(2)}}, 2);
    const SyncBody capped = log.capped();
    EXPECT_EQ(capped.asAppendOnly()->items.size(), 2u);
    EXPECT_TRUE(capped.asAppendOnly()->items.count("x"));
    EXPECT_TRUE(capped.asAppendOnly()->items.count("y"));
    // With equal stamps the greater key stays, so the result does not depend on which computer
    // does the cutting.
    const SyncBody tie = SyncBody::appendOnly({{"x", at(2)}, {"y", at(2)}}, 1).capped();
    EXPECT_TRUE(tie.asAppendOnly()->items.count("y"));

    EXPECT_EQ(SyncBody::appendOnly({{"a", at(1)}, {"b", at(2)}}, 2).capped(), SyncBody::appendOnly({{"a", at(1)}, {"b", at(2)}}, 2));
    // A cap of zero empties the log; it does not mean unlimited.
    const SyncBody none = SyncBody::appendOnly({{"a", at(1)}}, 0).capped();
    EXPECT_TRUE(none.asAppendOnly()->items.empty());
    EXPECT_EQ(none.asAppendOnly()->cap, 0);
}

TEST(SyncBody, EveryKindRoundTripsThroughTheCoder) {
    // The counter is 2^53 + 1, which a double cannot hold, so it survives only if counters stay
    // integers throughout. The blob holds null, which must come back as a value and not as an
    // absent one.
    const std::pair<const char*, SyncBody> rows[] = {
        {"settings", SyncBody::settings({{"menuBar", at(10.5, true)}, {"appearance", at(11, "dark")}})},
        {"list", SyncBody::list({{"a", SyncItem(SyncJSON(SyncJSON::Object{{"path", "~/x"}}), VaultDate{3}, "d")},
                                 {"b", SyncItem::tombstone(VaultDate{4}, "e")}})},
        {"ordered", SyncBody::ordered(at(2, SyncJSON(SyncJSON::Array{"a", 1.5})))},
        {"set", SyncBody::set({{"m", VaultDate{7.25}}})},
        {"appendOnly", SyncBody::appendOnly({{"2024-01-01", at(1, 5)}}, 60)},
        {"counters", SyncBody::counters({{"dev", 9007199254740993LL}})},
        {"blob", SyncBody::blob(at(1, nullptr))},
    };
    for (const auto& [name, body] : rows) {
        SCOPED_TRACE(name);
        const std::string text = SyncCoding::encode(body);
        auto back = SyncCoding::decode(text);
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_EQ(*back, body);
        // Encoding again must give the same text, so equal bodies have one written form.
        EXPECT_EQ(SyncCoding::encode(*back), text);
        EXPECT_EQ(json::parse(text)["kind"], std::string(SyncBody::rawValue(body.kind())));
    }
}

TEST(SyncBody, AppendOnlyIsWrittenWithSortedKeys) {
    const std::string text = SyncCoding::encode(SyncBody::appendOnly({}, 60));
    EXPECT_EQ(text, R"({"cap":60,"items":{},"kind":"appendOnly"})");
}

TEST(SyncBody, ReadingRefusesWrongShapes) {
    // In order: a payload under another kind's key, no kind, an unknown kind, an array for an
    // object, a counter that is text, a fractional counter, a log without its cap, and a date
    // written as text instead of a number.
    const char* bad[] = {
        R"({"kind": "list", "settings": {}})",
        R"({"settings": {}})",
        R"({"kind": "tree", "settings": {}})",
        R"({"kind": "settings", "settings": []})",
        R"({"kind": "counters", "counters": {"a": "five"}})",
        R"({"kind": "counters", "counters": {"a": 1.5}})",
        R"({"kind": "appendOnly", "items": {}})",
        R"({"kind": "set", "set": {"m": "2024-01-01T00:00:00Z"}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SyncCoding::decode(text).ok());
    }
    // Only the key belonging to the kind is read, so a malformed settings entry and an unknown key
    // do no harm here.
    auto extra = SyncCoding::decode(R"({"kind": "counters", "counters": {"a": 1}, "settings": 5, "future": true})");
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(extra->total(), 1);
}

TEST(SyncBody, ANegativeCapFromAnotherComputerReadsAsZero) {
    // A negative cap is accepted and becomes zero, so the document still loads.
    auto body = SyncCoding::decode(R"({"kind": "appendOnly", "cap": -3, "items": {}})");
    ASSERT_TRUE(body.ok());
    EXPECT_EQ(body->asAppendOnly()->cap, 0);
}

TEST(SyncBody, StringsGiveKeysThenValues) {
    const SyncBody settings = SyncBody::stampedSettings({{"b", "x"}, {"a", "y"}}, VaultDate{1}, "d");
    const auto strings = settings.strings();
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0], "a");
    EXPECT_EQ(strings[1], "b");
    // Counter values are numbers, so only the sorted keys are returned.
    EXPECT_EQ(SyncBody::counters({{"z", 1}, {"y", 2}}).strings(), (std::vector<std::string>{"y", "z"}));
}

}  // namespace
