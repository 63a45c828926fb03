/*
 * Tests the clean-up plan for one project and the headline for a group of them. Advice::plan turns
 * the clutter, the live branches, a push plan and a switch plan into steps in a fixed order: push
 * side branches, push live ones, remove spare worktrees, clear other clutter, switch back, then a
 * note on untracked files. The inDoAll flag keeps the live push and the note out of the steps that
 * run together. The texts follow the current language, so the tests set it before they ask for a
 * plan and compare whole sentences.
 */
#include "projects/Advice.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

namespace {

using GitPlans::BranchToPush;
using GitPlans::PushPlan;
using GitPlans::SwitchPlan;

// Decimal, not 2^30, to agree with the "1 GB" that the size text gives for it.
constexpr std::int64_t GB = 1'000'000'000;

// Makes clutter under "/p", the folder the test projects use. A size of -1 stands for one that is
// not measured yet.
Clutter folder(const std::string& name, std::int64_t size, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    Clutter c;
    c.url = "/p/" + name;
    c.kind = kind;
    c.size = size;
    return c;
}

Clutter worktree(const std::string& name, std::int64_t size) {
    return folder(".worktrees/" + name, size, Clutter::Kind::worktree);
}

// Fills in the live branches alone. The map's defaultBranch stays unset, so what counts as live in
// these tests comes from this list and its reasons.
ProductionMap liveMap(std::vector<ProductionMap::LiveBranch> live) {
    ProductionMap map;
    map.liveBranches = std::move(live);
    return map;
}

// The address appears in the title of the step for side branches, so expected texts repeat it.
PushPlan pushPlan(std::vector<BranchToPush> branches) {
    return PushPlan{"origin", "github.com/ann/shop", std::move(branches)};
}

// Passed in as a blocker and expected back word for word, since a waiting step shows the blocker's
// own text.
const std::string onlyHereBlocker = "feature has work that's only on this computer. Save it online first (the step above).";

// Returns the step's action as T. On a wrong type it records a failure and hands back an empty T,
// where std::get would throw and end the test before its other checks. The reference points into
// the step, so the step must outlive it.
template <class T>
const T& actionOf(const PlanStep& step) {
    EXPECT_TRUE(std::holds_alternative<T>(step.action)) << step.title;
    static const T empty{};
    return std::holds_alternative<T>(step.action) ? std::get<T>(step.action) : empty;
}

TEST(AdvicePlan, NothingToDoGivesNoSteps) {
    L::ScopedLanguageForTesting english(false);
    const Project project{.url = "/p"};
    const ProductionMap map;
    // A missing map and an empty one must both be accepted and add no step of their own.
    EXPECT_TRUE(Advice::plan(project, nullptr, std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(Advice::plan(project, &map, std::nullopt, std::nullopt).empty());
}

TEST(AdvicePlan, CheckedOutBranchIsASideBranchButADefaultOneIsLive) {
    L::ScopedLanguageForTesting english(false);
    const Project project{.url = "/p"};
    // The same plan is used three times below, so the different results come from the map alone.
    const auto push = pushPlan({{"main", 2}});

    // Being checked out does not make a branch live. The name is the same as in the later map, and
    // only the reason differs, so the reason decides which kind of step the push becomes.
    const auto checkedOut = liveMap({{"main", "Checked out now"}});
    const auto side = Advice::plan(project, &checkedOut, push, std::nullopt);
    ASSERT_EQ(side.size(), 1u);
    EXPECT_TRUE(side[0].inDoAll);
    EXPECT_EQ(actionOf<PlanStep::Push>(side[0]).plan, push);
    EXPECT_EQ(side[0].title, "Save the work that's only on this computer to github.com/ann/shop");

    const auto defaultBranch = liveMap({{"main", "Default branch"}});
    const auto live = Advice::plan(project, &defaultBranch, push, std::nullopt);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_FALSE(live[0].inDoAll);
    EXPECT_EQ(actionOf<PlanStep::Push>(live[0]).plan, push);
    EXPECT_EQ(live[0].title, "Save new work on main, which may be live");

    // Without a map nothing is known to be live.
    const auto noMap = Advice::plan(project, nullptr, push, std::nullopt);
    ASSERT_EQ(noMap.size(), 1u);
    EXPECT_TRUE(noMap[0].inDoAll);
}

TEST(AdvicePlan, SideAndLiveBranchesArePushedBySeparateSteps) {
    L::ScopedLanguageForTesting english(false);
    const Project project{.url = "/p"};
    const auto map = liveMap({{"main", "Default branch"}, {"feature", "Checked out now"},
                              {"release/2", "Named like a release branch"}});
    // Side and live branches alternate, so the split has to sort them out and keep the given order
    // within each group. "fix" is not in the map at all, and "feature" is there only as checked
    // out, so both count as side branches.
    const auto push = pushPlan({{"feature", 2}, {"main", 4}, {"fix", 1}, {"release/2", 1}});
    const auto steps = Advice::plan(project, &map, push, std::nullopt);
    ASSERT_EQ(steps.size(), 2u);

    EXPECT_EQ(actionOf<PlanStep::Push>(steps[0]).plan, pushPlan({{"feature", 2}, {"fix", 1}}));
    EXPECT_EQ(steps[0].technical, "git push: 2 branches (feature, fix)");
    // The commits of the group are added up: 2 on feature and 1 on fix make 3.
    EXPECT_EQ(steps[0].what,
              "3 saved changes (commits) on 2 lines of work (branches) exist only on this computer. If this computer were "
              "lost, they'd be gone. This copies them, exactly as they are, to the project's online copy.");
    EXPECT_EQ(steps[0].safe,
              "Nothing on this computer changes. These are side branches, not the main version, so nothing live is "
              "updated. If the online copy already has newer work on a branch, that branch is left alone: nothing "
              "online is ever overwritten.");
    // Pushing frees no space, so the step must add nothing to a total of bytes.
    EXPECT_EQ(steps[0].bytes, 0);
    EXPECT_EQ(steps[0].waitingFor, std::nullopt);

    EXPECT_EQ(actionOf<PlanStep::Push>(steps[1]).plan, pushPlan({{"main", 4}, {"release/2", 1}}));
    // A push to a live branch may start a release, so it has to be chosen by itself.
    EXPECT_FALSE(steps[1].inDoAll);
    EXPECT_EQ(steps[1].title, "Save new work on main, release/2, which may be live");
    EXPECT_EQ(steps[1].technical, "git push: main, release/2");
    // 4 commits on main and 1 on release/2 make 5.
    EXPECT_EQ(steps[1].what, "5 saved changes on main, release/2 exist only on this computer.");
    EXPECT_EQ(steps[1].safe,
              "This is a main or release line of work. Saving it online can update the live site or app if it "
              "deploys automatically, so it's never done with the other steps. Only do it when you mean to release "
              "it.");
}

TEST(AdvicePlan, SingularPushTexts) {
    L::ScopedLanguageForTesting english(false);
    const Project project{.url = "/p"};
    const auto map = liveMap({{"main", "Default branch"}});
    // One branch with one commit on each side, so the counts in both steps take their singular
    // form.
    const auto steps = Advice::plan(project, &map, pushPlan({{"fix", 1}, {"main", 1}}), std::nullopt);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].technical, "git push: 1 branch (fix)");
    EXPECT_EQ(steps[0].what,
              "1 saved change (a commit) on 1 line of work (a branch) exist only on this computer. If this computer were lost, "
              "they'd be gone. This copies them, exactly as they are, to the project's online copy.");
    EXPECT_EQ(steps[1].what, "1 saved change on main exist only on this computer.");
}

TEST(AdvicePlan, PushStepsInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    const Project project{.url = "/p"};
    const auto map = liveMap({{"main", "الفرع الافتراضي"}});
    // The counts are picked for Arabic grammar: 3 + 8 = 11 takes a singular noun after the number,
    // while two branches and the two commits on main take the dual form, which shows no digit.
    const auto push = PushPlan{"origin", "github.com/ann/shop2", {{"fix-12", 3}, {"wip", 8}, {"main", 2}}};
    const auto steps = Advice::plan(project, &map, push, std::nullopt);
    ASSERT_EQ(steps.size(), 2u);
    // The address and branch names keep their own digits; counts are Arabic-Indic.
    EXPECT_EQ(steps[0].title, "احفظ العمل الموجود على هذا الحاسوب فقط في \u2068github.com/ann/shop2\u2069");
    // The isolate marks enclose the whole list of names once, not each name.
    EXPECT_EQ(steps[0].technical, "git push: فرعان (\u2068fix-12، wip\u2069)");
    EXPECT_EQ(steps[0].what,
              "١١ تغييرًا محفوظًا (إيداعًا) على خطَّي عمل (فرعين) موجودة على هذا الحاسوب فقط. لو فُقد هذا الحاسوب "
              "لضاعت. هذه الخطوة تنسخها كما هي تمامًا إلى نسخة المشروع على الإنترنت.");
    EXPECT_EQ(steps[1].title, "احفظ العمل الجديد على \u2068main\u2069، وقد يكون منشورًا");
    // No isolate marks here: the line has no Arabic text that could reorder the name.
    EXPECT_EQ(steps[1].technical, "git push: main");
    EXPECT_EQ(steps[1].what, "تغييران محفوظان على \u2068main\u2069 موجودة على هذا الحاسوب فقط.");
}

TEST(AdvicePlan, SpareWorktreesWithOneUnmeasured) {
    L::ScopedLanguageForTesting english(false);
    // The worktrees stand on both sides of another folder, so the plan has to gather them and keep
    // their order.
    const Project project{.url = "/p", .clutter = {worktree("a", GB), folder("node_modules", 5), worktree("b", -1)}};
    const auto steps = Advice::plan(project, nullptr, std::nullopt, std::nullopt);
    ASSERT_EQ(steps.size(), 2u);
    // The "+" says the total is still incomplete, since the second copy is not measured. Checked
    // through Bytes::text and again as a fixed text, so a change in the size format shows up too.
    EXPECT_EQ(steps[0].title, "Remove 2 spare copies of the project, " + Bytes::text(GB) + "+");
    EXPECT_EQ(steps[0].title, "Remove 2 spare copies of the project, 1 GB+");
    // The unmeasured copy counts as nothing; adding its -1 would give 999,999,999.
    EXPECT_EQ(steps[0].bytes, GB);
    EXPECT_TRUE(steps[0].inDoAll);
    EXPECT_EQ(steps[0].technical, "2 git worktrees with nothing uncommitted");
    EXPECT_EQ(actionOf<PlanStep::FreeUp>(steps[0]).clutter,
              (std::vector<Clutter>{worktree("a", GB), worktree("b", -1)}));
    EXPECT_EQ(actionOf<PlanStep::FreeUp>(steps[1]).clutter, (std::vector<Clutter>{folder("node_modules", 5)}));
}

TEST(AdvicePlan, SpareWorktreeTitlesAndBusyCopies) {
    L::ScopedLanguageForTesting english(false);
    const std::string base =
        "Coding assistants make a full spare copy of the project for each task they work on (a worktree). "
        "These are finished: everything in them is already saved in the project's history.";
    struct Case {
        std::vector<Clutter> clutter;
        int busy;
        std::string title, technical, what;
    };
    // The size is left out of the title when the known total is zero, whether the copy is
    // unmeasured or really empty, and then there is no "+" either. Busy copies are counted but not
    // offered for removal, with separate wording for one and for several.
    const std::vector<Case> cases = {
        {{worktree("a", 2'500'000)}, 0, "Remove 1 spare copy of the project, 2.5 MB", "1 git worktree with nothing uncommitted", base},
        {{worktree("a", -1)}, 1, "Remove 1 spare copy of the project", "1 git worktree with nothing uncommitted",
         base + " 1 other copy has unsaved work, so it's kept."},
        {{worktree("a", 0), worktree("b", 0)}, 3, "Remove 2 spare copies of the project",
         "2 git worktrees with nothing uncommitted", base + " 3 others have unsaved work, so they're kept."},
    };
    for (const auto& c : cases) {
        Project project{.url = "/p", .clutter = c.clutter};
        // Each busy copy carries a 2, yet the text must say 3 others: it counts copies and does
        // not add up their numbers.
        for (int i = 0; i < c.busy; ++i) project.busyWorktrees.push_back({"w" + std::to_string(i), 2});
        const auto steps = Advice::plan(project, nullptr, std::nullopt, std::nullopt);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].title, c.title);
        EXPECT_EQ(steps[0].technical, c.technical);
        EXPECT_EQ(steps[0].what, c.what);
    }
}

TEST(AdvicePlan, SpareWorktreesInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    // Known sizes add up to GB + 1, and the unmeasured copy brings the "+". Three copies take the
    // Arabic plural with a digit.
    Project project{.url = "/p", .clutter = {worktree("a", GB), worktree("b", -1), worktree("c", 1)}};
    // Two busy copies take the dual, so no digit is expected, and their own numbers 1 and 4 must
    // not appear in the text.
    project.busyWorktrees = {{"x", 1}, {"y", 4}};
    const auto steps = Advice::plan(project, nullptr, std::nullopt, std::nullopt);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].title, "أزل ٣ نسخ عمل إضافية من المشروع، " + Bytes::text(GB + 1) + "+");
    EXPECT_EQ(steps[0].technical, "git worktree: ٣، بلا تغييرات غير مودَعة");
    EXPECT_EQ(steps[0].what,
              "تصنع مساعدات البرمجة نسخة إضافية كاملة من المشروع لكل مهمة تعمل عليها (نسخة عمل). هذه النسخ "
              "منتهية: كل ما فيها محفوظ في سجل المشروع. في نسختين أخريين عمل غير محفوظ، لذا تبقى.");
}

TEST(AdvicePlan, OtherClutterNamesTheFirstThree) {
    L::ScopedLanguageForTesting english(false);
    const std::vector<Clutter> five = {folder("node_modules", 3'000'000), folder(".next", -1), folder("venv", 2'000'000),
                                       folder("__pycache__", 4), folder("target", 6)};
    // Up to three names are listed in full and the rest become a count, so five folders give "and
    // 2 more" and four give "and 1 more". The action still carries the whole list, not just the
    // folders named.
    const std::vector<std::pair<std::vector<Clutter>, std::string>> cases = {
        {five, "node_modules, .next, venv and 2 more"},
        {{five[0], five[1], five[2], five[3]}, "node_modules, .next, venv and 1 more"},
        {{five[0], five[1], five[2]}, "node_modules, .next, venv"},
        {{five[1]}, ".next"},
    };
    for (const auto& [clutter, technical] : cases) {
        const Project project{.url = "/p", .clutter = clutter};
        const auto steps = Advice::plan(project, nullptr, std::nullopt, std::nullopt);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].technical, technical);
        EXPECT_EQ(actionOf<PlanStep::FreeUp>(steps[0]).clutter, clutter);
    }
    const Project project{.url = "/p", .clutter = five};
    // at(0) throws on an empty plan, where [0] would be undefined. The step is copied out because
    // the vector is gone after this statement.
    const auto step = Advice::plan(project, nullptr, std::nullopt, std::nullopt).at(0);
    // 3,000,000 + 2,000,000 + 4 + 6; the unmeasured .next adds nothing.
    EXPECT_EQ(step.bytes, 5'000'010);
    // Unlike the title for spare copies, this one has no "+" although .next is unmeasured.
    EXPECT_EQ(step.title, "Clear 5 MB the tools download again");
    EXPECT_TRUE(step.inDoAll);
    {
        L::ScopedLanguageForTesting arabic(true);
        const auto ar = Advice::plan(project, nullptr, std::nullopt, std::nullopt).at(0);
        // The folder names are isolated as one run, and the count behind them uses an Arabic-Indic
        // digit.
        EXPECT_EQ(ar.technical, "\u2068node_modules, .next, venv\u2069 و٢ غيرها");
        EXPECT_EQ(ar.title, "أفرغ " + Bytes::text(5'000'010) + " تُنزّلها الأدوات مجددًا");
    }
}

TEST(AdvicePlan, SwitchWaitsForItsBlockerUnlessDoAllPushesFirst) {
    L::ScopedLanguageForTesting english(false);
    const Project project{.url = "/p"};
    const auto map = liveMap({{"main", "Default branch"}});
    // The last field says what kind of block it is. Work that is only on this computer is a block
    // that an earlier step of the same plan can clear.
    const SwitchPlan onlyHere{"feature", "main", 0, onlyHereBlocker, GitPlans::SwitchBlock::localOnlyWork};
    // A push does not save uncommitted changes, so this block must remain whatever is pushed.
    const SwitchPlan uncommitted{"feature", "main", 0,
                                 "1 file has changes that aren't saved to Git yet. Commit it first, so nothing is lost.",
                                 GitPlans::SwitchBlock::uncommittedChanges};
    struct Case {
        const char* name;
        std::optional<PushPlan> push;
        SwitchPlan plan;
        std::optional<std::string> waiting;
    };
    // Only the first case lifts a block: the side push in front of the switch saves feature. A
    // push of main does not, as it leaves feature unsaved and is not part of the joint run. In the
    // fourth case feature is pushed too, but that does not answer the blocker.
    const std::vector<Case> cases = {
        {"side push comes first", pushPlan({{"feature", 2}}), onlyHere, std::nullopt},
        {"only a live push", pushPlan({{"main", 2}}), onlyHere, onlyHereBlocker},
        {"no push at all", std::nullopt, onlyHere, onlyHereBlocker},
        {"another blocker", pushPlan({{"feature", 2}}), uncommitted, uncommitted.blocker},
        {"no blocker", std::nullopt, SwitchPlan{"feature", "main", 0, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto steps = Advice::plan(project, &map, c.push, c.plan);
        ASSERT_FALSE(steps.empty()) << c.name;
        // With no untracked files there is no note at the end, so the switch is the last step.
        const auto& step = steps.back();
        EXPECT_EQ(actionOf<PlanStep::SwitchToMain>(step).plan, c.plan) << c.name;
        EXPECT_EQ(step.waitingFor, c.waiting) << c.name;
        // A waiting step stays in the joint run; its waitingFor text is what tells the two states
        // apart.
        EXPECT_TRUE(step.inDoAll) << c.name;
    }
}

TEST(AdvicePlan, SwitchTexts) {
    const SwitchPlan plan{"feature/x2", "main", 0, std::nullopt};
    const Project project{.url = "/p"};
    {
        L::ScopedLanguageForTesting english(false);
        const auto step = Advice::plan(project, nullptr, std::nullopt, plan).at(0);
        EXPECT_EQ(step.title, "Put this folder back on the main version (main)");
        // With --ff-only, Git refuses to pull when the branches have diverged instead of making a
        // merge commit.
        EXPECT_EQ(step.technical, "git switch main, then git pull --ff-only");
        EXPECT_EQ(step.what,
                  "This folder is open on a side line of work (feature/x2). Switching makes it show main, the main "
                  "version, and brings it up to date from online.");
        EXPECT_EQ(step.safe,
                  "Only done when nothing would be lost: feature/x2 stays saved and can be opened again any time. "
                  "Files that aren't in Git stay exactly where they are. Nothing online or live changes.");
        EXPECT_EQ(step.bytes, 0);
    }
    L::ScopedLanguageForTesting arabic(true);
    // A target with a digit shows that names are not put through the Arabic-Indic conversion used
    // for counts, and that the main version need not be called main.
    const SwitchPlan v2{"feature/x2", "v2", 0, std::nullopt};
    const auto step = Advice::plan(project, nullptr, std::nullopt, v2).at(0);
    EXPECT_EQ(step.title, "أعد هذا المجلد إلى النسخة الرئيسية (\u2068v2\u2069)");
    EXPECT_EQ(step.technical, "git switch \u2068v2\u2069، ثم git pull --ff-only");  // a runnable command
    EXPECT_EQ(step.what,
              "هذا المجلد مفتوح على خط عمل جانبي (\u2068feature/x2\u2069). الانتقال يجعله يعرض \u2068v2\u2069، النسخة الرئيسية، ويحدّثه "
              "من الإنترنت.");
    EXPECT_EQ(step.safe,
              "لا يتم إلا إذا لم يضع شيء: يبقى \u2068feature/x2\u2069 محفوظًا ويمكن فتحه مجددًا في أي وقت. الملفات غير "
              "الموجودة في Git تبقى في مكانها تمامًا. لا يتغير شيء على الإنترنت أو منشور.");
}

TEST(AdvicePlan, UntrackedFilesNoteComesLast) {
    const Project project{.url = "/p", .clutter = {folder("node_modules", 10)}};
    // The counts cover the Arabic forms: one, the dual for two, the plural after 3, and the
    // singular noun after 11.
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {3, "Leave 3 files that aren't in Git as they are", "اترك ٣ ملفات غير موجودة في Git كما هي"},
        {1, "Leave 1 file that aren't in Git as they are", "اترك ملفًا واحدًا غير موجودة في Git كما هي"},
        {2, "Leave 2 files that aren't in Git as they are", "اترك ملفين غير موجودة في Git كما هي"},
        {11, "Leave 11 files that aren't in Git as they are", "اترك ١١ ملفًا غير موجودة في Git كما هي"},
    };
    for (const auto& [u, en, ar] : cases) {
        // The third field is the number of untracked files, which is what brings the note into the
        // plan.
        const SwitchPlan plan{"f", "main", u, std::nullopt};
        for (const bool arabic : {false, true}) {
            L::ScopedLanguageForTesting language(arabic);
            const auto steps = Advice::plan(project, nullptr, std::nullopt, plan);
            // One step for node_modules, then the switch, then the note.
            ASSERT_EQ(steps.size(), 3u);
            EXPECT_TRUE(std::holds_alternative<PlanStep::SwitchToMain>(steps[1].action));
            const auto& note = steps[2];
            EXPECT_TRUE(std::holds_alternative<PlanStep::Note>(note.action));
            // The note only informs and has nothing to run, so it stays out of the joint run.
            EXPECT_FALSE(note.inDoAll);
            EXPECT_EQ(note.bytes, 0);
            EXPECT_EQ(note.title, arabic ? ar : en);
            EXPECT_EQ(note.technical, "untracked files");
        }
    }
    L::ScopedLanguageForTesting english(false);
    // With zero untracked files the note is dropped, leaving the clutter and the switch. The next
    // line has no switch plan, so only the clutter remains.
    EXPECT_EQ(Advice::plan(project, nullptr, std::nullopt, SwitchPlan{"f", "main", 0, {}}).size(), 2u);
    EXPECT_EQ(Advice::plan(project, nullptr, std::nullopt, std::nullopt).size(), 1u);
}

TEST(AdvicePlan, AllSixStepsInOrder) {
    L::ScopedLanguageForTesting english(false);
    // Given in the opposite order to the steps: node_modules stands before the worktree here, and
    // main before f in the push plan below. The result must follow the plan's own order.
    const Project project{.url = "/p", .clutter = {folder("node_modules", 10), worktree("a", 5)}};
    const auto map = liveMap({{"main", "Default branch"}});
    const auto steps = Advice::plan(project, &map, pushPlan({{"main", 1}, {"f", 1}}),
                                    SwitchPlan{"f", "main", 2, onlyHereBlocker, GitPlans::SwitchBlock::localOnlyWork});
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_TRUE(steps[0].inDoAll);   // side push
    EXPECT_FALSE(steps[1].inDoAll);  // live push
    EXPECT_EQ(actionOf<PlanStep::FreeUp>(steps[2]).clutter.at(0).kind, Clutter::Kind::worktree);
    EXPECT_EQ(actionOf<PlanStep::FreeUp>(steps[3]).clutter.at(0).kind, Clutter::Kind::nodeModules);
    // The switch has a blocker, but step 0 pushes f in the same run, so it does not wait.
    EXPECT_EQ(steps[4].waitingFor, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<PlanStep::Note>(steps[5].action));
}

// A project as the headline sees it. The report must be assigned before its fields are set,
// because p.git starts out empty. With one remote and nothing unpushed, the headline can say that
// everything committed is saved online.
Project withClutter(std::vector<Clutter> clutter, int unpushed = 0) {
    Project p{.url = "/p", .clutter = std::move(clutter), .hasGit = true};
    p.git = GitReport{};
    p.git->remoteCount = 1;
    p.git->unpushed = unpushed;
    return p;
}

TEST(AdviceHeadline, Sentences) {
    struct Case {
        const char* name;
        std::vector<Project> projects;
        std::int64_t extra;
        std::string en, ar;
    };
    // Spare copies are counted across projects whether measured or not: "still measuring" has 3 in
    // two projects, and its known sizes make 2,000,000 + 1,000,000 = 3 MB, with a "+" for the
    // missing one. If no size is known, the total is zero and the sentence says there is nothing
    // to free. Unpushed commits add up as well, 2 + 3 = 5, and replace the line about being saved
    // online. Without projects neither line appears.
    const std::vector<Case> cases = {
        {"empty, nothing extra", {}, 0, "Nothing to free: everything here is your own work.",
         "لا شيء لإفراغه: كل ما هنا من عملك."},
        {"empty, caches only", {}, 5'000'000, "You can free 5 MB without losing anything.",
         "يمكنك إفراغ ٥ ميغابايت دون فقدان أي شيء."},
        {"all unmeasured with a spare copy",
         {withClutter({folder("node_modules", -1), worktree("a", -1)})}, 0,
         "Nothing to free: everything here is your own work, including 1 spare copy of projects left by finished "
         "tasks. Everything committed is saved online.",
         "لا شيء لإفراغه: كل ما هنا من عملك، منها نسخة عمل إضافية واحدة تركتها مهام منتهية. كل ما أُودِع محفوظ على "
         "الإنترنت."},
        {"still measuring",
         {withClutter({folder("node_modules", 2'000'000), worktree("a", -1), worktree("b", 1'000'000)}),
          withClutter({worktree("c", 0)})},
         0,
         "You can free 3 MB+ without losing anything, including 3 spare copies of projects left by finished "
         "tasks. Everything committed is saved online.",
         "يمكنك إفراغ ٣ ميغابايت+ دون فقدان أي شيء، منها ٣ نسخ عمل إضافية تركتها مهام منتهية. كل ما أُودِع محفوظ "
         "على الإنترنت."},
        {"one unsaved change", {withClutter({folder("node_modules", 1'000'000)}, 1)}, 0,
         "You can free 1 MB without losing anything. 1 saved change exists only on this computer: save it online first.",
         "يمكنك إفراغ ١ ميغابايت دون فقدان أي شيء. تغيير محفوظ واحد موجود على هذا الحاسوب فقط: احفظه على الإنترنت "
         "أولًا."},
        {"several unsaved changes", {withClutter({}, 2), withClutter({}, 3)}, 0,
         "Nothing to free: everything here is your own work. 5 saved changes exist only on this computer: save them "
         "online first.",
         "لا شيء لإفراغه: كل ما هنا من عملك. ٥ تغييرات محفوظة موجودة على هذا الحاسوب فقط: احفظها على الإنترنت أولًا."},
    };
    for (const auto& c : cases) {
        {
            L::ScopedLanguageForTesting english(false);
            // The extra bytes are passed beside the projects and count towards the total, so they
            // can give a size even when the list is empty.
            EXPECT_EQ(Advice::headline(c.projects, c.extra), c.en) << c.name;
        }
        L::ScopedLanguageForTesting arabic(true);
        EXPECT_EQ(Advice::headline(c.projects, c.extra), c.ar) << c.name;
    }
}

}  // namespace
