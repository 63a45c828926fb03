// Moving the free-up list's ticked folders into the vault instead of the
// Trash: the vault app's approval the first time, the move with its steps,
// and the result with Undo. The originals go to the Trash only after every
// copy was read back and compared (vault/VaultMove.h), so Undo still works.

#include "ui/window/MainWindowController.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "projects/Bytes.h"
#include "sync/AppSync.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"
#include "ui/window/DialogBody.h"
#include "vault/VaultConnection.h"

#include <QHBoxLayout>

namespace {

using namespace Qt::Literals::StringLiterals;

// "a, b is" / "a, b are …": the names as saved, each kept in its own direction.
std::string movedDetail(const std::vector<std::string>& names) {
    // Each name is isolated before joining, so a right-to-left name cannot pull the comma or its
    // neighbour out of order: "a" and "b" give "a, b".
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : L::t(", ", "، ")) + L::isolate(name);
    // Only the English differs between one name and several; the Arabic sentence is the same in
    // both branches.
    if (names.size() == 1)
        return L::format("{names} is in Ostrel Vault, checked against the original. The originals are in the Trash, so Undo puts them back.",
                         "{names} في Ostrel Vault الآن، بعد مقارنتها بالأصل. الأصول في سلة المهملات، فيعيدها التراجع.",
                         {{"names", L::word(joined)}});
    return L::format("{names} are in Ostrel Vault, checked against the original. The originals are in the Trash, so Undo puts them back.",
                     "{names} في Ostrel Vault الآن، بعد مقارنتها بالأصل. الأصول في سلة المهملات، فيعيدها التراجع.",
                     {{"names", L::word(joined)}});
}

}  // namespace

// The vault is kept as a plain pointer and also handed to the worker during a move, so it has to
// outlive both. While it is null, a move request does nothing.
void MainWindowController::setVault(VaultDestination* vault, std::function<void(const std::string&)> openLink) {
    vault_ = vault;
    openVaultLink_ = std::move(openLink);
}

void MainWindowController::setSync(ZoruSync::AppSync* sync) { sync_ = sync; }

void MainWindowController::moveToVaultPressed() {
    // Calls a copy, so the choice may replace or clear `vaultChoice_` while it runs.
    if (auto choice = vaultChoice_) choice();
}

// Can take two passes through the same dialog. Unconnected, it stores a call to itself, shows the
// waiting page and opens the approval link; `vaultConnected` later makes that call, which finds
// the vault connected and starts the move. Already connected, it goes straight to the move.
void MainWindowController::runVaultMove(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                                        DialogBody* body, Modal* modal) {
    if (!vault_) return;
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    if (!vault_->isConnected()) {
        // Goes on by itself once the vault app's grant arrives, provided this
        // dialog is still open then; a newer request replaces it. A closed
        // dialog's widget lives on until its deferred delete, so whether it is
        // open is asked of the window, not of the widget.
        afterVaultConnects_ = [self, weakModal, weakBody, chosen, title, busyPaths] {
            if (!self || !weakModal || !weakBody || !self->idOf(weakModal.data())) return;
            self->runVaultMove(chosen, title, busyPaths, weakBody, weakModal);
        };
        showVaultWaiting(body, modal);
        // The follow-up call is stored and the waiting page is up before the link opens, so an
        // approval that comes back quickly finds both in place.
        const std::string link = vault_->connectLink();
        if (openVaultLink_) openVaultLink_(link);
        return;
    }

    // The pointer and the stop token are taken here so that the worker needs nothing from the
    // window, which may close while folders are being packed.
    VaultDestination* vault = vault_;
    const auto stop = stopToken();
    runBusy<platform::Result<VaultMove::Outcome>>(
        modal, body, vaultMovingForm(),
        [vault, chosen, title, busyPaths, stop, trash = sources_.trash, runner = sources_.processes](const Say& say) {
            return VaultMove::move(vault, chosen, title, busyPaths, *trash, *runner,
                                   [say](const std::string& text, double fraction) { say(text, fraction); }, stop);
        },
        [self, weakModal, weakBody](platform::Result<VaultMove::Outcome> moved) {
            if (!self) return;
            // Stopped by the window closing: nothing moved and nothing is kept.
            if (moved.wasStopped()) {
                if (weakModal) weakModal->closeModal();
                return;
            }
            // A move can succeed without a batch, so both are tested. Recording comes before the
            // dialog checks, because originals already in the Trash must count as freed and be
            // open to Undo even when the dialog was closed meanwhile.
            if (moved && moved->batch) {
                AppDefaults::noteFreed(*self->sources_.defaults, moved->batch->size(), moved->batch->id);
                self->applyTrashed(*moved->batch);
            }
            if (moved) self->refreshUndo();
            if (!weakModal || !weakBody) return;
            if (!moved) self->showVaultFailed(moved.error().message, weakBody, weakModal);
            else self->showVaultMoved(*moved, weakBody, weakModal);
        });
}

// Cancelling only closes the dialog. The stored follow-up stays behind, and when approval arrives
// later its own check finds the dialog closed and moves nothing.
void MainWindowController::showVaultWaiting(DialogBody* body, Modal* modal) {
    auto* heading = Dialog::heading(
        L::t("Approve Ostrel Zoru in Vault", "وافق على Ostrel Zoru في Vault"),
        L::t("Vault opens and asks you once. Ostrel Zoru only gets its own space, never your passwords. This comes back by itself.",
             "يُفتح Vault ويسألك مرة واحدة. لا يحصل Ostrel Zoru إلا على مساحته الخاصة، ولا يرى كلمات مرورك أبدًا. ويعود هذا من تلقاء نفسه."),
        560, u"lock.shield"_s);
    auto* waiting = new QWidget;
    auto* row = new QHBoxLayout(waiting);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* orb = new OTOrbLoader(16, OTOrbLoader::Mode::spin);
    auto* label = UI::label(L::t("Waiting for Ostrel Vault…", "بانتظار Ostrel Vault…"), 12.5, QFont::Normal, Ink::text2);
    row->addStretch(1);
    row->addWidget(orb);
    row->addWidget(label);
    row->addStretch(1);
    auto* cancel = Dialog::closeButton(L::t("Cancel", "إلغاء"), false);
    cancel->setObjectName(u"vault.cancel"_s);
    body->set({heading, waiting, centred(cancel)});
    // The dialog's main action is replaced along with its content; otherwise it would still do
    // what the page before this one asked for. It holds the dialog weakly, since the dialog can go
    // first.
    QPointer<Modal> weak(modal);
    setDialogPrimary(modal, [weak] {
        if (weak) weak->closeModal();
    });
}

MainWindowController::BusyForm MainWindowController::vaultMovingForm() const {
    BusyForm form;
    form.heading = Dialog::heading(
        L::t("Moving to Ostrel Vault", "جارٍ النقل إلى Ostrel Vault"),
        L::t("Each folder is packed, locked on this computer, saved, then a copy comes back and is compared before the original goes.",
             "يُحزم كل مجلد ويُقفل على هذا الحاسوب ويُحفظ، ثم تعود نسخة منه وتُقارن قبل أن يذهب الأصل."),
        560, u"lock.shield"_s);
    // The move reports real fractions, so the bar is a measured one; it stands at 2% until the
    // first report arrives.
    form.known = true;
    form.start = 0.02;
    form.status = L::t("Packing…", "جارٍ التحزيم…");
    return form;
}

void MainWindowController::showVaultMoved(const VaultMove::Outcome& outcome, DialogBody* body, Modal* modal) {
    QPointer<MainWindowController> self(this);
    auto* undo = new OTButton(qs(L::t("Undo", "تراجع")), OTButton::Kind::secondary);
    undo->setObjectName(u"vault.undo"_s);
    // Undo takes the window's ordinary path. That works because the originals were recorded as a
    // normal Trash batch before this page was shown.
    connect(undo, &OTButton::clicked, this, [self] {
        if (self) self->undoPressed();
    });
    // This size is the move's own count of bytes, while the freed total is noted from the Trash
    // batch.
    auto* heading = Dialog::heading(
        L::format("Moved {size} to Vault", "نُقل {size} إلى Vault", {{"size", L::word(Bytes::text(outcome.bytes))}}),
        movedDetail(outcome.saved), 520, QString());
    body->set({successMark(), centred(heading, 520), Dialog::buttons({undo, Dialog::closeButton(L::t("Done", "تم"), true)})});
    QPointer<Modal> weak(modal);
    setDialogPrimary(modal, [weak] {
        if (weak) weak->closeModal();
    });
}

// `why` is the move's error message, shown as it came under a fixed heading.
void MainWindowController::showVaultFailed(const std::string& why, DialogBody* body, Modal* modal) {
    body->set({Dialog::heading(L::t("Nothing was removed", "لم يُزل شيء"), why, 560, u"exclamationmark.triangle"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
    QPointer<Modal> weak(modal);
    setDialogPrimary(modal, [weak] {
        if (weak) weak->closeModal();
    });
}

// The window is shown and raised first, because the approval happened in another app and the
// waiting dialog sits in this window.
void MainWindowController::vaultConnected() {
    showWindow();
    window_->raise();
    window_->activateWindow();
    // Taken out and cleared before it runs: if the vault still counts as unconnected, the call
    // stores a new follow-up, which clearing afterwards would wipe. The explicit null is needed
    // because a moved-from function has no promised state.
    auto waiting = std::move(afterVaultConnects_);
    afterVaultConnects_ = nullptr;
    if (waiting) waiting();
    if (sync_) sync_->start(vault_);
    offerRestoreIfNew();
}
