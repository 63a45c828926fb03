// The detail pane on the window's right: shown while a project of this
// computer is selected, refilled whenever the selection, the project's facts
// or its impact report change. Its buttons reach the controller's actions
// through the pane's closures.

#include "ui/window/MainWindowController.h"

#include "ui/detail/DetailPanel.h"

namespace {
// Wide enough for the fact strip's three cards and a two-button row.
constexpr int paneWidth = 350;
}  // namespace

DetailPanel* MainWindowController::buildDetail() {
    detail_ = new DetailPanel;
    detail_->setFixedWidth(paneWidth);
    detail_->hide();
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
