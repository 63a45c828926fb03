/*
 * Checks the rules the views draw by as plain functions, with numbers and strings going in and
 * rectangles, sizes or texts coming out, so no widget or event loop is needed. Geometry tests pass
 * a box and a direction; for Arabic the order of the results stays the same and only their
 * positions mirror, so an index means the same part in both. A test that compares English wording
 * first takes a language guard and holds it to its end, because the texts follow the language set
 * at that moment.
 */
#include "ui/views/rules/ViewRules.h"

#include "language/L.h"

#include <gtest/gtest.h>

namespace {

// Hands the guard itself to the caller, with no copy on the way, so the language lasts as long as
// the caller's variable. A call whose result isn't kept would end the guard in the same statement.
L::ScopedLanguageForTesting english() { return L::ScopedLanguageForTesting(false); }

TEST(ScaleSteps, TextSizesSnapToTheNearestKitSizeAndTiesKeepTheSmaller) {
    // 12 lies midway between the sizes 11 and 13 and goes down to 11; 14.5, between 14 and 15,
    // goes to 14. A size outside the scale takes its nearest end: 0 gives 11 and 40 gives 17.
    struct Row { double asked, got; } rows[] = {{12, 11}, {16, 15}, {40, 17}, {0, 11}, {13, 13}, {14.4, 14}, {14.5, 14}, {20, 17}};
    for (auto r : rows) {
        SCOPED_TRACE(r.asked);
        EXPECT_EQ(UIScale::onScale(r.asked), r.got);
    }
}

TEST(ScaleSteps, DisplaySizesSnapToAStepAndTiesKeepTheLarger) {
    // Ties go up here, the other way from the text sizes: 42 is 4 from both 38 and 46 and becomes
    // 46, and 27 is 3 from both 24 and 30 and becomes 30.
    struct Row { double asked; int step; double font; } rows[] = {
        {42, 46, 28}, {34, 38, 22}, {27, 30, 20}, {10, 24, 17}, {100, 46, 28}, {38, 38, 22}};
    for (auto r : rows) {
        SCOPED_TRACE(r.asked);
        EXPECT_EQ(UIScale::displayStep(r.asked), r.step);
        // The font belongs to the step, not to the size asked for: 42 and 100 both land on 46, so
        // both get 28.
        EXPECT_EQ(UIScale::displayFontSize(r.asked), r.font);
    }
}

TEST(CapitalizedFirst, UpperCasesOnlyTheFirstLetterByTheFullMapping) {
    // The full mapping can make a text longer, as when ß becomes SS. A digit in front counts as
    // the first character, so the "days" after it stays as it is.
    struct Row { const char* in; const char* out; } rows[] = {
        {"", ""}, {"3 days ago", "3 days ago"}, {"yesterday", "Yesterday"}, {"ßtraße", "SStraße"},
        {"éclair au café", "Éclair au café"}, {"منذ يومين", "منذ يومين"}};
    for (auto r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(capitalizedFirst(r.in), r.out);
    }
}

TEST(ShareBar, FillIsNeverNarrowerThanTheBarIsHighAndGrowsFromTheRightInArabic) {
    const Geometry::Rect bar{0, 0, 100, 6};
    // A share of zero or less draws nothing; the least width is only for shares above zero.
    EXPECT_EQ(ShareGeometry::fill(0, bar, false).w, 0);
    EXPECT_EQ(ShareGeometry::fill(-1, bar, false).w, 0);
    // 1% of 100 is 1 pixel, raised to the bar's height of 6.
    EXPECT_EQ(ShareGeometry::fill(0.01, bar, false), (Geometry::Rect{0, 0, 6, 6}));
    EXPECT_EQ(ShareGeometry::fill(2, bar, false), bar);
    EXPECT_EQ(ShareGeometry::fill(0.5, bar, false), (Geometry::Rect{0, 0, 50, 6}));
    EXPECT_EQ(ShareGeometry::fill(0.5, bar, true), (Geometry::Rect{50, 0, 50, 6}));
}

TEST(SpaceBar, PartsFollowTheBytesAndTheFirstStartsAtTheRightInArabic) {
    auto en = english();
    // 400 bytes spread over 200 pixels, so 300 takes 150 and 100 takes 50. The zero share gets no
    // part, so part indexes don't match share indexes: ltr[1] is "b", which is shares[2].
    std::vector<SpaceShare> shares{{"a", 300, Ink::accent}, {"zero", 0, Ink::warn}, {"b", 100, Ink::text2}};
    const Geometry::Rect bounds{10, 0, 200, 12};
    auto ltr = SpaceBarGeometry::parts(shares, bounds, false);
    ASSERT_EQ(ltr.size(), 2u);
    EXPECT_EQ(ltr[0].rect, (Geometry::Rect{10, 0, 150, 12}));
    EXPECT_EQ(ltr[1].rect, (Geometry::Rect{160, 0, 50, 12}));
    auto rtl = SpaceBarGeometry::parts(shares, bounds, true);
    // The bar spans 10 to 210: the first part starts at 210 - 150 = 60, and the second fills the
    // 50 pixels to its left.
    EXPECT_EQ(rtl[0].rect, (Geometry::Rect{60, 0, 150, 12}));
    EXPECT_EQ(rtl[1].rect, (Geometry::Rect{10, 0, 50, 12}));
    EXPECT_TRUE(SpaceBarGeometry::parts({{"x", 0, Ink::accent}, {"y", -5, Ink::accent}}, bounds, false).empty());
    // The spoken text still lists the zero share that the drawing leaves out.
    EXPECT_EQ(SpaceBarGeometry::accessibility(shares), "a 300 bytes, zero Zero KB, b 100 bytes");
}

TEST(DiskCard, ToFreeNeverExceedsTheUsedSpace) {
    auto en = english();
    // 1000 less 400 free is 600 used. The 5000 to free is cut to those 600, which leaves 0 for the
    // first share instead of a negative size.
    auto big = DiskCardRules::shown(1000, 400, 5000);
    EXPECT_EQ(big.shares[0].bytes, 0);
    EXPECT_EQ(big.shares[1].bytes, 600);
    EXPECT_EQ(big.shares[2].bytes, 400);
    EXPECT_EQ(big.shares[2].ink, Ink::clear);
    auto none = DiskCardRules::shown(0, 0, 0);
    EXPECT_EQ(none.used, "Used Zero KB");
    EXPECT_EQ(none.free, "Nothing to free");
    EXPECT_EQ(none.accessibility, "This computer. Used Zero KB. Nothing to free.");
    auto some = DiskCardRules::shown(10'000'000'000, 4'000'000'000, 2'000'000'000);
    EXPECT_EQ(some.shares[0].bytes, 4'000'000'000);
    EXPECT_EQ(some.free, "2 GB to free");
}

// Before a scan has answered, the card knows the disk but not what can be
// freed: it says so, and draws no part as to free.
TEST(DiskCard, WhatCanBeFreedIsBeingFoundUntilAScanAnswers) {
    auto en = english();
    // No value differs from 0 here: 0 reads "Nothing to free", while no value keeps all 6 GB in
    // the first share until the figure is known.
    auto looking = DiskCardRules::shown(10'000'000'000, 4'000'000'000, std::nullopt);
    EXPECT_EQ(looking.used, "Used 6 GB");
    EXPECT_EQ(looking.free, "Finding what can be freed");
    EXPECT_EQ(looking.shares[0].bytes, 6'000'000'000);
    EXPECT_EQ(looking.shares[1].bytes, 0);
    EXPECT_EQ(looking.accessibility, "This computer. Used 6 GB. Finding what can be freed.");
}

TEST(Sparkline, DrawsOnlyTwoOrMorePointsWithAPeakAndTheHighestTouchesTheTopInset) {
    EXPECT_TRUE(SparklineGeometry::points({0, 0}, 100, 40).empty());
    EXPECT_TRUE(SparklineGeometry::points({5}, 100, 40).empty());
    auto p = SparklineGeometry::points({1, 3, 2}, 104, 44);
    ASSERT_EQ(p.size(), 3u);
    // An inset of 2 at each side leaves 100 of the 104 pixels, and three points have two gaps of
    // 50 between them: 2, 52, 102.
    EXPECT_DOUBLE_EQ(p[0].x, 2);
    EXPECT_DOUBLE_EQ(p[1].x, 52);
    EXPECT_DOUBLE_EQ(p[2].x, 102);
    EXPECT_DOUBLE_EQ(p[1].y, 2);  // y runs down: the peak sits at the top inset
    EXPECT_GT(p[0].y, p[2].y);    // smaller values sit lower
}

TEST(TagFlow, PillsPastTheLimitFoldIntoACount) {
    std::vector<std::string> ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    auto pills = TagFlowRules::pills(ten, 8);
    // The limit counts names only, so eight names and the count make nine pills.
    ASSERT_EQ(pills.size(), 9u);
    EXPECT_EQ(pills.back(), "+2");
    EXPECT_EQ(TagFlowRules::pills(ten, 0), std::vector<std::string>{"+10"});
    EXPECT_TRUE(TagFlowRules::pills({}, 8).empty());
    // Rows of at most 100 points with 8-point gaps; a pill wider than the row stands alone.
    auto rows = TagFlowRules::rows({40, 40, 30, 150, 20}, 100, 8);
    // Rows hold indexes into the widths. 40 + 8 + 40 = 88 fits, but another 8 + 30 makes 126, so
    // index 2 opens a new row.
    EXPECT_EQ(rows, (std::vector<std::vector<int>>{{0, 1}, {2}, {3}, {4}}));
}

TEST(Toast, StaysLongerForLongTextsAndLongerInsideAWindow) {
    const std::string ninety(90, 'x'), twenty(20, 'x');
    EXPECT_DOUBLE_EQ(ToastRules::seconds(ninety, true), 5);
    EXPECT_DOUBLE_EQ(ToastRules::seconds(ninety, false), 5);
    EXPECT_DOUBLE_EQ(ToastRules::seconds(twenty, false), 1.8);
    EXPECT_DOUBLE_EQ(ToastRules::seconds(twenty, true), 2.2);
    // Characters as people count them: an accented letter made of two code points is one.
    std::string combined;
    for (int i = 0; i < 90; ++i) combined += "e\u0301";
    EXPECT_DOUBLE_EQ(ToastRules::seconds(combined, true), 5);
    EXPECT_TRUE(ToastRules::isWarning("exclamationmark.triangle"));
    EXPECT_FALSE(ToastRules::isWarning("checkmark.circle.fill"));
}

TEST(Counting, EasesOutAndLandsExactlyOnTheTarget) {
    EXPECT_EQ(Counting::valueAt(0, 120, 0), 0);
    // The count lasts 0.9 here: at that moment it equals the target exactly, and a late frame at 5
    // doesn't overshoot.
    EXPECT_EQ(Counting::valueAt(0, 120, 0.9), 120);
    EXPECT_EQ(Counting::valueAt(0, 120, 5), 120);
    const double half = Counting::valueAt(0, 120, 0.45);
    EXPECT_GT(half, 60);  // ease-out: more than half-way at half time
    EXPECT_LT(half, 120);
    EXPECT_GT(Counting::valueAt(100, 80, 0.3), 80);  // counts down too
    // Halves round away from zero; rounding to even would print 2 and -2.
    EXPECT_EQ(Counting::plain(2.5), "3");
    EXPECT_EQ(Counting::plain(-2.5), "-3");
}

// Five figures of 120, 80, 80, 90 and 130 pixels, 16 apart: one row needs
// 564; in rows of three the columns are 120, 130 and 80 wide (362 with the
// gaps); in rows of two, 130 and 90 (236).
TEST(GridRows, FiguresTakeAsFewRowsAsKeepEachCaptionOnOneLine) {
    const std::vector<int> widths{120, 80, 80, 90, 130};
    const struct {
        const char* name;
        int width;
        int perRow;
    } rows[] = {
        {"all fit in one row", 564, 5},
        {"a pixel short: two rows", 563, 3},
        {"three columns of the widest of each", 362, 3},
        {"less: rows of two", 361, 2},
        {"two columns", 236, 2},
        {"not even two side by side: one a row", 235, 1},
        {"narrower than one figure", 60, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // At 563, four across would fit too (130 + 80 + 80 + 90 and three gaps make 428), but
        // three are expected: both take two rows, and 3 + 2 is more even than 4 + 1.
        EXPECT_EQ(GridRows::perRow(widths, 16, row.width), row.perRow);
    }
    EXPECT_EQ(GridRows::columnWidths(widths, 3), (std::vector<int>{120, 130, 80}));
    // No figures still gives 1, so dividing by this result can't meet a zero.
    EXPECT_EQ(GridRows::perRow({}, 16, 100), 1);
}

TEST(ListColumnsGeometry, ColumnsHugTheTrailingEdgeAndMirrorInArabic) {
    auto ltr = ListColumns::columns(800, 50, false);
    ASSERT_EQ(ltr.size(), 6u);
    EXPECT_DOUBLE_EQ(ltr[5].maxX(), 786);            // actions end 14 before the edge
    EXPECT_DOUBLE_EQ(ltr[4].maxX(), ltr[5].x - 8);   // 8 between columns
    EXPECT_DOUBLE_EQ(ltr[0].x, 14);
    EXPECT_DOUBLE_EQ(ltr[0].maxX(), ltr[1].x - 8);
    auto rtl = ListColumns::columns(800, 50, true);
    EXPECT_DOUBLE_EQ(rtl[0].maxX(), 786);  // name column on the right
    EXPECT_DOUBLE_EQ(rtl[5].x, 14);        // actions on the left
    // Arabic figure columns are wider (the units are spelled out); the name column gives way.
    EXPECT_GT(rtl[1].w, ltr[1].w);
    EXPECT_GT(rtl[2].w, ltr[2].w);
    EXPECT_LT(rtl[0].w, ltr[0].w);
    EXPECT_DOUBLE_EQ(rtl[1].x, rtl[0].x - 8 - rtl[1].w);
}

// In a narrow row the "Last touched" column gives its room to the names.
TEST(ListColumnsGeometry, ANarrowRowGivesTheLastTouchedColumnsRoomToTheNames) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "Arabic" : "English");
        const auto wide = ListColumns::columns(ListColumns::narrowRow, 50, rtl);
        const auto narrow = ListColumns::columns(ListColumns::narrowRow - 10, 50, rtl);
        EXPECT_GT(wide[4].w, 0);
        // The column stays in the list with no width, so index 5 still means the actions.
        EXPECT_EQ(narrow[4].w, 0);
        // The names lose the 10 pixels the row lost, then gain the hidden column's width and one
        // gap, since one gap is enough where two stood around it.
        EXPECT_DOUBLE_EQ(narrow[0].w, wide[0].w - 10 + wide[4].w + ListColumns::gap);
        for (std::size_t i : {1u, 2u, 3u, 5u}) EXPECT_DOUBLE_EQ(narrow[i].w, wide[i].w);
    }
}

}  // namespace
