/*
 * Checks how scan results turn into the rows, counts and messages of the project list. Projects go
 * into a catalog together with a name order, and a query of filter, section, folder and search key
 * then yields indices into the catalog's entries. The same queries are also answered by a slower
 * reference that copies, sorts and narrows the projects, and both must agree. Name orders are
 * passed in as functions, so expected results do not hang on the system's collation. Texts are
 * compared in English unless a test switches the language.
 */
#include "ui/model/ProjectList.h"

#include "language/L.h"
#include "testing/Records.h"

#include <gtest/gtest.h>

#include <cctype>

using testing_support::clutterAt;

namespace {

using namespace std::chrono_literals;
using ProjectList::Filter;
using Sidebar::Section;

// Byte order: capitals sort before small letters, so "Developer" comes before "a".
bool plainLess(const std::string& a, const std::string& b) { return a < b; }

// A clutter of 0 leaves the project with no clutter entry at all, and an unpushed count of 0
// leaves it without a git report. The url is moved into the project first, so the clutter path has
// to be built from p.url.
Project project(std::string url, std::int64_t clutter, int unpushed = 0) {
    Project p{.url = std::move(url)};
    if (clutter > 0) p.clutter = {clutterAt(p.url + "/node_modules", clutter)};
    if (unpushed > 0) {
        GitReport r;
        r.remoteCount = 1;
        r.unpushed = unpushed;
        p.git = r;
        p.hasGit = true;
    }
    return p;
}

std::vector<std::string> names(const std::vector<Project>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps) out.push_back(p.name());
    return out;
}

// The rows of a query as projects.
std::vector<Project> shown(const std::vector<Project>& everything, const ProjectList::Query& query, const ProjectList::NameLess& nameLess) {
    // The catalog must outlive the loop, because the indices count into its entries and not into
    // the vector passed in.
    const auto catalog = ProjectList::catalog(everything, nameLess);
    std::vector<Project> out;
    for (std::size_t i : ProjectList::shownIndices(catalog, query)) out.push_back(catalog.entries[i]);
    return out;
}

class ListTest : public ::testing::Test {
protected:
    // Holds the language at English for the length of each test; false means not Arabic. The
    // expected texts below depend on it.
    L::ScopedLanguageForTesting en{false};
};

TEST_F(ListTest, EverythingAddsTheSharedFoldersAfterTheProjects) {
    Scan::Outcome r;
    r.projects = {project("/h/a", 0)};
    EXPECT_EQ(ProjectList::everything(r, "/h/.cache").size(), 1u);
    r.derivedData = clutterAt("/h/DerivedData", 4000, Clutter::Kind::derivedData);
    // A size of -1 marks a folder not measured yet. Adding it as a number would give 99 instead of
    // 100.
    r.caches = {clutterAt("/h/.cache/pip", 100, Clutter::Kind::toolCache),
                clutterAt("/h/.cache/npm", -1, Clutter::Kind::toolCache)};
    auto all = ProjectList::everything(r, "/h/.cache");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[1].isXcodeCache);
    EXPECT_EQ(all[1].size, 4000);
    EXPECT_EQ(all[1].name(), "DerivedData");
    EXPECT_EQ(all[2].url, "/h/.cache");
    EXPECT_EQ(all[2].size, 100);  // the unmeasured cache adds nothing
    EXPECT_EQ(all[2].name(), "Download caches");
    EXPECT_EQ(*all[2].cacheNote, "Tools download again");
    // Shared folders can be downloaded or built again, so the row must not turn up among projects
    // at risk or left alone.
    EXPECT_FALSE(all[2].notBackedUp());
    EXPECT_FALSE(all[2].isUntouched());
}

TEST_F(ListTest, DefaultOrderIsClutterThenNameAndNotPushedPutsChangesFirst) {
    std::vector<Project> all{project("/h/b", 10), project("/h/a", 10), project("/h/c", 99), project("/h/d", 5, 2),
                             project("/h/e", 50, 2), project("/h/f", 0, 7)};
    ProjectList::Query q;
    // By clutter: c 99, e 50, a and b tied at 10 and split by name, d 5, f 0. With notPushed the
    // unpushed count leads: f has 7, then e and d tie at 2 and clutter (50 against 5) decides. The
    // clutter filter drops only f, which has none.
    EXPECT_EQ(names(shown(all, q, plainLess)), (std::vector<std::string>{"c", "e", "a", "b", "d", "f"}));
    q.filter = Filter::notPushed;
    EXPECT_EQ(names(shown(all, q, plainLess)), (std::vector<std::string>{"f", "e", "d"}));
    q.filter = Filter::clutter;
    EXPECT_EQ(shown(all, q, plainLess).size(), 5u);
}

TEST_F(ListTest, UntouchedPutsTheOldestFirstAndUndatedLastInScanOrder) {
    const auto now = platform::Clock::now();
    // Without an age the date stays unset, which is not the same as being very old.
    auto old = [&](std::string url, std::optional<std::chrono::hours> ago) {
        Project p{.url = std::move(url)};
        if (ago) p.newestSource = now - *ago;
        return p;
    };
    std::vector<Project> ps{old("/h/x", std::nullopt), old("/h/y", 24h * 400), old("/h/z", 24h * 900),
                            old("/h/v", 24h * 3), old("/h/u", 24h * 700)};
    ProjectList::Query q;
    q.filter = Filter::untouched;
    // Oldest first: 900, 700, then 400 days. Both v, touched three days ago, and x, which has no
    // date, fall outside the filter, so neither is listed.
    EXPECT_EQ(names(shown(ps, q, plainLess)), (std::vector<std::string>{"z", "u", "y"}));
}

TEST_F(ListTest, SearchIgnoresBlanksAndCaseAndMatchesTheDisplayName) {
    EXPECT_EQ(ProjectList::searchKey("  ABC\t"), "abc");
    EXPECT_EQ(ProjectList::searchKey("   "), "");
    EXPECT_EQ(ProjectList::searchKey("ab\n"), "ab\n");  // line breaks are not blanks
    std::vector<Project> all{project("/h/my-abc-app", 0), project("/h/abc/other", 0)};
    // The second project has "abc" only in its path. The search looks at the display name, so it
    // must not match.
    all[1].title = "Other";
    ProjectList::Query q;
    q.searchKey = ProjectList::searchKey("ABC");
    EXPECT_EQ(names(shown(all, q, plainLess)), std::vector<std::string>{"my-abc-app"});
}

TEST_F(ListTest, AFolderFilterKeepsEverythingBelowItAndHidesGitHubRows) {
    std::vector<Project> all{project("/h/Developer/a", 0), project("/h/Developerx/b", 0), project("/h/Developer", 0),
                             project("/elsewhere/c", 0)};
    ProjectList::Query q;
    q.folderFilter = "/h/Developer";
    // The folder itself counts as inside, but a shared beginning is not enough: /h/Developerx/b
    // stays out because a path must continue with a slash after the folder.
    EXPECT_EQ(names(shown(all, q, plainLess)), (std::vector<std::string>{"Developer", "a"}));  // plain order: capitals first
    q.folderFilter = "/h";
    EXPECT_EQ(shown(all, q, plainLess).size(), 3u);
    std::vector<GitHub::Repo> repos{testing_support::gitHubRepo("octo/Alpha"), testing_support::gitHubRepo("octo/beta")};
    // Repositories on GitHub have no place on this disk, so any folder filter hides them all, even
    // a wide one like /h.
    EXPECT_TRUE(ProjectList::shownRepos(repos, q).empty());
    q.folderFilter.reset();
    EXPECT_EQ(ProjectList::shownRepos(repos, q).size(), 2u);
    q.searchKey = "alpha";
    EXPECT_EQ(ProjectList::shownRepos(repos, q).size(), 1u);
    q = {};
    // Filter and section are set together, as a query is expected to carry a matching pair.
    q.filter = Filter::clutter;
    q.section = Section::spaceToFree;
    EXPECT_TRUE(ProjectList::shownRepos(repos, q).empty());
    q.filter = Filter::github;
    q.section = Section::github;
    EXPECT_EQ(ProjectList::shownRepos(repos, q).size(), 2u);
    EXPECT_TRUE(shown(all, q, plainLess).empty());
}

TEST_F(ListTest, PagesShowNoRowsAndNoEmptyState) {
    std::vector<Project> all{project("/h/a", 0)};
    ProjectList::Query q;
    // The filter is still the default, which would list the project; the section alone empties the
    // list. The same goes for the messages: a page gets none, even when there are no projects at
    // all.
    q.section = Section::storage;
    EXPECT_TRUE(shown(all, q, plainLess).empty());
    EXPECT_EQ(ProjectList::emptyState(false, Section::storage, false, "", ""), std::nullopt);
    EXPECT_EQ(ProjectList::emptyState(false, Section::trash, true, "", ""), std::nullopt);
}

TEST_F(ListTest, EmptyStatesQuoteTheSearchAsTyped) {
    EXPECT_EQ(ProjectList::emptyState(true, Section::overview, true, "", ""), std::nullopt);
    // Having no projects outranks a search that finds nothing, so the text typed here does not
    // appear in the message.
    auto none = ProjectList::emptyState(false, Section::overview, true, " X ", "x");
    EXPECT_EQ(none->title, "No projects yet");
    EXPECT_TRUE(none->addFolderButton);
    // The typed text and its search key are passed separately: the key is trimmed and in small
    // letters, while the message keeps the capital and both blanks.
    auto search = ProjectList::emptyState(false, Section::overview, false, " Zed ", "zed");
    EXPECT_EQ(search->message, "No projects match \u201C Zed \u201D.");
    EXPECT_EQ(ProjectList::emptyState(false, Section::duplicates, false, "", "")->title, "Nothing here");
}

TEST_F(ListTest, TheSearchIsQuotedAsTypedInBothLanguages) {
    struct Row {
        bool arabic;
        const char* typed;
        std::string expected;
    };
    // The Arabic texts wrap the search in U+2068 and U+2069, the Unicode isolate marks, so that
    // "shop 2" keeps its own direction inside a right-to-left sentence.
    const Row rows[] = {
        {false, "shop 2", "No projects match \u201Cshop 2\u201D."},
        {true, "shop 2", "لا مشاريع تطابق «\u2068shop 2\u2069»."},
        {true, "متجر 3", "لا مشاريع تطابق «\u2068متجر 3\u2069»."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Overrides the fixture's English for one round and ends with it, so rows do not affect
        // each other.
        L::ScopedLanguageForTesting language(row.arabic);
        auto shown = ProjectList::emptyState(false, Section::overview, false, row.typed, row.typed);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->message, row.expected);
    }
}

TEST_F(ListTest, FolderCountsGroupByRootLargestFirst) {
    const std::string home = "/home/u";
    std::vector<Project> ps{project("/home/u/proj", 0),       project("/home/u/Developer/a", 0), project("/home/u/Developer/b", 0),
                            project("/home/u/Developer/c/d", 0), project("/srv/code/x", 0),       project("/home/u/Code/y", 0),
                            project("/home/u/Code/z", 0),     project("/home/u/one/q", 0),       project("/home/u/two/q", 0),
                            project("/home/u/three/q", 0),    project("/home/u/four/q", 0)};
    auto counts = ProjectList::folderCounts(ps, home);
    // Below home the group is the first folder, so Developer/c/d counts for Developer; elsewhere
    // it is the project's parent. That makes eight groups here, and the list stops at six:
    // /home/u/two and /srv/code, last among the ties, are cut.
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts[0], (std::pair<std::string, int>{"/home/u/Developer", 3}));
    EXPECT_EQ(counts[1], (std::pair<std::string, int>{"/home/u/Code", 2}));
    // Ties of one in plain path order: /home/u (the direct child), /home/u/four, /home/u/one, /home/u/three.
    EXPECT_EQ(counts[2].first, "/home/u");
    EXPECT_EQ(counts[3].first, "/home/u/four");
    EXPECT_EQ(counts[5].first, "/home/u/three");
    // Asked for alone, because this group fell off the end of the longer list.
    auto outside = ProjectList::folderCounts({project("/srv/code/x", 0)}, home);
    EXPECT_EQ(outside[0].first, "/srv/code");
}

TEST_F(ListTest, ReselectKeepsTheSelectionWhileListedElseTakesTheFirst) {
    // The first argument is what is listed now, the second the current selection. An empty list
    // leaves nothing selected, even if something was before.
    EXPECT_EQ(ProjectList::reselect({"a", "b"}, std::string("b")), "b");
    EXPECT_EQ(ProjectList::reselect({"a", "b"}, std::string("gone")), "a");
    EXPECT_EQ(ProjectList::reselect({}, std::string("gone")), std::nullopt);
    EXPECT_EQ(ProjectList::reselect({"a"}, std::nullopt), "a");
}

// A row's key says whether it names a project or a repository, and reads back
// as written; a project's path that holds the repository mark stays a project.
TEST_F(ListTest, RowKeysSayWhatTheyNameAndReadBackAsWritten) {
    using K = ProjectList::RowKey;
    struct Case {
        K key;
        std::string text;
    };
    // The mark counts only at the start of the text. In the third row "github:" stands in the
    // middle of a path, so reading it back must still give a project.
    const Case cases[] = {
        {K::project("/home/me/shop"), "/home/me/shop"},
        {K::repository("octo/alpha"), "github:octo/alpha"},
        {K::project("/home/me/github:octo"), "/home/me/github:octo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.key.text(), c.text);
        EXPECT_EQ(K::read(c.text), c.key);
        EXPECT_EQ(K::read(c.text).isRepository(), c.key.kind == K::Kind::repository);
    }
}

TEST_F(ListTest, ClutterNamesItsProject) {
    std::vector<Project> ps{project("/h/app", 0), project("/h/app2", 0)};
    // "/h/app" is also the beginning of "/h/app2/node_modules", and it comes first in the list.
    // Matching whole path parts is what gives app2.
    EXPECT_EQ(ProjectList::projectName(clutterAt("/h/app2/node_modules"), ps), "app2");
    // These two kinds get a fixed name from their kind, whatever projects exist. An ordinary
    // folder outside every project gets an empty name.
    EXPECT_EQ(ProjectList::projectName(clutterAt("/h/DD", -1, Clutter::Kind::derivedData), ps), "Xcode");
    EXPECT_EQ(ProjectList::projectName(clutterAt("/x", -1, Clutter::Kind::toolCache), ps), "Download cache");
    EXPECT_EQ(ProjectList::projectName(clutterAt("/nowhere/x"), ps), "");
}

TEST_F(ListTest, FiltersAndSectionsMapBothWays) {
    // Each filter must survive the trip through its section. The reverse does not hold: storage is
    // a section with no filter behind it.
    for (Filter f : {Filter::all, Filter::clutter, Filter::notPushed, Filter::notBackedUp, Filter::duplicates, Filter::untouched,
                     Filter::github, Filter::spareCopies})
        EXPECT_EQ(ProjectList::filterOf(ProjectList::sectionOf(f)), f);
    EXPECT_EQ(ProjectList::filterOf(Section::storage), std::nullopt);
    // A project counts as having spare copies through either a worktree listed as clutter or one
    // that is busy; plain clutter such as node_modules is not enough.
    Project spare{.url = "/a", .clutter = {clutterAt("/a/wt", -1, Clutter::Kind::worktree)}};
    Project busy{.url = "/b", .busyWorktrees = {{"x", 2}}};
    EXPECT_TRUE(ProjectList::belongs(spare, Filter::spareCopies));
    EXPECT_TRUE(ProjectList::belongs(busy, Filter::spareCopies));
    EXPECT_FALSE(ProjectList::belongs(project("/c", 5), Filter::spareCopies));
    EXPECT_EQ(ProjectList::projectsText(1), "1 project");
}

// Letter case aside, so that two entries can tie on their names.
bool caselessLess(const std::string& a, const std::string& b) {
    // Takes its string by value, so the callers' names stay as they are. The cast matters because
    // std::tolower is undefined for negative values, which the bytes of a letter like É can be
    // where char is signed.
    auto lower = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    return lower(a) < lower(b);
}

// The order the list had before the catalog, stable: clutter size descending
// then name (default); notPushed by changes only here first; untouched oldest
// first, no date last.
void copiedSort(std::vector<Project>& projects, Filter filter, const ProjectList::NameLess& nameLess) {
    auto byDefault = [&](const Project& a, const Project& b) {
        if (a.clutterSize() != b.clutterSize()) return a.clutterSize() > b.clutterSize();
        return nameLess(a.name(), b.name());
    };
    if (filter == Filter::untouched) {
        std::stable_sort(projects.begin(), projects.end(), [](const Project& a, const Project& b) {
            // The test on da must come first: two undated projects then compare as equal, as a
            // strict weak order needs, and keep their scan order. Swapping the two checks would
            // claim each comes before the other.
            const auto da = a.lastTouched(), db = b.lastTouched();
            if (!da) return false;
            if (!db) return true;
            return *da < *db;
        });
        return;
    }
    if (filter == Filter::notPushed) {
        std::stable_sort(projects.begin(), projects.end(), [&](const Project& a, const Project& b) {
            // Unsaved changes decide first, and equal counts fall back to clutter and then name.
            if (a.notSaved() != b.notSaved()) return a.notSaved() > b.notSaved();
            return byDefault(a, b);
        });
        return;
    }
    std::stable_sort(projects.begin(), projects.end(), byDefault);
}

// The list as it was made before the catalog: every matching project copied,
// sorted with the collator, then narrowed by the search.
std::vector<std::string> copiedList(const std::vector<Project>& all, const ProjectList::Query& q, const ProjectList::NameLess& less) {
    if (Sidebar::isPlace(q.section)) return {};
    std::vector<Project> out;
    for (const auto& p : all) {
        // Adding the slash before comparing keeps neighbours out: "/h/work" takes in "/h/work/App"
        // but would refuse "/h/working". rfind from position 0 tests only the beginning of the
        // path.
        const bool below = !q.folderFilter || p.url == *q.folderFilter || p.url.rfind(*q.folderFilter + "/", 0) == 0;
        if (ProjectList::belongs(p, q.filter) && below) out.push_back(p);
    }
    copiedSort(out, q.filter, less);
    // Erasing keeps the order of what remains, so searching after the sort gives the same rows as
    // searching before it.
    std::erase_if(out, [&](const Project& p) { return !ProjectList::matches(p.name(), q.searchKey); });
    std::vector<std::string> urls;
    for (const auto& p : out) urls.push_back(p.url);
    return urls;
}

// Returns paths, not names, because they tell apart projects whose names are alike, such as /h/app
// and /h/work/App.
std::vector<std::string> catalogList(const ProjectList::Catalog& c, const ProjectList::Query& q) {
    std::vector<std::string> urls;
    for (std::size_t i : ProjectList::shownIndices(c, q)) urls.push_back(c.entries[i].url);
    return urls;
}

std::vector<Project> mixedHome() {
    const auto now = platform::Clock::now();
    // The values are chosen to collide: three projects share 40 bytes of clutter, two of those
    // differ only in letter case, and two have three unpushed commits each. The code below refers
    // to these by position, so a new project belongs at the end.
    std::vector<Project> all{project("/h/app", 40),          project("/h/work/App", 40),   project("/h/app10", 40, 3),
                             project("/h/work/app2", 7, 3),  project("/h/ÉCOLE-site", 0, 1), project("/h/zeta", 90),
                             project("/h/work/Beta", 0),     project("/h/beta", 0, 9)};
    all[1].newestSource = now - 24h * 900;
    // This project and the next get exactly the same date, taken from one reading of the clock, so
    // that a tie in age is tested too.
    all[3].newestSource = now - 24h * 400;
    all[4].newestSource = now - 24h * 400;
    all[6].newestSource = now - 24h;
    // This project had no clutter, so its total is now 5 and lifts it above /h/work/Beta in the
    // default order. The worktree also makes it a spare-copies match.
    all[7].clutter.push_back(clutterAt("/h/beta/.worktrees/x", 5, Clutter::Kind::worktree));
    Project caches{.url = "/h/.cache"};
    caches.title.emplace("Download caches");
    caches.clutter = {clutterAt("/h/.cache/pip", 12, Clutter::Kind::toolCache)};
    caches.isXcodeCache = true;
    all.push_back(caches);
    return all;
}

TEST_F(ListTest, TheCatalogListsWhatCopyingAndSortingEveryProjectListed) {
    const auto all = mixedHome();
    // Built once for all 80 queries (8 filters, 2 folder choices, 5 searches), so answering one
    // query must not disturb the next.
    const auto catalog = ProjectList::catalog(all, caselessLess);
    for (Filter f : {Filter::all, Filter::clutter, Filter::notPushed, Filter::notBackedUp, Filter::duplicates, Filter::untouched,
                     Filter::github, Filter::spareCopies}) {
        for (const std::optional<std::string>& folder : {std::optional<std::string>{}, std::optional<std::string>{"/h/work"}}) {
            for (const std::string typed : {"", "APP", " éco", "a", "zzz"}) {
                // The fields are filled by position: filter, section, folder, search key.
                // Reordering them in the struct would break this line.
                ProjectList::Query q{f, ProjectList::sectionOf(f), folder, ProjectList::searchKey(typed)};
                SCOPED_TRACE(std::to_string(static_cast<int>(f)) + " in " + folder.value_or("-") + " for '" + typed + "'");
                EXPECT_EQ(catalogList(catalog, q), copiedList(all, q, caselessLess));
            }
        }
    }
}

TEST_F(ListTest, TheCatalogOrdersTiesByNameAndKeepsEqualNamesInScanOrder) {
    const auto catalog = ProjectList::catalog(mixedHome(), caselessLess);
    ProjectList::Query q;
    // "app" and "App" tie on clutter and, case aside, on name: the scan's order stays.
    EXPECT_EQ(catalogList(catalog, q), (std::vector<std::string>{"/h/zeta", "/h/app", "/h/work/App", "/h/app10", "/h/.cache",
                                                                 "/h/work/app2", "/h/beta", "/h/work/Beta", "/h/ÉCOLE-site"}));
    q.searchKey = ProjectList::searchKey("ÉCO");  // letter case aside beyond ASCII too
    EXPECT_EQ(catalogList(catalog, q), std::vector<std::string>{"/h/ÉCOLE-site"});
    q.filter = Filter::notPushed;
    q.searchKey = ProjectList::searchKey("e");
    // Both names contain an "e", and beta leads with 9 changes against 1. The projects app10 and
    // app2 also have changes, but the search leaves them out.
    EXPECT_EQ(catalogList(catalog, q), (std::vector<std::string>{"/h/beta", "/h/ÉCOLE-site"}));
    q.filter = Filter::untouched;
    q.searchKey.clear();
    // App is oldest at 900 days; the other two tie at 400 and stay in scan order, although app2
    // has more clutter.
    EXPECT_EQ(catalogList(catalog, q), (std::vector<std::string>{"/h/work/App", "/h/work/app2", "/h/ÉCOLE-site"}));
    // The largest among the rows shown, not in the whole catalog: App has 40, while zeta with 90
    // is not listed.
    EXPECT_EQ(ProjectList::largestClutter(catalog, ProjectList::shownIndices(catalog, q)), 40);
}

}  // namespace
