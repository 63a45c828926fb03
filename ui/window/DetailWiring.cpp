// The detail pane on the window's right: shown while a project of this
// computer or a GitHub repository that is not here is selected, refilled
// whenever the selection, the project's facts or its impact report change.
// Its buttons reach the controller's actions through the pane's closures.

#include "ui/window/MainWindowController.h"
#include "ui/window/SafekeepingFlow.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/TidyFlow.h"
#include "ui/window/ScanRunner.h"

#include "ui/versions/VersionsFlow.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"

#include "git/OstrelGit.h"
#include "language/L.h"

#include <QPointer>

#include <algorithm>

namespace {
// Wide enough for the fact strip's three cards and a two-button row.
constexpr int paneWidth = 350;
}  // namespace

DetailPanel* MainWindowController::buildDetail() {
    detail_ = new DetailPanel(sources_.github.web());
    detail_->setFixedWidth(paneWidth);
    // A click or a scan's result shows the pane's top on the turn it arrives
    // and the rest on the turns after, so the list keeps drawing meanwhile.
    detail_->setBuildsInTurns(true);
    // The pane hands over what the user chose; the actions look the project
    // up again by its folder, so they run on the scan result as it is now.
    QPointer<MainWindowController> self(this);
    detail_->onFreeUp = [self](const std::vector<Clutter>& chosen, const Project& project) {
        if (!self) return;
        std::vector<std::string> folders;
        for (const auto& c : chosen) folders.push_back(c.url);
        self->freeUp_->freeUpFolders(project.url, folders);
    };
    detail_->onArchive = [self](const Project& project) {
        if (self) self->safekeeping_->archiveProject(project.url);
    };
    detail_->onBackUp = [self](const Project& project) {
        if (self) self->safekeeping_->backUpProjects({project.url});
    };
    detail_->onDoAll = [self](const std::vector<PlanStep>& steps, const Project& project) {
        if (self) self->tidy_->confirmDoAll(project.url, steps);
    };
    detail_->versionsInstalled = [tool = sources_.versions] { return tool.isInstalled(); };
    detail_->onHistory = [self](const Project& project) {
        if (self) self->versions_->showHistory(project);
    };
    detail_->onSaveVersion = [self](const Project& project) {
        if (self) self->versions_->saveVersion(project);
    };
    detail_->onCompare = [self](const Project& project) {
        if (self) self->versions_->showCompare(project);
    };
    detail_->onStartVersions = [self](const Project& project) {
        if (self) self->versions_->startVersions(project);
    };
    detail_->onLinkVersions = [self](const Project& project) {
        if (self) self->versions_->linkVersions(project);
    };
    detail_->onMigrate = [self](const Project& project) {
        if (self) self->versions_->migrateFromGitHub(project);
    };
    detail_->onConnectGit = [self] {
        if (self) self->versions_->connectGitPressed();
    };
    detail_->onWhySafe = [self] {
        if (self) self->tidy_->whySafe();
    };
    return detail_;
}

void MainWindowController::showDetail() {
    if (!detail_ || (scan_ && scan_->holdsPane())) return;
    // The Storage and Trash places select nothing: the pane gives them its
    // room rather than standing beside them as an empty column.
    const bool place = model_.section() == Sidebar::Section::storage || model_.section() == Sidebar::Section::trash;
    detail_->setVisible(!place);
    if (place) return;
    if (showRepoDetail()) return;
    std::optional<Project> shown;
    if (const auto selected = model_.selection(); selected && !selected->isRepository()) {
        for (const auto& p : model_.result().projects)
            if (p.id() == selected->name) shown = p;
        // The two shared-folder entries are in the list's entries only.
        if (!shown)
            for (const auto& p : everything())
                if (p.id() == selected->name) shown = p;
    }
    // Nothing to show leaves the pane empty at its width: the dashboard
    // beside it keeps its place rather than jumping wider and back.
    if (!shown) {
        detail_->report.reset();
        detail_->showProject(nullptr);
        return;
    }
    const auto found = model_.reports().find(shown->id());
    auto report = found == model_.reports().end() ? std::nullopt : std::optional<ImpactReport::Outcome>(found->second);
    // The list refreshes on every keystroke of the search; a page with the
    // same facts and report stays as it is.
    if (detail_->project() == shown && detail_->report == report) return;
    detail_->report = std::move(report);
    detail_->showProject(&*shown);
}

// A selected GitHub row shows its repository; a key whose repository has left
// the list is shown as no selection. Returns whether the pane shows one.
bool MainWindowController::showRepoDetail() {
    const auto selected = model_.selection();
    if (!selected || !selected->isRepository()) return false;
    const auto& repos = model_.gitHubRepos();
    const auto found =
        std::find_if(repos.begin(), repos.end(), [&](const GitHub::Repo& r) { return r.fullName == selected->name; });
    if (found == repos.end()) return false;
    // The list is rebuilt on every keystroke of the search: the same record
    // keeps its page, scroll position and all.
    if (!detail_->isHidden() && detail_->repo() == *found) return true;
    detail_->report.reset();
    detail_->show();
    detail_->showRepo(*found);
    return true;
}
