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

// The search as typed, trimmed of blanks (not line breaks) and lower-cased.
std::string searchKey(const std::string& typed);
bool matches(const std::string& name, const std::string& key);

struct Query {
    Filter filter = Filter::all;
    Sidebar::Section section = Sidebar::Section::overview;
    std::optional<std::string> folderFilter;
    std::string searchKey;  // already through searchKey()
};

// The list's entries made ready once per scan result (on the worker that
// made the result, where it comes from a scan), so that a later refresh -- a
// filter, a section, a keystroke of the search -- only picks and orders
// indices: no project is copied, no name is collated or lower-cased again.
struct Catalog {
    std::vector<Project> entries;         // everything(), in that order
    std::size_t projects = 0;             // the first entries: the scan's projects
    std::vector<std::int64_t> clutter;    // each entry's clutterSize()
    std::vector<int> notSaved;            // each entry's notSaved()
    std::vector<std::optional<platform::TimePoint>> touched;  // each entry's lastTouched()
    std::vector<int> nameRank;            // place in natural order of the names (equal names: scan order)
    std::vector<std::string> folded;      // each name lower-cased, as the search compares it
};
Catalog catalog(std::vector<Project> entries, const NameLess& nameLess);
// The catalog of everything(result, cachesFolder).
Catalog catalog(const Scan::Outcome& result, const std::string& cachesFolder, const NameLess& nameLess);
// The scan's projects as the catalog holds them.
std::vector<Project> projects(const Catalog& catalog);

// The project rows of the query, as indices into the catalog; nothing for
// the storage and Trash pages. The filter's order, stable: clutter size
// descending then name (default); notPushed by changes only here first;
// untouched oldest first, no date last.
std::vector<std::size_t> shownIndices(const Catalog& catalog, const Query& query);
// GitHub rows show under the github filter, or under `all` on the overview
// with no folder chosen; the search narrows them by full name.
std::vector<GitHub::Repo> shownRepos(const std::vector<GitHub::Repo>& repos, const Query& query);
std::int64_t largestClutter(const Catalog& catalog, const std::vector<std::size_t>& shown);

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

// What a list row's key names: a project or shared-folder entry (by its id)
// or a GitHub repository (by its full name). The list and its rows keep keys
// as text; this writes and reads that text.
struct RowKey {
    enum class Kind { project, repository };
    Kind kind = Kind::project;
    std::string name;

    static RowKey project(std::string id) { return {Kind::project, std::move(id)}; }
    static RowKey repository(std::string fullName) { return {Kind::repository, std::move(fullName)}; }
    static RowKey read(const std::string& text);
    std::string text() const;
    bool isRepository() const { return kind == Kind::repository; }
    bool operator==(const RowKey&) const = default;
};

}  // namespace ProjectList
