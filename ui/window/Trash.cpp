// The Trash place: the audit of the app's items still in the Trash and
// putting one back. Deleting for good is the free-up flow's.

#include "ui/window/MainWindowController.h"

#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "language/L.h"
#include "platform/Places.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"

// The checking note shows only until the first audit is in; later loads leave the old list up
// until the new one replaces it.
void MainWindowController::loadTrash() {
    if (!trashItems_) trashView_->showChecking();
    const std::string home = platform::places::home();
    const std::string derived = sources_.derivedData ? sources_.derivedData() : std::string();
    Background::run(
        this, [home, derived, trash = sources_.trash] { return TrashReview::audit(*trash, home, derived); },
        [this](std::vector<TrashItem> items) {
            trashItems_ = items;
            trashView_->show(items);
        });
}

void MainWindowController::putBack(const TrashItem& item) {
    // Copied because the answer comes later, and `item` may sit in a list that a reload has
    // replaced by then.
    const auto entry = item.entry;
    const std::string name = item.name();
    const std::string batch = item.batch;
    Background::run(
        this, [entry, trash = sources_.trash] { return Journal::putBack(entry, *trash); },
        [this, entry, name, batch](bool back) {
            if (back) {
                // Only a real return lowers what the batch counts as freed, by this one entry's
                // size and not the whole batch's.
                AppDefaults::noteBack(*sources_.defaults, batch, entry.size);
                Toast::show(L::format("Put {name} back where it was.", "أُعيد {name} إلى مكانه.", {{"name", L::name(name)}}),
                            "arrow.uturn.backward.circle.fill", window());
                reread({entry.original}, false);
            } else {
                Toast::warn(L::format("{name} couldn't go back: something new is in its place.",
                                      "تعذّرت إعادة {name}: شيء جديد حلّ مكانه.", {{"name", L::name(name)}}),
                            window());
            }
            // Done after a refusal too: the attempt shows that the list may be out of date, so
            // Undo, the list and the disk figures are all read again.
            refreshUndo();
            loadTrash();
            readDiskFigures();
        });
}
