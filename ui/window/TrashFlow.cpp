/*
 * Undoes the newest Trash batch, audits the app's items still in the Trash and puts single items
 * back. The file work runs on a worker, and its result returns to the GUI thread, where the freed
 * total, the Undo button, the touched folders and the disk figures are brought up to date.
 * `undoing_` covers the time from an Undo's start to its result, and `items_` records that the
 * Trash place has been loaded once.
 */
#include "ui/window/TrashFlow.h"

#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Places.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/rules/ActionWords.h"
#include "ui/model/WindowSources.h"

#include <QToolButton>

TrashFlow::TrashFlow(DialogHost& host, const WindowSources& sources, FlowWindow window, TopBar& topBar, TrashReviewView& place)
    : host_(&host), sources_(sources), window_(std::move(window)), topBar_(&topBar), place_(&place) {}

void TrashFlow::undo() {
    // A busy dialog's batch is not recorded yet, and a running Undo has not
    // marked its batch: either way the newest batch here is the wrong one.
    if (!host_->acceptsUndo() || undoing_) return;
    // An open result dialog would describe a state that the Undo is about to change, so it closes
    // first.
    host_->closeShown();
    undoLastBatch();
}

void TrashFlow::undoLastBatch() {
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
            // Looked up in the same job that undoes it, so the batch and its outcome belong
            // together. With none left, `result` keeps its defaults and is not read.
            out.batch = Journal::lastUndoable();
            if (out.batch) out.result = Journal::undo(*out.batch, *trash);
            return out;
        },
        [this](Undone undone) {
            // Cleared before `refreshUndo`, which keeps the button off while this is set.
            undoing_ = false;
            if (!undone.batch) {
                refreshUndo();
                return;
            }
            AppDefaults::noteBack(*sources_.defaults, undone.batch->id, undone.result.restoredBytes, sources_.syncNotes);
            const std::string message = ActionWords::undoMessage(undone.result);
            // Only an Undo that restored nothing warns: two of three items back is still shown as
            // a success, with the message built from the outcome.
            if (undone.result.restored < 1) Toast::warn(message, window_.widget);
            else Toast::show(message, "arrow.uturn.backward.circle.fill", window_.widget);
            refreshUndo();
            std::vector<std::string> folders;
            // Every original place is read again, including those of entries that did not come
            // back.
            for (const auto& e : undone.batch->entries) folders.push_back(e.original);
            window_.reread(folders, false);
            window_.readDisk();
            // A Trash place that was never loaded needs no audit now.
            if (items_) load();
        });
}

// A running Undo keeps the button off even when the journal has a batch, since that batch may be
// the one being put back.
void TrashFlow::refreshUndo() {
    const auto last = Journal::lastUndoable();
    topBar_->setUndo(last.has_value() && !undoing_,
                     ActionWords::undoTooltip(last ? std::optional<std::string>(last->title) : std::nullopt));
}

void TrashFlow::load() {
    if (!items_) place_->showChecking();
    const std::string home = platform::places::home();
    const std::string derived = sources_.derivedData ? sources_.derivedData() : std::string();
    Background::run(
        this, [home, derived, trash = sources_.trash] { return TrashReview::audit(*trash, home, derived); },
        [this](std::vector<TrashItem> items) {
            items_ = items;
            place_->show(items);
        });
}

void TrashFlow::putBack(const TrashItem& item) {
    // Plain copies for the later callback, as the audit list may be replaced before it runs.
    const auto entry = item.entry;
    const std::string name = item.name();
    const std::string batch = item.batch;
    Background::run(
        this, [entry, trash = sources_.trash] { return Journal::putBack(entry, *trash); },
        [this, entry, name, batch](bool back) {
            if (back) {
                AppDefaults::noteBack(*sources_.defaults, batch, entry.size, sources_.syncNotes);
                Toast::show(L::format("Put {name} back where it was.", "أُعيد {name} إلى مكانه.", {{"name", L::name(name)}}),
                            "arrow.uturn.backward.circle.fill", window_.widget);
                window_.reread({entry.original}, false);
            } else {
                Toast::warn(L::format("{name} couldn't go back: something new is in its place.",
                                      "تعذّرت إعادة {name}: شيء جديد حلّ مكانه.", {{"name", L::name(name)}}),
                            window_.widget);
            }
            refreshUndo();
            load();
            window_.readDisk();
        });
}
