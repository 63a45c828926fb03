// The detail pane on the window's right: shown while a project of this
// computer is selected, refilled whenever the selection, the project's facts
// or its impact report change. Its buttons reach the controller's actions
// through the pane's closures.

#include "ui/window/MainWindowController.h"

#include "ui/detail/DetailPanel.h"

#include <QPointer>

namespace {
// Wide enough for the fact strip's three cards and a two-button row.
constexpr int paneWidth = 350;
}  // namespace

DetailPanel* MainWindowController::buildDetail() {
    detail_ = new DetailPanel;
    detail_->setFixedWidth(paneWidth);
    detail_->hide();
    // The pane hands over what the user chose; the actions look the project
    // up again by its folder, so they run on the scan result as it is now.
    QPointer<MainWindowController> self(this);
    detail_->onFreeUp = [self](const std::vector<Clutter>& chosen, const Project& project) {
        if (!self) return;
        std::vector<std::string> folders;
        for (const auto& c : chosen) folders.push_back(c.url);
        self->freeUpFolders(project.url, folders);
    };
    detail_->onArchive = [self](const Project& project) {
        if (self) self->archiveProject(project.url);
    };
    detail_->onBackUp = [self](const Project& project) {
        if (self) self->backUpProjects({project.url});
    };
    detail_->onDoAll = [self](const std::vector<PlanStep>& steps, const Project& project) {
        if (self) self->confirmDoAll(project.url, steps);
    };
    return detail_;
}

void MainWindowController::showDetail() {
    if (!detail_) return;
    std::optional<Project> shown;
    if (selectedID && selectedID->rfind(ProjectList::gitHubKeyPrefix, 0) != 0) {
        for (auto& p : everything())
            if (p.id() == *selectedID) shown = std::move(p);
    }
    if (!shown) {
        detail_->report.reset();
        detail_->showProject(nullptr);
        detail_->hide();
        return;
    }
    const auto found = reports.find(shown->id());
    auto report = found == reports.end() ? std::nullopt : std::optional<ImpactReport::Result>(found->second);
    // The list refreshes on every keystroke of the search; a page with the
    // same facts and report stays as it is.
    if (!detail_->isHidden() && detail_->project() == shown && detail_->report == report) return;
    detail_->report = std::move(report);
    detail_->show();
    detail_->showProject(&*shown);
}
