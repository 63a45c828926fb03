#pragma once
// The versions screens: saving a version, the history and going back,
// comparing with the last version, starting or linking versions, moving
// projects from GitHub and connecting the versions tool to the vault, each a
// dialog of the window's dialog host with its own class beside this one,
// which makes them and opens them; and the detail pane's versions row.
// Every piece of real work is one call of the versions tool's driver on a
// worker; a job runs inside the dialog that started it (busy, the working
// panel, then the finished panel or the error), and its end always leaves
// the window as the folder now is: the card refreshed, the folder re-read
// after a failure. GUI thread only.

#include "git/OstrelGit.h"
#include "platform/Result.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"
#include "ui/versions/HistoryScreen.h"
#include "ui/versions/MigrateScreen.h"
#include "ui/versions/VersionsCard.h"
#include "ui/versions/VersionsJobs.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CompareScreen;
class DialogHost;
class KeepScreen;
class LinkScreen;
class SaveScreen;
class VaultConnect;
class WindowModel;
struct WindowSources;

class VersionsFlow : public QObject {
    Q_OBJECT
public:
    // Shows the detail pane's versions row for a project: the tool's status,
    // or its failure, and whether a folder without versions can be linked to
    // a vault project of the same name.
    using ShowCard = VersionsCard::Show;
    VersionsFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                 ShowCard showCard);
    ~VersionsFlow() override;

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
    void forgetVaultProjects();

    // The full names moved in by the last successful move from GitHub.
    const std::optional<std::vector<std::string>>& migrated() const;
    // Rows of the History dialog and of the move from GitHub.
    static constexpr std::size_t historyShown = HistoryScreen::shown;
    static constexpr std::size_t migrateShown = MigrateScreen::shown;
    // After a job started from History, History comes back this much later.
    static constexpr double historyReturn = VersionsJobs::historyReturn;

private:
    std::unique_ptr<VersionsCard> card_;
    std::unique_ptr<VersionsJobs> jobs_;
    std::unique_ptr<VaultConnect> connect_;
    std::unique_ptr<SaveScreen> save_;
    std::unique_ptr<CompareScreen> compare_;
    std::unique_ptr<HistoryScreen> history_;
    std::unique_ptr<KeepScreen> keep_;
    std::unique_ptr<LinkScreen> link_;
    std::unique_ptr<MigrateScreen> migrate_;
};
