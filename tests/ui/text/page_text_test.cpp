/*
 * Checks the words, order and colours of a project's page as plain values, without drawing a view.
 * Each test builds a Project or some PlanStep values by hand, passes them to a Page function and
 * compares the text or the small struct that comes back. Byte amounts are compared through
 * Bytes::text, so these tests follow its format and do not fix it. The fixture sets English, and
 * Arabic is set inside a test where digits, direction marks or wording differ. Tests with paths
 * under "~" replace the home folder first, since the short form depends on it.
 */
#include "ui/text/PageText.h"

#include "BilingualLines.h"

#include "language/L.h"
#include "language/PathText.h"
#include "projects/Bytes.h"
#include "testing/Records.h"
#include "testing/Seams.h"
#include "ui/views/rules/RowCells.h"

#include <gtest/gtest.h>

#include <functional>

using testing_support::clutterAt;

namespace {

using Page::Section;

// A size of -1 marks a folder that is not measured yet; the tests below use it to see how sums and
// labels treat it.
Clutter folder(std::string url, std::int64_t size = 1000, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    return Clutter{.url = std::move(url), .kind = kind, .size = size, .rebuild = "npm install", .note = "Safe."};
}

// Each folder has its own path and exactly 1000 bytes, so a test can tell from an amount how many
// folders were counted.
Project withClutter(std::size_t n) {
    Project p{.url = "/h/app", .hasGit = true};
    for (std::size_t i = 0; i < n; ++i) p.clutter.push_back(folder("/h/app/pkg" + std::to_string(i) + "/node_modules", 1000));
    return p;
}

// English lasts for the whole test body. An Arabic scope opened in a test takes over until its
// block closes, so English checks have to come before it or outside it.
class PageTextTest : public ::testing::Test {
protected:
    L::ScopedLanguageForTesting en{false};
};

TEST_F(PageTextTest, SectionsFollowTheKindOfPageTheReportAndTheClutter) {
    struct Row {
        const char* name;
        Project project;
        bool report;
        // The number of steps in the plan. With a report and 0 steps the page has an impact report
        // but no plan section.
        std::size_t plan;
        std::vector<Section> expected;
    };
    // This row is given a report and 3 plan steps as well, to show that a cache page leaves both
    // out whatever it is passed.
    Project cache{.url = "/h/.cache", .clutter = {folder("/h/.cache/npm")}, .isXcodeCache = true, .cacheNote = "x"};
    Project emptyCache{.url = "/h/DerivedData", .isXcodeCache = true};
    Project copy{.url = "/h/app copy", .looksLikeCopy = true};
    Project busy{.url = "/h/b", .busyWorktrees = {{"wt", 2}}};
    // Clutter and lean share one place in the order: a project without clutter gets lean instead,
    // while a cache page without clutter gets neither. Duplicates and busy worktrees each have a
    // fixed place too, so the whole list is compared, not just its members.
    const std::vector<Row> rows{
        {"reading", withClutter(1), false, 0,
         {Section::header, Section::facts, Section::gitCheckup, Section::clutter, Section::productionMap, Section::safekeeping}},
        {"read with a plan", withClutter(1), true, 2,
         {Section::header, Section::facts, Section::plan, Section::gitCheckup, Section::clutter, Section::productionMap,
          Section::impactReport, Section::safekeeping}},
        {"read, empty plan, lean", Project{.url = "/h/lean"}, true, 0,
         {Section::header, Section::facts, Section::gitCheckup, Section::lean, Section::productionMap, Section::impactReport,
          Section::safekeeping}},
        {"cache page", cache, true, 3, {Section::header, Section::facts, Section::clutter}},
        {"cache page without clutter", emptyCache, false, 0, {Section::header, Section::facts}},
        {"a copy", copy, false, 0,
         {Section::header, Section::facts, Section::gitCheckup, Section::lean, Section::productionMap, Section::duplicates,
          Section::safekeeping}},
        {"busy worktrees", busy, false, 0,
         {Section::header, Section::facts, Section::gitCheckup, Section::lean, Section::busyWorktrees, Section::productionMap,
          Section::safekeeping}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Page::sections(row.project, row.report, row.plan), row.expected);
    }
}

TEST_F(PageTextTest, NineFoldersListEightAndSayWhatIsLeftOutAndWhetherItIsTicked) {
    auto p = withClutter(9);
    std::set<std::string> chosen;
    for (const auto& c : p.clutter) chosen.insert(c.url);
    auto list = Page::clutterList(p, false, chosen);
    EXPECT_EQ(list.rows.size(), 8u);
    // Nine less eight leaves one folder of 1000 bytes. "All ticked" speaks of the folders left
    // out, which the user cannot see in the list.
    EXPECT_EQ(list.more, "And 1 more, " + Bytes::text(1000) + ", all ticked");
    // The ninth folder is the one left out. Unticking it removes the words, although the eight
    // listed folders are still chosen.
    chosen.erase(p.clutter[8].url);
    EXPECT_EQ(Page::clutterList(p, false, chosen).more, "And 1 more, " + Bytes::text(1000));
    // The second argument asks for the full list, so there is no rest to mention. Exactly eight
    // folders also fit without a rest line.
    EXPECT_EQ(Page::clutterList(p, true, chosen).rows.size(), 9u);
    EXPECT_FALSE(Page::clutterList(p, true, chosen).more);
    EXPECT_FALSE(Page::clutterList(withClutter(8), false, chosen).more);
}

TEST_F(PageTextTest, RowNamesAreRelativeInsideTheProjectAndToolCachesKeepTheirName) {
    Project p{.url = "/h/app"};
    // One folder inside the project, two outside it and a tool cache. Those outside show their
    // last path part, since a relative path would make no sense for them.
    p.clutter = {folder("/h/app/web/node_modules"), folder("/elsewhere/build"), folder("/h/app-other/x"),
                 clutterAt("/h/.cache/pip", -1, Clutter::Kind::toolCache)};
    const auto rows = Page::clutterList(p, false, {}).rows;
    EXPECT_EQ(rows[0].name, "web/node_modules");
    EXPECT_EQ(rows[1].name, "build");
    EXPECT_EQ(rows[2].name, "x");  // shares only the letters of the project's path
    EXPECT_EQ(rows[3].name, p.clutter[3].name());
    // The size of -1 must become words, never a negative amount.
    EXPECT_EQ(rows[3].size, "Measuring…");
}

TEST_F(PageTextTest, FactsAddWorktreesToTheSizeAndMarkAFigureStillMeasured) {
    Project p{.url = "/h/app", .size = 5000};
    p.clutter = {folder("/h/app/wt", 3000, Clutter::Kind::worktree), folder("/h/app/node_modules", 2000),
                 folder("/h/app/.next", -1, Clutter::Kind::next)};
    const auto f = Page::facts(p, platform::Clock::now());
    ASSERT_EQ(f.size(), 3u);
    // The worktree's 3000 is added to the project's own 5000.
    EXPECT_EQ(f[0].value, Bytes::text(8000));
    // The measured clutter is 3000 + 2000. The folder at -1 must not lower the sum; it adds the
    // plus sign, which says that the figure can still grow.
    EXPECT_EQ(f[1].value, Bytes::text(5000) + "+");
    EXPECT_EQ(f[1].ink, Ink::accentText);
    // No newest source date was set on this project, so there is no age to give.
    EXPECT_EQ(f[2].value, "Unknown");
    const auto lean = Page::facts(Project{.url = "/h/x"}, platform::Clock::now());
    EXPECT_EQ(lean[1].value, "Nothing");
    EXPECT_EQ(lean[1].ink, Ink::text2);
}

// The row in the list and the page read the same last-touched answer for
// every kind of entry, the shared build folder included.
TEST_F(PageTextTest, TheLastTouchedFactIsTheListsOwn) {
    // One moment is used for both sides of each comparison, so time passing between two calls
    // cannot make the answers differ.
    const auto now = platform::Clock::now();
    Project xcode{.url = "/h/Library/Developer/Xcode/DerivedData", .size = 10};
    xcode.isXcodeCache = true;
    Project dated{.url = "/h/app", .newestSource = now - std::chrono::hours(50)};
    // Copied after isXcodeCache was set, so this entry is a cache page too and differs from the
    // first by its note.
    Project caches = xcode;
    caches.cacheNote = "Tools download again";
    Project undated{.url = "/h/old"};
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language{arabic};
        for (const Project& p : {xcode, caches, dated, undated}) {
            SCOPED_TRACE(p.url);
            EXPECT_EQ(Page::touched(p, now), ProjectRowCells::lastTouched(p, now));
            EXPECT_EQ(Page::facts(p, now)[2].value, ProjectRowCells::lastTouched(p, now));
        }
        // The shared build folder has no source date, yet it reads as today and not as unknown.
        EXPECT_EQ(Page::touched(xcode, now), arabic ? "اليوم" : "Today");
    }
}

TEST_F(PageTextTest, TheSubtitleNamesTheBranchWithItsOwnDigitsInArabic) {
    // With "/h" as the home folder, "/h/app" is shortened to "~/app" on any machine.
    testing_support::ScopedHomePath home("/h");
    GitReport git;
    git.branch = "release-2";
    Project p{.url = "/h/app", .git = git};
    EXPECT_EQ(Page::subtitle(p), "~/app · on release-2");
    EXPECT_EQ(Page::pathLine(p).path, "~/app");
    EXPECT_EQ(Page::pathLine(p).branch, "on release-2");
    L::ScopedLanguageForTesting ar{true};
    // The path and the branch keep their own direction inside the Arabic line.
    EXPECT_EQ(Page::subtitle(p), "\u2068~/app\u2069 • على \u2068release-2\u2069");
    // The git report stays but names no branch. The separator must go along with the branch, or
    // the line would end in a loose bullet.
    p.git->branch.reset();
    EXPECT_EQ(Page::subtitle(p), "\u2068~/app\u2069");
    EXPECT_EQ(Page::pathLine(p).branch, "");
}

TEST_F(PageTextTest, BusyWorktreesNameFourAndCountTheRest) {
    Project p{.url = "/h/app"};
    // The second value is the count shown in brackets; it equals the task number here, so each
    // pair is easy to check.
    for (int i = 1; i <= 5; ++i) p.busyWorktrees.push_back({"/h/app/.wt/task" + std::to_string(i), i});
    auto line = Page::busyWorktrees(p);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "5 worktrees have work that isn't committed, so they're kept");
    // The names are the last parts of the worktree paths. Four are written out, and 5 - 4 leaves
    // "1 more".
    EXPECT_EQ(line->detail, "task1 (1), task2 (2), task3 (3), task4 (4) and 1 more");
    // One worktree changes the whole sentence to the singular, "has" and "it's" included, and
    // leaves no rest to count.
    p.busyWorktrees.resize(1);
    EXPECT_EQ(Page::busyWorktrees(p)->title, "1 worktree has work that isn't committed, so it's kept");
    L::ScopedLanguageForTesting ar{true};
    // The 1 in the name stays as it is while the count beside it becomes ١. The direction marks
    // are removed first, so the comparison is about the digits alone.
    EXPECT_EQ(L::plain(*Page::busyWorktrees(p)->detail), "task1 (١)");
}

TEST_F(PageTextTest, FirstSentence) {
    struct Row {
        const char* text;
        const char* expected;
    };
    // A sentence ends at a full stop followed by a space, which is why the stop inside "v1.2" does
    // not cut the text. Where no such place exists the whole text comes back, the empty one
    // included.
    for (const Row& row : std::vector<Row>{{"One. Two.", "One."},
                                           {"Only one.", "Only one."},
                                           {"No stop", "No stop"},
                                           {"v1.2 is kept. Rest", "v1.2 is kept."},
                                           {"", ""}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Page::firstSentence(row.text), row.expected);
    }
}

TEST_F(PageTextTest, StepCardsShowTheirControlAmountAndSafetyLine) {
    // A step outside "do all" can still be ticked, but it shows "Optional" as its amount and its
    // safety line turns into a warning. The what and safe texts are both cut to their first
    // sentence.
    PlanStep optional{.title = "Save", .technical = {}, .what = "A. B.", .safe = "Only when you mean it. More.",
                      .action = PlanStep::Push{}, .inDoAll = false};
    auto card = Page::stepCard(optional);
    EXPECT_EQ(card.leading, Page::StepCard::Leading::tick);
    EXPECT_EQ(card.amount, "Optional");
    EXPECT_EQ(card.amountInk, Ink::text3);
    EXPECT_EQ(card.what, "A.");
    EXPECT_EQ(card.safety, "Only when you mean it.");
    EXPECT_EQ(card.safetyInk, Ink::warn);
    EXPECT_EQ(card.safetySymbol, "exclamationmark.triangle");

    // What the step waits for replaces its own safety text, so "Fine." does not appear. The symbol
    // stays a checkmark, but it takes the warning colour along with the line.
    PlanStep waiting{.title = "Switch", .technical = {}, .what = {}, .safe = "Fine.", .action = PlanStep::SwitchToMain{}, .waitingFor = "a push"};
    card = Page::stepCard(waiting);
    EXPECT_EQ(card.leading, Page::StepCard::Leading::waiting);
    EXPECT_EQ(card.amount, "");
    EXPECT_EQ(card.safety, "Waiting: a push");
    EXPECT_EQ(card.safetyInk, Ink::warn);
    EXPECT_EQ(card.safetySymbol, "checkmark");
    EXPECT_EQ(card.safetySymbolInk, Ink::warn);

    // A step with bytes shows them as its amount. It waits for nothing and belongs to "do all", so
    // its safety line has the calm colour.
    PlanStep freeing{.title = "Clear", .technical = {}, .what = {}, .safe = "Trash.", .action = PlanStep::FreeUp{}, .bytes = 2'000'000};
    card = Page::stepCard(freeing);
    EXPECT_EQ(card.amount, Bytes::text(2'000'000));
    EXPECT_EQ(card.amountInk, Ink::accentText);
    EXPECT_EQ(card.safetyInk, Ink::ok);
    EXPECT_EQ(Page::stepCard(PlanStep{.title = "Leave", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}}).leading, Page::StepCard::Leading::note);
}

TEST_F(PageTextTest, FooterCountsStepsAndSpaceInBothLanguages) {
    const Project p{.url = "/h/app"};
    const PlanStep freeing{.title = "Clear", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::FreeUp{}, .bytes = 1'500'000};
    const PlanStep push{.title = "Push", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Push{}};
    const PlanStep note{.title = "Leave 2 untracked files as they are", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}};
    struct Row {
        const char* name;
        bool arabic;
        std::vector<PlanStep> chosen;
        std::string title;
    };
    // The amount is the sum over the chosen steps: two pushes and one freeing step still free
    // 1,500,000 bytes. With no bytes the "free" part is left out, and Arabic writes a single step
    // in words but three with a digit.
    const std::vector<Row> rows{
        {"one step freeing space", false, {freeing}, "Do 1 safe step · free " + Bytes::text(1'500'000)},
        {"no bytes", false, {push}, "Do 1 safe step"},
        {"three", false, {push, push, freeing}, "Do 3 safe steps · free " + Bytes::text(1'500'000)},
        {"arabic one", true, {push}, "نفّذ خطوة آمنة واحدة"},
        {"arabic three", true, {push, push, push}, "نفّذ ٣ من الخطوات الآمنة"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        L::ScopedLanguageForTesting language{row.arabic};
        auto f = Page::footer(&p, row.chosen, row.chosen);
        EXPECT_TRUE(f.shown);
        EXPECT_EQ(f.title, row.title);
    }
    // The footer hides when nothing is chosen, when there is no project, and on a cache page even
    // if steps are passed.
    EXPECT_FALSE(Page::footer(&p, {}, {}).shown);
    EXPECT_FALSE(Page::footer(nullptr, {push}, {push}).shown);
    Project cache{.url = "/h/DerivedData", .isXcodeCache = true};
    EXPECT_FALSE(Page::footer(&cache, {push}, {push}).shown);
}

TEST_F(PageTextTest, TheFirstNoteStepOfThePlanBecomesTheFootersNote) {
    const PlanStep push{.title = "Push", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Push{}};
    const PlanStep note{.title = "Leave 2 untracked files as they are", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}};
    const PlanStep second{.title = "Leave other things as they are", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}};
    const Project p{.url = "/h/app"};
    // The note is read from the full plan in the third argument, not from the chosen steps. The
    // first note step wins, and its "Leave ... as they are" title is turned into a statement;
    // without a note step the line about the Trash is used.
    EXPECT_EQ(Page::footer(&p, {push}, {push, note, second}).note, "2 untracked files stay exactly where they are.");
    EXPECT_EQ(Page::footer(&p, {push}, {push}).note, "Anything removed goes to the Trash, with Undo.");
    L::ScopedLanguageForTesting ar{true};
    const PlanStep arabicNote{.title = "اترك الملفات كما هي", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}};
    // An Arabic title does not have the English shape, so it is shown unchanged.
    EXPECT_EQ(Page::footer(&p, {}, {arabicNote}).note, "اترك الملفات كما هي");
}

TEST_F(PageTextTest, TheFreeButtonCountsMeasuredFoldersOnly) {
    EXPECT_EQ(Page::freeButton({}).title, "Choose Folders to Free");
    EXPECT_FALSE(Page::freeButton({}).enabled);
    // A chosen folder that is not measured yet enables the button, because the choice counts and
    // not the amount. Its -1 is taken as 0.
    const auto measuring = Page::freeButton({folder("/a", -1)});
    EXPECT_TRUE(measuring.enabled);
    EXPECT_EQ(measuring.title, "Move " + Bytes::text(0) + " to the Trash");
    // 1000 + 500 = 1500; adding the -1 as it stands would give 1499.
    EXPECT_EQ(Page::freeButton({folder("/a", 1000), folder("/b", -1), folder("/c", 500)}).title,
              "Move " + Bytes::text(1500) + " to the Trash");
}

TEST_F(PageTextTest, PlaceholdersTakeNamesAsTheyAre) {
    // The value contains its own placeholder. Filling must go on after the inserted text, since
    // searching it again would find "{b}" each time and never finish.
    EXPECT_EQ(Page::fill("on {b} and {b}", "b", "{b}2"), "on {b}2 and {b}2");
}

// Worktree names and branches inside a line keep their own characters and
// direction in Arabic; the counts beside them take Arabic-Indic digits.
TEST_F(PageTextTest, NamesKeepTheirDigitsInsideArabicLines) {
    testing_support::ScopedHomePath home("/h");
    Project busy{.url = "/h/shop 2"};
    // The names run from 1 to 6 and the counts from 11 to 16, so a digit converted in the wrong
    // place shows up at once. Four are named, which leaves "2 more".
    for (int i = 1; i <= 6; ++i) busy.busyWorktrees.push_back({"/h/shop 2/.wt/task " + std::to_string(i), 10 + i});
    GitReport git;
    git.branch = "release/2.1";
    const Project onBranch{.url = "/h/shop 2", .git = git};
    // Each line is a function because it is made twice, once in each language. The lambdas refer
    // to the projects above, which must therefore outlive the call below.
    const std::vector<detail_tests::BilingualLine> rows{
        {"busy worktrees", [&] { return *Page::busyWorktrees(busy)->detail; },
         "task 1 (11), task 2 (12), task 3 (13), task 4 (14) and 2 more",
         "task 1 (١١)، task 2 (١٢)، task 3 (١٣)، task 4 (١٤) و٢ غيرها", {"task 1", "task 4"}},
        {"branch", [&] { return Page::subtitle(onBranch); }, "~/shop 2 · on release/2.1", "~/shop 2 • على release/2.1",
         {"~/shop 2", "release/2.1"}},
    };
    // The English reading uses the language already in force, so this call relies on the fixture's
    // English.
    detail_tests::expectBothLanguages(rows);
}

}  // namespace
