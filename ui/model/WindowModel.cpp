/*
 * Holds the window's state and reports changes to one listener. Each changing method finishes its
 * own state first and calls moved() last, because the listener runs inside that call and may read
 * or change the model again. Changes made in place to the result only mark the catalog as behind;
 * catalog() rebuilds it on the next request, and list() picks rows from it. The listed rows keep
 * the catalog they index, so they stay readable after the result changes.
 */
#include "ui/model/WindowModel.h"

#include "platform/Files.h"
#include "ui/model/Trashed.h"

WindowModel::WindowModel(std::string cachesFolder, ProjectList::NameLess nameLess)
    : cachesFolder_(std::move(cachesFolder)), nameLess_(std::move(nameLess)) {}

std::shared_ptr<const ProjectList::Catalog> WindowModel::catalog() const {
    if (catalogBehind_) {
        // A new object replaces the old one instead of altering it, so holders of the earlier
        // pointer keep a catalog that matches their indices.
        catalog_ = std::make_shared<const ProjectList::Catalog>(ProjectList::catalog(result_, cachesFolder_, nameLess_));
        catalogBehind_ = false;
    }
    return catalog_;
}

void WindowModel::resultChanged(bool fresh) {
    // Marked before the listener is called, so a refresh from there already gets the rebuilt
    // catalog.
    catalogBehind_ = true;
    moved(Touched::shown, fresh);
}

void WindowModel::applyScan(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog,
                            platform::TimePoint looked) {
    result_ = std::move(scanned);
    // Taken without a check, so the catalog must have been made from this same result; its indices
    // and entries are used as they are.
    catalog_ = std::move(catalog);
    catalogBehind_ = false;
    lastLooked_ = looked;
    answered_ = true;
    reports_.clear();
    moved(Touched::shown, true);
}

void WindowModel::load(Scan::Outcome scanned) {
    result_ = std::move(scanned);
    answered_ = true;
    resultChanged(false);
}

void WindowModel::mergeSizes(const std::vector<std::pair<std::string, std::int64_t>>& sizes) {
    // All sizes go in before the single notification, so the catalog is rebuilt at most once for
    // the batch.
    for (const auto& [folder, size] : sizes) Measuring::mergeSize(result_, folder, size);
    resultChanged(false);
}

void WindowModel::merge(const Measuring::Reread& fresh) {
    Measuring::merge(result_, fresh);
    for (const auto& p : fresh.projects) reports_.erase(p.id());
    resultChanged(true);
}

void WindowModel::applyTrashed(const TrashBatch& batch) {
    Trashed::apply(result_, reports_, batch);
    resultChanged(true);
}

void WindowModel::showSection(Sidebar::Section section) {
    section_ = section;
    // Storage and trash have no filter, so the previous one stays set while they are shown.
    if (const auto f = ProjectList::filterOf(section)) filter_ = *f;
    folderFilter_.reset();
    moved();
}

void WindowModel::showFolder(const std::string& path) {
    section_ = Sidebar::Section::overview;
    filter_ = ProjectList::Filter::all;
    folderFilter_ = path;
    moved();
}

void WindowModel::setSearch(const std::string& typed) {
    searchKey_ = ProjectList::searchKey(typed);
    moved();
}

const WindowModel::Listed& WindowModel::list() {
    // One pointer is held for the whole listing, so the indices and the keys come from the same
    // catalog.
    auto made = catalog();
    const auto q = query();
    listed_.rows = ProjectList::shownIndices(*made, q);
    listed_.repos = ProjectList::shownRepos(gitHubRepos_, q);
    listed_.keys.clear();
    listed_.keys.reserve(listed_.rows.size() + listed_.repos.size());
    for (std::size_t i : listed_.rows) listed_.keys.push_back(made->entries[i].id());
    // Repository keys follow the project keys, so a position below rows.size() is a project, and
    // the rest index `repos` after subtracting that size.
    for (const auto& r : listed_.repos) listed_.keys.push_back(ProjectList::RowKey::repository(r.fullName).text());
    listed_.catalog = std::move(made);
    // Reported as quiet because a listener that lists again on `shown` would otherwise call itself
    // without end.
    moved(Touched::quiet);
    return listed_;
}

std::vector<Project> WindowModel::listedProjects() const {
    std::vector<Project> out;
    out.reserve(listed_.rows.size());
    // Reads the listing's own catalog, as the current one may have other entries at these indices.
    for (std::size_t i : listed_.rows) out.push_back(listed_.catalog->entries[i]);
    return out;
}

void WindowModel::select(std::optional<std::string> key) {
    selected_ = std::move(key);
    moved(Touched::selection);
}

std::optional<ProjectList::RowKey> WindowModel::selection() const {
    if (!selected_) return std::nullopt;
    return ProjectList::RowKey::read(*selected_);
}

bool WindowModel::startReport(const std::string& id) {
    // An existing report ends the test before the insert, so the id isn't marked as being read.
    // After true the caller owes a setReport(), which clears the mark; until then further calls
    // return false.
    if (reports_.count(id) || !reading_.insert(id).second) return false;
    moved(Touched::quiet);
    return true;
}

void WindowModel::setReport(const std::string& id, ImpactReport::Outcome report) {
    reading_.erase(id);
    reports_[id] = std::move(report);
    moved(Touched::quiet);
}

void WindowModel::setDocker(std::optional<Docker::Leftovers> docker) {
    docker_ = std::move(docker);
    moved(Touched::figures);
}

void WindowModel::setGitHubRepos(std::vector<GitHub::Repo> repos, bool fresh) {
    gitHubRepos_ = std::move(repos);
    moved(Touched::shown, fresh);
}

void WindowModel::setMeasuring(bool measuring) {
    measuring_ = measuring;
    moved(Touched::figures);
}

void WindowModel::setAttentionProject(std::optional<std::string> id) {
    // An unchanged value neither moves the version nor calls the listener.
    if (attentionProject_ == id) return;
    attentionProject_ = std::move(id);
    moved(Touched::quiet);
}

void WindowModel::setDisk(DiskFigures figures) {
    if (disk_ == figures) return;
    disk_ = std::move(figures);
    moved(Touched::figures);
}

// The pointer leads into the result's own vector, so it must not be kept across a change of the
// result.
const Project* WindowModel::projectAt(const std::string& path) const {
    const std::string key = platform::files::standardize(path);
    for (const auto& p : result_.projects)
        if (p.url == path || platform::files::standardize(p.url) == key) return &p;
    return nullptr;
}
