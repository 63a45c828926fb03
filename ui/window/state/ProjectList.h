#pragma once
// The main window's project list as rules: which entries exist (the scan's
// projects and two entries for shared folders), which belong to a filter, in
// which order, what the search keeps, the per-folder counts and the empty
// state. Plain values in, plain values out.

#include "git/GitHubRepo.h"
#include "projects/Scan.h"
#include "ui/views/rules/SidebarRules.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ProjectList {

enum class Filter { all, clutter, notPushed, notBackedUp, duplicates, untouched, github, spareCopies };

Sidebar::Section sectionOf(Filter filter);
// The filter a list section stands for; none for storage and trash.
std::optional<Filter> filterOf(Sidebar::Section section);

// The scan's projects, then the Xcode build-products entry and the download
// caches entry (at `cachesFolder`), each only when the scan found the folder.
std::vector<Project> everything(const Scan::Outcome& result, const std::string& cachesFolder);

bool belongs(const Project& project, Filter filter);

// Names in the file manager's order (numbers by value, letter case aside).
using NameLess = std::function<bool(const std::string&, const std::string&)>;
// The filter's order, stable: clutter size descending then name (default);
// notPushed by changes only here first; untouched oldest first, no date last.
void sort(std::vector<Project>& projects, Filter filter, const NameLess& nameLess);

// The search as typed, trimmed of blanks (not line breaks) and lower-cased.
std::string searchKey(const std::string& typed);
bool matches(const std::string& name, const std::string& key);

struct Query {
    Filter filter = Filter::all;
    Sidebar::Section section = Sidebar::Section::overview;
    std::optional<std::string> folderFilter;
    std::string searchKey;  // already through searchKey()
};

// The project rows, in order: nothing for the storage and Trash pages.
std::vector<Project> shown(const std::vector<Project>& everything, const Query& query, const NameLess& nameLess);
// GitHub rows show under the github filter, or under `all` on the overview
// with no folder chosen; the search narrows them by full name.
std::vector<GitHub::Repo> shownRepos(const std::vector<GitHub::Repo>& repos, const Query& query);
std::int64_t largestClutter(const std::vector<Project>& shown);

// The sidebar's folder list: the project count under each root (a direct
// child of home counts under home; outside home, the parent folder), largest
// first, ties in path order, at most six.
std::vector<std::pair<std::string, int>> folderCounts(const std::vector<Project>& projects, const std::string& home);

// The name of the project a clutter folder belongs to.
std::string projectName(const Clutter& clutter, const std::vector<Project>& projects);

struct EmptyState {
    std::string symbol;
    std::string title;
    std::string message;
    bool addFolderButton = false;
    bool operator==(const EmptyState&) const = default;
};
// What an empty list says; none when the list has rows or is a page.
std::optional<EmptyState> emptyState(bool hasRows, Sidebar::Section section, bool noProjects, const std::string& typedSearch,
                                     const std::string& searchKey);

// The key to select after a rebuild: the selected one while still listed,
// else the first key, else none.
std::optional<std::string> reselect(const std::vector<std::string>& keys, const std::optional<std::string>& selected);

std::string projectsText(int n);
inline const std::string gitHubKeyPrefix = "github:";

}  // namespace ProjectList
