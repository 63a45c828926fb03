// The one way the versions screens count a folder against its version:
// every file is changed, added or removed, never two of them, and the
// screens' words follow that split in both languages.

#include "git/VersionCounts.h"

#include "language/L.h"

#include <gtest/gtest.h>

namespace {

OstrelGit::Change edited(const std::string& path) { return {path, 10, std::string("a1b2c3")}; }
OstrelGit::Change fresh(const std::string& path) { return {path, 10, std::nullopt}; }

TEST(VersionCounts, EachFileCountsOnceAsWhatItIs) {
    struct Case {
        const char* name;
        std::vector<OstrelGit::Change> changed;
        std::vector<std::string> removed;
        OstrelGit::Counts expected;
        const char* line;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {0, 0, 0}, ""},
        {"one new file", {fresh("radius.js")}, {}, {0, 1, 0}, "1 added"},
        {"one edited, one new", {edited("tokens.js"), fresh("radius.js")}, {}, {1, 1, 0}, "1 changed · 1 added"},
        {"edited and removed", {edited("a"), edited("b")}, {"c"}, {2, 0, 1}, "2 changed · 1 removed"},
        {"all three", {fresh("n"), edited("e")}, {"r1", "r2"}, {1, 1, 2}, "1 changed · 1 added · 2 removed"},
    };
    L::ScopedLanguageForTesting english(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelGit::Status status;
        status.changed = c.changed;
        status.removed = c.removed;
        EXPECT_EQ(c.expected, OstrelGit::counts(status));
        EXPECT_EQ(c.expected, OstrelGit::counts(OstrelGit::Comparison{c.changed, c.removed}));
        EXPECT_EQ(static_cast<std::int64_t>(c.changed.size() + c.removed.size()), OstrelGit::counts(status).total());
        EXPECT_EQ(c.line, OstrelGit::countsLine(OstrelGit::counts(status)));
    }
}

// A saved version's own counts: the tool's "changed" holds the new files
// too, and "added" says how many of them are new. From a tool that does not
// say, every file reads as changed, as before; a count out of range never
// makes a negative one.
TEST(VersionCounts, AVersionsOwnCountsTakeTheNewFilesOutOfChanged) {
    struct Case {
        const char* name;
        std::int64_t changed, removed, added;
        OstrelGit::Counts expected;
    };
    const Case cases[] = {
        {"one edited, one new", 2, 0, 1, {1, 1, 0}},
        {"a first version", 3, 0, 3, {0, 3, 0}},
        {"from a tool that does not tell", 2, 1, 0, {2, 0, 1}},
        {"more added than written", 1, 0, 5, {0, 1, 0}},
        {"a negative count", 2, 0, -1, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelGit::Version v;
        v.changed = c.changed;
        v.removed = c.removed;
        v.added = c.added;
        EXPECT_EQ(c.expected, OstrelGit::counts(v));
    }
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ("1 changed, 1 added, 0 removed", OstrelGit::allThree({1, 1, 0}));
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ("١ متغيّر، ١ مضاف، ٠ محذوف", L::plain(OstrelGit::allThree({1, 1, 0})));
}

TEST(VersionCounts, TheWordsSayTheSameInBothLanguages) {
    const OstrelGit::Counts counts{1, 1, 0};
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ("changed", OstrelGit::kindWord(edited("a")));
        EXPECT_EQ("added", OstrelGit::kindWord(fresh("a")));
        EXPECT_EQ("1 changed, 1 added, 0 removed since version 3f9a0c1d2e.", OstrelGit::sinceVersion(counts, "3f9a0c1d2e"));
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ("متغيّر", OstrelGit::kindWord(edited("a")));
    EXPECT_EQ("مضاف", OstrelGit::kindWord(fresh("a")));
    // Arabic-Indic digits, kept apart by a bullet: a middle dot beside them reads as a zero.
    EXPECT_EQ("١ متغيّر • ١ مضاف", OstrelGit::countsLine(counts));
    const std::string since = L::plain(OstrelGit::sinceVersion(counts, "3f9a0c1d2e"));
    EXPECT_EQ("١ متغيّر، ١ مضاف، ٠ محذوف منذ النسخة 3f9a0c1d2e.", since);
}

}  // namespace
