// The tag flow's rules: the "+<n>" tag past the limit, and rows by width.

#include "ui/views/rules/TagRows.h"
#include "ui/views/rules/ViewRules.h"

#include "language/L.h"

#include <gtest/gtest.h>

namespace {

using TagRows::Tag;

TEST(TagRows, TagsPastTheLimitBecomeOneQuietCount) {
    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // Eight of ten tags stay and the other two become "+2", so nine entries come back: the count
    // is added on top of the limit.
    auto eight = TagRows::shown(ten, 8);
    ASSERT_EQ(eight.size(), 9u);
    EXPECT_EQ(eight[7], (Tag{"h", false}));
    EXPECT_EQ(eight[8], (Tag{"+2", true}));
    // A limit of 0 leaves the count alone. No tags, or exactly as many as the limit, give no count
    // at all.
    EXPECT_EQ(TagRows::shown(ten, 0), std::vector<Tag>{(Tag{"+10", true})});
    EXPECT_TRUE(TagRows::shown({}, 8).empty());
    EXPECT_EQ(TagRows::shown({"a", "b"}, 2).size(), 2u);
}

TEST(TagRows, TheCountPastTheLimitTakesTheLanguagesDigits) {
    L::ScopedLanguageForTesting arabic(true);
    const std::vector<std::string> tags = {"v2", "a", "b", "c", "d"};
    auto shown = TagRows::shown(tags, 2);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (Tag{"v2", false}));  // a tag is a name: its digits stay
    EXPECT_EQ(shown[2], (Tag{"+٣", true}));
    // The plain-text list must agree with the tags: 5 - 2 = 3 left over.
    EXPECT_EQ(TagFlowRules::pills(tags, 2).back(), "+٣");
}

TEST(TagRows, RowsCloseWhenTheNextTagWouldNotFit) {
    struct Row {
        const char* name;
        std::vector<double> widths;
        std::vector<std::vector<std::size_t>> want;
    };
    const Row cases[] = {
        {"all on one row", {25, 25, 25}, {{0, 1, 2}}},  // 25 + 10 + 25 + 10 + 25 = 95
        {"exactly the width fits", {45, 45}, {{0, 1}}},  // 45 + 10 + 45 = 100
        {"one point over opens a row", {45, 46}, {{0}, {1}}},
        {"a tag wider than the row gets its own", {20, 150, 20}, {{0}, {1}, {2}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is 100 wide with a gap of 10 between tags. 45 + 10 + 46 = 101 therefore starts a
        // new row, and a tag of 150 is kept whole on its own row instead of being dropped.
        EXPECT_EQ(TagRows::rows(c.widths, 100, 10), c.want);
    }
}

}  // namespace
