/*
 * Checks the words, inks, symbols and menu keys that a project row or a GitHub row shows. Each
 * test builds a Project or a GitHub::Repo in a chosen state, hands it to the free functions of
 * ProjectRowCells or GitHubRowCells, and compares what comes back with literal values. The shared
 * fixture fixes the home folder and English, because those literals depend on both. Tests that
 * need Arabic lay a second language override over the first, after their English checks. The
 * current time is passed in as an argument, so a test that builds dates takes one reading and uses
 * it throughout.
 */
#include "ui/views/rules/RowCells.h"

#include "language/L.h"
#include "language/PathText.h"
#include "testing/Records.h"
#include "testing/Seams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testing_support::clutterAt;

namespace {

using namespace std::chrono_literals;
namespace C = ProjectRowCells;

// Without a remote, both the count and the name are cleared, so the report never contradicts
// itself. The url sits under the fixture's home and ends in "app", which is the name the
// accessibility texts expect. Clutter stays empty, so a caller that wants some must add it.
Project gitProject(int unpushed, int uncommitted, bool remote = true) {
    GitReport r;
    r.remoteCount = remote ? 1 : 0;
    r.remote = remote ? std::optional<std::string>("github.com/a/b") : std::nullopt;
    r.unpushed = unpushed;
    r.uncommitted = uncommitted;
    return Project{.url = "/home/u/Developer/app", .kinds = {ProjectKind::node}, .size = 10, .git = r, .hasGit = true};
}

class RowCells : public ::testing::Test {
protected:
    // Must match the start of the urls used below: "/home/u/Developer/app" then reads as the
    // folder "~/Developer".
    testing_support::ScopedHomePath home{"/home/u"};
    // An Arabic override declared inside a test body is destroyed before this member, so the
    // overrides unwind in reverse order.
    L::ScopedLanguageForTesting en{false};
};

TEST_F(RowCells, GitColumnTakesTheFirstRuleThatHolds) {
    Project cache{.url = "/x", .isXcodeCache = true};
    Project noGit{.url = "/home/u/a"};
    Project via = gitProject(0, 0, false);
    // This project meets two rules, no remote and a copy elsewhere, and the copy has to win: "In
    // app-copy", not "No remote".
    via.backedUpVia = "app-copy";
    // The order of the rules shows where a project meets several. With 3 unpushed and 2
    // uncommitted the cell reads "3 not pushed", and edits are named once nothing is left to push.
    // The two inks are compared as well as the text, since they differ for the good states.
    struct Row { const char* name; Project p; C::Git git; } rows[] = {
        {"cache entry", cache, {"Not code", Ink::text3, Ink::text3}},
        {"no git", noGit, {"No Git", Ink::text3, Ink::text3}},
        {"unpushed", gitProject(3, 2), {"3 not pushed", Ink::warn, Ink::warn}},
        {"no remote", gitProject(0, 0, false), {"No remote", Ink::danger, Ink::danger}},
        {"kept elsewhere", via, {"In app-copy", Ink::ok, Ink::text2}},
        {"pushed", gitProject(0, 0), {"Pushed", Ink::ok, Ink::text2}},
        {"edited", gitProject(0, 4), {"4 edited", Ink::ok, Ink::text2}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(C::git(r.p), r.git);
    }
    // Comes after the loop because the table's expected texts are English. The count takes Arabic
    // digits.
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(C::git(gitProject(3, 0)).text, "٣ غير مرفوع");
}

TEST_F(RowCells, StatusSaysHowSafeTheProjectIs) {
    Project cache{.url = "/x", .isXcodeCache = true};
    // A cache note replaces the default "Made again by Xcode" text.
    Project tools{.url = "/y", .isXcodeCache = true, .cacheNote = std::string("Tools download again")};
    Project noGit{.url = "/home/u/a"};
    // The inks here are not those of the Git column. A missing remote is danger there and warn
    // here, while a project without Git is quiet there and warn here. One unpushed commit also
    // checks the singular, "1 change".
    struct Row { const char* name; Project p; C::Colored status; } rows[] = {
        {"xcode data", cache, {"Made again by Xcode", Ink::text3}},
        {"tool caches", tools, {"Tools download again", Ink::text3}},
        {"one change", gitProject(1, 0), {"1 change only here", Ink::warn}},
        {"no git", noGit, {"No Git: not backed up", Ink::warn}},
        {"no remote", gitProject(0, 0, false), {"Not backed up", Ink::warn}},
        {"editing", gitProject(0, 2), {"2 files being edited", Ink::text3}},
        {"safe", gitProject(0, 0), {"Safe online", Ink::ok}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(C::status(r.p), r.status);
    }
}

TEST_F(RowCells, ClutterCellTellsMeasuringFromLean) {
    // A size of -1 stands for clutter that has not been measured yet.
    Clutter unmeasured = clutterAt("/a/node_modules", -1);
    Clutter measured = clutterAt("/a/.next", 2'000'000, Clutter::Kind::next);
    // The plus in "2 MB+" marks a lower bound: 2 MB is known and another entry is still being
    // measured. An empty list reads "Lean", which must not be confused with a list whose sizes are
    // still unknown.
    struct Row { const char* name; std::vector<Clutter> clutter; C::Colored cell; } rows[] = {
        {"measuring, nothing yet", {unmeasured}, {"Measuring…", Ink::text3}},
        {"measuring, some known", {unmeasured, measured}, {"2 MB+", Ink::accentText}},
        {"nothing", {}, {"Lean", Ink::text3}},
        {"measured", {measured}, {"2 MB", Ink::accentText}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Project p{.url = "/a", .clutter = r.clutter};
        EXPECT_EQ(C::clutter(p), r.cell);
    }
    Project p{.url = "/a", .clutter = {measured}};
    // The second argument is the size that fills the bar: 2 MB against 4 MB gives 0.5. Zero has to
    // give 0 and not a division by zero.
    EXPECT_EQ(C::share(p, 0), 0);
    EXPECT_EQ(C::share(p, 2'000'000), 1);
    EXPECT_EQ(C::share(p, 4'000'000), 0.5);
}

TEST_F(RowCells, SizeCountsSpareWorktreesButNotUnmeasuredOnes) {
    // The project's 10 MB plus the measured worktree's 2 MB make 12 MB. Adding the -1 of the
    // unmeasured worktree would give 11,999,999, and the 5 MB of node_modules must not be added on
    // top.
    Project p{.url = "/a", .size = 10'000'000,
              .clutter = {clutterAt("/a/wt", 2'000'000, Clutter::Kind::worktree),
                          clutterAt("/a/wt2", -1, Clutter::Kind::worktree),
                          clutterAt("/a/node_modules", 5'000'000)}};
    EXPECT_EQ(C::sizeWithWorktrees(p), 12'000'000);
    EXPECT_EQ(C::sizeText(p), "12 MB");
}

TEST_F(RowCells, SubLineNamesKindAndFolderOrTheCacheEntry) {
    Project plain{.url = "/home/u/Developer/app"};
    Project node = gitProject(0, 0);
    node.looksLikeCopy = true;
    Project xcode{.url = "/dd", .kinds = {ProjectKind::xcode}, .isXcodeCache = true};
    // Three default clutter entries are enough, as their number gives "3 tools". The note is what
    // sets this entry apart from the Xcode one, in both the text and the icon.
    Project tools{.url = "/c", .clutter = {{}, {}, {}}, .isXcodeCache = true, .cacheNote = std::string("n")};
    EXPECT_EQ(C::subLine(plain), "Zoru · ~/Developer");
    // The label is read from the kind itself, so rewording it does not break this test.
    EXPECT_EQ(C::subLine(node), node.kinds[0].label() + " · ~/Developer · Duplicate");
    EXPECT_EQ(C::subLine(xcode), "Xcode · every Xcode project");
    EXPECT_EQ(C::subLine(tools), "3 tools");
    EXPECT_EQ(C::iconSymbol(xcode), "hammer");
    EXPECT_EQ(C::iconSymbol(tools), "arrow.down.circle");
    EXPECT_EQ(C::iconSymbol(plain), std::nullopt);
}

TEST_F(RowCells, LastTouchedReadsTodayForCacheEntriesAndUnknownOtherwise) {
    // One reading serves both the project's date and the call, which makes the age exactly 72
    // hours.
    const auto now = platform::Clock::now();
    EXPECT_EQ(C::lastTouched(Project{.url = "/x", .isXcodeCache = true}, now), "Today");
    EXPECT_EQ(C::lastTouched(Project{.url = "/x"}, now), "Unknown");
    Project old{.url = "/x", .newestSource = now - 72h};
    const std::string w = C::lastTouched(old, now);
    EXPECT_FALSE(w.empty());
    // The wording of the age is left open; it must start with a capital or a digit. The cast is
    // needed because these character functions are undefined for negative char values.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(w[0])) || std::isdigit(static_cast<unsigned char>(w[0]))) << w;
}

TEST_F(RowCells, MenuOffersWhatTheProjectAllows) {
    // Separators have an empty key and appear as "-", so their place is compared too.
    auto keys = [](const Project& p) {
        std::vector<std::string> out;
        for (const auto& i : C::menu(p)) out.push_back(i.key.empty() ? "-" : i.key);
        return out;
    };
    Project lean = gitProject(0, 0);
    Project cluttered = gitProject(0, 0);
    cluttered.clutter = {clutterAt("/a/node_modules", 1'000)};
    Project noGit{.url = "/a", .clutter = cluttered.clutter};
    Project cache{.url = "/dd", .clutter = cluttered.clutter, .isXcodeCache = true};
    Project emptyCache{.url = "/dd", .isXcodeCache = true};
    // Each project lacks something the first one has: no clutter drops "free", no Git drops
    // "backUp", and a cache entry drops "archive" as well. The empty cache keeps "copyPath" alone,
    // with no separator in front of it.
    EXPECT_EQ(keys(cluttered), (std::vector<std::string>{"free", "archive", "backUp", "-", "copyPath"}));
    EXPECT_EQ(keys(lean), (std::vector<std::string>{"archive", "backUp", "-", "copyPath"}));
    EXPECT_EQ(keys(noGit), (std::vector<std::string>{"free", "archive", "-", "copyPath"}));
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"free", "-", "copyPath"}));
    EXPECT_EQ(keys(emptyCache), (std::vector<std::string>{"copyPath"}));
    EXPECT_EQ(C::menu(cluttered)[0].title, "Free Up 1 KB…");
}

TEST_F(RowCells, AccessibilitySumsUpTheRow) {
    Project p = gitProject(0, 0);
    p.clutter = {clutterAt("/a/node_modules", 3'000'000)};
    const auto now = platform::Clock::now();
    EXPECT_EQ(C::accessibility(p, now), "app. Pushed. 3 MB can be freed. Last touched Unknown.");
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(L::plain(C::accessibility(gitProject(0, 0), now)), "app. مرفوع. نظيف. آخر استخدام: غير معروف.");
}

// A project's name, the place its copy is kept and a repository's full name
// keep their own digits and direction inside an Arabic cell; counts do not.
TEST_F(RowCells, ArabicCellsKeepNamesAsWritten) {
    const auto now = platform::Clock::now();
    Project shop = gitProject(0, 0, false);
    shop.url = "/home/u/Developer/shop 2";
    shop.backedUpVia = "copy-3";
    // The text is a function because the table is built while English is still in force. Calling
    // it inside the loop, after the switch to Arabic, gives the Arabic text.
    struct Row {
        const char* name;
        std::function<std::string()> text;
        std::string arabic;  // as read, without the direction marks
        std::string kept;
    };
    const std::vector<Row> rows{
        {"git column", [&] { return C::git(shop).text; }, "في copy-3", "copy-3"},
        {"status", [&] { return C::status(shop).text; }, "آمن في copy-3", "copy-3"},
        {"row", [&] { return C::accessibility(shop, now); }, "shop 2. في copy-3. نظيف. آخر استخدام: غير معروف.", "shop 2"},
        {"github row", [] { return GitHubRowCells::accessibility(testing_support::gitHubRepo("octo/app2", "app2"), 12); },
         "octo/app2، على GitHub، ليس على هذا الحاسوب. فروع للترتيب: ١٢.", "octo/app2"},
    };
    L::ScopedLanguageForTesting ar(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = row.text();
        EXPECT_EQ(L::plain(text), row.arabic);
        // U+2068 and U+2069 open and close a Unicode isolate. Finding the name directly between
        // them proves that its digits are unchanged and that the surrounding right-to-left text
        // cannot reorder it.
        EXPECT_NE(text.find("\u2068" + row.kept + "\u2069"), std::string::npos) << text;
    }
}

TEST_F(RowCells, GitHubRowsNameTheOwnerAndTheirState) {
    // The owner is the part before the slash. Without a slash the whole name is used, and an empty
    // part before the slash is passed over, so "/x" gives "x".
    struct Row { const char* fullName; const char* owner; } owners[] = {
        {"octo/app", "octo"}, {"solo", "solo"}, {"", ""}, {"/x", "x"}};
    for (auto r : owners) {
        SCOPED_TRACE(r.fullName);
        EXPECT_EQ(GitHubRowCells::owner(testing_support::gitHubRepo(r.fullName)), r.owner);
    }
    // The same repository gains one property after another without losing the earlier ones, so the
    // checks also show precedence: "Deployed" beats "Untouched", and "Archived" beats both.
    GitHub::Repo repo = testing_support::gitHubRepo("octo/app", "app");
    repo.isPrivate = true;
    repo.sizeKB = 2000;
    EXPECT_EQ(GitHubRowCells::subLine(repo), "octo · Private · On GitHub, not on this computer");
    EXPECT_EQ(GitHubRowCells::sizeText(repo), "2 MB");
    EXPECT_EQ(GitHubRowCells::git(repo, false).text, "On GitHub");
    EXPECT_EQ(GitHubRowCells::git(repo, true), (C::Git{"Untouched", Ink::warn, Ink::warn}));
    repo.deployedBranches = {{"main", "production"}};
    EXPECT_EQ(GitHubRowCells::git(repo, true).text, "Deployed");
    repo.isArchived = true;
    EXPECT_EQ(GitHubRowCells::git(repo, true).text, "Archived");
    EXPECT_EQ(GitHubRowCells::branches(0), (C::Colored{"Lean", Ink::text3}));
    EXPECT_EQ(GitHubRowCells::branches(2), (C::Colored{"2 branches", Ink::accentText}));
    EXPECT_EQ(GitHubRowCells::accessibility(repo, 2), "octo/app, on GitHub, not on this computer. 2 branches to tidy.");
}

TEST_F(RowCells, AGitHubRowCountsTheBranchesToTidyAndAnUntouchedRepository) {
    const auto now = platform::Clock::now();
    GitHub::Repo repo = testing_support::gitHubRepo("octo/app", "app");
    // Two branches count: "done" and "also-done", both with 0 in the third field. "main" has its
    // flag set and "busy" has 4 there, so neither is offered for tidying.
    repo.branches = {{"main", true, std::nullopt, std::nullopt}, {"done", false, 0, std::nullopt}, {"also-done", false, 0, std::nullopt},
                     {"busy", false, 4, now}};
    EXPECT_EQ(GitHubRowCells::advice(repo, now).branches, 2);
    EXPECT_FALSE(GitHubRowCells::advice(repo, now).archive);
    // 500 days since the last push is enough for the archive advice; the exact limit is not fixed
    // here.
    repo.pushedAt = now - std::chrono::hours(24 * 500);
    EXPECT_TRUE(GitHubRowCells::advice(repo, now).archive);
    repo.usesActions = true;  // something still runs from it
    EXPECT_FALSE(GitHubRowCells::advice(repo, now).archive);
}

}  // namespace
