#pragma once
// The app's one main window: it wires the model (WindowModel, what the window
// shows), the views that own their widgets (TopBar, DashboardView, the
// sidebar, the list, the detail pane and its presenter), the dialog host, the
// scan's runner and the action flows (freeing up, safekeeping, restoring,
// the versions screens, "Do all", Undo and the Trash place, GitHub), and the
// hooks the app shell listens through, with the sources app/ hands in (this
// computer's or demo mode's). It keeps navigation: the list, the selection
// and the places. Confined to the GUI thread; slow work runs on the thread
// pool and comes back through Background::run (ui/kit/Background.h). Long
// work takes the window's stop token: closing the window asks it to stop,
// and a stopped result is dropped rather than shown.
//
// The class is spread over files by topic: this frame (window, top bar, the
// flows' wiring) and one file per area of the window (dashboard, list,
// selection).

#include "cleanup/Docker.h"
#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "git/GitHubRepo.h"
#include "projects/Advice.h"
#include "projects/ImpactReport.h"
#include "projects/Scan.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"
#include "ui/dialogs/Modal.h"
#include "ui/views/rules/SidebarRules.h"
#include "ui/window/ScanRunner.h"
#include "ui/window/state/GitHubList.h"
#include "ui/window/state/ProjectList.h"
#include "ui/window/state/ScanCycle.h"
#include "ui/window/state/Summary.h"
#include "ui/window/state/WindowModel.h"
#include "ui/window/state/WindowSources.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

class DashboardView;
class DetailPanel;
class DialogBody;
class GitHubRow;
class InkLabel;
class OTEmptyState;
class ProjectRow;
class RowList;
class QStackedWidget;
class ScanPage;
class SidebarView;
class StorageView;
class TopBar;
class TrashReviewView;
class FreeUpFlow;
class RestoreFlow;
class SafekeepingFlow;
class TidyFlow;
class GitHubFlow;
class TrashFlow;
class StorageLoader;
class ScanRunner;
class PanePresenter;
class VersionsFlow;
class QMenuBar;
class QScrollArea;
class QSize;
class QVBoxLayout;
class QWidget;

class MainWindowController : public QObject {
    Q_OBJECT
public:
    // `sources` says where the window's facts come from (this computer's, or
    // demo mode's sandbox); the window never asks which.
    explicit MainWindowController(WindowSources sources);
    // The size a new window opens at on a screen with room for it.
    static QSize startSize();
    ~MainWindowController() override;

    QWidget* window() const { return window_; }
    void showWindow();
    // The menu bar sits at the top of the window's own layout.
    void setMenuBar(QMenuBar* menuBar);

    // --- State: what the window shows, changed only by its actions ---
    const WindowModel& model() const { return model_; }

    // --- Hooks set by others ---
    void setOnScanned(std::function<void()> hook) { onScanned_ = std::move(hook); }  // after every applied scan
    // Safe to free, and how many projects have work only on this computer.
    void setOnSummary(std::function<void(std::int64_t, int)> hook) { onSummary_ = std::move(hook); }
    // Tells the family's menu-bar app that this app is working or idle, with
    // a line to show and how far the work is (0 to 1) when known. Empty
    // while there is no menu-bar link.
    using ReportToBar = std::function<void(bool working, std::optional<std::string> text, std::optional<double> progress)>;
    void setReportToBar(ReportToBar hook) { reportToBar_ = std::move(hook); }
    // Opens the Settings window (the storage page's "Connect GitHub…"; the
    // move from GitHub when GitHub is not connected).
    void setOpenSettings(std::function<void()> hook) { openSettings_ = std::move(hook); }
    // The window was closed by the user (the shell decides whether to quit).
    void setOnWindowClosed(std::function<void()> hook) { onWindowClosed_ = std::move(hook); }

    // A scan is running or a dialog is shown.
    bool isBusy() const;

    // Handed to the long work started from the window (scan, measuring,
    // archive, back-up); asked to stop when the window closes or goes away.
    std::stop_token stopToken() const { return stopSource_.get_token(); }
    // Asks the running work to stop; work started later gets a fresh token.
    void stopWork();

    // The one dialog at a time and the busy work shown in it.
    DialogHost& dialogs() const { return *host_; }
    using Say = DialogHost::Say;
    using BusyForm = DialogHost::BusyForm;

    // --- Actions (by area) ---
    void focusSearch();


    // The restore offer's dialog.
    RestoreFlow& restore() const { return *restore_; }
    // Archives and git-history back-ups.
    SafekeepingFlow& safekeeping() const { return *safekeeping_; }
    // Freeing space: the free-up list, the vault move, the Trash and Docker.
    FreeUpFlow& freeUp() const { return *freeUp_; }
    // The versions screens and the detail pane's versions row.
    VersionsFlow& versions() const { return *versions_; }
    // A project's "Do all" and why it is safe.
    TidyFlow& tidy() const { return *tidy_; }
    // The GitHub rows (loaded after every applied scan and whenever the
    // GitHub sign-in changes) and the chosen-repositories dialog.
    GitHubFlow& gitHub() const { return *gitHub_; }
    // Undo and the Trash place.
    TrashFlow& trash() const { return *trash_; }
    // The scan's life (scanning, applying, measuring, re-reading).
    ScanRunner& scan() const { return *scan_; }

    // --- Dashboard, list and places ---
    using Filter = ProjectList::Filter;
    // The projects, then the Xcode build data and the download caches entries:
    // the catalog's, as a copy (an action may replace the catalog meanwhile).
    std::vector<Project> everything() const;
    // Selects a row by its key (ProjectList::RowKey's text); the rows and the
    // pane follow the model's selection.
    void select(const std::optional<std::string>& key);
    void selectNamed(const std::string& name);
    // The selected project's or repository's page: brings its impact report
    // into view, or presses its "Do all" (the ticked steps). Nothing when no
    // page is shown.
    void scrollToReport();
    void pressDoAll();
    void attentionPressed();
    void setFilter(std::optional<Filter> filter);
    void showSection(Sidebar::Section section);
    void showFolder(const std::string& path);

    // The views, for the demo pictures and the window's tests.
    TopBar* topBar() const { return topBar_; }
    // The line along the window's foot; null without a notice.
    InkLabel* notice() const { return notice_; }
    DashboardView* dashboard() const { return dashboard_; }
    SidebarView* sidebar() const { return sidebar_; }
    DetailPanel* detail() const { return detail_; }
    StorageView* storageView() const { return storageView_; }
    TrashReviewView* trashView() const { return trashView_; }
    // The rows made now: those in or near view.
    std::map<std::string, ProjectRow*> rows() const;
    std::map<std::string, GitHubRow*> repoRows() const;
    RowList* rowList() const { return rowList_; }
    // The listed projects in list order (GitHub repositories not included).
    std::vector<Project> listedProjects() const;
    // The empty list's title and message, one a line; empty while rows show.
    QString emptyTitle() const;
    // The empty list's placeholder, none while the list has rows or a page shows.
    OTEmptyState* emptyState() const;
    std::vector<std::string> listedIDs() const;  // the rows in list order
    bool scanningShown() const;

private:
    // The user's added project folders ("extraFolders"), in stored order.
    std::vector<std::string> extraFolders() const;
    void setExtraFolders(const std::vector<std::string>& folders);
    void addFolders(const std::vector<std::string>& chosen);
    // The views follow the model: a change to what they show refreshes them
    // at once, or on later turns when it was made inside `changeLater`.
    void modelMoved(WindowModel::Touched touched, bool fresh);
    // The rows, the pane, its report and versions row follow the selection.
    void selectionMoved();
    void refreshViews();
    // For the answers of workers: the summary and the list catch up with the
    // changes `change` makes on two later turns, one each, so an answer never
    // holds the window for both (nor for a scan's whole result at once).
    void changeLater(const std::function<void()>& change);
    int deferring_ = 0;
    bool refreshing_ = false;
    bool summaryBehind_ = false;
    bool listBehind_ = false;
    bool animateNext_ = false;  // a change brought new facts since the last refresh
    void refreshSummary(bool animated);
    // The list of the model's query, picked from the model's catalog.
    void refreshList(bool animated);
    void searchChanged();
    // The window's state after folders went to the Trash as one batch.
    void applyTrashed(const TrashBatch& batch);
    void build();
    // What the action flows ask of this window, and what it does around a scan.
    FlowWindow flowWindow();
    ScanRunner::Around scanAround();
    void buildNotice(QVBoxLayout* column);
    void buildTopBar(QVBoxLayout* column);
    void buildContent(QVBoxLayout* column);  // the area under the top bar

    WindowSources sources_;
    QWidget* window_ = nullptr;
    QWidget* root_ = nullptr;
    QVBoxLayout* rootColumn_ = nullptr;
    TopBar* topBar_ = nullptr;
    QWidget* content_ = nullptr;

    std::stop_source stopSource_;
    // Sync applying another computer's documents: "Freed so far" counts theirs.
    std::uint64_t syncWatch_ = 0;
    void rowAction(const std::string& key, const Project& project);
    void showEmptyState(const std::optional<ProjectList::EmptyState>& empty, bool animated);
    SidebarView* sidebar_ = nullptr;
    DetailPanel* detail_ = nullptr;
    QStackedWidget* pages_ = nullptr;      // scanning page or dashboard
    QStackedWidget* places_ = nullptr;     // list, storage or Trash
    ScanPage* scanPage_ = nullptr;
    DashboardView* dashboard_ = nullptr;
    InkLabel* footer_ = nullptr;
    InkLabel* notice_ = nullptr;
    RowList* rowList_ = nullptr;
    QScrollArea* emptyHolder_ = nullptr;
    OTEmptyState* emptyState_ = nullptr;  // rebuilt by each refresh of an empty list
    StorageView* storageView_ = nullptr;
    TrashReviewView* trashView_ = nullptr;
    WindowModel model_;
    std::function<void()> onScanned_;
    std::function<void(std::int64_t, int)> onSummary_;
    ReportToBar reportToBar_;
    std::function<void()> openSettings_;
    std::function<void()> onWindowClosed_;
    // Last, so they go first: the flows hold the model and the sources.
    std::unique_ptr<DialogHost> host_;  // made with the window's root
    std::unique_ptr<ScanRunner> scan_;
    std::unique_ptr<PanePresenter> pane_;  // the detail pane's
    std::unique_ptr<FreeUpFlow> freeUp_;
    std::unique_ptr<SafekeepingFlow> safekeeping_;
    std::unique_ptr<RestoreFlow> restore_;
    std::unique_ptr<VersionsFlow> versions_;
    std::unique_ptr<TidyFlow> tidy_;
    std::unique_ptr<GitHubFlow> gitHub_;
    std::unique_ptr<TrashFlow> trash_;
    std::unique_ptr<StorageLoader> storage_;
};
