// One row selected at a time; the pane follows through its presenter.

#include "ui/window/MainWindowController.h"

#include "ui/window/PanePresenter.h"
#include "ui/detail/DetailPanel.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Tips.h"
#include "ui/kit/Background.h"

#include <algorithm>

void MainWindowController::select(const std::optional<std::string>& key) { model_.select(key); }

// With nothing selected `key` is empty: each row made so far loses its mark and nothing is
// scrolled to, but the pane is still told, so it can follow a cleared selection too.
void MainWindowController::selectionMoved() {
    const auto& key = model_.selected();
    for (auto& [id, row] : rowList_->made()) row->setSelected(key && id == *key);
    if (key) rowList_->reveal(*key);
    pane_->selectionMoved();
}

// Names need not be unique: the first project with this one wins, and an unknown name leaves both
// section and selection as they were.
void MainWindowController::selectNamed(const std::string& name) {
    const auto all = everything();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Project& p) { return p.name() == name; });
    if (it == all.end()) return;
    // The section changes before the selection, so the project's row belongs to the list shown by
    // the time it is selected.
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
