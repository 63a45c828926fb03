#pragma once
// The main window's right-hand pane: the page of one project found on this
// computer, of one GitHub repository that is not here, or nothing. It only
// shows: every action it offers is handed to its owner through one of the
// closures below, and every change of data arrives as a new call of
// showProject or showRepo, which rebuilds the page from scratch. The
// repository page's two actions are its own: they open the repository's
// page in the browser and copy its clone command, each only with an
// address that passed the check in RepoText.
// The choices that must survive a rebuild (ticked folders and plan steps,
// the long clutter list) live in its Pane::State. GUI thread only.
//
// A page built in turns shows its top at once and gains one section per
// later turn of the event loop, so no turn holds the GUI thread for the
// whole page. Everything handed out without a view (the plan, the footer,
// the report's Markdown, the choices) is whole from the first turn, and a
// new showProject drops the parts still to come: the pane never shows two
// projects, nor two reads of one, at once.

#include "git/GitHubRepo.h"
#include "git/OstrelGit.h"
#include "platform/Result.h"
#include "projects/ImpactReport.h"
#include "projects/Project.h"
#include "ui/detail/state/PaneState.h"
#include "ui/kit/OTButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DetailPage;
class FilledView;
class InkLabel;
class OTButton;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

class DetailPanel : public QWidget {
    Q_OBJECT
public:
    // `gitHubWeb`: the GitHub web site in use, the one host whose pages and
    // clone addresses the pane opens or copies.
    explicit DetailPanel(std::string gitHubWeb, QWidget* parent = nullptr);
    ~DetailPanel() override;
    const std::string& gitHubWeb() const { return gitHubWeb_; }

    // --- Set by the owner. Unset: the control that calls it does nothing.
    std::function<void(const std::vector<Clutter>&, const Project&)> onFreeUp;
    std::function<void(const Project&)> onArchive;
    std::function<void(const Project&)> onBackUp;
    std::function<void(const std::vector<PlanStep>&, const Project&)> onDoAll;
    std::function<void()> onWhySafe;
    std::function<void(const Project&)> onHistory;
    // The versions card's buttons.
    std::function<void(const Project&)> onSaveVersion;
    std::function<void(const Project&)> onCompare;
    std::function<void(const Project&)> onStartVersions;
    std::function<void(const Project&)> onMigrate;
    std::function<void(const Project&)> onLinkVersions;
    std::function<void()> onConnectGit;
    // Whether the versions tool is there: the History… button and the
    // versions row show only then.
    std::function<bool()> versionsInstalled;

    // The impact report of the project about to be shown; none while it is
    // being read. The owner sets it before each showProject.
    std::optional<ImpactReport::Outcome> report;

    // Shows a project (nullptr: nothing, the footer hidden).
    void showProject(const Project* project);
    // Whether showProject builds the page in turns (see above) rather than
    // whole before it returns.
    void setBuildsInTurns(bool inTurns) { buildsInTurns_ = inTurns; }
    // Sections of the shown page are still to come.
    bool building() const { return builder_ != nullptr; }
    // Adds the sections still to come now.
    void finishPage();
    const std::optional<Project>& project() const { return project_; }

    // Shows a GitHub repository read-only, built whole at once (it asks
    // nothing and reads no file). The footer is hidden.
    void showRepo(const GitHub::Repo& repo);
    const std::optional<GitHub::Repo>& repo() const { return repo_; }

    // What the versions tool said of a project's folder: its status, or why
    // there is none (a folder the tool does not keep is the failure "not
    // kept"). `linkable`: the vault holds a versions project of the folder's
    // name. An answer is remembered for its project, so a rebuilt page shows
    // it again; it is drawn only while that project's page is shown, and
    // none redraws the row as "Reading…".
    using VersionsAnswer = platform::Result<OstrelGit::Status>;
    void showVersions(const std::optional<VersionsAnswer>& answer, const Project& project, bool linkable);

    // Hands the ticked plan steps that can run to onDoAll.
    void pressDoAll();
    // Brings the production map's head to the top of the pane.
    void scrollToReport();

    // --- The action entries the page's controls call.
    void stepTicked(std::size_t index, bool on);
    void folderTicked(const std::string& folder, bool on);
    void freePressed();
    void showAllClutterPressed();
    void copyPressed(std::size_t clutterIndex);
    void revealPressed();
    void copyReportPressed();
    // With a repository shown: open its page on GitHub in the browser, copy
    // "git clone <address>". Otherwise, or when its address fails the check,
    // neither reaches outside the app.
    void openRepoPressed();
    void copyClonePressed();
    void saveVersionPressed();
    void comparePressed();
    void startVersionsPressed();
    void migratePressed();
    void linkVersionsPressed();
    void connectGitPressed();

    // --- What is on screen, for the window and its tests.
    QWidget* page() const { return page_; }
    QScrollArea* scroll() const { return scroll_; }
    // What the pane shows with nothing to show: a line saying to pick a
    // project (hidden while a page is shown).
    QWidget* emptyState() const { return empty_; }
    OTButton* footerButton() const { return footerButton_; }
    bool footerShown() const;
    OTButton* freeButton() const { return freeButton_; }
    const std::vector<PlanStep>& planSteps() const { return planSteps_; }
    const Pane::State& state() const { return state_; }
    const std::string& reportMarkdown() const { return reportMarkdown_; }
    // The column of the safekeeping section's versions row ("Reading…" until
    // the folder's versions are read); its owner fills it with what was read.
    // Null while the shown page has no versions row (yet).
    QWidget* versionsBox() const { return versionsBox_; }
    double textWidth() const { return textWidth_; }
    int builds() const { return builds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class DetailPage;
    friend class RepoPage;
    void place(QWidget* page, bool change);
    void dropPageParts();
    void addNextPart();
    void addPartLater();
    int columnWidth() const;
    void pageWhole();
    void holdHeight(int height);
    void layOut();
    void refreshFooter();
    void refreshFreeButton();
    void fillVersions(const std::optional<VersionsAnswer>& answer, const Project& project, bool linkable);
    // Draws the shown project's remembered versions answer into a new row.
    void versionsRowMade();

    Pane::State state_;
    std::optional<Project> project_;
    std::string gitHubWeb_;
    std::optional<GitHub::Repo> repo_;
    std::vector<PlanStep> planSteps_;
    std::vector<std::string> commands_;  // rebuild command per clutter index ("" none)
    std::string reportMarkdown_;
    QPointer<QWidget> reportView_;
    QPointer<OTButton> freeButton_;
    QPointer<QWidget> versionsBox_;
    std::map<std::string, std::pair<VersionsAnswer, bool>> versionsKnown_;  // by project id
    QScrollArea* scroll_ = nullptr;
    QWidget* document_ = nullptr;
    QVBoxLayout* documentColumn_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* empty_ = nullptr;
    FilledView* footer_ = nullptr;
    OTButton* footerButton_ = nullptr;
    InkLabel* footerNote_ = nullptr;
    std::unique_ptr<DetailPage> builder_;
    bool buildsInTurns_ = false;
    bool buildingChange_ = false;  // the page in parts is a change of page
    double textWidth_ = 420;
    double builtWidth_ = 0;
    int builds_ = 0;
};
