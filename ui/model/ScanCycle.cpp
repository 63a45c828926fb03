/*
 * Builds the list of folders to scan, words the scan's steps for the page, and works out how long
 * a result must wait. starting() and progress() share one scale for the bar: 0.03 at the start, at
 * most 0.4 while projects are found, then from 0.4 to 1 while they are read. Only AfterScan keeps
 * state, its queue of callbacks.
 */
#include "ui/model/ScanCycle.h"

#include "language/L.h"
#include "platform/Files.h"
#include "ui/model/ProjectList.h"

#include <algorithm>
#include <set>

namespace ScanCycle {

std::vector<std::string> roots(const std::vector<std::string>& usual, const std::vector<std::string>& homeProjects,
                               const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto* list : {&usual, &homeProjects, &extra}) {
        for (const auto& r : *list) {
            // Repeats are found by the standardized path, but the root is kept as first written,
            // so the earliest list decides the spelling.
            if (seen.insert(platform::files::standardize(r)).second) out.push_back(r);
        }
    }
    return out;
}

std::vector<std::string> added(const std::vector<std::string>& extra, const std::vector<std::string>& chosen) {
    std::vector<std::string> out = extra;
    for (const auto& c : chosen) {
        // Compares the plain text against the growing list, so a folder chosen twice at once is
        // also added only once.
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

namespace {

// "3 projects", "٣ مشاريع": the count in the language's digits with its word.
L::Value projects(int n) { return L::word(ProjectList::projectsText(n)); }

std::string lastComponent(const std::string& path) {
    const std::string p = platform::files::standardize(path);
    const auto slash = p.find_last_of('/');
    // The root "/" is returned whole, since cutting after its slash would leave an empty name.
    return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}
}  // namespace

std::string nameLine(const std::vector<std::string>& roots) {
    std::string names;
    for (std::size_t i = 0; i < roots.size() && i < 5; ++i) names += (i ? L::separator() : "") + L::isolate(lastComponent(roots[i]));
    // Five roots or fewer need no tail; seven give five names and "2 more".
    if (roots.size() < 6) return names;
    // Each name is isolated already; the list keeps the sentence's direction.
    return L::format("{names} and {more} more", "{names} و{more} غيرها",
                     {{"names", L::Value{names, true, false}},
                      {"more", L::number(static_cast<std::int64_t>(roots.size() - 5))}});
}

Progress starting(const std::vector<std::string>& roots) { return {L::t("Starting", "جارٍ البدء"), nameLine(roots), 0.03}; }

Progress progress(const Scan::Step& step) {
    if (const auto* found = std::get_if<Scan::Found>(&step)) {
        const int n = found->count;
        Progress p;
        p.count = L::format("Found {projects}", "عُثر على {projects}", {{"projects", projects(n)}});
        p.name = found->name;
        // The total is unknown here, so the bar moves 0.01 per project: 10 found gives 0.13, and
        // from 37 on it stays at 0.4.
        p.fraction = std::min(0.03 + 0.01 * n, 0.4);
        return p;
    }
    const auto& reading = std::get<Scan::Reading>(step);
    Progress p;
    p.count = L::format("Checking {done} of {of}", "جارٍ فحص {done} من {of}",
                        {{"done", L::number(reading.done)}, {"of", L::number(reading.of)}});
    p.name = reading.name;
    // A total of zero counts as one, which avoids dividing by zero. Reading 5 of 20 gives 0.4 +
    // 0.6 * 5 / 20 = 0.55.
    const double total = reading.of < 2 ? 1.0 : reading.of;
    p.fraction = 0.4 + 0.6 * reading.done / total;
    return p;
}

std::string checking(int total) {
    return L::format("Checking {projects}", "جارٍ فحص {projects}", {{"projects", projects(total)}});
}

std::string checked(int count) {
    return L::format("{projects} checked", "فُحص {projects}", {{"projects", projects(count)}});
}

std::string looking() { return L::t("Looking for projects", "جارٍ البحث عن المشاريع"); }
std::string lookAgain() { return L::t("Look for projects again", "ابحث عن المشاريع مجددًا"); }

std::chrono::milliseconds applyDelay(std::chrono::milliseconds elapsed) {
    // A scan of 900 ms waits another 500 ms; one longer than 1400 ms would give a negative wait,
    // so it gets zero.
    return std::max(std::chrono::milliseconds(0), shortestShown - elapsed);
}

void AfterScan::runAll() {
    // The queue is emptied before the first call, so a callback that uses add() doesn't change the
    // vector being looped over and its addition waits for the next run.
    auto taken = std::move(waiting_);
    waiting_.clear();
    for (auto& callback : taken) callback();
}

}  // namespace ScanCycle
