// Undo: the journal's newest batch back from the Trash, off the GUI thread,
// then a toast that says what came back and a re-read of those folders.

#include "ui/window/MainWindowController.h"

#include "ui/dialogs/DialogHost.h"
#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/rules/ActionWords.h"

#include <QToolButton>

void MainWindowController::undoPressed() {
    // A busy dialog's batch is not recorded yet, and a running Undo has not
    // marked its batch: either way the newest batch here is the wrong one.
    if (!host_->acceptsUndo() || undoing_) return;
    host_->closeShown();
    undoLastBatch();
}

void MainWindowController::undoLastBatch() {
    undoing_ = true;
    topBar_->setUndo(false);
    struct Undone {
        std::optional<TrashBatch> batch;
        Journal::UndoOutcome result;
    };
    Background::run(
        this,
        [trash = sources_.trash] {
            Undone out;
            out.batch = Journal::lastUndoable();
            if (out.batch) out.result = Journal::undo(*out.batch, *trash);
            return out;
        },
        [this](Undone undone) {
            undoing_ = false;
            if (!undone.batch) {
                refreshUndo();
                return;
            }
            AppDefaults::noteBack(*sources_.defaults, undone.batch->id, undone.result.restoredBytes);
            const std::string message = ActionWords::undoMessage(undone.result);
            if (undone.result.restored < 1) Toast::warn(message, window());
            else Toast::show(message, "arrow.uturn.backward.circle.fill", window());
            refreshUndo();
            std::vector<std::string> folders;
            for (const auto& e : undone.batch->entries) folders.push_back(e.original);
            reread(folders, false);
            readDiskFigures();
            if (trashItems_) loadTrash();
        });
}

void MainWindowController::refreshUndo() {
    const auto last = Journal::lastUndoable();
    topBar_->setUndo(last.has_value() && !undoing_,
                     ActionWords::undoTooltip(last ? std::optional<std::string>(last->title) : std::nullopt));
}
