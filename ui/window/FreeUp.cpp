// Freeing space: the in-use check, the ticked list, the move to the Trash as
// one journalled batch, the window brought up to date and the result with
// Undo. Every slow step runs on the thread pool inside the dialog.

#include "ui/window/MainWindowController.h"

#include "cleanup/Cleaner.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTType.h"
#include "ui/views/CountingLabel.h"
#include "ui/views/Labels.h"
#include "ui/views/Theme.h"
#include "ui/window/DialogBody.h"
#include "ui/window/state/FreeUpModel.h"
#include "ui/window/state/Trashed.h"

#include <QHBoxLayout>

#include <map>

namespace {

using namespace Qt::Literals::StringLiterals;

OTButton* button(const std::string& title, OTButton::Kind kind, const QString& symbol = {}) {
    return new OTButton(qs(title), kind, OTButton::Size::regular, symbol);
}

}  // namespace

// What the in-use check hands back: the open files and each folder's reason.
struct MainWindowController::Checked {
    // Handed from the pool to the window through a shared_ptr. usage stays empty when there is no
    // openFiles source. reasons is keyed by the folder's path exactly as the clutter gives it, not
    // standardized, so look it up with the same c.url.
    std::vector<Cleaner::Usage> usage;
    std::map<std::string, std::string> reasons;
};

// Compares the path as given first and standardizes the project's own only when that fails, so two
// spellings of one folder can still match. Null when no project in the scan result has the path.
// The pointer aims into the list being walked, so use it at once and don't keep it across a new
// scan.
const Project* MainWindowController::projectAt(const std::string& path) const {
    const std::string key = platform::files::standardize(path);
    for (const auto& p : model_.result().projects)
        if (p.url == path || platform::files::standardize(p.url) == key) return &p;
    return nullptr;
}

// Pools the clutter of all entries into one list for one dialog. With none found, confirmFreeUp
// returns before it presents anything.
void MainWindowController::freeAllPressed() {
    std::vector<Clutter> all;
    for (const auto& entry : everything())
        for (const auto& c : entry.clutter) all.push_back(c);
    confirmFreeUp(all, L::t("Free up space", "أفرغ مساحة"));
}

void MainWindowController::freeUpProject(const std::string& projectPath) {
    for (const auto& entry : everything())
        if (entry.url == projectPath || platform::files::standardize(entry.url) == platform::files::standardize(projectPath)) {
            confirmFreeUp(entry.clutter, FreeUp::projectTitle(entry.name()));
            return;
        }
}

// Looks the folders up in the entry's present clutter, so a folder that is no longer listed drops
// out. The result follows the order of folders: B then A, asked of clutter A, B, C, gives B, A. If
// none is left, confirmFreeUp does nothing.
void MainWindowController::freeUpFolders(const std::string& projectPath, const std::vector<std::string>& folders) {
    for (const auto& entry : everything()) {
        if (platform::files::standardize(entry.url) != platform::files::standardize(projectPath)) continue;
        std::vector<Clutter> chosen;
        for (const auto& f : folders)
            for (const auto& c : entry.clutter)
                if (platform::files::standardize(c.url) == platform::files::standardize(f)) chosen.push_back(c);
        confirmFreeUp(chosen, FreeUp::projectTitle(entry.name()));
        return;
    }
}

// First of three steps in a single dialog: this one checks, showFreeUp lists, moveToTrash moves.
// The card is presented before the check starts, so there is something to see while the open files
// are looked up.
void MainWindowController::confirmFreeUp(const std::vector<Clutter>& clutter, const std::string& title) {
    if (clutter.empty()) return;
    auto* body = new DialogBody;
    Modal* modal = present(body, 620);
    BusyForm form;
    form.heading = Dialog::heading(L::t("Checking what's in use", "جارٍ فحص ما هو قيد الاستخدام"),
                                   L::t("Anything a program is using right now stays where it is.",
                                        "كل ما يستخدمه برنامج الآن يبقى في مكانه."),
                                   560, u"magnifyingglass"_s);
    form.start = 0.5;
    // Copied out so the work needs no this: it runs on the pool, and the controller may go away
    // meanwhile.
    const auto openFiles = sources_.openFiles;
    const auto reason = sources_.reason;
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    QPointer<MainWindowController> self(this);
    runBusy<std::shared_ptr<Checked>>(
        modal, body, form,
        [clutter, openFiles, reason](const Say&) {
            auto checked = std::make_shared<Checked>();
            if (openFiles) checked->usage = openFiles();
            for (const auto& c : clutter) {
                if (checked->reasons.count(c.url)) continue;  // the first one's reason stays
                checked->reasons[c.url] = reason ? reason(c) : Cleaner::reason(c);
            }
            return checked;
        },
        [self, weakModal, weakBody, clutter, title](std::shared_ptr<Checked> checked) {
            // Nothing has been moved yet, so when the controller or the dialog has gone the
            // findings can simply be dropped.
            if (!self || !weakModal || !weakBody) return;
            self->showFreeUp(clutter, title, std::move(checked), weakBody, weakModal);
        });
}

void MainWindowController::showFreeUp(std::vector<Clutter> clutter, std::string title, std::shared_ptr<Checked> checked,
                                      DialogBody* body, Modal* modal) {
    // Folders in use go to kept and appear only in the warning. movable alone feeds the list, so a
    // kept folder can't be ticked.
    const auto split = FreeUp::split(clutter, checked->usage);
    QWidget* warning = nullptr;
    if (!split.kept.empty())
        warning = Dialog::warning(FreeUp::keptWarning(split.kept), OT::accent(), u"lock.circle.fill"_s);

    if (split.movable.empty()) {
        auto* close = Dialog::closeButton(L::t("Close", "أغلق"), true);
        body->set({Dialog::heading(L::t("Nothing to move right now", "لا شيء لنقله الآن"),
                                   L::t("Everything here is in use by a program.", "كل ما هنا يستخدمه برنامج."), 560,
                                   u"lock"_s),
                   warning, Dialog::buttons({close})});
        QPointer<Modal> weak(modal);
        setDialogPrimary(modal, [weak] {
            if (weak) weak->closeModal();
        });
        return;
    }

    // One order for everything below: the list, the row count and tickedRows all use rows, and a
    // tick is matched back to its folder by path.
    const auto rows = FreeUp::rowOrder(split.movable);
    std::vector<FreeUp::Item> items;
    bool anyUnmeasured = false;
    for (const auto& c : rows) {
        auto found = checked->reasons.find(c.url);
        const std::string reason = found != checked->reasons.end() ? found->second : Cleaner::reason(c);
        items.push_back({c.url, L::isolate(c.name()), FreeUp::itemDetail(projectName(c), reason), c.size, FreeUp::sizeText(c.size)});
        // A size below zero marks a folder without a measured size. One such row sets the flag for
        // the title, as the byte total then doesn't cover the whole list.
        anyUnmeasured = anyUnmeasured || c.size < 0;
    }
    // Built before the heading and totals, because they ask the list what it has ticked at the
    // start. Later ticks reach the total and the count through onChange; the heading keeps its
    // opening figure.
    auto* list = new FreeUpList(items);
    auto* heading = Dialog::heading(FreeUp::listTitle(list->tickedBytes(), anyUnmeasured),
                                    FreeUp::listDetail(rows.size(), vault_ != nullptr), 560, u"sparkles"_s);

    auto* total = new InkLabel(qs(Bytes::text(list->tickedBytes())), Ink::text);
    total->setFont(OTType::number(15));
    auto* counted = new InkLabel(qs(FreeUp::tickedLine(list->tickedCount(), rows.size())), Ink::text3);
    counted->setFont(OTType::small());
    auto* totals = new QWidget;
    auto* totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(6);
    totalsRow->addWidget(total, 0, Qt::AlignBaseline);
    totalsRow->addWidget(counted, 0, Qt::AlignBaseline);

    auto* cancel = Dialog::closeButton(L::t("Cancel", "إلغاء"), false);
    auto* trash = button(L::t("Move to Trash", "انقل إلى سلة المهملات"), OTButton::Kind::primary, u"trash"_s);
    trash->setObjectName(u"freeup.move"_s);
    // Offered only where a vault destination exists (never in demo mode).
    OTButton* toVault = nullptr;
    if (vault_) {
        toVault = button(L::t("Move to Vault", "انقل إلى Vault"), OTButton::Kind::secondary, u"lock.shield"_s);
        toVault->setObjectName(u"freeup.vault"_s);
        toVault->setToolTip(qs(L::t("Kept safely off this computer", "يُحفظ بأمان خارج هذا الحاسوب")));
        toVault->setAccessibleDescription(toVault->toolTip());
    }
    const std::size_t rowCount = rows.size();
    QPointer<FreeUpList> weakList(list);
    QPointer<OTButton> weakVault(toVault);
    // The labels and the Trash button are plain pointers, covered by the check on the list that
    // shares their body. The vault button has its own weak pointer, since it may not exist.
    list->onChange = [weakList, total, counted, trash, weakVault, rowCount] {
        if (!weakList) return;
        total->setText(qs(Bytes::text(weakList->tickedBytes())));
        counted->setText(qs(FreeUp::tickedLine(weakList->tickedCount(), rowCount)));
        trash->setEnabled(weakList->tickedCount() > 0);
        if (weakVault) weakVault->setEnabled(weakList->tickedCount() > 0);
    };

    std::vector<QWidget*> views{heading, list,
                                Dialog::note(L::t("Checking each folder again first, so only rebuildable folders move. Anything a program is using right now stays where it is.",
                                                  "يُفحص كل مجلد مجددًا أولًا، فلا يُنقل إلا ما يمكن بناؤه مجددًا. وكل ما يستخدمه برنامج الآن يبقى في مكانه."))};
    if (warning) views.push_back(warning);
    if (toVault) views.push_back(Dialog::buttons({cancel, toVault, trash}, totals));
    else views.push_back(Dialog::buttons({cancel, trash}, totals));
    body->set(views);

    // The paths found open by the check travel with the choice to Cleaner::freeUpSome, so the move
    // knows what the check saw.
    std::vector<std::string> busyPaths;
    for (const auto& u : checked->usage) busyPaths.push_back(u.path);
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    // Reads the ticks when called, not when built, so a press takes the list as it stands then.
    // Once the list is gone the answer is empty and both actions below stop.
    auto tickedRows = [weakList, rows] {
        std::vector<Clutter> chosen;
        if (!weakList) return chosen;
        for (const auto& c : rows)
            if (weakList->ticked().count(c.url)) chosen.push_back(c);
        return chosen;
    };
    auto move = [self, weakModal, weakBody, tickedRows, title, busyPaths] {
        if (!self || !weakModal || !weakBody) return;
        auto chosen = tickedRows();
        // Needed although the button is disabled at zero ticks: pressDialogPrimary runs the stored
        // action without asking whether the button is enabled.
        if (chosen.empty()) return;
        self->moveToTrash(chosen, title, busyPaths, weakBody, weakModal);
    };
    setDialogPrimary(modal, move);
    connect(trash, &OTButton::clicked, this, [self] {
        if (self) self->pressDialogPrimary();
    });
    // Kept in a member for the vault button's handler; the next list shown overwrites it. The weak
    // pointers keep a leftover choice from acting on a dialog that has gone.
    vaultChoice_ = [self, weakModal, weakBody, tickedRows, title, busyPaths] {
        if (!self || !weakModal || !weakBody) return;
        auto chosen = tickedRows();
        if (chosen.empty()) return;
        self->runVaultMove(chosen, title, busyPaths, weakBody, weakModal);
    };
    if (toVault)
        connect(toVault, &OTButton::clicked, this, [self] {
            if (self) self->moveToVaultPressed();
        });
}

// Reuses the same card for the progress. The work gets its own copies and the trash service, and
// can end with both a batch and an error when only some folders moved.
void MainWindowController::moveToTrash(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                                       DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::t("Moving to the Trash", "جارٍ النقل إلى سلة المهملات"),
                                   L::t("Checking each folder again first, so only rebuildable folders move.",
                                        "يُفحص كل مجلد مجددًا أولًا، فلا يُنقل إلا ما يمكن بناؤه مجددًا."),
                                   560, u"trash"_s);
    form.start = 0.4;
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    const std::size_t count = chosen.size();
    runBusy<Journal::Partial>(
        modal, body, form,
        [chosen, title, busyPaths, trash = sources_.trash](const Say&) {
            return Cleaner::freeUpSome(*trash, chosen, title, busyPaths);
        },
        [self, weakModal, weakBody, count](Journal::Partial moved) {
            if (!self) return;
            // Whatever moved is recorded: the window learns of it even when
            // the dialog has gone.
            if (!moved.batch.entries.empty()) {
                AppDefaults::noteFreed(*self->sources_.defaults, moved.batch.size(), moved.batch.id);
                self->applyTrashed(moved.batch);
            }
            if (weakModal && weakBody) self->showFreed(moved, count, weakBody, weakModal);
        });
}

// Three endings: an empty batch shows the error's message if there is one, a batch with an error
// is a partial move, and a batch without one is a full success. chosen is how many folders were
// asked for.
void MainWindowController::showFreed(const Journal::Partial& moved, std::size_t chosen, DialogBody* body, Modal* modal) {
    QPointer<Modal> weak(modal);
    auto closeIt = [weak] {
        if (weak) weak->closeModal();
    };
    if (moved.batch.entries.empty()) {
        const std::string why = moved.error ? moved.error->message : std::string();
        body->set({Dialog::heading(L::t("Nothing was moved", "لم يُنقل شيء"), why, 560, u"exclamationmark.triangle"_s),
                   Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
        setDialogPrimary(modal, closeIt);
        return;
    }
    const std::int64_t size = moved.batch.size();
    auto* counter = new CountingLabel(OTType::number(28, QFont::Bold));
    counter->format = [](double v) { return Bytes::text(static_cast<std::int64_t>(v)); };
    counter->setAlignment(Qt::AlignCenter);
    counter->setAccessibleName(qs(L::format("Freed {size}", "أُفرغ {size}", {{"size", L::word(Bytes::text(size))}})));
    // Zero goes in first so that the next call has a start to count up from. The accessible name
    // above already holds the final size and doesn't depend on the counting.
    counter->set(0, false);
    counter->set(static_cast<double>(size), true);
    const std::size_t entries = moved.batch.entries.size();
    const bool partly = moved.error.has_value();
    // moved.error is read only in the first branch, where partly has shown it is set. With 5
    // chosen and 3 entries the text gets 3 and 5 - 3 = 2; the min keeps the unsigned subtraction
    // at 0 should there be more entries than chosen.
    auto* heading = partly ? Dialog::heading(L::t("Some folders didn't move", "لم تُنقل بعض المجلدات"),
                                             FreeUp::partlyDetail(entries, chosen - std::min(chosen, entries), moved.error->message),
                                             520, QString())
                           : Dialog::heading(L::t("Freed and in the Trash", "أُفرغت وهي في سلة المهملات"),
                                             FreeUp::freedDetail(entries), 520, QString());
    QPointer<MainWindowController> self(this);
    auto* undo = button(L::t("Undo", "تراجع"), OTButton::Kind::secondary);
    undo->setObjectName(u"freed.undo"_s);
    connect(undo, &OTButton::clicked, this, [self] {
        if (self) self->undoPressed();
    });
    auto* done = Dialog::closeButton(L::t("Done", "تم"), true);
    body->set({successMark(), centred(counter), centred(heading, 520), Dialog::buttons({undo, done})});
    setDialogPrimary(modal, closeIt);
}

void MainWindowController::applyTrashed(const TrashBatch& batch) {
    // The model takes the batch first, so the disk figures and Undo are refreshed after it knows
    // what left.
    model_.applyTrashed(batch);
    readDiskFigures();
    refreshUndo();
}
