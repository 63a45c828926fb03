/*
 * Judges what in one project could be archived, deleted or left alone, by running a fixed series
 * of rules over its production map and its git state. make reads the map and asks the caller's
 * planners for plans, then hands both to judge, which runs the rules. The rules share one Outcome
 * through Work: they read its map and append either a recommendation or a sentence about something
 * kept. Rules that depend on git ask it with read commands and drop out early when there is
 * nothing to judge. Recommendations are sorted once at the end, while kept sentences stay in rule
 * order.
 */
#include "projects/ImpactReport.h"

#include "language/L.h"
#include "language/PathText.h"
#include "platform/ThreadPool.h"
#include "projects/Bytes.h"
#include "projects/GitCheck.h"
#include "projects/detail/ImpactFiles.h"
#include "projects/detail/Text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace ImpactReport {

// The set is built on the first call and lives until the program ends, so callers may hold the
// reference. Lookups match the whole name, case included: "build" is found, "Build" is not.
const std::unordered_set<std::string>& buildFolders() {
    static const std::unordered_set<std::string> folders = {
        "dist", "build", "out", "coverage", ".next", "target", "bin-release", "release-builds", "storybook-static",
    };
    return folders;
}

namespace {

using Kind = Recommendation::Kind;
using Risk = Recommendation::Risk;

// Counted phrase for English text, with plain digits: 1 gives "1 change", while 0 and 3 give "0
// changes" and "3 changes". The number always comes first, so both word forms must read well after
// it.
std::string english(std::int64_t n, std::string_view one, std::string_view many) {
    return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
}

std::string joined(const std::vector<std::string>& list, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The separator goes before each item except the first, so an empty list gives an empty
        // string and a single item stands without one.
        if (i) out += separator;
        out += list[i];
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// English reasons start a sentence; after "Branch x: " they read lower-case.
// Names, paths and addresses stay outside L::t throughout: its Arabic-Indic
// digits belong to counts, and would break a branch name in a git command.
std::string lowerFirst(std::string text) {
    // Changes a plain A to Z and nothing else. Text that starts with a digit or with a byte of a
    // non-Latin letter comes back as it was, so UTF-8 sequences are not damaged.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Everything one report is built from, on the calling thread.
struct Work {
    // References, not copies: the project, the list of others and the outcome must outlive the
    // Work. judge keeps all of them alive for the whole run of the rules.
    const Project& project;
    const std::vector<Project>& others;
    platform::TimePoint now;
    // Both input and output: rules read result.map to learn what is deployed, and write
    // recommendations and kept sentences through add and keep.
    Outcome& result;

    void add(Recommendation r) { result.recommendations.push_back(std::move(r)); }
    void keep(std::string sentence) { result.kept.push_back(std::move(sentence)); }
};

void busyWorktrees(Work& w) {
    for (const auto& busy : w.project.busyWorktrees) {
        const int n = busy.changes;
        // The sentence is built in two steps, because the count phrase has its own plural forms in
        // both languages and is then placed whole into the outer one. Three changes in a worktree
        // called demo read "Worktree demo: 3 changes not committed".
        const std::string changes =
            L::format("{changes} not committed", "{count}",
                      {{"changes", L::word(english(n, "change", "changes"))},
                       {"count", L::word(L::count(n, "change", "changes", "تغيير واحد غير مودَع", "تغييران غير مودَعين",
                                                  "تغييرات غير مودَعة", "تغييرًا غير مودَع"))}});
        w.keep(L::format("Worktree {name}: {changes}", "نسخة العمل {name}: {changes}",
                         {{"name", L::name(busy.name)}, {"changes", L::word(changes)}}));
    }
}

// Fills in the recommendation without checking anything itself. Its evidence lines are true only
// because wholeProjectRule has already ruled out recent changes, local-only work and deploys, so
// any new caller must do the same.
Recommendation wholeProject(const Project& p, const std::string& age) {
    // The single empty path stands for the project folder itself. The bytes leave out the clutter
    // size, unlike the two copy recommendations, which count the full size.
    Recommendation r{
        .kind = Kind::project,
        .title = L::t("Archive the whole project", "أرشف المشروع كله"),
        .detail = L::format("Nothing has changed in {age} and nothing deploys it.", "لم يتغير شيء منذ {age} ولا شيء ينشره.",
                            {{"age", L::word(age)}}),
        .evidence = {L::format("Untouched for {age}", "لم يُلمس منذ {age}", {{"age", L::word(age)}}),
                     L::t("No deploy or CI files", "لا ملفات نشر أو CI"),
                     L::t("No work that's only on this computer", "لا عمل موجود على هذا الحاسوب فقط")},
        .paths = {""},
        .bytes = p.size - p.clutterSize(),
        .risk = p.notBackedUp() ? Risk::check : Risk::low,
        .action = L::t("Archive it to Vault or a cloud drive (every file is checked), then move the folder "
                       "to the Trash.",
                       "أرشفه في Vault أو في خدمة تخزين سحابية (يُتحقق من كل ملف)، ثم انقل المجلد إلى سلة "
                       "المهملات."),
    };
    if (p.git && p.git->hasRemote()) {
        // A project can have a remote without a name for it here, so the sentence falls back to
        // "its remote" instead of reading an empty optional.
        const L::Value remote = p.git->remote ? L::name(*p.git->remote) : L::word(L::t("its remote", "مستودعه البعيد"));
        r.evidence.push_back(L::format("Its history is on {remote}", "سجله موجود على {remote}", {{"remote", remote}}));
    }
    return r;
}

// Rule P: a project nobody has touched for half a year.
void wholeProjectRule(Work& w) {
    const int months = w.project.monthsUntouched(w.now);
    // Recent projects and those with local-only work leave without a kept sentence. The deploy
    // check comes after this, so "still deploys it" is said only of a project old enough to have
    // been suggested otherwise.
    if (months < Project::untouchedMonths || w.project.hasLocalOnlyWork()) return;
    const std::string age = Project::age(months);
    const auto& map = w.result.map;
    if (map.isDeployed()) {
        w.keep(L::format("The whole project: untouched {age}, but {deploys} still deploys it",
                         "المشروع كله: لم يُلمس منذ {age}، لكن {deploys} ما زال ينشره",
                         {{"age", L::word(age)}, {"deploys", L::name(joined(map.deploysWith, L::t(", ", "، ")))}}));
        return;
    }
    w.add(wholeProject(w.project, age));
}

Recommendation extraCopy(const Project& p, const std::string& otherFolder, bool deployed) {
    const std::string where = PathText::short_(otherFolder);
    // The evidence about pushed commits and uncommitted changes rests on copiesRule having
    // returned early for local-only work. A deployed copy is still suggested, but its risk rises
    // from low to check.
    return Recommendation{
        .kind = Kind::duplicate,
        .title = L::t("Archive this extra copy", "أرشف هذه النسخة الإضافية"),
        .detail = L::format("The same repository is at {where}, and that copy is newer.",
                            "المستودع نفسه موجود في {where}، وتلك النسخة أحدث.", {{"where", L::name(where)}}),
        .evidence = {L::t("Same first commit as the other copy", "أول إيداع مطابق للنسخة الأخرى"),
                     L::t("No commits here that aren't pushed", "لا إيداعات هنا غير مرفوعة"),
                     L::t("No uncommitted changes", "لا تغييرات غير مودَعة")},
        .paths = {""},
        .bytes = p.size,
        .risk = deployed ? Risk::check : Risk::low,
        .action = L::t("Archive this copy, then move it to the Trash. The other copy stays as it is.",
                       "أرشف هذه النسخة، ثم انقلها إلى سلة المهملات. تبقى النسخة الأخرى كما هي."),
    };
}

Recommendation lookAlikeCopy(const Project& p) {
    // The name is the sole ground for this suggestion, so the risk is check from the start and the
    // action asks for a comparison with the original first.
    return Recommendation{
        .kind = Kind::duplicate,
        .title = L::t("Archive this copy", "أرشف هذه النسخة"),
        .detail = L::t("Its name says it's a copy or an old version.", "اسمه يدل على أنه نسخة أو إصدار قديم."),
        .evidence = {L::t("The name has \"copy\", \"old\" or similar in it",
                          "في الاسم \"copy\" أو \"old\" أو ما يشبههما"),
                     L::t("No deploy or CI files", "لا ملفات نشر أو CI")},
        .paths = {""},
        .bytes = p.size,
        .risk = Risk::check,
        .action = L::t("Compare it with the original, then archive it.", "قارنه بالأصل، ثم أرشفه."),
    };
}

// Rule D: at most one copy recommendation.
void copiesRule(Work& w) {
    const Project& p = w.project;
    // Must stay ahead of both branches below: a copy holding work that exists nowhere else is not
    // suggested for archiving, whatever its name or its twin.
    if (p.hasLocalOnlyWork()) return;
    if (!p.sameRepositoryAs.empty()) {
        // An absent date counts as the distant past.
        const auto mine = p.lastTouched().value_or(platform::TimePoint::min());
        for (const auto& other : w.others) {
            if (!contains(p.sameRepositoryAs, other.url)) continue;
            // Skips copies touched before this one, so the suggestion falls on the older copy. If
            // this project was last touched in March and the other in January, nothing is added
            // here; the report made for the other project can suggest that one instead.
            if (other.lastTouched().value_or(platform::TimePoint::min()) < mine) continue;
            // The list may include this very project, whose date equals its own and so passes the
            // date test above. Without this line a project could be named as its own extra copy.
            if (other.url == p.url) continue;
            w.add(extraCopy(p, other.url, w.result.map.isDeployed()));
            return;
        }
        // Known copies settle the question even when none of them qualified: the project does not
        // fall through to the weaker test of its name below.
        return;
    }
    if (p.looksLikeCopy && !w.result.map.isDeployed()) w.add(lookAlikeCopy(p));
}

// The last commit date of every local branch; none when git fails.
std::map<std::string, platform::TimePoint> branchDates(const std::string& folder) {
    std::map<std::string, platform::TimePoint> dates;
    // Git does not allow control characters in branch names, so a tab separates name and date
    // without doubt. A line "topic/a", tab, "1700000000" becomes the key topic/a with that moment
    // as its value.
    const auto out = platform::git::read(
        {"for-each-ref", "refs/heads", "--format=%(refname:short)\t%(committerdate:unix)"}, folder);
    for (const auto& line : out.lines()) {
        const auto pieces = projects::detail::split(line, '\t');
        // A line that does not split into exactly two parts, or whose date is not a number, is
        // skipped. Its branch then has no date, and branchRecommendation says "a while" instead of
        // an age.
        if (pieces.size() != 2) continue;
        const auto seconds = projects::detail::parseDouble(pieces[1]);
        if (!seconds) continue;
        dates.emplace(pieces[0], platform::fromSecondsSince1970(*seconds));
    }
    return dates;
}

// The branches checked out in any worktree of the repository, the main one
// included: git refuses to delete them, so they are not for tidying.
std::set<std::string> checkedOutBranches(const std::string& folder) {
    std::set<std::string> names;
    // With -z git ends each field with a NUL instead of a newline, so the split below works on
    // whole fields.
    const auto out = platform::git::read({"worktree", "list", "--porcelain", "-z"}, folder);
    constexpr std::string_view branchField = "branch refs/heads/";
    for (const auto& field : projects::detail::split(out.text, '\0'))
        if (field.starts_with(branchField)) names.insert(field.substr(branchField.size()));
    return names;
}

// Commits of each candidate that no remote has, one git child per candidate
// side by side; each count lands at its candidate's position.
std::vector<long long> localOnlyCounts(const std::string& folder, const std::vector<std::string>& branches) {
    std::vector<long long> counts(branches.size(), 0);
    std::mutex lock;
    // The callback uses counts, lock and branches by reference, so all calls must have ended
    // before this function returns. The last argument matches the number of branches, with 1 as
    // the floor for an empty list; the caller's branchLimit is what keeps the number of git
    // children bounded.
    platform::parallelFor(branches.size(), [&](std::size_t i) {
        // The full ref: a branch name is the repository's to choose and may read as an option.
        const auto out =
            platform::git::read({"rev-list", "--count", "refs/heads/" + branches[i], "--not", "--remotes"}, folder);
        const long long n = projects::detail::parseInteger(out.text).value_or(0);
        // Taken after git has answered, so the children still run side by side and just the store
        // into counts is serialised.
        std::lock_guard guard(lock);
        counts[i] = n;
    }, static_cast<unsigned>(std::max<std::size_t>(branches.size(), 1)));
    return counts;
}

Recommendation branchRecommendation(const Work& w, const std::string& name, bool merged, long long n,
                                    const std::optional<platform::TimePoint>& date) {
    // Requires a git report; branchesRule returns before this point when there is none.
    const auto& report = *w.project.git;
    std::string age = L::t("a while", "مدة");
    // A commit dated after now, for example from a computer with a wrong clock, would give
    // negative months; it is treated as zero.
    if (date) age = Project::age(std::max(0, Project::calendarMonths(*date, w.now)));
    const auto& main = w.result.map.defaultBranch;
    // The merged flag picks the wording and the risk together: a merged branch gets low risk and
    // the git branch -d command, an unmerged one gets check and advice to ask around first. The
    // size is zero because no disk space is claimed for a branch.
    Recommendation r{
        .kind = Kind::branch,
        .title = L::format("Tidy branch {branch}", "رتّب الفرع {branch}", {{"branch", L::name(name)}}),
        .detail = merged ? L::t("Merged, and not used by any deploy.", "مدموج، ولا يستخدمه أي نشر.")
                         : L::format("Not merged and not moved in {age}.", "غير مدموج ولم يتحرك منذ {age}.",
                                     {{"age", L::word(age)}}),
        .evidence = {merged ? L::format("Every commit is already in {branch}", "كل إيداعاته موجودة في {branch}",
                                        {{"branch", main ? L::name(*main)
                                                         : L::word(L::t("the main branch", "الفرع الرئيسي"))}})
                            : L::format("No commits for {age}", "لا إيداعات منذ {age}", {{"age", L::word(age)}}),
                     L::t("No deploy or CI file names it", "لا يذكره أي ملف نشر أو CI")},
        .paths = {name},
        .bytes = 0,
        .risk = merged ? Risk::low : Risk::check,
        .action = merged ? L::format("Back up the history to a bundle, then delete the branch where it lives (git "
                                     "branch -d {branch}).",
                                     "انسخ السجل احتياطيًا في حزمة، ثم احذف الفرع حيث هو (git branch -d {branch}).",
                                     {{"branch", L::name(name)}})
                         : L::t("Back up the history to a bundle, check nobody still needs it, then delete it.",
                                "انسخ السجل احتياطيًا في حزمة، وتأكد أن لا أحد يحتاجه، ثم احذفه."),
    };
    // A merged branch can arrive with n above zero, when its commits are in the main branch but
    // not pushed yet. It then gets no sentence about where the commits are, since "on the remote"
    // would be untrue.
    if (n == 0) {
        const L::Value remote =
            report.remote ? L::name(*report.remote) : L::word(L::t("the remote", "المستودع البعيد"));
        r.evidence.push_back(report.hasRemote()
                                 ? L::format("Its commits are on {remote}", "إيداعاته موجودة على {remote}",
                                             {{"remote", remote}})
                                 : L::t("Its commits are in other branches", "إيداعاته موجودة في فروع أخرى"));
    }
    return r;
}

// The result points into map.liveBranches, so it holds only while that list is unchanged; null
// means the branch is not live.
const ProductionMap::LiveBranch* liveBranch(const ProductionMap& map, const std::string& name) {
    for (const auto& live : map.liveBranches)
        if (live.name == name) return &live;
    return nullptr;
}

// Rule B: merged and stale branches, unless production or local work needs them.
void branchesRule(Work& w) {
    if (!w.project.hasGit || !w.project.git) return;
    const auto& report = *w.project.git;
    std::vector<std::string> candidates = report.mergedBranches;
    // Merged branches go first, which matters at the cut below: with 30 merged and 25 stale names,
    // a limit of 40 keeps all the merged ones and the first 10 stale ones.
    candidates.insert(candidates.end(), report.staleBranches.begin(), report.staleBranches.end());
    if (candidates.empty()) return;
    const auto checkedOut = checkedOutBranches(w.project.url);
    // Runs before the cut, so checked-out branches do not use up places in the limit.
    std::erase_if(candidates, [&](const std::string& name) { return checkedOut.count(name) > 0; });
    if (candidates.size() > branchLimit) candidates.resize(branchLimit);
    if (candidates.empty()) return;
    const auto dates = branchDates(w.project.url);
    // Counts line up with candidates by position, so the list must not be reordered or shortened
    // after this call.
    const auto counts = localOnlyCounts(w.project.url, candidates);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        const long long n = counts[i];
        const bool merged = contains(report.mergedBranches, name);
        // The order of the three cases is the rule. A live branch is kept even when merged; next,
        // an unmerged branch with commits that no remote has is kept; what remains is suggested
        // for tidying. For example, a stale branch with 2 unpushed commits is kept, but a merged
        // one with 2 is suggested.
        if (const auto* live = liveBranch(w.result.map, name)) {
            w.keep(L::format("Branch {branch}: {reason}", "الفرع {branch}: {reason}",
                             {{"branch", L::name(name)},
                              {"reason", L::name(L::isArabic() ? live->reason : lowerFirst(live->reason))}}));
        } else if (n >= 1 && !merged) {
            w.keep(L::format("Branch {branch}: {commits} only on this computer", "الفرع {branch}: {commits} على هذا الحاسوب فقط",
                             {{"branch", L::name(name)},
                              {"commits", L::word(L::t(english(n, "commit is", "commits are"),
                                                       L::count(n, "commit", "commits", "إيداع واحد موجود",
                                                                "إيداعان موجودان", "إيداعات موجودة",
                                                                "إيداعًا موجودًا")))}}));
        } else {
            const auto date = dates.find(name);
            w.add(branchRecommendation(w, name, merged, n,
                                       date == dates.end() ? std::nullopt : std::optional(date->second)));
        }
    }
}

std::string fileName(const std::string& path) {
    const auto slash = path.rfind('/');
    // "media/intro.mp4" gives "intro.mp4"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rule H: big files removed from the project that every clone still downloads.
void historyRule(Work& w) {
    if (!w.project.git) return;
    const auto& report = *w.project.git;
    const auto& tracked = w.result.map.files;
    std::vector<GitReport::LargeFile> gone;
    for (const auto& file : report.largeFiles)
        if (!contains(tracked, file.path)) gone.push_back(file);
    if (gone.empty()) return;
    const auto n = static_cast<std::int64_t>(gone.size());
    std::vector<std::string> shown, paths;
    std::int64_t bytes = 0;
    for (const auto& file : gone) {
        // Just the first three files are spelled out in the detail text, while paths and bytes
        // cover them all. With five files the reader sees three names but the total size of five.
        if (shown.size() < 3) shown.push_back(fileName(file.path) + ", " + Bytes::text(file.size));
        paths.push_back(file.path);
        bytes += file.size;
    }
    // A deploy or a remote is taken as a sign that others hold this history. It changes the advice
    // from backing up and rewriting to leaving the file alone unless everyone agrees.
    const bool shared = w.result.map.isDeployed() || report.hasRemote();
    w.add(Recommendation{
        .kind = Kind::history,
        .title = n == 1 ? L::t("A big file is still in the history", "ملف كبير ما زال في السجل")
                        : L::format("{n} big files are still in the history", "{count} ما زالت في السجل",
                                    {{"n", L::word(std::to_string(n))},
                                     {"count", L::word(L::count(n, "big file", "big files", "ملف كبير", "ملفان كبيران",
                                                                "ملفات كبيرة", "ملفًا كبيرًا"))}}),
        .detail = joined(shown, L::t("; ", "؛ ")),
        .evidence = {L::t("Already removed from the project", "أُزيل من المشروع بالفعل"),
                     L::t("Every clone still downloads it", "ما زالت كل نسخة مستنسخة تنزّله")},
        .paths = std::move(paths),
        .bytes = bytes,
        .risk = Risk::check,
        .action = shared ? L::t("Leave it unless everyone agrees: removing it means rewriting history and "
                                "force-pushing, which breaks other people's copies.",
                                "اتركه ما لم يوافق الجميع: إزالته تعني إعادة كتابة السجل والرفع القسري، وهذا "
                                "يفسد نسخ الآخرين.")
                         : L::t("Back up the history to a bundle first. Removing it means rewriting history, "
                                "which is only safe because nobody else has a copy.",
                                "انسخ السجل احتياطيًا في حزمة أولًا. إزالته تعني إعادة كتابة السجل، وهذا آمن "
                                "فقط لأن لا أحد غيرك لديه نسخة."),
    });
}

}  // namespace

Outcome judge(const Project& project, const std::vector<Project>& others, platform::TimePoint now,
             ProductionMap map, std::optional<GitPlans::PushPlan> push,
             std::optional<GitPlans::SwitchPlan> switchPlan) {
    Outcome result{.map = std::move(map), .push = std::move(push), .switchPlan = std::move(switchPlan)};
    // Work refers to result, so result must exist first and stay in place until the last rule has
    // run.
    Work w{project, others, now, result};
    projects::detail::ImpactFiles files(project.url, result.map, project.hasGit);
    // The name index is made once, ahead of the file rules that follow on the same object.
    files.indexNames();
    busyWorktrees(w);
    wholeProjectRule(w);
    copiesRule(w);
    branchesRule(w);
    files.buildOutput(result.recommendations, result.kept);
    files.dataAndLargeFiles(result.recommendations, result.kept);
    files.unusedSources(result.recommendations, result.kept);
    historyRule(w);
    // Sorting waits until all rules have added their findings. The kept list is left as it grew,
    // so uncommitted worktree changes lead it.
    Recommendation::sort(result.recommendations);
    return result;
}

Outcome make(const Project& project, const std::vector<Project>& others, platform::TimePoint now,
            const GitPlanners& planners) {
    // The map is read for all projects, with or without git; a folder without git merely leaves
    // both plans empty.
    ProductionMap map = ProductionReader::read(project);
    std::optional<GitPlans::PushPlan> push;
    std::optional<GitPlans::SwitchPlan> switchPlan;
    if (project.hasGit) {
        if (planners.push) push = planners.push(project.url);
        if (planners.switchPlan) switchPlan = planners.switchPlan(project.url);
    }
    // The map and plans are moved into judge and must not be used here afterwards.
    return judge(project, others, now, std::move(map), std::move(push), std::move(switchPlan));
}

}  // namespace ImpactReport
