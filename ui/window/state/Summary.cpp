/*
 * Turns a scan outcome and the window's state into one Shown value with the figures, bars, counts
 * and sentences to display. compute drives it: it works out the figures and tiles, feeds the tiles
 * to the hero sentence, takes the two bars, the counts and the footer from their own functions,
 * and last lets looking override what can't be known before a scan. Two project lists run through
 * it, the scan result's projects and everything, and a number depends on which of them it is
 * counted from. The current time is passed in, not read here.
 */
#include "ui/window/state/Summary.h"

#include "language/L.h"
#include "projects/Advice.h"
#include "projects/Bytes.h"
#include "ui/model/ProjectList.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace Summary {

using Sidebar::Section;

namespace {

// Compared with >=, so a total of exactly 100,000,000 bytes shows the bar and 99,999,999 doesn't.
constexpr std::int64_t dockerBarFrom = 100'000'000;

// A count in the language's digits, written ungrouped as these sentences
// always have been.
template <typename N>
L::Value amount(N n) {
    return L::word(std::to_string(n));
}

// Counts a negative size as 0 so that it can't lower the sum: worktrees of 500, -1 and 200 bytes
// give 700. Clutter of other kinds is left out.
std::int64_t worktreeBytes(const Project& p) {
    std::int64_t w = 0;
    for (const auto& c : p.clutter) {
        if (c.kind == Clutter::Kind::worktree) w += std::max<std::int64_t>(c.size, 0);
    }
    return w;
}

int worktreeCount(const Project& p) {
    return static_cast<int>(std::count_if(p.clutter.begin(), p.clutter.end(), [](const Clutter& c) { return c.kind == Clutter::Kind::worktree; }));
}

// The line under the hero figure, whole and in the short form a short
// window shows (without the sentence the colour key also says).
std::pair<std::string, std::string> heroOf(const std::vector<Project>& everything, const std::vector<TreemapLayout::Item>& tiles) {
    if (everything.empty()) {
        const std::string none = L::t("No projects yet", "لا مشاريع بعد");
        return {none, none};
    }
    std::int64_t total = 0;
    // Adds up the tiles, not the projects, so the size in the sentence is the sum of what the
    // treemap is given. That includes the worktree bytes compute puts into the tile sources.
    for (const auto& t : tiles) total += t.size;
    const int n = static_cast<int>(everything.size());
    const auto said = [&](std::string_view en, std::string_view ar) {
        // Values for both languages are passed each time: the English text uses {n}, or spells out
        // the 1, while the Arabic takes the whole counted phrase from {projects}.
        return L::format(en, ar, {{"size", L::word(Bytes::text(total))}, {"n", amount(n)}, {"projects", L::word(ProjectList::projectsText(n))}});
    };
    return {said(n == 1 ? "of {size} in 1 project. The bright part of each tile is safe to free: build folders, caches and copies."
                        : "of {size} in {n} projects. The bright part of each tile is safe to free: build folders, caches and copies.",
                 "من {size} في {projects}. الجزء المضيء من كل مربع آمن للإفراغ: مجلدات البناء والذاكرات المؤقتة والنسخ."),
            said(n == 1 ? "of {size} in 1 project." : "of {size} in {n} projects.", "من {size} في {projects}.")};
}

std::string heroDetail(const Scan::Outcome& result, bool measuring) {
    if (result.projects.empty())
        return L::t("No code projects were found yet. Add the folder where you keep your code.",
                    "لم يُعثر على مشاريع شيفرة بعد. أضف المجلد الذي تحفظ فيه شيفرتك.");
    // Space that belongs to no single project: the derived data, if there is any, plus the caches,
    // with negative sizes as 0. Derived data of 300 and caches of 200 and -1 give 500.
    std::int64_t extra = result.derivedData ? std::max<std::int64_t>(result.derivedData->size, 0) : 0;
    for (const auto& c : result.caches) extra += std::max<std::int64_t>(c.size, 0);
    std::string text = Advice::headline(result.projects, extra);
    // Both texts start with a space because they are joined straight onto the headline.
    if (measuring) text += L::t(" Still measuring some big folders.", " ما زلنا نقيس بعض المجلدات الكبيرة.");
    return text;
}

}  // namespace

Bar dockerBar(const std::optional<Docker::Leftovers>& docker, Section section, bool folderChosen) {
    Bar bar;
    // Without Docker figures the bar goes back as it was constructed, with no text filled in.
    if (!docker) return bar;
    // Visibility is decided apart from the texts, which are filled in below even for a hidden bar.
    bar.visible = docker->total() >= dockerBarFrom && section == Section::overview && !folderChosen;
    bar.title = L::format("Docker has {size} it doesn't use", "لدى Docker {size} لا يستخدمها",
                          {{"size", L::word(Bytes::text(docker->total()))}});
    bar.detail = docker->buildCache > 0
                     ? L::t("Images no container uses, and its build cache. Containers and volumes are never touched.",
                            "صور لا تستخدمها أي حاوية، وذاكرة البناء المؤقتة. لا تُمس الحاويات ووحدات التخزين أبدًا.")
                     : L::t("Images no container uses. Containers and volumes are never touched.",
                            "صور لا تستخدمها أي حاوية. لا تُمس الحاويات ووحدات التخزين أبدًا.");
    bar.button = L::t("Clear…", "امسح…");
    return bar;
}

namespace {

// Where the unsaved work is: the two projects with the most, then how many more.
std::string attentionDetail(const std::vector<const Project*>& list) {
    // The list must not be empty and must already be sorted with the most unsaved changes first:
    // list[0] is read without a check. attention ensures both before it calls this.
    const L::Value first = L::name(list[0]->name());
    if (list.size() == 1)
        return L::format("In {a}. Save them online before anything else.", "في {a}. احفظها على الإنترنت قبل أي شيء آخر.",
                         {{"a", first}});
    const L::Value second = L::name(list[1]->name());
    if (list.size() == 2)
        return L::format("In {a} and {b}. Save them online before anything else.",
                         "في {a} و{b}. احفظها على الإنترنت قبل أي شيء آخر.", {{"a", first}, {"b", second}});
    // Two names are spelled out and the rest are counted: five projects give two names and "3
    // more" (5 - 2).
    return L::format("In {a} and {b} and {n} more. Save them online before anything else.",
                     "في {a} و{b} و{n} غيرها. احفظها على الإنترنت قبل أي شيء آخر.",
                     {{"a", first}, {"b", second}, {"n", amount(static_cast<std::int64_t>(list.size() - 2))}});
}

}  // namespace

Bar attention(const std::vector<Project>& projects, Section section, bool folderChosen, std::optional<std::string>& project) {
    Bar bar;
    // Holds pointers into projects, so sorting moves no Project objects; they are valid only while
    // that vector stays unchanged.
    std::vector<const Project*> list;
    for (const auto& p : projects) {
        if (p.notSaved() > 0) list.push_back(&p);
    }
    // This return leaves the caller's project argument as it was.
    if (list.empty()) return bar;
    // Equal counts keep their order from projects: unsaved counts of 2, 5, 2 become 5, then the
    // first 2, then the second.
    std::stable_sort(list.begin(), list.end(), [](const Project* a, const Project* b) { return a->notSaved() > b->notSaved(); });
    int changes = 0;
    // Each listed project adds at least 1, so the texts below never have to word a count of 0.
    for (const auto* p : list) changes += p->notSaved();
    bar.visible = section == Section::overview && !folderChosen;
    bar.title = L::format(changes == 1 ? "1 saved change exists only on this computer" : "{n} saved changes exist only on this computer",
                          "{changes} على هذا الحاسوب فقط",
                          {{"n", amount(changes)},
                           {"changes", L::word(L::count(changes, "", "", "تغيير محفوظ واحد", "تغييران محفوظان", "تغييرات محفوظة",
                                                        "تغييرًا محفوظًا"))}});
    bar.detail = attentionDetail(list);
    bar.button = L::t("Save online…", "احفظ على الإنترنت…");
    // Set even when the bar is hidden, so the id names the project with the most unsaved changes
    // in whatever section is open.
    project = list[0]->id();
    return bar;
}

std::map<Section, int> counts(const std::vector<Project>& projects, const std::vector<Project>& everything, int gitHubRepos,
                              int trashCount) {
    std::map<Section, int> c;
    // The overview, spaceToFree and spareCopies counts come from everything; notPushed,
    // notBackedUp, duplicates and untouched come from projects. When the lists differ, the numbers
    // aren't parts of one total.
    c[Section::overview] = static_cast<int>(everything.size());
    c[Section::github] = gitHubRepos;
    c[Section::trash] = trashCount;
    // Counts projects, not changes: one project with 7 unsaved changes adds 1 here, while the
    // attention bar's title counts all 7.
    c[Section::notPushed] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.notSaved() > 0; }));
    c[Section::notBackedUp] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.notBackedUp(); }));
    c[Section::spaceToFree] = static_cast<int>(std::count_if(everything.begin(), everything.end(), [](const Project& p) { return p.clutterSize() > 0; }));
    int spare = 0;
    // Busy worktrees are held in a list of their own, outside the clutter, so both are added: 2 in
    // the clutter and 1 busy give 3.
    for (const auto& p : everything) spare += worktreeCount(p) + static_cast<int>(p.busyWorktrees.size());
    c[Section::spareCopies] = spare;
    c[Section::duplicates] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.isDuplicate(); }));
    c[Section::untouched] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.isUntouched(); }));
    return c;
}

std::string footer(int projects, const std::optional<platform::TimePoint>& lastLooked, platform::TimePoint now) {
    std::string text = L::format(projects == 1 ? "Checked 1 project" : "Checked {n} projects", "فُحص {projects}",
                                 {{"n", amount(projects)}, {"projects", L::word(ProjectList::projectsText(projects))}});
    if (lastLooked) {
        text += L::separator();
        // 59 seconds still reads as just now, and 60 goes to L::ago. A last look later than now
        // gives a negative difference and also reads as just now.
        text += now - *lastLooked < std::chrono::seconds(60) ? L::t("just now", "الآن") : L::ago(*lastLooked, now);
    }
    return text;
}

bool trashCountFresh(const std::optional<TrashCounted>& cached, const std::optional<platform::TimePoint>& stamp,
                     platform::TimePoint now) {
    // Two absent stamps compare equal, so then the age alone decides; a stamp on one side only
    // makes the count stale. An age of exactly 5 s is already too old.
    return cached && cached->stamp == stamp && now - cached->at < std::chrono::seconds(5);
}

namespace {

// Before the first scan answers, an empty result means "not looked yet", not
// "nothing found": nothing counted from it is shown, only what is known
// without it (the Trash, from the journal; GitHub's rows, from the account).
void looking(Shown& s, int trashCount, int gitHubRepos) {
    s.looking = true;
    s.freeTitle = L::t("Free up", "أفرغ");
    s.freeEnabled = false;
    s.backUpEnabled = false;
    // Replaces the whole map, so the sections counted from projects are absent from it instead of
    // showing 0.
    s.counts = {{Section::trash, trashCount}, {Section::github, gitHubRepos}};
}

}  // namespace

Shown compute(const Input& in) {
    // The caller must set both pointers: they are null by default and are dereferenced at once.
    const Scan::Outcome& result = *in.result;
    const std::vector<Project>& everything = *in.everything;
    const std::vector<Project>& projects = result.projects;
    Shown s;
    s.free = result.clutterSize();
    for (const auto& p : projects) s.onlyHere += p.notSaved();
    if (in.demo) {
        // Demo mode shows four fixed values and ends the line at the real amount that can be freed
        // now.
        s.history = {9'800'000'000, 11'200'000'000, 4'100'000'000, 6'300'000'000, s.free};
        // The demo figure has a floor: 3,000,000,000 freed here shows as 14,600,000,000, while
        // 20,000,000,000 shows as it is.
        s.freed = static_cast<double>(std::max<std::int64_t>(in.freedHere, 14'600'000'000));
    } else {
        s.history = in.history;
        s.freed = static_cast<double>(in.freedEverywhere);
    }
    s.sparklineHidden = s.history.size() < 2;
    // Outside demo mode, either a freed total other than 0 or two history values are enough to
    // keep the card.
    s.freedCardHidden = !in.demo && s.freed == 0 && s.history.size() < 2;
    const bool folderChosen = in.folderFilter.has_value();
    s.docker = dockerBar(in.docker, in.section, folderChosen);
    std::vector<TreemapLayout::Source> sources;
    // A tile's size is the project's own size plus its worktrees, so a size of 1,000 with 300 in
    // worktrees gives 1,300. A negative project size counts as 0 before the worktrees are added.
    for (const auto& p : everything) sources.push_back({p.name(), std::max<std::int64_t>(p.size, 0) + worktreeBytes(p), p.clutterSize()});
    s.tiles = TreemapLayout::items(sources, 6);
    // Needs s.tiles, so the layout has to be done first.
    std::tie(s.heroOf, s.heroOfShort) = heroOf(everything, s.tiles);
    s.heroDetail = heroDetail(result, in.measuring);
    if (s.free >= 1) {
        s.freeTitle = L::format("Free up {size}", "أفرغ {size}", {{"size", L::word(Bytes::text(s.free))}});
    } else {
        s.freeTitle = L::t("Nothing to free", "لا شيء لإفراغه");
    }
    // Switches at the same point as the title above, since s.free is a whole number: 0 gives
    // "Nothing to free" and a disabled button.
    s.freeEnabled = s.free > 0;
    s.backUpEnabled = std::any_of(projects.begin(), projects.end(), [](const Project& p) { return p.hasGit; });
    // Counts pieces of clutter, not projects: two projects with 3 and 4 pieces give 7.
    for (const auto& p : everything) s.rebuild += static_cast<int>(p.clutter.size());
    for (const auto& p : projects) {
        if (p.notSaved() > 0) ++s.notPushed;
        // counts has no hasGit test for notBackedUp, so this figure can be lower than the
        // sidebar's.
        if (p.hasGit && p.notBackedUp()) ++s.noRemote;
        if (p.isDuplicate()) ++s.duplicates;
    }
    s.attention = attention(projects, in.section, folderChosen, s.attentionProject);
    s.counts = counts(projects, everything, in.gitHubRepos, in.trashCount);
    if (!projects.empty()) {
        const int n = static_cast<int>(everything.size());
        s.searchPlaceholder = L::format("Search {n} projects", "ابحث في {projects}",
                                        {{"n", amount(n)}, {"projects", L::word(ProjectList::projectsText(n))}});
    } else {
        s.searchPlaceholder = L::t("Search projects", "ابحث في المشاريع");
    }
    s.footer = footer(static_cast<int>(projects.size()), in.lastLooked, in.now);
    // Has to come after the title, buttons and counts are set, because it overwrites them.
    if (in.looking) looking(s, in.trashCount, in.gitHubRepos);
    return s;
}

}  // namespace Summary
