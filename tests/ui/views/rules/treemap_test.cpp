/*
 * Checks the treemap from data to screen. Sources are filtered, sorted and folded into items, the
 * items are laid out as rectangles with areas that follow their sizes, and the rectangles are then
 * inset, tested for clicks and checked for label room. The last tests cover the texts and the
 * one-time entrance. Most of the geometry is compared with exact numbers, so a changed inset or
 * margin shows up here at once.
 */
#include "ui/views/rules/TreemapLayout.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using TreemapLayout::Item;
using TreemapLayout::Source;

// Sizes run from n * 1000 down to 1000, already largest first, so the last entries are the ones to
// be folded. Each has 100 to free.
std::vector<Source> projects(int n) {
    std::vector<Source> out;
    for (int i = 0; i < n; ++i) out.push_back({"p" + std::to_string(i), (n - i) * 1000, 100});
    return out;
}

TEST(TreemapItems, DropsEmptyEntriesSortsLargestFirstAndClampsFree) {
    L::ScopedLanguageForTesting en(false);
    // Entries of zero or negative size are dropped. What can be freed is held between 0 and the
    // size: -3 becomes 0, and 80 of 50 becomes 50.
    auto items = TreemapLayout::items({{"zero", 0, 0}, {"small", 10, -3}, {"neg", -5, 1}, {"big", 50, 80}, {"tie", 10, 4}});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (Item{"big", 50, 50}));
    EXPECT_EQ(items[1], (Item{"small", 10, 0}));
    EXPECT_EQ(items[2], (Item{"tie", 10, 4}));  // equal sizes keep input order
    EXPECT_TRUE(TreemapLayout::items({{"zero", 0, 0}}).empty());
}

TEST(TreemapItems, TheRestFoldIntoOneTileNamedByItsCount) {
    L::ScopedLanguageForTesting en(false);
    auto seven = TreemapLayout::items(projects(7));
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[6].name, "p6");
    // Seven tiles is the most there can be. With eight projects the first six stay and the last
    // two share the seventh, with their sizes and freeable bytes added up. Arabic uses its dual
    // form for the two.
    auto eight = TreemapLayout::items(projects(8));
    ASSERT_EQ(eight.size(), 7u);
    EXPECT_EQ(eight[6].name, "2 smaller projects");
    EXPECT_EQ(eight[6].size, 2000 + 1000);
    EXPECT_EQ(eight[6].free, 200);
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(TreemapLayout::items(projects(8))[6].name, "مشروعان أصغر");
}

TEST(TreemapLayoutSplit, EqualItemsInASquareSplitSideBySide) {
    auto rects = TreemapLayout::layout({{"a", 5, 0}, {"b", 5, 0}}, {0, 0, 100, 100});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Geometry::Rect{0, 0, 50, 100}));
    EXPECT_EQ(rects[1], (Geometry::Rect{50, 0, 50, 100}));
}

TEST(TreemapLayoutSplit, AreasFollowWeightsAndTheLargestSitsTopLeftOrTopRightInArabic) {
    std::vector<Item> items{{"a", 600, 0}, {"b", 200, 0}, {"c", 100, 0}, {"d", 60, 0}, {"e", 40, 0}, {"tiny", 0, 0}};
    const Geometry::Rect bounds{0, 0, 400, 250};
    auto rects = TreemapLayout::layout(items, bounds);
    ASSERT_EQ(rects.size(), items.size());
    double total = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        total += rects[i].w * rects[i].h;
        // The weights add up to 1001: 1000 from the five sized items, plus 1 for the item of size
        // 0. So "a" gets 600/1001 of the area.
        EXPECT_NEAR(rects[i].w * rects[i].h / (400.0 * 250.0), items[i].size / 1001.0, 1e-9);
    }
    EXPECT_GT(rects.back().w * rects.back().h, 0);  // size 0 still weighs 1
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].y, 0);
    // Mirroring moves the largest tile to the right edge without changing its width.
    auto mirrored = TreemapLayout::place(items, bounds, true);
    EXPECT_EQ(mirrored[0].maxX(), 400);
    EXPECT_EQ(mirrored[0].y, 0);
    EXPECT_EQ(mirrored[0].w, rects[0].w);
}

TEST(TreemapTiles, TilesAreInsetAndTinyOnesAreSkipped) {
    // Each side gives up 2, so 100 by 50 becomes 96 by 46. A width of 6 would leave 2 and is
    // skipped, while 6.5 leaves 2.5 and is kept.
    EXPECT_EQ(TreemapLayout::tile({10, 10, 100, 50}), (Geometry::Rect{12, 12, 96, 46}));
    EXPECT_FALSE(TreemapLayout::tile({0, 0, 6, 50}).has_value());
    EXPECT_TRUE(TreemapLayout::tile({0, 0, 6.5, 50}).has_value());
    // x = 12 falls in the gap between the tiles, which belongs to neither. A hit returns the
    // tile's position in the list.
    EXPECT_EQ(TreemapLayout::hit({{0, 0, 10, 10}, {14, 0, 10, 10}}, {12, 5}), std::nullopt);
    EXPECT_EQ(TreemapLayout::hit({{0, 0, 10, 10}, {14, 0, 10, 10}}, {15, 5}), 1);
}

TEST(TreemapLabels, ShownOnlyWhenTheNameAndBothLinesFit) {
    // The width must be more than 50, and the height needs 16 beyond the label: 30 + 16 = 46 just
    // fits. The longest word must also fit inside the width with some room to spare.
    struct Row { const char* name; double w, h, labelH, word; bool fits; } rows[] = {
        {"roomy", 200, 100, 30, 60, true},
        {"at most 50 wide never", 50, 100, 10, 10, false},
        {"just over 50", 51, 100, 10, 10, true},
        {"longest word too wide", 120, 100, 30, 101, false},
        {"too low", 200, 40, 30, 60, false},
        {"exactly high enough", 200, 46, 30, 60, true},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TreemapLayout::labelFits(r.w, r.h, r.labelH, r.word), r.fits);
    }
    EXPECT_EQ(TreemapLayout::stripeCount(100, 40), 19);  // floor(180 / 12) + 4
}

TEST(TreemapTexts, SayWhatCanBeFreed) {
    L::ScopedLanguageForTesting en(false);
    EXPECT_EQ(TreemapLayout::secondLine({"a", 2'000'000, 500'000}), "2 MB · 500 KB to free");
    // When everything can be freed, the text says so instead of repeating the same size.
    EXPECT_EQ(TreemapLayout::secondLine({"a", 2'000'000, 2'000'000}), "2 MB, all safe to free");
    EXPECT_EQ(TreemapLayout::tooltip({"a", 2'000'000, 500'000}), "a: 2 MB · 500 KB to free");
    EXPECT_EQ(TreemapLayout::accessibility({}), "No projects yet");
    EXPECT_EQ(TreemapLayout::accessibility({{"a", 2'000'000, 500'000}, {"b", 1'000'000, 0}}),
              "500 KB of 3 MB can be freed. a: 2 MB, 500 KB can be freed. b: 1 MB, Zero KB can be freed");
    // A size of 0 must give a share of 0, not the result of 0 / 0.
    EXPECT_DOUBLE_EQ(TreemapLayout::freeShare({"a", 0, 0}), 0);
}

// Inside the Arabic texts a project's name keeps its own digits and direction;
// the sizes take Arabic digits.
TEST(TreemapTexts, ArabicKeepsTheProjectNameAsWritten) {
    L::ScopedLanguageForTesting ar(true);
    const TreemapLayout::Item shop{"shop 2", 2'000'000, 500'000};
    // Formatted after the switch to Arabic, so the expected texts carry the same digits as the
    // real ones.
    const std::string mb = Bytes::text(2'000'000), kb = Bytes::text(500'000);
    struct Row {
        const char* name;
        std::string text;
        std::string arabic;  // as read, without the direction marks
    };
    const std::vector<Row> rows{
        {"tooltip", TreemapLayout::tooltip(shop), "shop 2: " + mb + " • " + kb + " يمكن إفراغها"},
        {"spoken", TreemapLayout::accessibility({shop}),
         "يمكن إفراغ " + kb + " من " + mb + ". shop 2: " + mb + "، يمكن إفراغ " + kb},
    };
    // Makes sure the sizes really use Arabic digits; otherwise the comparisons below would also
    // pass with Latin ones.
    EXPECT_EQ(mb.find('2'), std::string::npos) << mb;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(L::plain(row.text), row.arabic);
        EXPECT_NE(row.text.find("\u2068shop 2\u2069"), std::string::npos) << row.text;
    }
}

TEST(TreemapEntrance, PlaysOnceOnTheFirstNonEmptyAnimatedShow) {
    // The call takes this flag by reference and sets it once the chance is used, so it has to
    // outlive the single calls.
    bool played = false;
    EXPECT_FALSE(TreemapLayout::entrance(true, true, played));   // empty: nothing to animate, chance kept
    EXPECT_FALSE(played);
    EXPECT_TRUE(TreemapLayout::entrance(true, false, played));
    EXPECT_FALSE(TreemapLayout::entrance(true, false, played));
    bool still = false;
    EXPECT_FALSE(TreemapLayout::entrance(false, false, still));  // a still first show uses up the chance
    EXPECT_FALSE(TreemapLayout::entrance(true, false, still));
}

}  // namespace
