/*
 * Turns one project's facts into ordered steps, each with its texts in English or Arabic and an
 * action for the caller to run, and sums up several projects in a short headline. The plan is put
 * together by one builder per kind of step, and the order of building matters: the switch step
 * reads the steps already in the list to decide whether it still has to wait. Branches to push are
 * first split by the production map, so that live ones land in a step of their own, outside "Do
 * all". Each step carries its own copy of the push plan, switch plan or folder list, so it stays
 * usable after the inputs are gone.
 */
#include "projects/Advice.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <unordered_set>
#include <utility>

namespace Advice {

namespace {

// English counts are plain decimal, without grouping.
std::string english(std::int64_t n, std::string_view one, std::string_view many) {
    // Only exactly 1 takes the singular, so 0 gives "0 branches" and 2 gives "2 branches".
    return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
}

// Names and addresses stay outside L::t, which gives counts Arabic-Indic
// digits: a branch name in a git command must keep its own.
std::string names(const std::vector<GitPlans::BranchToPush>& branches, const std::string& separator) {
    // The separator goes before each name but the first, so "a" and "b" with ", " give "a, b", and
    // an empty list gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        if (i) out += separator;
        out += branches[i].branch;
    }
    return out;
}

std::string comma() { return L::t(", ", "، "); }

// Branches production may follow; one that is live only because it is
// checked out does not count.
std::unordered_set<std::string> liveNames(const ProductionMap* map) {
    // Without a map the set stays empty, and pushSteps then puts each branch on the side-branch
    // step.
    std::unordered_set<std::string> live;
    if (!map) return live;
    // The reason is compared as text, so this must be the very string the map's entries were
    // filled with. A branch listed twice still counts as live when one of its entries has another
    // reason.
    const std::string checkedOut = ProductionReader::checkedOutReason();
    for (const auto& branch : map->liveBranches)
        if (branch.reason != checkedOut) live.insert(branch.name);
    return live;
}

// Expects at least one branch; pushSteps checks that before calling. inDoAll is left at its
// default of true, and hasDoAllPush relies on this to tell that local-only work gets saved before
// the switch.
PlanStep sideBranchesStep(const GitPlans::PushPlan& plan) {
    const auto n = static_cast<std::int64_t>(plan.branches.size());
    // Commits and branches are counted apart because the text names both: 5 commits on 2 branches
    // read "5 saved changes (commits) on 2 lines of work (branches)".
    const std::int64_t c = plan.commits();
    const std::string list = names(plan.branches, comma());
    return PlanStep{
        .title = L::format("Save the work that's only on this computer to {address}",
                           "احفظ العمل الموجود على هذا الحاسوب فقط في {address}", {{"address", L::name(plan.remoteAddress)}}),
        .technical = L::format("git push: {count} ({branches})", "git push: {count} ({branches})",
                               {{"count", L::word(L::t(english(n, "branch", "branches"),
                                                       L::count(n, "branch", "branches", "فرع واحد", "فرعان", "فروع",
                                                                "فرعًا")))},
                                {"branches", L::name(list)}}),
        .what = L::t(english(c, "saved change (a commit)", "saved changes (commits)") + " on " +
                         english(n, "line of work (a branch)", "lines of work (branches)") +
                         " exist only on this computer. If this computer were lost, they'd be gone. This copies them, "
                         "exactly as they are, to the project's online copy.",
                     L::count(c, "saved change", "saved changes", "تغيير محفوظ واحد (إيداع)",
                              "تغييران محفوظان (إيداعان)", "تغييرات محفوظة (إيداعات)", "تغييرًا محفوظًا (إيداعًا)") +
                         " على " +
                         L::count(n, "line of work", "lines of work", "خط عمل واحد (فرع)", "خطَّي عمل (فرعين)",
                                  "خطوط عمل (فروع)", "خط عمل (فرعًا)") +
                         " موجودة على هذا الحاسوب فقط. لو فُقد هذا الحاسوب لضاعت. هذه الخطوة تنسخها كما هي تمامًا "
                         "إلى نسخة المشروع على الإنترنت."),
        .safe = L::t("Nothing on this computer changes. These are side branches, not the main version, so nothing live "
                     "is updated. If the online copy already has newer work on a branch, that branch is left "
                     "alone: nothing online is ever overwritten.",
                     "لا يتغير شيء على هذا الحاسوب. هذه فروع جانبية وليست النسخة الرئيسية، فلا يُحدَّث شيء منشور. "
                     "إن كان في النسخة على الإنترنت عمل أحدث على فرع ما، يُترك ذلك الفرع كما هو: لا يُستبدل شيء "
                     "على الإنترنت أبدًا."),
        .action = PlanStep::Push{plan},
    };
}

// Sets inDoAll to false, which has two effects: the step has to be chosen on its own, and
// hasDoAllPush does not count it, so it cannot lift the wait on the switch step.
PlanStep liveBranchesStep(const GitPlans::PushPlan& plan) {
    const std::int64_t c = plan.commits();
    // Joined with the comma of the interface language for the title and the explanation. The
    // technical line joins the names again with a plain ", ", the same in both languages.
    const std::string list = names(plan.branches, comma());
    return PlanStep{
        .title = L::format("Save new work on {branches}, which may be live", "احفظ العمل الجديد على {branches}، وقد يكون منشورًا",
                           {{"branches", L::name(list)}}),
        .technical = "git push: " + names(plan.branches, ", "),
        .what = L::format("{changes} on {branches} exist only on this computer.", "{changes} على {branches} موجودة على هذا الحاسوب فقط.",
                          {{"changes", L::word(L::t(english(c, "saved change", "saved changes"),
                                                    L::count(c, "saved change", "saved changes", "تغيير محفوظ واحد",
                                                             "تغييران محفوظان", "تغييرات محفوظة", "تغييرًا محفوظًا")))},
                           {"branches", L::name(list)}}),
        .safe = L::t("This is a main or release line of work. Saving it online can update the live site or app "
                     "if it deploys automatically, so it's never done with the other steps. Only do it when you "
                     "mean to release it.",
                     "هذا خط عمل رئيسي أو خط إصدار. حفظه على الإنترنت قد يحدّث الموقع أو التطبيق المنشور إن كان "
                     "يُنشر تلقائيًا، لذا لا يتم أبدًا مع الخطوات الأخرى. افعله فقط عندما تقصد إصداره."),
        .action = PlanStep::Push{plan},
        .inDoAll = false,
    };
}

// Sizes of zero or below are skipped, so a negative one cannot pull the sum down: 500, -1 and 200
// give 700. The result is a lower bound while some sizes are still unknown.
std::int64_t measuredTotal(const std::vector<Clutter>& items) {
    std::int64_t total = 0;
    for (const auto& c : items)
        if (c.size > 0) total += c.size;
    return total;
}

// `items` is moved into the action at the end, so the count, the total and the measured flag must
// all be taken before that. `busy` feeds one sentence of the text and adds nothing to the count,
// the bytes or the action.
PlanStep worktreesStep(std::vector<Clutter> items, std::int64_t busy) {
    const auto m = static_cast<std::int64_t>(items.size());
    const std::int64_t b = measuredTotal(items);
    // One unmeasured copy is enough to mark the total as a minimum: with 1,500,000 bytes known and
    // another copy unmeasured, the title says "1.5 MB+".
    bool allMeasured = true;
    for (const auto& c : items) allMeasured = allMeasured && c.isMeasured();
    const std::string copies = L::t(english(m, "spare copy", "spare copies"),
                                    L::count(m, "spare copy", "spare copies", "نسخة عمل إضافية واحدة",
                                             "نسختي عمل إضافيتين", "نسخ عمل إضافية", "نسخة عمل إضافية"));
    // With no bytes known yet the size is left out of the title altogether, rather than shown as
    // zero.
    const std::string title =
        b < 1 ? L::format("Remove {copies} of the project", "أزل {copies} من المشروع", {{"copies", L::word(copies)}})
              : L::format("Remove {copies} of the project, {size}", "أزل {copies} من المشروع، {size}",
                          {{"copies", L::word(copies)}, {"size", L::word(Bytes::text(b) + (allMeasured ? "" : "+"))}});
    std::string what = L::t("Coding assistants make a full spare copy of the project for each task they work on "
                            "(a worktree). These are finished: everything in them is already saved in the "
                            "project's history.",
                            "تصنع مساعدات البرمجة نسخة إضافية كاملة من المشروع لكل مهمة تعمل عليها (نسخة عمل). "
                            "هذه النسخ منتهية: كل ما فيها محفوظ في سجل المشروع.");
    // Both values are passed whatever the language, because the patterns differ: the English one
    // for several copies uses {n}, while the Arabic one uses {copies}, where number and noun are
    // already joined in the right form. The English singular has its own pattern since verb and
    // pronoun change with it.
    if (busy > 0) {
        what += L::format(busy == 1 ? " 1 other copy has unsaved work, so it's kept."
                                    : " {n} others have unsaved work, so they're kept.",
                          " في {copies} عمل غير محفوظ، لذا تبقى.",
                          {{"n", L::word(std::to_string(busy))},
                           {"copies", L::word(L::count(busy, "other copy", "others", "نسخة أخرى", "نسختين أخريين",
                                                       "نسخ أخرى", "نسخة أخرى"))}});
    }
    return PlanStep{
        .title = title,
        .technical = L::format("{worktrees} with nothing uncommitted", "git worktree: {n}، بلا تغييرات غير مودَعة",
                               {{"worktrees", L::word(english(m, "git worktree", "git worktrees"))},
                                {"n", L::word(std::to_string(m))}}),
        .what = std::move(what),
        .safe = L::t("They go to the Trash, they aren't deleted, and Undo brings them back. Their work stays in "
                     "the project's history, so a copy can be made again any time. The main folder and anything "
                     "live aren't touched.",
                     "تذهب إلى سلة المهملات ولا تُحذف، والتراجع يعيدها. يبقى عملها في سجل المشروع، فيمكن إنشاء "
                     "نسخة مجددًا في أي وقت. لا يُمس المجلد الرئيسي ولا أي شيء منشور."),
        .action = PlanStep::FreeUp{std::move(items)},
        .bytes = b,
    };
}

// The total and the folder names are read from `items` before it is moved into the action; reading
// them after that would find a moved-from list.
PlanStep clutterStep(std::vector<Clutter> items) {
    const std::int64_t t = measuredTotal(items);
    std::string technical;
    // At most three names are spelt out. The rest become a number below, so five folders read "a,
    // b, c and 2 more", while exactly three are listed without a remainder.
    for (std::size_t i = 0; i < items.size() && i < 3; ++i) technical += (i ? ", " : "") + items[i].name();
    if (items.size() >= 4) {
        technical = L::format("{names} and {more} more", "{names} و{more} غيرها",
                              {{"names", L::name(technical)},
                               {"more", L::number(static_cast<std::int64_t>(items.size() - 3))}});
    }
    return PlanStep{
        .title = L::format("Clear {size} the tools download again", "أفرغ {size} تُنزّلها الأدوات مجددًا",
                           {{"size", L::word(Bytes::text(t))}}),
        .technical = std::move(technical),
        .what = L::t("Downloaded libraries and build files, such as node_modules. The project's tools make them "
                     "again the next time you build or install, with the command shown for each.",
                     "مكتبات منزّلة وملفات بناء، مثل node_modules. تعيد أدوات المشروع إنشاءها في المرة التالية "
                     "التي تبني فيها أو تثبّت، بالأمر الظاهر لكل منها."),
        .safe = L::t("They go to the Trash and Undo brings them back. None of it is your own work, and nothing "
                     "live uses these copies on this computer.",
                     "تذهب إلى سلة المهملات والتراجع يعيدها. لا شيء منها من عملك، ولا شيء منشور يستخدم هذه النسخ "
                     "على هذا الحاسوب."),
        .action = PlanStep::FreeUp{std::move(items)},
        .bytes = t,
    };
}

// Looks for a push that "Do all" would run. The live-branch push is a Push too but has inDoAll
// off, so a plan with that push alone gives false.
bool hasDoAllPush(const std::vector<PlanStep>& steps) {
    for (const auto& step : steps)
        if (step.inDoAll && std::holds_alternative<PlanStep::Push>(step.action)) return true;
    return false;
}

// `before` must already hold the push steps, as plan() arranges; called earlier, this step would
// keep waiting for work that "Do all" is about to save.
PlanStep switchStep(const GitPlans::SwitchPlan& plan, const std::vector<PlanStep>& before) {
    const std::string& F = plan.from;
    const std::string& T = plan.to;
    // Starts from the plan's own blocker, and just one case clears it. Any other kind of block
    // stays, and so does local-only work when the sole push is the live one. The action below
    // still carries the plan as it came, blocker included; clearing changes waitingFor alone.
    std::optional<std::string> waiting = plan.blocker;
    // "Do all" saves local-only work online (step 1) before it switches.
    if (waiting && plan.blockedBy == GitPlans::SwitchBlock::localOnlyWork && hasDoAllPush(before))
        waiting.reset();
    return PlanStep{
        .title = L::format("Put this folder back on the main version ({branch})",
                           "أعد هذا المجلد إلى النسخة الرئيسية ({branch})", {{"branch", L::name(T)}}),
        .technical = L::format("git switch {branch}, then git pull --ff-only", "git switch {branch}، ثم git pull --ff-only",
                               {{"branch", L::name(T)}}),
        .what = L::format("This folder is open on a side line of work ({from}). Switching makes it show {to}, the "
                          "main version, and brings it up to date from online.",
                          "هذا المجلد مفتوح على خط عمل جانبي ({from}). الانتقال يجعله يعرض {to}، النسخة الرئيسية، "
                          "ويحدّثه من الإنترنت.",
                          {{"from", L::name(F)}, {"to", L::name(T)}}),
        .safe = L::format("Only done when nothing would be lost: {from} stays saved and can be opened again any time. "
                          "Files that aren't in Git stay exactly where they are. Nothing online or live changes.",
                          "لا يتم إلا إذا لم يضع شيء: يبقى {from} محفوظًا ويمكن فتحه مجددًا في أي وقت. الملفات غير "
                          "الموجودة في Git تبقى في مكانها تمامًا. لا يتغير شيء على الإنترنت أو منشور.",
                          {{"from", L::name(F)}}),
        .action = PlanStep::SwitchToMain{plan},
        .waitingFor = std::move(waiting),
    };
}

// Purely informative: the Note action runs nothing, and inDoAll is off as well. The caller adds
// this step for counts above zero, so the wording needs no form for "no files".
PlanStep untrackedStep(std::int64_t u) {
    return PlanStep{
        .title = L::format("Leave {files} that aren't in Git as they are", "اترك {count} غير موجودة في Git كما هي",
                           {{"files", L::word(english(u, "file", "files"))},
                            {"count", L::word(L::count(u, "file", "files", "ملفًا واحدًا", "ملفين", "ملفات", "ملفًا"))}}),
        .technical = L::t("untracked files", "untracked files"),
        .what = L::t("Things like screenshots and notes sitting in the project folder that were never added to "
                     "Git. They're only on this computer.",
                     "أشياء مثل لقطات الشاشة والملاحظات في مجلد المشروع لم تُضف إلى Git قط. هي موجودة على هذا "
                     "الحاسوب فقط."),
        .safe = L::t("Ostrel Zoru never moves or deletes them. If you need them, keep a copy somewhere safe, such "
                     "as with Archive.",
                     "لا ينقلها Ostrel Zoru ولا يحذفها أبدًا. إن احتجت إليها فاحفظ نسخة منها في مكان آمن، مثلًا "
                     "باستخدام الأرشفة."),
        .action = PlanStep::Note{},
        .inDoAll = false,
    };
}

void pushSteps(const GitPlans::PushPlan& push, const ProductionMap* map, std::vector<PlanStep>& steps) {
    const auto live = liveNames(map);
    // Both halves keep the remote and address of the original plan and start with no branches.
    GitPlans::PushPlan side{push.remote, push.remoteAddress, {}};
    GitPlans::PushPlan main{push.remote, push.remoteAddress, {}};
    // Each branch goes to exactly one half and keeps its relative order. With "main" live, the
    // branches main, fix-a and fix-b split into fix-a and fix-b on the side and main on its own.
    for (const auto& branch : push.branches) (live.count(branch.branch) ? main : side).branches.push_back(branch);
    if (!side.branches.empty()) steps.push_back(sideBranchesStep(side));
    // An empty half adds no step, so a project with new work on live branches alone begins with
    // the live push.
    if (!main.branches.empty()) steps.push_back(liveBranchesStep(main));
}

}  // namespace

std::vector<PlanStep> plan(const Project& project, const ProductionMap* map,
                           const std::optional<GitPlans::PushPlan>& push,
                           const std::optional<GitPlans::SwitchPlan>& switchPlan) {
    std::vector<PlanStep> steps;
    // Pushes come first because switchStep further down searches the list for them.
    if (push) pushSteps(*push, map, steps);
    std::vector<Clutter> worktrees, others;
    for (const auto& c : project.clutter) (c.kind == Clutter::Kind::worktree ? worktrees : others).push_back(c);
    // Busy worktrees are mentioned inside this step, so when there are none to remove they do not
    // show up in the plan at all.
    if (!worktrees.empty())
        steps.push_back(worktreesStep(std::move(worktrees), static_cast<std::int64_t>(project.busyWorktrees.size())));
    if (!others.empty()) steps.push_back(clutterStep(std::move(others)));
    if (switchPlan) {
        // The list is read in full before the new step is appended, so passing it here while
        // adding to it is sound.
        steps.push_back(switchStep(*switchPlan, steps));
        // The untracked count comes from the switch plan, so without one this note is not offered.
        if (switchPlan->untracked > 0) steps.push_back(untrackedStep(switchPlan->untracked));
    }
    return steps;
}

namespace {

// The headline's first sentence: what can be freed, and the spare copies
// among it.
std::string freeSentence(std::int64_t free, bool done, std::int64_t spare) {
    // While something is still being measured the sum can grow, and the "+" marks it as a minimum.
    const L::Value size = L::word(Bytes::text(free) + (done ? "" : "+"));
    if (spare < 1)
        return free < 1 ? L::t("Nothing to free: everything here is your own work.", "لا شيء لإفراغه: كل ما هنا من عملك.")
                        : L::format("You can free {size} without losing anything.", "يمكنك إفراغ {size} دون فقدان أي شيء.",
                                    {{"size", size}});
    const L::Value copies = L::word(english(spare, "spare copy", "spare copies"));
    const L::Value count = L::word(L::count(spare, "spare copy", "spare copies", "نسخة عمل إضافية واحدة",
                                            "نسختا عمل إضافيتان", "نسخ عمل إضافية", "نسخة عمل إضافية"));
    // Zero bytes with spare copies present can still happen, for instance when their sizes add
    // nothing to the sum, so the copies are named in this case too.
    return free < 1 ? L::format("Nothing to free: everything here is your own work, including {copies} of projects left by "
                                "finished tasks.",
                                "لا شيء لإفراغه: كل ما هنا من عملك، منها {count} تركتها مهام منتهية.",
                                {{"copies", copies}, {"count", count}})
                    : L::format("You can free {size} without losing anything, including {copies} of projects left by "
                                "finished tasks.",
                                "يمكنك إفراغ {size} دون فقدان أي شيء، منها {count} تركتها مهام منتهية.",
                                {{"size", size}, {"copies", copies}, {"count", count}});
}

}  // namespace

std::string headline(const std::vector<Project>& projects, std::int64_t extra) {
    // `free` starts from the space outside the projects: 2 GB extra and clutter of 0.5 GB and 1.25
    // GB give "3.75 GB".
    std::int64_t free = extra, spare = 0, unsaved = 0;
    bool done = true;
    for (const auto& p : projects) {
        free += p.clutterSize();
        // One project still measuring makes the whole sum provisional; `extra` has no such flag
        // and is taken as final.
        done = done && !p.isMeasuring();
        for (const auto& c : p.clutter) spare += c.kind == Clutter::Kind::worktree ? 1 : 0;
        unsaved += p.notSaved();
    }
    std::string text = freeSentence(free, done, spare);
    // Unsaved commits take precedence over the reassuring sentence. With no projects neither is
    // added, since there is nothing committed to speak of.
    if (unsaved > 0) {
        const L::Value count = L::word(L::count(unsaved, "saved change", "saved changes", "تغيير محفوظ واحد موجود",
                                                "تغييران محفوظان موجودان", "تغييرات محفوظة موجودة",
                                                "تغييرًا محفوظًا موجودًا"));
        // One commit needs its own pattern in both languages, because the pronoun has to agree:
        // "save it" against "save them".
        text += unsaved == 1 ? L::format(" 1 saved change exists only on this computer: save it online first.",
                                         " {count} على هذا الحاسوب فقط: احفظه على الإنترنت أولًا.", {{"count", count}})
                             : L::format(" {n} saved changes exist only on this computer: save them online first.",
                                         " {count} على هذا الحاسوب فقط: احفظها على الإنترنت أولًا.",
                                         {{"n", L::word(std::to_string(unsaved))}, {"count", count}});
    } else if (!projects.empty()) {
        text += L::t(" Everything committed is saved online.", " كل ما أُودِع محفوظ على الإنترنت.");
    }
    return text;
}

}  // namespace Advice
