/*
 * Checks the sidebar's rules: which sections hide, which counts appear, how a row is spoken, and
 * when a new folder list differs in its counts alone. The rules are free functions over a map of
 * counts, where a missing section and a zero can mean different things. The tests therefore cover
 * both.
 */
#include "ui/views/rules/SidebarRules.h"

#include "language/L.h"

#include <gtest/gtest.h>

namespace {

using Sidebar::Section;

TEST(SidebarRules, RowsThatHideWhenEmptyHideUnlessSelected) {
    std::map<Section, int> counts{{Section::duplicates, 0}, {Section::github, 0}, {Section::overview, 4}};
    struct Row { Section s; bool selected; bool hidden; } rows[] = {
        {Section::spareCopies, false, true},  // missing from the map
        {Section::github, false, true},       // zero
        {Section::github, true, false},       // selected stays
        {Section::trash, false, true},
        {Section::duplicates, false, false},  // never hides, shows its zero
        {Section::storage, false, false},
        {Section::overview, false, false},
    };
    for (auto r : rows) {
        SCOPED_TRACE(static_cast<int>(r.s));
        EXPECT_EQ(Sidebar::rowHidden(r.s, counts, r.selected), r.hidden);
    }
    // A count above zero brings the row back without it being selected.
    counts[Section::trash] = 2;
    EXPECT_FALSE(Sidebar::rowHidden(Section::trash, counts, false));
}

TEST(SidebarRules, StorageNeverShowsACount) {
    // Storage hides its count even with 12 in the map. Duplicates shows a zero, while a section
    // missing from the map shows nothing.
    EXPECT_EQ(Sidebar::shownCount(Section::storage, {{Section::storage, 12}}), std::nullopt);
    EXPECT_EQ(Sidebar::shownCount(Section::duplicates, {{Section::duplicates, 0}}), 0);
    EXPECT_EQ(Sidebar::shownCount(Section::untouched, {}), std::nullopt);
}

TEST(SidebarRules, AccessibilityAddsTheCountInTheLanguagesOwnWay) {
    {
        // The inner block ends this override before the Arabic one begins.
        L::ScopedLanguageForTesting en(false);
        EXPECT_EQ(Sidebar::accessibility(Sidebar::title(Section::notPushed), 3), "Not pushed, 3");
        EXPECT_EQ(Sidebar::accessibility("Storage", std::nullopt), "Storage");
    }
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(Sidebar::accessibility(Sidebar::title(Section::notPushed), 3), "غير مرفوع، ٣");
}

TEST(SidebarRules, SectionsKeepTheirOrderAndPlaces) {
    // Ten sections take the raw values 0 to 9, so 10 and -1 are the nearest values outside and
    // must give no section.
    ASSERT_EQ(Sidebar::allSections().size(), 10u);
    EXPECT_EQ(Sidebar::fromRaw(0), Section::overview);
    EXPECT_EQ(Sidebar::fromRaw(9), Section::trash);
    EXPECT_EQ(Sidebar::fromRaw(10), std::nullopt);
    EXPECT_EQ(Sidebar::fromRaw(-1), std::nullopt);
    for (Section s : Sidebar::allSections()) EXPECT_EQ(Sidebar::isPlace(s), s == Section::storage || s == Section::trash);
}

TEST(SidebarRules, SameFoldersInTheSameOrderOnlyChangeCounts) {
    // Paths are compared position by position and counts are ignored, so a swap or an added folder
    // is more than a count change.
    EXPECT_TRUE(Sidebar::onlyCountsChange({"/a", "/b"}, {{"/a", 4}, {"/b", 9}}));
    EXPECT_FALSE(Sidebar::onlyCountsChange({"/a", "/b"}, {{"/b", 9}, {"/a", 4}}));
    EXPECT_FALSE(Sidebar::onlyCountsChange({"/a"}, {{"/a", 4}, {"/b", 9}}));
    EXPECT_TRUE(Sidebar::onlyCountsChange({}, {}));
}

}  // namespace
