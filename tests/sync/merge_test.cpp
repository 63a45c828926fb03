#include "sync/SyncError.h"
#include "sync/SyncMerge.h"

#include <gtest/gtest.h>

namespace {

SyncStamped at(double stamp, const SyncJSON& value, std::string device = "d") {
    return SyncStamped(value, VaultDate{stamp}, std::move(device));
}
SyncItem live(double stamp, const SyncJSON& value = "v", std::string device = "d") {
    return SyncItem(value, VaultDate{stamp}, std::move(device));
}

SyncBody merged(const SyncBody& a, const SyncBody& b, VaultDate now = VaultDate{1e6}) {
    auto result = SyncMerge::merge(a, b, now);
    EXPECT_TRUE(result.ok()) << result.error().message;
    return result.ok() ? *result : a;
}

TEST(SyncMerge, SettingsTakeTheLaterCopyOfEachKey) {
    const SyncBody a = SyncBody::settings({{"x", at(10, "mine", "a")}});
    const SyncBody b = SyncBody::settings({{"x", at(20, "theirs", "b")}, {"y", at(5, true, "b")}});
    const SyncBody result = merged(a, b);
    EXPECT_EQ(result.asSettings()->at("x").value, SyncJSON("theirs"));
    EXPECT_EQ(result.asSettings()->at("y").value, SyncJSON(true));
    EXPECT_EQ(merged(b, a), result);
}

TEST(SyncMerge, ListTombstonesWinOverOlderEntriesOnly) {
    const SyncBody a = SyncBody::list({{"k", live(10)}});
    EXPECT_TRUE(merged(a, SyncBody::list({{"k", SyncItem::tombstone(VaultDate{11}, "b")}})).asList()->at("k").deleted);
    EXPECT_FALSE(merged(a, SyncBody::list({{"k", SyncItem::tombstone(VaultDate{9}, "b")}})).asList()->at("k").deleted);
}

TEST(SyncMerge, TombstonesArePrunedAfterNinetyDays) {
    const double now = 10'000'000;
    const double horizon = now - 7'776'000;
    const SyncBody a = SyncBody::list({{"old", SyncItem::tombstone(VaultDate{horizon}, "d")},
                                       {"young", SyncItem::tombstone(VaultDate{horizon + 1}, "d")},
                                       {"ancient", live(1)}});
    const SyncBody result = merged(a, SyncBody::list({}), VaultDate{now});
    EXPECT_FALSE(result.asList()->count("old"));
    EXPECT_TRUE(result.asList()->count("young"));
    EXPECT_TRUE(result.asList()->count("ancient"));  // live entries are always kept
}

TEST(SyncMerge, AppendOnlyTakesTheSmallerCapAndTheNewestEntries) {
    std::map<std::string, SyncStamped> first, second;
    for (int i = 0; i < 50; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "day%02d", i);
        (i % 2 ? first : second).emplace(key, at(i, i));
    }
    const SyncBody result = merged(SyncBody::appendOnly(first, 60), SyncBody::appendOnly(second, 40));
    const auto& log = *result.asAppendOnly();
    EXPECT_EQ(log.cap, 40);
    ASSERT_EQ(log.items.size(), 40u);
    EXPECT_FALSE(log.items.count("day09"));
    EXPECT_TRUE(log.items.count("day10"));
    EXPECT_TRUE(log.items.count("day49"));
}

TEST(SyncMerge, CountersKeepTheLargestValuePerKey) {
    const SyncBody result = merged(SyncBody::counters({{"one", 5}, {"two", 9}}), SyncBody::counters({{"one", 7}}));
    EXPECT_EQ(*result.asCounters(), (SyncBody::Counters{{"one", 7}, {"two", 9}}));
}

TEST(SyncMerge, SetsKeepTheLaterDateOfAMember) {
    const SyncBody result = merged(SyncBody::set({{"m", VaultDate{1}}, {"a", VaultDate{3}}}), SyncBody::set({{"m", VaultDate{2}}}));
    EXPECT_EQ(*result.asSet(), (SyncBody::Set{{"a", VaultDate{3}}, {"m", VaultDate{2}}}));
}

TEST(SyncMerge, WholeValuesTakeTheWinnerAndCompleteTiesTheFirst) {
    EXPECT_EQ(merged(SyncBody::ordered(at(1, "old")), SyncBody::ordered(at(2, "new"))).asOrdered()->value.value, SyncJSON("new"));
    EXPECT_EQ(merged(SyncBody::blob(at(1, "mine")), SyncBody::blob(at(1, "theirs"))).asBlob()->value.value, SyncJSON("mine"));
    EXPECT_EQ(merged(SyncBody::blob(at(1, "theirs")), SyncBody::blob(at(1, "mine"))).asBlob()->value.value, SyncJSON("theirs"));
}

TEST(SyncMerge, DifferentKindsAreRefusedNamingTheFirstKindFirst) {
    auto result = SyncMerge::merge(SyncBody::list({}), SyncBody::settings({}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), SyncError::kindMismatch("list", "settings").error());
    EXPECT_EQ(result.error().message, "Two computers disagree about a document's shape (list and settings).");
}

// Two computers that merged the same copies in either order hold the same document.
TEST(SyncMerge, MergingIsOrderIndependentForEveryKind) {
    const std::pair<SyncBody, SyncBody> pairs[] = {
        {SyncBody::settings({{"x", at(1, 1, "a")}, {"y", at(3, 3, "a")}}), SyncBody::settings({{"x", at(2, 2, "b")}, {"y", at(3, 4, "b")}})},
        {SyncBody::list({{"k", live(1, "a", "a")}, {"j", SyncItem::tombstone(VaultDate{5}, "a")}}),
         SyncBody::list({{"k", SyncItem::tombstone(VaultDate{2}, "b")}, {"j", live(4, "b", "b")}})},
        {SyncBody::appendOnly({{"p", at(1, 1, "a")}, {"q", at(2, 2, "a")}}, 2), SyncBody::appendOnly({{"r", at(3, 3, "b")}}, 3)},
        {SyncBody::counters({{"a", 1}, {"b", 5}}), SyncBody::counters({{"a", 2}})},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(SyncBody::rawValue(a.kind())));
        EXPECT_EQ(merged(a, b), merged(b, a));
        EXPECT_EQ(merged(merged(a, b), b), merged(a, b));
    }
}

}  // namespace
