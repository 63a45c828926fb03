/*
 * Turns a project, its clutter and its plan steps into finished texts and colour roles, keeping no
 * state between calls. `sections` decides which parts the page has, and the other functions build
 * the content of single parts without asking whether they are shown. Numbers and byte sizes enter
 * a sentence through `amount` and `size`, and text already composed through `made`. Clutter sums
 * made here pass each size through `counted` first.
 */
#include "ui/text/PageText.h"

#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "projects/Bytes.h"
#include "ui/views/rules/RowCells.h"
#include "ui/views/rules/ViewRules.h"

#include <variant>

namespace Page {

namespace {

// A count in the language's digits, written ungrouped as these sentences
// always have been.
template <typename N>
L::Value amount(N n) {
    return L::word(std::to_string(n));
}

L::Value size(std::int64_t bytes) { return L::word(Bytes::text(bytes)); }

// Text already made in the interface language: it goes in as it is.
L::Value made(std::string text) { return L::Value{std::move(text), true, false}; }

std::string lastComponent(const std::string& path) { return platform::files::lastComponent(path); }

// A size below 1 adds nothing to a sum, so a negative one can't pull a total down: 300 and -1 give
// 300.
std::int64_t counted(std::int64_t size) { return size < 1 ? 0 : size; }

}  // namespace

// The search resumes after the inserted value, so a value that itself holds the placeholder is
// left alone and can't keep the loop running: filling {n} with "{n}!" replaces it once.
std::string fill(std::string text, std::string_view name, std::string_view value) {
    const std::string key = "{" + std::string(name) + "}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// The push order is the order on the page. An Xcode cache page skips whatever needs an ordinary
// project, so with clutter and nothing else it gets just header, facts and clutter.
std::vector<Section> sections(const Project& project, bool hasReport, std::size_t planSteps) {
    const bool ordinary = !project.isXcodeCache;
    std::vector<Section> out{Section::header, Section::facts};
    if (ordinary && hasReport && planSteps > 0) out.push_back(Section::plan);
    if (ordinary) out.push_back(Section::gitCheckup);
    // Clutter and lean exclude each other. A cache page with no clutter gets neither, since the
    // lean line speaks of a project.
    if (!project.clutter.empty())
        out.push_back(Section::clutter);
    else if (ordinary)
        out.push_back(Section::lean);
    if (!project.busyWorktrees.empty()) out.push_back(Section::busyWorktrees);
    if (ordinary) out.push_back(Section::productionMap);
    if (ordinary && hasReport) out.push_back(Section::impactReport);
    if (project.isDuplicate()) out.push_back(Section::duplicates);
    if (ordinary) out.push_back(Section::safekeeping);
    return out;
}

PathLine pathLine(const Project& project) {
    // The branch starts empty and is filled only when the Git report names one; `subtitle` then
    // leaves out the separator too.
    PathLine line{.path = L::isolate(PathText::short_(project.url)), .branch = std::string()};
    if (project.git && project.git->branch)
        line.branch = L::format("on {branch}", "على {branch}", {{"branch", L::name(*project.git->branch)}});
    return line;
}

std::string subtitle(const Project& project) {
    const PathLine line = pathLine(project);
    return line.branch.empty() ? line.path : line.path + L::separator() + line.branch;
}

std::optional<std::string> iconSymbol(const Project& project) {
    if (!project.isXcodeCache) return std::nullopt;
    return project.cacheNote ? "arrow.down.circle" : "hammer";
}

// The list's own answer: a row and its page never disagree on one folder.
std::string touched(const Project& project, platform::TimePoint now) { return ProjectRowCells::lastTouched(project, now); }

std::vector<Fact> facts(const Project& project, platform::TimePoint now) {
    // Worktree clutter is added on top of the project's own size, other kinds are not. With a size
    // of 500, a worktree of 200 and a build folder of 100, the fact shows 700.
    std::int64_t size = project.size;
    for (const auto& c : project.clutter)
        if (c.kind == Clutter::Kind::worktree) size += counted(c.size);
    const std::int64_t freeable = project.clutterSize();
    Fact canFree{L::t("Can be freed", "يمكن إفراغه"), L::t("Nothing", "لا شيء"), Ink::text2};
    // Below one byte the fact stays at "Nothing" in the quiet ink. While measuring goes on, a "+"
    // marks the sum as unfinished.
    if (freeable >= 1) {
        canFree.value = Bytes::text(freeable) + (project.isMeasuring() ? "+" : "");
        canFree.ink = Ink::accentText;
    }
    return {
        {L::t("Size", "الحجم"), Bytes::text(size), Ink::text},
        canFree,
        {L::t("Last touched", "آخر تعديل"), touched(project, now), Ink::text},
    };
}

std::string clutterTitle(const Project& project) {
    if (project.cacheNote) return L::t("Caches", "الذاكرة المؤقتة");
    if (project.isXcodeCache) return L::t("Build leftovers", "بقايا البناء");
    return L::t("Rebuildable folders", "مجلدات يمكن إعادة بنائها");
}

namespace {

std::string rowName(const Project& project, const Clutter& c) {
    if (c.kind == Clutter::Kind::toolCache) return c.name();
    // The closing slash keeps siblings out: for a project at /p/app, /p/app/web/dist becomes
    // web/dist, while /p/app2/dist falls through to its own name.
    const std::string prefix = project.url + "/";
    if (c.url.size() > prefix.size() && c.url.compare(0, prefix.size(), prefix) == 0) return c.url.substr(prefix.size());
    return c.name();
}

}  // namespace

ClutterList clutterList(const Project& project, bool showAll, const std::set<std::string>& chosen) {
    ClutterList list;
    const std::size_t total = project.clutter.size();
    // Up to 8 folders are all listed. With 11 and `showAll` off, 8 get rows and the closing line
    // speaks for the other 3.
    const std::size_t shown = showAll || total <= clutterShown ? total : clutterShown;
    for (std::size_t i = 0; i < shown; ++i) {
        const Clutter& c = project.clutter[i];
        list.rows.push_back(ClutterRow{
            .index = i,
            .folder = c.url,
            .name = rowName(project, c),
            .size = c.isMeasured() ? Bytes::text(c.size) : L::t("Measuring…", "جارٍ القياس…"),
            .rebuild = c.rebuild,
            .note = c.note,
            .accessibility = c.name(),
        });
    }
    if (shown < total) {
        std::int64_t left = 0;
        // Turns false at the first hidden folder whose path isn't in `chosen`. At least one folder
        // is hidden here, so "all ticked" can't describe an empty range.
        bool allTicked = true;
        for (std::size_t i = shown; i < total; ++i) {
            left += counted(project.clutter[i].size);
            allTicked = allTicked && chosen.count(project.clutter[i].url) > 0;
        }
        const L::Value n = amount(static_cast<std::int64_t>(total - shown));
        list.more = allTicked ? L::format("And {n} more, {size}, all ticked", "و{n} غيرها، {size}، كلها محددة",
                                          {{"n", n}, {"size", size(left)}})
                              : L::format("And {n} more, {size}", "و{n} غيرها، {size}", {{"n", n}, {"size", size(left)}});
    }
    return list;
}

FreeButton freeButton(const std::vector<Clutter>& chosen) {
    if (chosen.empty()) return {L::t("Choose Folders to Free", "اختر مجلدات لإفراغها"), false};
    std::int64_t total = 0;
    for (const auto& c : chosen) total += counted(c.size);
    return {L::format("Move {size} to the Trash", "انقل {size} إلى سلة المهملات", {{"size", size(total)}}), true};
}

Line leanLine() {
    return {"checkmark.circle.fill", Ink::ok,
            L::t("No rebuildable folders. This project is lean.", "لا مجلدات يمكن إعادة بنائها. هذا المشروع خفيف."),
            std::nullopt};
}

std::optional<Line> busyWorktrees(const Project& project) {
    const auto& busy = project.busyWorktrees;
    if (busy.empty()) return std::nullopt;
    const auto n = static_cast<std::int64_t>(busy.size());
    Line line{"pencil.circle", Ink::text2,
              n == 1 ? L::t("1 worktree has work that isn't committed, so it's kept",
                            "نسخة عمل واحدة فيها عمل غير مُودَع، لذا تُحفظ")
                     : L::format("{n} worktrees have work that isn't committed, so they're kept",
                                 "{n} من نسخ العمل فيها عمل غير مُودَع، لذا تُحفظ", {{"n", amount(n)}}),
              std::nullopt};
    std::string detail;
    // The first four worktrees are named with their number of changes, while the title counts them
    // all. Six busy ones give four names and "and 2 more"; exactly four give no tail.
    for (std::size_t i = 0; i < busy.size() && i < 4; ++i) {
        if (i) detail += L::t(", ", "، ");
        detail += L::format("{name} ({n})", "{name} ({n})",
                            {{"name", L::name(lastComponent(busy[i].name))}, {"n", amount(busy[i].changes)}});
    }
    line.detail = busy.size() >= 5
                      ? L::format("{worktrees} and {n} more", "{worktrees} و{n} غيرها", {{"worktrees", made(detail)}, {"n", amount(n - 4)}})
                      : detail;
    return line;
}

std::string firstSentence(const std::string& text) {
    const auto at = text.find(". ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + ".";
}

StepCard stepCard(const PlanStep& step) {
    const bool note = std::holds_alternative<PlanStep::Note>(step.action);
    StepCard card;
    // A note stays a note even when it also waits; the waiting text further down is set in either
    // case.
    card.leading = note ? StepCard::Leading::note : step.waitingFor ? StepCard::Leading::waiting : StepCard::Leading::tick;
    card.title = step.title;
    if (step.bytes >= 1)
        card.amount = Bytes::text(step.bytes);
    else if (!step.inDoAll)
        card.amount = L::t("Optional", "اختياري");
    card.amountInk = step.inDoAll ? Ink::accentText : Ink::text3;
    card.what = firstSentence(step.what);
    // Calm steps get the ok ink and a checkmark, the rest the warning ink and a triangle. Waiting
    // turns the inks to warn but doesn't change the symbol.
    const bool calm = step.inDoAll || note;
    const Ink good = calm ? Ink::ok : Ink::warn;
    if (step.waitingFor) {
        card.safety = L::format("Waiting: {what}", "بانتظار: {what}", {{"what", made(*step.waitingFor)}});
        card.safetyInk = Ink::warn;
    } else {
        card.safety = firstSentence(step.safe);
        card.safetyInk = good;
    }
    card.safetySymbol = calm ? "checkmark" : "exclamationmark.triangle";
    card.safetySymbolInk = step.waitingFor ? Ink::warn : good;
    return card;
}

namespace {

// `from` must not be empty: an empty match is found at every position, so the loop would never
// end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string noteOf(const std::vector<PlanStep>& plan) {
    for (const auto& step : plan) {
        if (!std::holds_alternative<PlanStep::Note>(step.action)) continue;
        // The rewriting below matches English words, so an Arabic title is used as it stands.
        if (L::isArabic()) return step.title;
        // Turns an instruction into a statement: "Leave 3 folders as they are" becomes "3 folders
        // stay exactly where they are."
        std::string text = replaceAll(replaceAll(step.title, "Leave ", ""), " as they are", " stay exactly where they are.");
        return capitalizedFirst(text);
    }
    return L::t("Anything removed goes to the Trash, with Undo.", "كل ما يُزال يذهب إلى سلة المهملات، مع إمكانية التراجع.");
}

}  // namespace

Footer footer(const Project* project, const std::vector<PlanStep>& chosen, const std::vector<PlanStep>& plan) {
    Footer out;
    out.note = noteOf(plan);
    const std::vector<PlanStep> none;
    // No project, or a cache page, counts as no steps. Both choices are named const vectors, so
    // the reference binds without a copy.
    const auto& steps = !project || project->isXcodeCache ? none : chosen;
    out.shown = !steps.empty();
    const auto n = static_cast<std::int64_t>(steps.size());
    std::int64_t total = 0;
    for (const auto& s : steps) total += s.bytes;
    if (total >= 1)
        out.title = n == 1 ? L::format("Do 1 safe step · free {size}", "نفّذ خطوة آمنة واحدة • أفرغ {size}", {{"size", size(total)}})
                           : L::format("Do {n} safe steps · free {size}", "نفّذ {n} من الخطوات الآمنة • أفرغ {size}",
                                       {{"n", amount(n)}, {"size", size(total)}});
    else
        out.title = n == 1 ? L::t("Do 1 safe step", "نفّذ خطوة آمنة واحدة")
                           : L::format("Do {n} safe steps", "نفّذ {n} من الخطوات الآمنة", {{"n", amount(n)}});
    return out;
}

}  // namespace Page
