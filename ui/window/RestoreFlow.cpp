/*
 * Fetches an offer on a worker, puts it to the user in a dialog, then merges and pushes it or
 * records the refusal. offering_ keeps a second request out from the moment one starts until its
 * dialog is about to show or no offer came. later_ carries the "Not now" answer for the dialog now
 * up; it survives a failed restore, so the retry form can use it. Callbacks hold QPointers because
 * this object or the dialog may be gone when they run.
 */
#include "ui/window/RestoreFlow.h"

#include "ui/dialogs/DialogHost.h"
#include "ui/model/WindowSources.h"
#include "language/L.h"
#include "sync/AppSync.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/DialogBody.h"

#include <QHBoxLayout>

namespace {

using namespace Qt::Literals::StringLiterals;

// The separator goes in only once out holds something: a and b give "a, b" with the comma of the
// current language, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : L::t(", ", "، ")) + L::isolate(name);
    return out;
}

// Wrapped across the dialog's width (up to 540), as tall as its lines need.
QWidget* restoreNote(const std::string& text) {
    auto* holder = new QWidget;
    // Adding the label to this layout makes it a child of holder, so the caller takes over one
    // widget.
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = UI::wrapping(text, 12, Ink::text3, 540);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return holder;
}

}  // namespace

RestoreFlow::RestoreFlow(DialogHost& host, const WindowSources& sources) : host_(&host), sources_(sources) {}

void RestoreFlow::offerIfNew() {
    if (!sources_.sync || offering_) return;
    // Made on the GUI thread and only run on the worker. An empty task means there is nothing to
    // ask, and offering_ stays clear for a later call.
    auto task = sources_.sync->offerTask();
    if (!task) return;
    offering_ = true;
    QPointer<RestoreFlow> self(this);
    Background::run(
        this, [task] { return task(); },
        [self](std::optional<ZoruSync::AppSync::Offer> offer) {
            if (!self) return;
            if (!offer) {
                self->offering_ = false;
                return;
            }
            // Holds its own copy of the offer, since it may run long after this callback, once
            // another dialog has closed. offering_ stays true through that wait, so a second
            // offerIfNew returns at once instead of queuing a second dialog.
            auto show = [self, offer] {
                if (!self) return;
                self->offering_ = false;
                self->show(offer->all, offer->summary);
            };
            if (self->host_->modal()) self->host_->queueAfterDialog(show);
            else show();
        });
}

void RestoreFlow::show(std::map<std::string, SyncBody> all, ZoruSync::RestoreSummary summary) {
    std::vector<QWidget*> views{Dialog::heading(
        summary.question(),
        L::t("From your Ostrel account, through your Vault. What's already on this computer stays, merged with the rest.",
             "من حسابك في Ostrel، عبر Vault. ما على هذا الحاسوب يبقى، ويُدمج مع الباقي."),
        560, u"arrow.triangle.2.circlepath"_s)};
    if (!summary.missingFolders.empty())
        views.push_back(restoreNote(L::format("Not on this computer: {folders}. They stay listed and are never made for you.",
                                              "ليست على هذا الحاسوب: {folders}. تبقى في القائمة ولا تُنشأ لك أبدًا.",
                                              {{"folders", L::word(joined(summary.missingFolders))}})));
    if (!summary.missingProjects.empty()) {
        std::vector<std::string> names;
        for (const auto& project : summary.missingProjects) names.push_back(project.name);
        views.push_back(restoreNote(L::format("Versions kept on another computer: {names}. Bring back is in Settings.",
                                              "نسخ محفوظة على حاسوب آخر: {names}. تجد «أعِد» في الإعدادات.",
                                              {{"names", L::word(joined(names))}})));
    }
    auto* later = new OTButton(qs(L::t("Not now", "ليس الآن")), OTButton::Kind::secondary);
    later->setObjectName(u"restore.later"_s);
    auto* restore = new OTButton(qs(L::t("Restore", "استعد")), OTButton::Kind::primary);
    restore->setObjectName(u"restore.restore"_s);
    QPointer<RestoreFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = std::move(views);
    confirm.cancels = false;
    confirm.others = {later};
    confirm.primary = restore;
    confirm.action = [self, all = std::move(all)](DialogBody* body, Modal* modal) {
        if (self) self->restorePressed(all, body, modal);
    };
    Modal* modal = host_->confirm(std::move(confirm));

    QPointer<Modal> weakModal(modal);
    connect(later, &OTButton::clicked, this, [self] {
        if (self) self->laterPressed();
    });
    ZoruSync::AppSync* sync = sources_.sync;
    // Remembers which sync the dialog was opened with: if sources_ holds another one, or none,
    // when the button is pressed, no answer is recorded and the dialog just closes.
    later_ = [self, weakModal, sync] {
        if (self && self->sources_.sync == sync && sync) sync->setOfferedRestore();
        if (weakModal) weakModal->closeModal();
    };
}

void RestoreFlow::laterPressed() {
    // Emptied before the call, so a second press, or closing the dialog leading back here, finds
    // nothing to run. The explicit null is needed because a moved-from std::function is in an
    // unspecified state.
    auto later = std::move(later_);
    later_ = nullptr;
    if (later) later();
}

void RestoreFlow::restorePressed(const std::map<std::string, SyncBody>& all, DialogBody* body, Modal* modal) {
    if (!sources_.sync) return;
    auto restored = sources_.sync->restore(all);
    QPointer<Modal> weakModal(modal);
    if (!restored) {
        // The offer stays unanswered: it is made again here, and at the next
        // start when the dialog is closed.
        auto* later = new OTButton(qs(L::t("Not now", "ليس الآن")), OTButton::Kind::secondary);
        later->setObjectName(u"restore.later"_s);
        auto* again = new OTButton(qs(L::t("Try Again", "أعد المحاولة")), OTButton::Kind::primary);
        again->setObjectName(u"restore.again"_s);
        QPointer<RestoreFlow> self(this);
        DialogHost::Confirm confirm;
        confirm.views = {Dialog::heading(L::t("Couldn't restore", "تعذّرت الاستعادة"),
                                         L::format("{reason} Nothing here was lost; try again when Vault is reachable.",
                                                   "{reason} لم يضع شيء هنا؛ أعد المحاولة حين يمكن الوصول إلى Vault.",
                                                   {{"reason", L::word(restored.error().message)}}),
                                         560, u"exclamationmark.triangle"_s)};
        confirm.cancels = false;
        confirm.others = {later};
        confirm.primary = again;
        // Takes a fresh copy of all, which refers to data held by the action of the form being
        // replaced. Another failure builds this form again, and later_ is left set because it
        // points at the same modal.
        confirm.action = [self, all](DialogBody* body, Modal* modal) {
            if (self) self->restorePressed(all, body, modal);
        };
        host_->confirmIn(modal, body, std::move(confirm));
        connect(later, &OTButton::clicked, this, [self] {
            if (self) self->laterPressed();
        });
        return;
    }
    // Reached only after a restore that succeeded, which answers the offer just as "Not now" does.
    sources_.sync->setOfferedRestore();
    later_ = nullptr;
    if (weakModal) weakModal->closeModal();
    // Not over a particular window: the panel shows even with none visible.
    Toast::show(*restored > 0 ? L::t("Restored from your Ostrel account.", "استُعيد من حسابك في Ostrel.")
                              : L::t("Everything was already here.", "كان كل شيء هنا مسبقًا."));
    // The merged result goes to the vault at once.
    auto push = sources_.sync->syncTask();
    Background::run(this, [push] { push(); return true; }, [](bool) {});
}
