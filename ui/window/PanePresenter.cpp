#include "ui/window/PanePresenter.h"

#include "ui/window/SafekeepingFlow.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/TidyFlow.h"

#include "ui/versions/VersionsFlow.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/views/Tips.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

#include "git/OstrelGit.h"
#include "language/L.h"

#include <QPointer>

#include <algorithm>

namespace {
// Wide enough for the fact strip's three cards and a two-button row.
constexpr int paneWidth = 350;
}  // namespace

PanePresenter::PanePresenter(WindowModel& model, const WindowSources& sources) : model_(model), sources_(sources) {
    pane_ = new DetailPanel(sources_.github.web());
    pane_->setFixedWidth(paneWidth);
    // A click or a scan's result shows the pane's top on the turn it arrives
    // and the rest on the turns after, so the list keeps drawing meanwhile.
    pane_->setBuildsInTurns(true);
    // The pane hands over what the user chose; the actions look the project
    // up again by its folder, so they run on the scan result as it is now.
    QPointer<PanePresenter> self(this);
    pane_->onFreeUp = [self](const std::vector<Clutter>& chosen, const Project& project) {
        if (!self) return;
        std::vector<std::string> folders;
        for (const auto& c : chosen) folders.push_back(c.url);
        self->flows_.freeUp->freeUpFolders(project.url, folders);
    };
    pane_->onArchive = [self](const Project& project) {
        if (self) self->flows_.safekeeping->archiveProject(project.url);
    };
    pane_->onBackUp = [self](const Project& project) {
        if (self) self->flows_.safekeeping->backUpProjects({project.url});
    };
    pane_->onDoAll = [self](const std::vector<PlanStep>& steps, const Project& project) {
        if (self) self->flows_.tidy->confirmDoAll(project.url, steps);
    };
    pane_->versionsInstalled = [tool = sources_.versions] { return tool.isInstalled(); };
    pane_->onHistory = [self](const Project& project) {
        if (self) self->flows_.versions->showHistory(project);
    };
    pane_->onSaveVersion = [self](const Project& project) {
        if (self) self->flows_.versions->saveVersion(project);
    };
    pane_->onCompare = [self](const Project& project) {
        if (self) self->flows_.versions->showCompare(project);
    };
    pane_->onStartVersions = [self](const Project& project) {
        if (self) self->flows_.versions->startVersions(project);
    };
    pane_->onLinkVersions = [self](const Project& project) {
        if (self) self->flows_.versions->linkVersions(project);
    };
    pane_->onMigrate = [self](const Project& project) {
        if (self) self->flows_.versions->migrateFromGitHub(project);
    };
    pane_->onConnectGit = [self] {
        if (self) self->flows_.versions->connectGitPressed();
    };
    pane_->onWhySafe = [self] {
        if (self) self->flows_.tidy->whySafe();
    };
}

void PanePresenter::show() {
    if (holding_ && holding_()) return;
    // The Storage and Trash places select nothing: the pane gives them its
    // room rather than standing beside them as an empty column.
    const bool place = model_.section() == Sidebar::Section::storage || model_.section() == Sidebar::Section::trash;
    pane_->setVisible(!place);
    if (place) return;
    if (showRepo()) return;
    std::optional<Project> shown;
    if (const auto selected = model_.selection(); selected && !selected->isRepository()) {
        for (const auto& p : model_.result().projects)
            if (p.id() == selected->name) shown = p;
        // The two shared-folder entries are in the list's entries only.
        if (!shown)
            for (const auto& p : model_.catalog()->entries)
                if (p.id() == selected->name) shown = p;
    }
    // Nothing to show leaves the pane empty at its width: the dashboard
    // beside it keeps its place rather than jumping wider and back.
    if (!shown) {
        pane_->report.reset();
        pane_->showProject(nullptr);
        return;
    }
    const auto found = model_.reports().find(shown->id());
    auto report = found == model_.reports().end() ? std::nullopt : std::optional<ImpactReport::Outcome>(found->second);
    // The list refreshes on every keystroke of the search; a page with the
    // same facts and report stays as it is.
    if (pane_->project() == shown && pane_->report == report) return;
    pane_->report = std::move(report);
    pane_->showProject(&*shown);
}

// A selected GitHub row shows its repository; a key whose repository has left
// the list is shown as no selection. Returns whether the pane shows one.
bool PanePresenter::showRepo() {
    const auto selected = model_.selection();
    if (!selected || !selected->isRepository()) return false;
    const auto& repos = model_.gitHubRepos();
    const auto found =
        std::find_if(repos.begin(), repos.end(), [&](const GitHub::Repo& r) { return r.fullName == selected->name; });
    if (found == repos.end()) return false;
    // The list is rebuilt on every keystroke of the search: the same record
    // keeps its page, scroll position and all.
    if (!pane_->isHidden() && pane_->repo() == *found) return true;
    pane_->report.reset();
    pane_->show();
    pane_->showRepo(*found);
    return true;
}

void PanePresenter::selectionMoved() {
    const auto& key = model_.selected();
    show();
    if (const auto selection = model_.selection(); selection && !selection->isRepository()) {
        // The two shared-folder entries are never reported on, so the scan's
        // projects are enough (and copying every project per click is not).
        const auto& projects = model_.result().projects;
        const auto found =
            std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id() == selection->name; });
        if (found != projects.end() && !found->isXcodeCache) {
            readReport(*found);
            flows_.versions->refreshCard(*found);
        }
    }
    // At once, rather than on the window's next refill: the pane was just rebuilt.
    if (key) Tips::fill(pane_);
}

void PanePresenter::readReport(const Project& project) {
    if (!model_.startReport(project.id())) return;
    // The other projects are copied on the worker, from the catalog as it is
    // now: with hundreds of them, the copy held the GUI thread.
    Background::run(
        this,
        [project, catalog = model_.catalog()] {
            return ImpactReport::make(project, ProjectList::projects(*catalog), platform::Clock::now());
        },
        [this, id = project.id()](ImpactReport::Outcome report) {
            model_.setReport(id, std::move(report));
            if (model_.isSelected(id)) show();
        });
}
