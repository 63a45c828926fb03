#include "ui/window/state/Summary.h"

#include "language/L.h"
#include "projects/Advice.h"
#include "projects/Bytes.h"
#include "ui/window/state/ProjectList.h"

#include <algorithm>

namespace Summary {

using Sidebar::Section;

namespace {

constexpr std::int64_t dockerBarFrom = 100'000'000;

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

std::string heroOf(const std::vector<Project>& everything, const std::vector<TreemapLayout::Item>& tiles) {
    if (everything.empty()) return L::t("No projects yet", "لا مشاريع بعد");
    std::int64_t total = 0;
    for (const auto& t : tiles) total += t.size;
    const std::string bytes = Bytes::text(total);
    const int n = static_cast<int>(everything.size());
    const std::string en = n == 1 ? std::string("1 project") : std::to_string(n) + " projects";
    return L::t("of " + bytes + " in " + en + ". The bright part of each tile is safe to free: build folders, caches and copies.",
                "من " + bytes + " في " + ProjectList::projectsText(n) +
                    ". الجزء المضيء من كل مربع آمن للإفراغ: مجلدات البناء والذاكرات المؤقتة والنسخ.");
}

std::string heroDetail(const Scan::Result& result, bool measuring) {
    if (result.projects.empty())
        return L::t("No code projects were found yet. Add the folder where you keep your code.",
                    "لم يُعثر على مشاريع شيفرة بعد. أضف المجلد الذي تحفظ فيه شيفرتك.");
    std::int64_t extra = result.derivedData ? std::max<std::int64_t>(result.derivedData->size, 0) : 0;
    for (const auto& c : result.caches) extra += std::max<std::int64_t>(c.size, 0);
    std::string text = Advice::headline(result.projects, extra);
    if (measuring) text += L::t(" Still measuring some big folders.", " ما زلنا نقيس بعض المجلدات الكبيرة.");
    return text;
}

}  // namespace

Bar dockerBar(const std::optional<Docker::Leftovers>& docker, Section section, bool folderChosen) {
    Bar bar;
    if (!docker) return bar;
    bar.visible = docker->total() >= dockerBarFrom && section == Section::overview && !folderChosen;
    const std::string bytes = Bytes::text(docker->total());
    bar.title = L::t("Docker has " + bytes + " it doesn't use", "لدى Docker " + bytes + " لا يستخدمها");
    const bool cache = docker->buildCache > 0;
    bar.detail = L::t(std::string("Images no container uses") + (cache ? ", and its build cache" : "") +
                          ". Containers and volumes are never touched.",
                      std::string("صور لا تستخدمها أي حاوية") + (cache ? "، وذاكرة البناء المؤقتة" : "") +
                          ". لا تُمس الحاويات ووحدات التخزين أبدًا.");
    bar.button = L::t("Clear…", "امسح…");
    return bar;
}

Bar attention(const std::vector<Project>& projects, Section section, bool folderChosen, std::optional<std::string>& project) {
    Bar bar;
    std::vector<const Project*> list;
    for (const auto& p : projects) {
        if (p.notSaved() > 0) list.push_back(&p);
    }
    if (list.empty()) return bar;
    std::stable_sort(list.begin(), list.end(), [](const Project* a, const Project* b) { return a->notSaved() > b->notSaved(); });
    int changes = 0;
    for (const auto* p : list) changes += p->notSaved();
    bar.visible = section == Section::overview && !folderChosen;
    std::string en = list[0]->name(), ar = list[0]->name();
    if (list.size() >= 2) {
        en += " and " + list[1]->name();
        ar += " و" + list[1]->name();
    }
    if (list.size() >= 3) {
        const std::string more = std::to_string(list.size() - 2);
        en += " and " + more + " more";
        ar += " و" + more + " غيرها";
    }
    bar.title = L::t(changes == 1 ? std::string("1 saved change exists only on this Mac")
                                  : std::to_string(changes) + " saved changes exist only on this Mac",
                     L::count(changes, "", "", "تغيير محفوظ واحد", "تغييران محفوظان", "تغييرات محفوظة", "تغييرًا محفوظًا") +
                         " على هذا الماك فقط");
    bar.detail = L::t("In " + en + ". Save them online before anything else.", "في " + ar + ". احفظها على الإنترنت قبل أي شيء آخر.");
    bar.button = L::t("Save online…", "احفظ على الإنترنت…");
    project = list[0]->id();
    return bar;
}

std::map<Section, int> counts(const std::vector<Project>& projects, const std::vector<Project>& everything, int gitHubRepos,
                              int trashCount) {
    std::map<Section, int> c;
    c[Section::overview] = static_cast<int>(everything.size());
    c[Section::github] = gitHubRepos;
    c[Section::trash] = trashCount;
    c[Section::notPushed] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.notSaved() > 0; }));
    c[Section::notBackedUp] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.notBackedUp(); }));
    c[Section::spaceToFree] = static_cast<int>(std::count_if(everything.begin(), everything.end(), [](const Project& p) { return p.clutterSize() > 0; }));
    int spare = 0;
    for (const auto& p : everything) spare += worktreeCount(p) + static_cast<int>(p.busyWorktrees.size());
    c[Section::spareCopies] = spare;
    c[Section::duplicates] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.isDuplicate(); }));
    c[Section::untouched] = static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const Project& p) { return p.isUntouched(); }));
    return c;
}

std::string footer(int projects, const std::optional<platform::TimePoint>& lastLooked, platform::TimePoint now) {
    std::string text = L::t(projects == 1 ? std::string("Checked 1 project") : "Checked " + std::to_string(projects) + " projects",
                            "فُحص " + ProjectList::projectsText(projects));
    if (lastLooked) {
        text += " · ";
        text += now - *lastLooked < std::chrono::seconds(60) ? L::t("just now", "الآن") : L::ago(*lastLooked, now);
    }
    return text;
}

bool trashCountFresh(const std::optional<TrashCounted>& cached, const std::optional<platform::TimePoint>& stamp,
                     platform::TimePoint now) {
    return cached && cached->stamp == stamp && now - cached->at < std::chrono::seconds(5);
}

Shown compute(const Input& in) {
    const Scan::Result& result = *in.result;
    const std::vector<Project>& everything = *in.everything;
    const std::vector<Project>& projects = result.projects;
    Shown s;
    s.free = result.clutterSize();
    for (const auto& p : projects) s.onlyHere += p.notSaved();
    if (in.demo) {
        s.history = {9'800'000'000, 11'200'000'000, 4'100'000'000, 6'300'000'000, s.free};
        s.freed = static_cast<double>(std::max<std::int64_t>(in.freedHere, 14'600'000'000));
    } else {
        s.history = in.history;
        s.freed = static_cast<double>(in.freedEverywhere);
    }
    s.sparklineHidden = s.history.size() < 2;
    s.freedCardHidden = !in.demo && s.freed == 0 && s.history.size() < 2;
    const bool folderChosen = in.folderFilter.has_value();
    s.docker = dockerBar(in.docker, in.section, folderChosen);
    std::vector<TreemapLayout::Source> sources;
    for (const auto& p : everything) sources.push_back({p.name(), std::max<std::int64_t>(p.size, 0) + worktreeBytes(p), p.clutterSize()});
    s.tiles = TreemapLayout::items(sources, 6);
    s.heroOf = heroOf(everything, s.tiles);
    s.heroDetail = heroDetail(result, in.measuring);
    if (s.free >= 1) {
        const std::string bytes = Bytes::text(s.free);
        s.freeTitle = L::t("Free up " + bytes, "أفرغ " + bytes);
    } else {
        s.freeTitle = L::t("Nothing to free", "لا شيء لإفراغه");
    }
    s.freeEnabled = s.free > 0;
    s.backUpEnabled = std::any_of(projects.begin(), projects.end(), [](const Project& p) { return p.hasGit; });
    for (const auto& p : everything) s.rebuild += static_cast<int>(p.clutter.size());
    for (const auto& p : projects) {
        if (p.notSaved() > 0) ++s.notPushed;
        if (p.hasGit && p.notBackedUp()) ++s.noRemote;
        if (p.isDuplicate()) ++s.duplicates;
    }
    s.attention = attention(projects, in.section, folderChosen, s.attentionProject);
    s.counts = counts(projects, everything, in.gitHubRepos, in.trashCount);
    if (!projects.empty()) {
        const int n = static_cast<int>(everything.size());
        s.searchPlaceholder = L::t("Search " + std::to_string(n) + " projects", "ابحث في " + ProjectList::projectsText(n));
    } else {
        s.searchPlaceholder = L::t("Search projects", "ابحث في المشاريع");
    }
    s.footer = footer(static_cast<int>(projects.size()), in.lastLooked, in.now);
    return s;
}

}  // namespace Summary
