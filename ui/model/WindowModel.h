#pragma once
// What the main window shows, in one place: the scan result and the list's
// catalog made from it, the listed rows, the selection, the filter, section,
// folder and search, the impact reports, Docker's figures, the GitHub rows and
// the figures the dashboard would otherwise read from disk. Every change goes
// through a method here, moves `version()` and tells the one listener what it
// touched; the window refreshes its views from that call, never from its
// actions. Plain C++, GUI thread only.

#include "cleanup/Docker.h"
#include "cleanup/Journal.h"
#include "git/GitHubRepo.h"
#include "projects/ImpactReport.h"
#include "projects/Scan.h"
#include "ui/model/Measuring.h"
#include "ui/model/ProjectList.h"
#include "ui/views/rules/SidebarRules.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class WindowModel {
public:
    // `cachesFolder` and `nameLess` make the catalog again after a change
    // that came without one.
    WindowModel(std::string cachesFolder, ProjectList::NameLess nameLess);

    std::uint64_t version() const { return version_; }

    // What a change touched. `shown`: what the dashboard, the sidebar and the
    // list show (the facts, the place, the search, GitHub's rows). `figures`:
    // only the dashboard's figures (Docker's, the disk's, whether measuring
    // runs). `selection`: a row was selected (or the same one again after a
    // listing): the rows and the pane follow. `quiet`: the listing just made,
    // the reports and the attention bar's project, which the views that show
    // them are told of by whoever changes them.
    enum class Touched { shown, figures, selection, quiet };
    // Called after every change, with what it touched and whether it brought
    // new facts (a scan, a re-read, a batch trashed, GitHub's rows), which
    // the views may animate. The listener may read the model, and change it
    // (a refresh lists and selects), which calls it again.
    using Listener = std::function<void(Touched, bool fresh)>;
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // --- The scan result and the list's entries made from it ---
    const Scan::Outcome& result() const { return result_; }
    // The catalog of the result as it is now: the one a scan's worker made,
    // or made here after a change in place (once, when first asked).
    std::shared_ptr<const ProjectList::Catalog> catalog() const;
    // A scan's result with the catalog its worker made. The reports go: they
    // speak of the old facts.
    void applyScan(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog, platform::TimePoint looked);
    // A result made elsewhere (a benchmark, a test).
    void load(Scan::Outcome scanned);
    // Measured sizes of clutter folders.
    void mergeSizes(const std::vector<std::pair<std::string, std::int64_t>>& sizes);
    // Re-read projects; their reports go.
    void merge(const Measuring::Reread& fresh);
    // Folders went to the Trash as one batch.
    void applyTrashed(const TrashBatch& batch);
    const std::optional<platform::TimePoint>& lastLooked() const { return lastLooked_; }
    // The result's project at a folder path (as given or standardized); null
    // when none is.
    const Project* projectAt(const std::string& path) const;
    // Whether any result is in (a scan answered, or one was loaded): until
    // then nothing of the projects is known, and no figure is zero.
    bool answered() const { return answered_; }

    // --- What the list shows ---
    ProjectList::Query query() const { return {filter_, section_, folderFilter_, searchKey_}; }
    ProjectList::Filter filter() const { return filter_; }
    Sidebar::Section section() const { return section_; }
    const std::optional<std::string>& folderFilter() const { return folderFilter_; }
    const std::string& searchKey() const { return searchKey_; }
    // A place of the sidebar: its filter (when it has one), no folder.
    void showSection(Sidebar::Section section);
    // One folder of the overview, under every filter.
    void showFolder(const std::string& path);
    // The search as typed.
    void setSearch(const std::string& typed);

    // The rows of the last listing: keys in list order, and the projects
    // among them as indices into the catalog they were picked from.
    struct Listed {
        std::vector<std::string> keys;
        std::vector<std::size_t> rows;
        std::shared_ptr<const ProjectList::Catalog> catalog;
        std::vector<GitHub::Repo> repos;  // the GitHub rows after the projects
    };
    // Picks the query's rows from the current catalog and keeps them.
    const Listed& list();
    const Listed& listed() const { return listed_; }
    std::vector<Project> listedProjects() const;

    // The selected row's key as the list keeps it, and what it names.
    const std::optional<std::string>& selected() const { return selected_; }
    std::optional<ProjectList::RowKey> selection() const;
    bool isSelected(const std::string& key) const { return selected_ && *selected_ == key; }
    void select(std::optional<std::string> key);

    // --- Impact reports, made once per project until its facts change ---
    const std::map<std::string, ImpactReport::Outcome>& reports() const { return reports_; }
    // True when the report should be made now: none made, none being made.
    bool startReport(const std::string& id);
    void setReport(const std::string& id, ImpactReport::Outcome report);

    // --- Outside figures ---
    const std::optional<Docker::Leftovers>& docker() const { return docker_; }
    void setDocker(std::optional<Docker::Leftovers> docker);
    const std::vector<GitHub::Repo>& gitHubRepos() const { return gitHubRepos_; }
    // `fresh`: an account's answer that just arrived.
    void setGitHubRepos(std::vector<GitHub::Repo> repos, bool fresh = false);
    bool measuring() const { return measuring_; }
    void setMeasuring(bool measuring);
    // The project the attention bar points at.
    const std::optional<std::string>& attentionProject() const { return attentionProject_; }
    void setAttentionProject(std::optional<std::string> id);

    // Read on a worker, never on the GUI thread at a refresh: the space
    // history's values and the count of the app's items still in the Trash.
    struct DiskFigures {
        std::vector<std::int64_t> history;
        int trashCount = 0;
        bool operator==(const DiskFigures&) const = default;
    };
    const DiskFigures& disk() const { return disk_; }
    void setDisk(DiskFigures figures);

private:
    void moved(Touched touched = Touched::shown, bool fresh = false) {
        ++version_;
        if (listener_) listener_(touched, fresh);
    }
    // The result changed in place: the catalog is made again when asked.
    void resultChanged(bool fresh);

    std::uint64_t version_ = 1;
    std::string cachesFolder_;
    ProjectList::NameLess nameLess_;
    Scan::Outcome result_;
    mutable std::shared_ptr<const ProjectList::Catalog> catalog_ = std::make_shared<ProjectList::Catalog>();
    mutable bool catalogBehind_ = false;
    std::optional<platform::TimePoint> lastLooked_;
    bool answered_ = false;
    ProjectList::Filter filter_ = ProjectList::Filter::all;
    Sidebar::Section section_ = Sidebar::Section::overview;
    std::optional<std::string> folderFilter_;
    std::string searchKey_;
    Listed listed_{{}, {}, catalog_, {}};
    std::optional<std::string> selected_;
    std::map<std::string, ImpactReport::Outcome> reports_;
    std::set<std::string> reading_;
    std::optional<Docker::Leftovers> docker_;
    std::vector<GitHub::Repo> gitHubRepos_;
    bool measuring_ = false;
    std::optional<std::string> attentionProject_;
    DiskFigures disk_;
    Listener listener_;
};
