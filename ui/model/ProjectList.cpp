/*
 * Turns a scan result into the rows the window lists. everything appends entries for the shared
 * build folder and the tool caches, catalog works out names, sizes and sort ranks once, and
 * shownIndices filters and sorts row numbers for each query. The catalog's vectors run parallel to
 * its entries, so an index only has meaning with the catalog it came from. The remaining functions
 * cover repositories, folder counts, empty messages and keeping a selection across refreshes.
 */
#include "ui/model/ProjectList.h"

#include "language/L.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace ProjectList {

using Sidebar::Section;

// The switch has no default, so a compiler can warn when a new filter is left out; the last return
// only covers values outside the enumeration.
Section sectionOf(Filter filter) {
    switch (filter) {
        case Filter::all: return Section::overview;
        case Filter::clutter: return Section::spaceToFree;
        case Filter::notPushed: return Section::notPushed;
        case Filter::notBackedUp: return Section::notBackedUp;
        case Filter::duplicates: return Section::duplicates;
        case Filter::untouched: return Section::untouched;
        case Filter::github: return Section::github;
        case Filter::spareCopies: return Section::spareCopies;
    }
    return Section::overview;
}

std::optional<Filter> filterOf(Section section) {
    // Inverts sectionOf by trying each filter, so the pairs are written down once. A filter
    // missing from this list would make its section return nothing.
    for (Filter f : {Filter::all, Filter::clutter, Filter::notPushed, Filter::notBackedUp, Filter::duplicates, Filter::untouched,
                     Filter::github, Filter::spareCopies}) {
        if (sectionOf(f) == section) return f;
    }
    return std::nullopt;
}

// The shared entries go after the scanned projects, and that order must hold: projects() recovers
// the scanned ones by taking the front of the list.
std::vector<Project> everything(const Scan::Outcome& result, const std::string& cachesFolder) {
    std::vector<Project> all = result.projects;
    if (result.derivedData) {
        Project xcode;
        xcode.url = result.derivedData->url;
        xcode.kinds = {ProjectKind::xcode};
        xcode.size = result.derivedData->size;
        xcode.clutter = {*result.derivedData};
        xcode.isXcodeCache = true;
        all.push_back(std::move(xcode));
    }
    if (!result.caches.empty()) {
        Project caches;
        caches.url = cachesFolder;
        caches.kinds = {ProjectKind::cmake};
        // A negative size counts as zero, so sizes of 500, -1 and 200 add up to 700 rather than
        // 699.
        for (const auto& c : result.caches) caches.size += std::max<std::int64_t>(c.size, 0);
        caches.clutter = result.caches;
        // The flag is set for the tool caches too, so it marks either shared entry, not just the
        // Xcode one.
        caches.isXcodeCache = true;
        caches.title = L::t("Download caches", "ذاكرات التنزيل المؤقتة");
        caches.cacheNote = L::t("Tools download again", "تعيد الأدوات تنزيلها");
        all.push_back(std::move(caches));
    }
    return all;
}

bool belongs(const Project& p, Filter filter) {
    switch (filter) {
        case Filter::all: return true;
        case Filter::clutter: return p.clutterSize() > 0;
        case Filter::notPushed: return p.notSaved() > 0;
        case Filter::notBackedUp: return p.notBackedUp();
        case Filter::duplicates: return p.isDuplicate();
        case Filter::untouched: return p.isUntouched();
        // No local project belongs here; the rows for this filter come from shownRepos.
        case Filter::github: return false;
        case Filter::spareCopies:
            return !p.busyWorktrees.empty() ||
                   std::any_of(p.clutter.begin(), p.clutter.end(), [](const Clutter& c) { return c.kind == Clutter::Kind::worktree; });
    }
    return false;
}

namespace {

icu::UnicodeString unicode(const std::string& s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// The root locale gives the same result in every user language; Turkish rules, for instance, would
// lower "I" to a dotless letter and break matches. Names and search keys both pass through here,
// so they compare alike.
std::string lowered(const std::string& s) {
    auto u = unicode(s);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

// Trims blanks at both ends, then lowers the rest: "  Shop " becomes "shop". Stepping by whole
// code points avoids splitting a surrogate pair. Input made only of blanks gives an empty key,
// which matches everything.
std::string searchKey(const std::string& typed) {
    auto u = unicode(typed);
    int32_t start = 0, end = u.length();
    while (start < end && u_isblank(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start && u_isblank(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
    std::string trimmed;
    icu::UnicodeString(u, start, end - start).toUTF8String(trimmed);
    return lowered(trimmed);
}

// Only the name is lowered here, so the key must already have come from searchKey; a capital left
// in it could keep it from matching.
bool matches(const std::string& name, const std::string& key) {
    return key.empty() || lowered(name).find(key) != std::string::npos;
}

Catalog catalog(std::vector<Project> entries, const NameLess& nameLess) {
    Catalog c;
    const std::size_t n = entries.size();
    std::vector<std::string> names;
    names.reserve(n);
    for (const auto& p : entries) {
        names.push_back(p.name());
        c.clutter.push_back(p.clutterSize());
        c.notSaved.push_back(p.notSaved());
        c.touched.push_back(p.lastTouched());
        c.folded.push_back(lowered(names.back()));
    }
    // The names are collated once, here, instead of at every refresh. Equal
    // names keep the scan's order, as they did when each refresh sorted by
    // name with a stable sort.
    std::vector<std::size_t> byName(n);
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) { return nameLess(names[a], names[b]); });
    c.nameRank.assign(n, 0);
    // Turns the sorted order into a rank per entry. Names b, c, a sort to indices 2, 0, 1, which
    // gives ranks 1, 2, 0. Each rank is unique, so comparing two of them always settles the order.
    for (std::size_t k = 0; k < n; ++k) c.nameRank[byName[k]] = static_cast<int>(k);
    c.entries = std::move(entries);
    return c;
}

Catalog catalog(const Scan::Outcome& result, const std::string& cachesFolder, const NameLess& nameLess) {
    Catalog c = catalog(everything(result, cachesFolder), nameLess);
    // Counts the scanned projects only, marking where the appended shared entries begin.
    c.projects = result.projects.size();
    return c;
}

// With five scanned projects and both shared entries the catalog holds seven, and the first five
// are copied out.
std::vector<Project> projects(const Catalog& catalog) {
    return {catalog.entries.begin(), catalog.entries.begin() + static_cast<std::ptrdiff_t>(catalog.projects)};
}

namespace {

bool inFolder(const Project& p, const std::optional<std::string>& folder) {
    return !folder || p.url == *folder || p.url.rfind(*folder + "/", 0) == 0;
}

// The names' collated order is the catalog's rank: no collator here.
void sortRows(std::vector<std::size_t>& rows, const Catalog& c, Filter filter) {
    // Larger clutter comes first and the name rank settles ties.
    auto byDefault = [&](std::size_t a, std::size_t b) {
        if (c.clutter[a] != c.clutter[b]) return c.clutter[a] > c.clutter[b];
        return c.nameRank[a] < c.nameRank[b];
    };
    if (filter == Filter::untouched) {
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
            // The longest untouched come first and entries without a date go last. Two undated
            // entries compare as equal, as a valid ordering requires, and the stable sort keeps
            // their catalog order.
            if (!c.touched[a]) return false;
            if (!c.touched[b]) return true;
            return *c.touched[a] < *c.touched[b];
        });
        return;
    }
    if (filter == Filter::notPushed) {
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
            if (c.notSaved[a] != c.notSaved[b]) return c.notSaved[a] > c.notSaved[b];
            return byDefault(a, b);
        });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), byDefault);
}

}  // namespace

std::vector<std::size_t> shownIndices(const Catalog& c, const Query& query) {
    // A place in the sidebar lists no projects, so the filter is not consulted.
    if (Sidebar::isPlace(query.section)) return {};
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const Project& p = c.entries[i];
        if (!belongs(p, query.filter) || !inFolder(p, query.folderFilter)) continue;
        // A stable sort keeps the survivors' order, so the search may narrow first.
        if (!query.searchKey.empty() && c.folded[i].find(query.searchKey) == std::string::npos) continue;
        rows.push_back(i);
    }
    sortRows(rows, c, query.filter);
    return rows;
}

std::vector<GitHub::Repo> shownRepos(const std::vector<GitHub::Repo>& repos, const Query& query) {
    // Repositories have no local path, so a folder filter hides them from the overview; the GitHub
    // filter shows them regardless.
    const bool show = query.filter == Filter::github ||
                      (query.filter == Filter::all && query.section == Section::overview && !query.folderFilter);
    if (!show) return {};
    std::vector<GitHub::Repo> out;
    for (const auto& r : repos) {
        if (matches(r.fullName, query.searchKey)) out.push_back(r);
    }
    return out;
}

std::int64_t largestClutter(const Catalog& catalog, const std::vector<std::size_t>& shown) {
    // Starting at zero means an empty list gives 0.
    std::int64_t most = 0;
    for (std::size_t i : shown) most = std::max(most, catalog.clutter[i]);
    return most;
}

// Groups projects by the first folder below home, or by parent folder elsewhere. With home /h,
// /h/Code/web/app counts under /h/Code, while /srv/x/app counts under /srv/x.
std::vector<std::pair<std::string, int>> folderCounts(const std::vector<Project>& projects, const std::string& home) {
    std::map<std::string, int> counts;
    for (const auto& p : projects) {
        const std::string& path = p.url;
        std::string root;
        if (path.rfind(home + "/", 0) == 0) {
            const std::string rest = path.substr(home.size() + 1);
            std::string first;
            // Looks for the first non-empty piece, so a doubled slash as in /h//Code/app still
            // gives Code.
            for (std::size_t i = 0; i <= rest.size();) {
                const auto slash = rest.find('/', i);
                const std::string piece = rest.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
                if (!piece.empty()) {
                    first = piece;
                    break;
                }
                if (slash == std::string::npos) break;
                i = slash + 1;
            }
            root = home + "/" + first;
            // A project directly in home, such as /h/app, would otherwise form a group named after
            // itself.
            if (root == path) root = home;
        } else {
            const auto slash = path.find_last_of('/');
            // The parent of /app is "/", which plain cutting at the slash would turn into an empty
            // string.
            root = slash == std::string::npos ? path : (slash == 0 ? "/" : path.substr(0, slash));
        }
        ++counts[root];
    }
    std::vector<std::pair<std::string, int>> out(counts.begin(), counts.end());
    // The map hands over its entries in path order and the stable sort keeps that order among
    // equal counts, so the six that remain do not vary between calls.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (out.size() > 6) out.resize(6);
    return out;
}

std::string projectName(const Clutter& clutter, const std::vector<Project>& projects) {
    // The shared kinds are answered before the path search, since their names do not depend on a
    // project. Other clutter outside every project folder, such as a worktree kept elsewhere,
    // gives an empty string.
    if (clutter.kind == Clutter::Kind::derivedData) return "Xcode";
    if (clutter.kind == Clutter::Kind::toolCache) return L::t("Download cache", "ذاكرة التنزيل المؤقتة");
    for (const auto& p : projects) {
        if (clutter.url.rfind(p.url + "/", 0) == 0) return p.name();
    }
    return {};
}

std::optional<EmptyState> emptyState(bool hasRows, Section section, bool noProjects, const std::string& typedSearch,
                                     const std::string& key) {
    // The checks run from the broadest cause down: without projects, a search is not blamed for
    // the empty list. The key decides whether a search is active, but the message shows the text
    // as typed.
    if (hasRows || Sidebar::isPlace(section)) return std::nullopt;
    if (noProjects)
        return EmptyState{"folder", L::t("No projects yet", "لا مشاريع بعد"),
                          L::t("Use Add Folder to show where your code lives. Projects are only read.",
                               "استخدم «أضف مجلدًا» لتحديد مكان شيفرتك. المشاريع تُقرأ فقط."),
                          true};
    if (!key.empty())
        return EmptyState{"magnifyingglass", L::t("No matches", "لا نتائج"),
                          L::format("No projects match \u201C{search}\u201D.", "لا مشاريع تطابق «{search}».",
                                    {{"search", L::name(typedSearch)}}),
                          false};
    return EmptyState{"checkmark.seal", L::t("Nothing here", "لا شيء هنا"),
                      L::t("That part is in good order.", "هذا الجزء في حال جيدة."), false};
}

std::optional<std::string> reselect(const std::vector<std::string>& keys, const std::optional<std::string>& selected) {
    // A selection survives while its row is still listed; otherwise the first row takes over, or
    // nothing when the list is empty.
    if (selected && std::find(keys.begin(), keys.end(), *selected) != keys.end()) return selected;
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

std::string projectsText(int n) {
    return L::count(n, "project", "projects", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا");
}

namespace {

// A project's id is its folder path (or a shared folder's), never this.
const std::string repositoryPrefix = "github:";

}  // namespace

// Reverses text(): "github:me/app" becomes a repository named me/app, and text without the prefix
// is taken as a project id.
RowKey RowKey::read(const std::string& text) {
    if (text.rfind(repositoryPrefix, 0) == 0) return repository(text.substr(repositoryPrefix.size()));
    return project(text);
}

std::string RowKey::text() const { return isRepository() ? repositoryPrefix + name : name; }

}  // namespace ProjectList
