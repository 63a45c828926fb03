#pragma once
// The versions screens: saving a version, the history and going back,
// comparing with the last version, starting or linking versions, moving
// projects from GitHub and connecting the versions tool to the vault, each a
// dialog of the window's dialog host; and the detail pane's versions row.
// Every piece of real work is one call of the versions tool's driver on a
// worker; a job runs inside the dialog that started it (busy, the working
// panel, then the finished panel or the error), and its end always leaves
// the window as the folder now is: the card refreshed, the folder re-read
// after a failure. GUI thread only.

#include "git/GitHubRepo.h"
#include "git/OstrelGit.h"
#include "platform/Result.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class DialogBody;
class DialogHost;
class Modal;
class OTField;
class QWidget;
class WindowModel;
class WorkingView;
struct WindowSources;

class VersionsFlow : public QObject {
    Q_OBJECT
public:
    // Shows the detail pane's versions row for a project: the tool's status,
    // or its failure, and whether a folder without versions can be linked to
    // a vault project of the same name.
    using ShowCard = std::function<void(platform::Result<OstrelGit::Status>, const Project&, bool linkable)>;
    VersionsFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                 ShowCard showCard);

    // Each opens its dialog for the project; the work runs in that dialog
    // through the versions tool.
    void saveVersion(const Project& project);
    void showHistory(const Project& project);
    void showCompare(const Project& project);
    void startVersions(const Project& project);
    void linkVersions(const Project& project);
    void migrateFromGitHub(const Project& project);
    // Asks the vault app for this computer's versions connection.
    void connectGitPressed();

    // Fills the detail pane's versions row for `project` from the versions
    // tool, off the GUI thread; nothing when the tool is not installed.
    void refreshCard(const Project& project);
    // The vault's list of versions projects is read again at the next card.
    void forgetVaultProjects() { vaultProjects_.reset(); }

    // The full names moved in by the last successful move from GitHub.
    const std::optional<std::vector<std::string>>& migrated() const { return migrated_; }
    // Rows of the History dialog and of the move from GitHub.
    static constexpr std::size_t historyShown = 12;
    static constexpr std::size_t migrateShown = 30;
    // After a job started from History, History comes back this much later.
    static constexpr double historyReturn = 1.6;

private:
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
    void showNotKept(const Project& project);

    const WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    ShowCard showCard_;
    std::optional<std::vector<std::string>> migrated_;
    // The names of the vault's versions projects outside its trash; none
    // until listed, and again after each applied scan.
    std::optional<std::vector<std::string>> vaultProjects_;
    // Projects told "not kept" while the vault's list is being read.
    std::vector<Project> waitingForVault_;
};
