/*
 * Checks the figures, sentences and visibility flags that Summary works out for the window,
 * without opening one. Most tests fill a scan outcome and the fixture's shared input, then call
 * run, which derives the project list and hands both to Summary::compute; the Docker bar, footer
 * and trash count checks call their functions directly. The input keeps its values between runs
 * within a test, so a case that needs one field alone has to put the others back first. Wording is
 * checked in English unless an Arabic scope is opened.
 */
#include "ui/window/state/Summary.h"

#include "language/L.h"
#include "testing/Records.h"
#include "ui/model/ProjectList.h"

#include <gtest/gtest.h>

using testing_support::clutterAt;

namespace {

using namespace std::chrono_literals;
using Sidebar::Section;

// One remote keeps the project out of the not-backed-up count, so its unpushed changes are the
// only thing that calls for attention.
Project changed(std::string url, int unpushed) {
    GitReport r;
    r.remoteCount = 1;
    r.unpushed = unpushed;
    return Project{.url = std::move(url), .git = r, .hasGit = true};
}

class SummaryTest : public ::testing::Test {
protected:
    // The input stores plain pointers, so the outcome must outlive the call and the derived list
    // is kept in a member. Both pointers are set anew on each run, which lets a test change its
    // outcome and run again.
    Summary::Shown run(const Scan::Outcome& r) {
        everything = ProjectList::everything(r, "/h/.cache");
        in.result = &r;
        in.everything = &everything;
        return Summary::compute(in);
    }
    Summary::Input in{.folderFilter = {}, .history = {}, .docker = {}, .lastLooked = {}, .now = platform::Clock::now()};
    std::vector<Project> everything;
    // Holds English for the whole test. A test that opens an Arabic scope gets Arabic until that
    // scope ends.
    L::ScopedLanguageForTesting en{false};
};

// B has 5 changes and A has 2, so B is named first although it was listed second, and the title
// adds them up to 7.
TEST_F(SummaryTest, AttentionNamesTheProjectsWithTheMostChangesFirst) {
    Scan::Outcome r;
    r.projects = {changed("/h/A", 2), changed("/h/B", 5)};
    auto s = run(r);
    EXPECT_TRUE(s.attention.visible);
    EXPECT_EQ(s.attention.title, "7 saved changes exist only on this computer");
    EXPECT_EQ(s.attention.detail, "In B and A. Save them online before anything else.");
    EXPECT_EQ(s.attentionProject, "/h/B");
    EXPECT_EQ(s.onlyHere, 7);
    // Only two projects are named; the third, with the fewest changes, goes into "and 1 more".
    r.projects.push_back(changed("/h/C", 1));
    EXPECT_EQ(run(r).attention.detail, "In B and A and 1 more. Save them online before anything else.");
    r.projects = {changed("/h/A", 1)};
    EXPECT_EQ(run(r).attention.title, "1 saved change exists only on this computer");
    // Stays in force to the end of the test, so the English cases have to come before it.
    L::ScopedLanguageForTesting ar(true);
    r.projects = {changed("/h/A", 2), changed("/h/B", 5)};
    EXPECT_EQ(run(r).attention.title, "٧ تغييرات محفوظة على هذا الحاسوب فقط");
}

// The project to point at is worked out apart from whether the bar shows.
TEST_F(SummaryTest, AttentionHidesOffTheOverviewButStillPointsAtTheProject) {
    Scan::Outcome r;
    r.projects = {changed("/h/A", 2)};
    in.section = Section::duplicates;
    auto s = run(r);
    EXPECT_FALSE(s.attention.visible);
    EXPECT_EQ(s.attentionProject, "/h/A");
    // Back on the overview, so the folder filter alone accounts for the hidden bar.
    in.section = Section::overview;
    in.folderFilter = "/h";
    EXPECT_FALSE(run(r).attention.visible);
    r.projects = {Project{.url = "/h/clean"}};
    EXPECT_EQ(run(r).attentionProject, std::nullopt);  // none: the window keeps its old one
}

// Images and build cache are added before the comparison: 60 million and 40 million together just
// reach the limit, while 99,999,999 stays one byte short. Another section or a chosen folder hides
// the bar whatever the size.
TEST_F(SummaryTest, DockerBarShowsFromAHundredMillionBytesOnTheOverview) {
    struct Row { std::int64_t images, cache; Section section; bool folder; bool visible; } rows[] = {
        {99'999'999, 0, Section::overview, false, false},
        {100'000'000, 0, Section::overview, false, true},
        {60'000'000, 40'000'000, Section::overview, false, true},
        {100'000'000, 0, Section::storage, false, false},
        {100'000'000, 0, Section::overview, true, false},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.images);
        EXPECT_EQ(Summary::dockerBar(Docker::Leftovers{r.images, r.cache}, r.section, r.folder).visible, r.visible);
    }
    EXPECT_FALSE(Summary::dockerBar(std::nullopt, Section::overview, false).visible);
    auto bar = Summary::dockerBar(Docker::Leftovers{100'000'000, 0}, Section::overview, false);
    EXPECT_EQ(bar.title, "Docker has 100 MB it doesn't use");
    EXPECT_EQ(bar.detail, "Images no container uses. Containers and volumes are never touched.");
    // Six bytes are far below the limit, yet the detail is still filled in, so the wording can be
    // checked apart from visibility. Any build cache adds its own phrase.
    EXPECT_EQ(Summary::dockerBar(Docker::Leftovers{1, 5}, Section::overview, false).detail,
              "Images no container uses, and its build cache. Containers and volumes are never touched.");
}

TEST_F(SummaryTest, FreedCardAndSparklineFollowTheHistory) {
    Scan::Outcome r;
    // One point makes no line, so the sparkline stays hidden until the history holds two.
    in.history = {5};
    auto s = run(r);
    EXPECT_TRUE(s.sparklineHidden);
    EXPECT_TRUE(s.freedCardHidden);
    in.freedEverywhere = 1;
    EXPECT_FALSE(run(r).freedCardHidden);
    // Cleared again so that the two-point history alone has to bring the card back.
    in.freedEverywhere = 0;
    in.history = {5, 6};
    s = run(r);
    EXPECT_FALSE(s.sparklineHidden);
    EXPECT_FALSE(s.freedCardHidden);
}

// The 7 bytes of clutter found by this run follow the four fixed figures as the newest point. The
// 3 bytes really freed are less than the fixed figure, so the fixed one is shown.
TEST_F(SummaryTest, DemoModeShowsItsFixedHistoryAndAtLeastItsFixedFreedFigure) {
    Scan::Outcome r;
    r.projects = {Project{.url = "/h/a", .clutter = {clutterAt("/h/a/node_modules", 7)}}};
    in.demo = true;
    in.freedHere = 3;
    auto s = run(r);
    EXPECT_EQ(s.history, (std::vector<std::int64_t>{9'800'000'000, 11'200'000'000, 4'100'000'000, 6'300'000'000, 7}));
    EXPECT_EQ(s.freed, 14'600'000'000);
    EXPECT_FALSE(s.freedCardHidden);
}

// First an empty outcome, then one project with a build folder, a measured worktree and a worktree
// whose size of -1 means not measured.
TEST_F(SummaryTest, FreeButtonAndHeroFollowTheClutter) {
    Scan::Outcome r;
    auto s = run(r);
    EXPECT_EQ(s.freeTitle, "Nothing to free");
    EXPECT_FALSE(s.freeEnabled);
    EXPECT_FALSE(s.backUpEnabled);
    EXPECT_EQ(s.heroOf, "No projects yet");
    EXPECT_EQ(s.heroDetail, "No code projects were found yet. Add the folder where you keep your code.");
    EXPECT_EQ(s.searchPlaceholder, "Search projects");
    r.projects = {Project{.url = "/h/a", .size = 10'000'000,
                          .clutter = {clutterAt("/h/a/node_modules", 1), clutterAt("/h/a/wt", 2'000'000, Clutter::Kind::worktree),
                                      clutterAt("/h/a/wt2", -1, Clutter::Kind::worktree)},
                          .hasGit = true}};
    s = run(r);
    // 1 byte and 2,000,000 bytes make the 2 MB; the -1 must not be subtracted.
    EXPECT_EQ(s.freeTitle, "Free up 2 MB");
    EXPECT_TRUE(s.freeEnabled);
    EXPECT_TRUE(s.backUpEnabled);
    ASSERT_EQ(s.tiles.size(), 1u);
    // 10,000,000 for the project and 2,000,000 for the worktree. The build folder's single byte is
    // not added on top.
    EXPECT_EQ(s.tiles[0].size, 12'000'000);  // the spare worktree counts, the unmeasured one does not
    EXPECT_EQ(s.heroOf, "of 12 MB in 1 project. The bright part of each tile is safe to free: build folders, caches and copies.");
    EXPECT_EQ(s.heroOfShort, "of 12 MB in 1 project.");
    EXPECT_EQ(s.rebuild, 3);
    // Counted by entry, not by size, so the unmeasured worktree is included.
    EXPECT_EQ(s.counts.at(Section::spareCopies), 2);
    EXPECT_EQ(s.searchPlaceholder, "Search 1 projects");
    in.measuring = true;
    EXPECT_NE(run(r).heroDetail.find(" Still measuring some big folders."), std::string::npos);
}

// Before the first scan answers, the empty result means nothing is known
// yet, not that nothing was found: the free-up button names no figure and is
// off, and the sidebar counts only what it knows without a scan (the Trash
// from the journal, GitHub's rows from the account).
TEST_F(SummaryTest, BeforeAnyScanAnswersNoFigureReadsAsZero) {
    in.looking = true;
    in.trashCount = 2;
    in.gitHubRepos = 3;
    // The same empty outcome serves both halves of the test, so only the looking flag can explain
    // the different answers.
    const Scan::Outcome none;
    auto s = run(none);
    EXPECT_TRUE(s.looking);
    EXPECT_EQ(s.freeTitle, "Free up");
    EXPECT_FALSE(s.freeEnabled);
    EXPECT_FALSE(s.backUpEnabled);
    // Compares the whole map, so a section that appeared with a count of zero would fail here too.
    EXPECT_EQ(s.counts, (std::map<Section, int>{{Section::trash, 2}, {Section::github, 3}}));
    {
        L::ScopedLanguageForTesting ar(true);
        EXPECT_EQ(run(none).freeTitle, "أفرغ");
    }
    // Once a scan has answered, an empty result is a finding.
    in.looking = false;
    s = run(none);
    EXPECT_FALSE(s.looking);
    EXPECT_EQ(s.freeTitle, "Nothing to free");
    // Reading with at() throws when the key is missing, so this asks for a real zero and not for
    // no count.
    EXPECT_EQ(s.counts.at(Section::overview), 0);
}

// Project a has git but no remote, b has no git, and c has a remote with one unpushed change. The
// no-remote card counts only a, while the sidebar's not-backed-up counts a and b.
TEST_F(SummaryTest, CountsTellNoRemoteCardsFromTheSidebarsNotBackedUp) {
    Scan::Outcome r;
    GitReport noRemote;
    r.projects = {Project{.url = "/h/a", .git = noRemote, .hasGit = true}, Project{.url = "/h/b"}, changed("/h/c", 1)};
    in.gitHubRepos = 4;
    in.trashCount = 9;
    auto s = run(r);
    EXPECT_EQ(s.noRemote, 1);
    EXPECT_EQ(s.counts.at(Section::notBackedUp), 2);
    EXPECT_EQ(s.counts.at(Section::notPushed), 1);
    EXPECT_EQ(s.notPushed, 1);
    EXPECT_EQ(s.counts.at(Section::github), 4);
    EXPECT_EQ(s.counts.at(Section::trash), 9);
    EXPECT_EQ(s.counts.at(Section::overview), 3);
    // Storage has no entry at all, which is different from an entry of zero.
    EXPECT_EQ(s.counts.count(Section::storage), 0u);
}

// The current time is passed in, so no case has to wait. Without a last look the line ends after
// the project count, separator included.
TEST_F(SummaryTest, FooterSaysJustNowForAMinuteThenARelativeDate) {
    const auto now = platform::Clock::now();
    EXPECT_EQ(Summary::footer(3, now - 10s, now), "Checked 3 projects · just now");
    EXPECT_EQ(Summary::footer(1, std::nullopt, now), "Checked 1 project");
    const std::string later = Summary::footer(3, now - 2min, now);
    // Only the fixed start is compared; the wording of the relative date is left open.
    EXPECT_EQ(later.rfind("Checked 3 projects · ", 0), 0u);
    EXPECT_EQ(later.find("just now"), std::string::npos);
}

// A cached count holds when it was read, the journal's date then, and the number. It is reused
// only while younger than five seconds and the journal's date is unchanged: 4 s passes, exactly 5
// s does not, and a new date fails after 1 s.
TEST_F(SummaryTest, TrashCountIsReadAgainAfterFiveSecondsOrAJournalChange) {
    const auto t0 = platform::Clock::now();
    const auto stamp = std::optional<platform::TimePoint>(t0 - 1h);
    std::optional<Summary::TrashCounted> cached = Summary::TrashCounted{t0, stamp, 3};
    EXPECT_TRUE(Summary::trashCountFresh(cached, stamp, t0 + 4s));
    EXPECT_FALSE(Summary::trashCountFresh(cached, stamp, t0 + 5s));
    EXPECT_FALSE(Summary::trashCountFresh(cached, t0, t0 + 1s));
    EXPECT_FALSE(Summary::trashCountFresh(std::nullopt, stamp, t0));
    cached->stamp.reset();
    EXPECT_TRUE(Summary::trashCountFresh(cached, std::nullopt, t0 + 1s));  // no date either side counts as equal
}

}  // namespace

namespace {

// The attention bar names the projects whose work exists only here. Inside
// the Arabic sentence each name keeps its own characters and direction; the
// count of the rest takes Arabic-Indic digits.
TEST_F(SummaryTest, AttentionNamesKeepTheirDigitsInsideTheArabicSentence) {
    struct Row {
        const char* name;
        std::vector<Project> projects;
        std::string english;
        std::string arabic;  // as read, without the direction marks
        std::vector<std::string> isolated;
    };
    const std::vector<Row> rows{
        {"one", {changed("/h/shop 2", 3)}, "In shop 2. Save them online before anything else.",
         "في shop 2. احفظها على الإنترنت قبل أي شيء آخر.", {"shop 2"}},
        {"two", {changed("/h/shop 2", 3), changed("/h/api-v3", 5)},
         "In api-v3 and shop 2. Save them online before anything else.",
         "في api-v3 وshop 2. احفظها على الإنترنت قبل أي شيء آخر.", {"api-v3", "shop 2"}},
        {"more", {changed("/h/shop 2", 3), changed("/h/api-v3", 5), changed("/h/a", 1), changed("/h/b", 1)},
         "In api-v3 and shop 2 and 2 more. Save them online before anything else.",
         "في api-v3 وshop 2 و٢ غيرها. احفظها على الإنترنت قبل أي شيء آخر.", {"api-v3", "shop 2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scan::Outcome r;
        r.projects = row.projects;
        EXPECT_EQ(run(r).attention.detail, row.english);
        // Opened inside the loop body so that it ends with the row, and the next row's first run
        // is in English again.
        L::ScopedLanguageForTesting ar(true);
        const std::string arabic = run(r).attention.detail;
        // The marks are stripped for comparing the sentence, but the search below uses the raw
        // text, where each name must sit between U+2068 and U+2069, the pair that isolates its
        // direction from the Arabic around it.
        EXPECT_EQ(L::plain(arabic), row.arabic);
        for (const auto& name : row.isolated)
            EXPECT_NE(arabic.find("\u2068" + name + "\u2069"), std::string::npos) << name << " in " << arabic;
    }
}

}  // namespace
