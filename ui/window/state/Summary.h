#pragma once
// Every figure and sentence of the dashboard and the sidebar, computed from
// the scan result and the window's state. The window hands each piece to
// its view; nothing here touches a view.

#include "cleanup/Docker.h"
#include "projects/Scan.h"
#include "ui/views/rules/DashboardFigures.h"
#include "ui/views/rules/SidebarRules.h"
#include "ui/views/rules/TreemapLayout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Summary {

struct Input {
    const Scan::Outcome* result = nullptr;
    const std::vector<Project>* everything = nullptr;
    int gitHubRepos = 0;
    Sidebar::Section section = Sidebar::Section::overview;
    std::optional<std::string> folderFilter;
    bool measuring = false;
    bool demo = false;
    std::vector<std::int64_t> history;       // the space history's values (outside demo mode)
    std::int64_t freedEverywhere = 0;        // outside demo mode
    std::int64_t freedHere = 0;              // this computer's total, for demo mode
    std::optional<Docker::Leftovers> docker;
    std::optional<platform::TimePoint> lastLooked;
    platform::TimePoint now{};
    int trashCount = 0;
    // No scan has answered yet: the projects are not known, so nothing that
    // is counted from them is shown as a number.
    bool looking = false;
};

// What the dashboard, the top bar and the sidebar show: the views' own value,
// filled here.
using Bar = DashboardFigures::Bar;
using Shown = DashboardFigures;

Shown compute(const Input& in);

// The Docker bar: shown on the overview with no folder chosen when Docker
// has at least 100,000,000 bytes it doesn't use.
Bar dockerBar(const std::optional<Docker::Leftovers>& docker, Sidebar::Section section, bool folderChosen);

// Saved changes only on this computer: the projects with such changes, most
// first (stable), and the bar's texts.
Bar attention(const std::vector<Project>& projects, Sidebar::Section section, bool folderChosen,
              std::optional<std::string>& project);

// The sidebar's counts.
std::map<Sidebar::Section, int> counts(const std::vector<Project>& projects, const std::vector<Project>& everything,
                                       int gitHubRepos, int trashCount);

// "Checked 3 projects · just now".
std::string footer(int projects, const std::optional<platform::TimePoint>& lastLooked, platform::TimePoint now);

// The Trash count is read again when the cached one is 5 s old or the
// journal file's date changed.
struct TrashCounted {
    platform::TimePoint at;
    std::optional<platform::TimePoint> stamp;
    int count = 0;
};
bool trashCountFresh(const std::optional<TrashCounted>& cached, const std::optional<platform::TimePoint>& stamp,
                     platform::TimePoint now);

}  // namespace Summary
