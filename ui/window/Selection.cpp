// One row selected at a time, and impact reports made once per project off
// the GUI thread and kept until the project's facts change.

#include "ui/window/MainWindowController.h"

#include "ui/versions/VersionsFlow.h"
#include "ui/detail/DetailPanel.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Tips.h"
#include "ui/kit/Background.h"

#include <algorithm>

void MainWindowController::select(const std::optional<std::string>& key) { model_.select(key); }

void MainWindowController::selectionMoved() {
    const auto& key = model_.selected();
    for (auto& [id, row] : rowList_->made()) row->setSelected(key && id == *key);
    if (key) rowList_->reveal(*key);
    showDetail();
    if (const auto selection = model_.selection(); selection && !selection->isRepository()) {
        // The two shared-folder entries are never reported on, so the scan's
        // projects are enough (and copying every project per click is not).
        const auto& projects = model_.result().projects;
        const auto found =
            std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id() == selection->name; });
        if (found != projects.end() && !found->isXcodeCache) {
            readReport(*found);
            versions_->refreshCard(*found);
        }
    }
    // At once, rather than on the window's next refill: the pane was just rebuilt.
    if (key && detail_) Tips::fill(detail_);
}

void MainWindowController::selectNamed(const std::string& name) {
    const auto all = everything();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Project& p) { return p.name() == name; });
    if (it == all.end()) return;
    if (!ProjectList::belongs(*it, model_.filter())) showSection(Sidebar::Section::overview);
    select(it->id());
}

void MainWindowController::scrollToReport() {
    if (detail_ && !detail_->isHidden()) detail_->scrollToReport();
}

void MainWindowController::pressDoAll() {
    if (detail_ && !detail_->isHidden()) detail_->pressDoAll();
}

void MainWindowController::attentionPressed() {
    if (model_.attentionProject()) select(*model_.attentionProject());
}

void MainWindowController::readReport(const Project& project) {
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
            if (model_.isSelected(id)) showDetail();
        });
}
