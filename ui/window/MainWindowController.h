#pragma once
// The app's one main window: it wires the model (WindowModel, what the window
// shows), the views that own their widgets (TopBar, DashboardView, the
// sidebar, the list, the detail pane), the one dialog at a time and the hooks
// the app shell listens through, with the sources app/ hands in (this
// computer's or demo mode's). Every user action, from any menu, link or
// button, ends in one of its methods. Confined to the GUI thread; slow work
// runs on the thread pool and comes back through Background::run
// (Background.h). Long work takes the window's stop token: closing the window
// asks it to stop, and a stopped result is dropped rather than shown.
//
// The class is spread over files by topic: this frame (window, top bar,
// dialogs, busy work) and one file per area of the window (scan cycle,
// dashboard, list, actions).

#include "cleanup/Archiver.h"
#include "cleanup/Docker.h"
#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "projects/Advice.h"
#include "git/GitHubRepo.h"
#include "projects/ImpactReport.h"
#include "projects/Scan.h"
#include "ui/views/rules/SidebarRules.h"
#include "ui/views/rules/StorageFacts.h"
#include "ui/window/state/GitHubList.h"
#include "ui/window/state/ProjectList.h"
#include "ui/window/state/ScanCycle.h"
#include "ui/window/state/WindowModel.h"
#include "ui/window/state/WindowSources.h"
#include "ui/window/state/Summary.h"
#include "ui/dialogs/Modal.h"
#include "ui/window/state/DialogFlow.h"
#include "git/OstrelGit.h"
#include "sync/AppRestore.h"
#include "vault/VaultMove.h"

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
class OTField;
class WorkingView;
class VaultDestination;
namespace ZoruSync {
class AppSync;
}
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
    // A scan runs (or the sources are still being made).
    bool isScanning() const { return isScanning_; }
    // The newest archive or git-history backup folder saved.
    const std::optional<std::string>& lastSaved() const { return lastSaved_; }
    // The Trash place's items, as last audited (none: not audited yet).
    const std::optional<std::vector<TrashItem>>& trashItems() const { return trashItems_; }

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

    // --- Dialogs: one at a time ---
    Modal* modal() const { return modal_; }
    // The default button's action of `modal` (kept with that dialog, so a
    // dialog waiting behind a busy one keeps its own). Cleared when it closes.
    void setDialogPrimary(Modal* modal, std::function<void()> action);
    // Shows `body` in a new modal over the window, replacing a shown dialog at
    // once, unless that one is busy: then the new one is shown when the busy
    // one closes. The card is `width` + 60, between 600 and 720.
    Modal* present(DialogBody* body, double width = 620);
    void pressDialogPrimary();
    // Actions waiting for the shown dialog to close; one runs per close.
    void queueAfterDialog(std::function<void()> action);
    // The animated check mark of a success dialog.
    QWidget* successMark();
    // A wrapper that centres `view` horizontally: at its own width, or
    // filling the room up to `width`.
    QWidget* centred(QWidget* view, std::optional<int> width = std::nullopt);

    // --- Busy work in a dialog ---
    // A status text, a progress fraction, or both. Safe from any thread.
    using Say = std::function<void(std::optional<std::string>, std::optional<double>)>;
    struct Busy {
        Say say;
        std::function<void()> finish;
    };
    struct BusyForm {
        QWidget* heading = nullptr;
        bool known = false;      // the work reports a fraction
        double start = 0;        // first and lowest value of the orb
        std::optional<std::string> status;  // first status line; none: no line
        std::optional<std::string> bar;     // told to the menu-bar app while working
    };
    Busy startBusy(Modal* modal, DialogBody* body, const BusyForm& form);
    // Runs `work` on the thread pool with the busy form shown, then `finish`
    // and `done` on the GUI thread. `done` runs even when the dialog was
    // closed meanwhile, so the window always learns what the work did.
    template <class Outcome>
    void runBusy(Modal* modal, DialogBody* body, const BusyForm& form, std::function<Outcome(const Say&)> work,
                 std::function<void(Outcome)> done);

    // --- Actions (by area) ---
    void startScan();
    // Sources that were still being made are ready: the first scan starts.
    void sourcesReady();
    void rescanPressed();
    void addFolderPressed();
    void focusSearch();
    void freeAllPressed();
    void backUpAllPressed();
    void backUpUnpushed();
    // Ignored while the shown dialog is busy (the running work's batch is
    // not recorded yet, and undoing now would undo the one before it) and
    // while an earlier Undo is still moving items back.
    void undoPressed();

    // --- Actions on projects, named by their folder path: the entries of the
    // detail pane's buttons, the list rows' actions, the menus and the demo.
    // A path that names no project of the current result does nothing. ---
    // Every clutter folder of the project, titled "Free up <name>".
    void freeUpProject(const std::string& projectPath);
    // Only the given clutter folders of the project (paths of its clutter;
    // unknown ones are left out), titled "Free up <name>".
    void freeUpFolders(const std::string& projectPath, const std::vector<std::string>& folders);
    // The one entry of every free-up request: an empty list opens nothing.
    void confirmFreeUp(const std::vector<Clutter>& clutter, const std::string& title);
    void archiveProject(const std::string& projectPath);
    // The git-history back-up dialog for these projects (those without git
    // are left out; none left: nothing opens).
    void backUpProjects(const std::vector<std::string>& projectPaths);
    // "Do all": the ticked steps of the project's plan, in plan order. Notes
    // and steps still waiting for something are never run and are dropped
    // here; nothing left: nothing opens.
    void confirmDoAll(const std::string& projectPath, const std::vector<PlanStep>& steps);
    // The dialog that says why the detail pane's plan cannot lose work.
    void whySafePressed();
    // Clears Docker's unused images and build cache; nothing while unknown.
    void dockerPressed();
    // Deleting the given items of the Trash review for good, after asking.
    void confirmDeleteForGood(const std::vector<TrashItem>& items);
    // Shows the newest archive or backup folder in the file manager.
    void revealLastArchive();
    // The Trash place: audits the journal's items off the GUI thread.
    void loadTrash();
    // Puts one item of the Trash place back where it came from.
    void putBack(const TrashItem& item);

    // --- The vault and settings sync, handed in by app/ (none in demo mode
    // or without the vault app); both outlive the window. `openLink` opens
    // the vault app's connect link. ---
    void setVault(VaultDestination* vault, std::function<void(const std::string&)> openLink);
    void setSync(ZoruSync::AppSync* sync);
    // The free-up list's Move to Vault button: its ticked rows go into the
    // vault, after the vault app's approval the first time.
    void moveToVaultPressed();
    // The vault app granted access: a waiting move goes on, sync starts and
    // the restore offer follows.
    void vaultConnected();
    // Asks the vault once (off the GUI thread) whether this computer should
    // take the user's synced settings and lists; the offer waits for a shown
    // dialog to close.
    void offerRestoreIfNew();
    void restoreLaterPressed();
    // The offer's dialog; the demo tour pictures it with its sample offer.
    void showRestore(std::map<std::string, SyncBody> all, ZoruSync::RestoreSummary summary);
    // The vault move's screens, each filling a shown dialog; the demo tour
    // pictures them too.
    void showVaultWaiting(DialogBody* body, Modal* modal);
    BusyForm vaultMovingForm() const;
    void showVaultMoved(const VaultMove::Outcome& outcome, DialogBody* body, Modal* modal);
    void showVaultFailed(const std::string& why, DialogBody* body, Modal* modal);

    // --- Versions screens: each opens its dialog for the project; the work
    // runs in that dialog through the versions tool. ---
    void saveVersion(const Project& project);
    void showHistory(const Project& project);
    void showCompare(const Project& project);
    void startVersions(const Project& project);
    void linkVersions(const Project& project);
    void migrateFromGitHub(const Project& project);
    // Asks the vault app for this computer's versions connection.
    void connectGitPressed();
    // The full names moved in by the last successful move from GitHub.
    const std::optional<std::vector<std::string>>& migrated() const { return migrated_; }
    // Rows of the History dialog and of the move from GitHub.
    static constexpr std::size_t historyShown = 12;
    static constexpr std::size_t migrateShown = 30;
    // After a job started from History, History comes back this much later.
    static constexpr double historyReturn = 1.6;

    // --- Scan cycle, dashboard, list and facts ---
    using Filter = ProjectList::Filter;
    // The projects, then the Xcode build data and the download caches entries:
    // the catalog's, as a copy (an action may replace the catalog meanwhile).
    std::vector<Project> everything() const;
    // (Re)loads the GitHub rows on a worker: after every applied scan and
    // whenever the GitHub sign-in changes. The rows change only when a
    // complete answer of the newest load arrives (or the sign-in is gone).
    void loadGitHub();
    // The confirmation after repositories were chosen for the app on GitHub;
    // `notHere` of them are not cloned on this computer. "Show them" opens
    // the GitHub place.
    void showGitHubChosen(const std::vector<GitHub::Repo>& repositories, int notHere);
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
    // A result made elsewhere (a benchmark, a test), shown at once.
    void load(Scan::Outcome scanned);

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
    void refreshUndo();
    void measureLater();
    void reread(const std::vector<std::string>& folders, bool gitChanged);
    void loadStorage();
    // The storage page again with the GitHub account's numbers, while it shows.
    void addGitHubFacts(StorageFacts facts);
    void loadDocker();
    // The space history and the Trash count, read on a worker; the summary
    // is shown again when they changed.
    void readDiskFigures();
    void searchChanged();
    std::string projectName(const Clutter& clutter) const;
    // The window's state after folders went to the Trash as one batch.
    void applyTrashed(const TrashBatch& batch);
    void build();
    void buildNotice(QVBoxLayout* column);
    void buildTopBar(QVBoxLayout* column);
    void buildContent(QVBoxLayout* column);  // the area under the top bar
    void undoLastBatch();  // the journal's last batch back (after the busy check)
    const Project* projectAt(const std::string& path) const;
    struct Checked;
    void showFreeUp(std::vector<Clutter> clutter, std::string title, std::shared_ptr<Checked> checked,
                    DialogBody* body, Modal* modal);
    void moveToTrash(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                     DialogBody* body, Modal* modal);
    void showFreed(const Journal::Partial& moved, std::size_t chosen, DialogBody* body, Modal* modal);
    void runVaultMove(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                      DialogBody* body, Modal* modal);
    VaultDestination* vault_ = nullptr;
    std::function<void(const std::string&)> openVaultLink_;
    ZoruSync::AppSync* sync_ = nullptr;
    // The free-up list's Move to Vault action, kept with its dialog.
    std::function<void()> vaultChoice_;
    // The move that waits for the vault app's approval (at most one).
    std::function<void()> afterVaultConnects_;
    std::function<void()> restoreLater_;
    bool offering_ = false;  // an offer is being fetched or waits for a dialog
    void restorePressed(const std::map<std::string, SyncBody>& all, DialogBody* body, Modal* modal);
    bool undoing_ = false;
    void runArchive(const Project& project, const Destination& place, const Archiver::Options& options,
                    DialogBody* body, Modal* modal);
    void showSaved(const std::string& title, const std::string& detail, DialogBody* body, Modal* modal);
    void runBackUp(std::vector<Project> projects, const Destination& place, DialogBody* body, Modal* modal);
    void openBackUp(const std::vector<Project>& projects);
    void runBusyWork(std::function<std::function<void()>(const Say&)> work, const Busy& busy);
    void showDialog(DialogFlow::Id id);
    void dialogClosed(DialogFlow::Id id);
    std::optional<DialogFlow::Id> idOf(const Modal* modal) const;

    WindowSources sources_;
    QWidget* window_ = nullptr;
    QWidget* root_ = nullptr;
    QVBoxLayout* rootColumn_ = nullptr;
    TopBar* topBar_ = nullptr;
    QWidget* content_ = nullptr;

    QPointer<Modal> modal_;
    DialogFlow dialogs_;
    std::map<DialogFlow::Id, QPointer<Modal>> modals_;
    std::map<DialogFlow::Id, std::function<void()>> primaries_;
    DialogFlow::Id nextDialog_ = 1;
    ScanCycle::AfterScan afterScan_;
    std::stop_source stopSource_;
    // A scan was stopped by the window closing: showing it again scans anew.
    bool scanStopped_ = false;

    void showScanning(bool scanning);
    void applyScan(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog);
    void scanStopped();
    void scanApplied();  // the last part of applying a result
    bool holdDetail_ = false;  // the pane waits while a result goes in
    void readReport(const Project& project);
    // Fills the detail pane's versions row for `project` from the versions
    // tool, off the GUI thread; nothing when the tool is not installed.
    void refreshVersions(const Project& project);
    void showNotKept(const Project& project);
    // How one versions job ended. Worked: the finished panel's title and
    // detail. Failed: the failure and, when the job changed something before
    // it failed, a sentence saying what. `then` runs on the GUI thread first.
    struct VersionsEnd {
        std::optional<platform::Error> failure;
        std::string title;
        std::string detail;
        std::optional<std::string> changed;
        std::function<void()> then;
    };
    // Runs on a worker with the tool's progress hand-off and the window's stop.
    using VersionsJob = std::function<VersionsEnd(const OstrelGit::Progress&, std::stop_token)>;
    // The frame of every versions job: the dialog busy with the working
    // panel, then the finished panel or the error; the card refreshed after.
    void runVersions(const Project& project, DialogBody* body, Modal* modal, const std::string& heading,
                     bool backToHistory, VersionsJob job);
    OstrelGit::Progress follow(WorkingView* panel);
    void explainVersions(const platform::Error& error, DialogBody* body, Modal* modal,
                         const std::optional<std::string>& changed = std::nullopt);
    std::function<void()> saveAction(const Project& project, OTField* field, DialogBody* body, Modal* modal,
                                     bool backToHistory);
    QWidget* saveBox(const Project& project, const OstrelGit::Status& status, DialogBody* body, Modal* modal);
    void fillHistory(const Project& project, const std::vector<OstrelGit::Version>& versions,
                     const std::optional<OstrelGit::Status>& status, const std::string& title, const std::string& detail,
                     DialogBody* body, Modal* modal);
    void confirmGoBack(const Project& project, const std::string& version);
    void fillMigrate(const Project& project, const std::vector<GitHub::Repo>& repos,
                     const std::optional<std::string>& current, const std::string& title, DialogBody* body, Modal* modal);
    void offerArchive(DialogBody* body, Modal* modal);
    std::optional<std::vector<std::string>> migrated_;
    // The names of the vault's versions projects outside its trash; none
    // until listed, and again after each applied scan.
    std::optional<std::vector<std::string>> vaultProjects_;
    // Projects told "not kept" while the vault's list is being read.
    std::vector<Project> waitingForVault_;
    void measureNext(std::shared_ptr<const std::vector<std::string>> folders, std::size_t from, std::stop_token stop);
    void finishMeasuring();
    DetailPanel* buildDetail();
    void showDetail();  // the selected project or repository in the pane, or no pane
    bool showRepoDetail();
    void rowAction(const std::string& key, const Project& project);
    void showEmptyState(const std::optional<ProjectList::EmptyState>& empty, bool animated);
    std::string cachesFolder() const;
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
    bool isScanning_ = false;
    std::optional<std::string> lastSaved_;
    std::optional<std::vector<TrashItem>> trashItems_;
    std::function<void()> onScanned_;
    std::function<void(std::int64_t, int)> onSummary_;
    ReportToBar reportToBar_;
    std::function<void()> openSettings_;
    std::function<void()> onWindowClosed_;
    // Shared with the loads' workers, which may outlive the window.
    std::shared_ptr<GitHubList::Loads> gitHubLoads_ = std::make_shared<GitHubList::Loads>();
    std::uint64_t gitHubWatch_ = 0;  // the GitHub sign-in observer
};

template <class Outcome>
void MainWindowController::runBusy(Modal* modal, DialogBody* body, const BusyForm& form,
                                   std::function<Outcome(const Say&)> work, std::function<void(Outcome)> done) {
    Busy busy = startBusy(modal, body, form);
    runBusyWork(
        [work = std::move(work), done = std::move(done)](const Say& say) -> std::function<void()> {
            auto result = std::make_shared<Outcome>(work(say));
            return [done, result] { done(std::move(*result)); };
        },
        busy);
}
