// The Trash place: the audit of the app's items still in the Trash, putting
// one back, and deleting ticked ones for good after asking.

#include "ui/window/MainWindowController.h"

#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Places.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/window/Background.h"
#include "ui/window/DialogBody.h"
#include "ui/window/state/ActionWords.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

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
    const auto entry = item.entry;
    const std::string name = item.name();
    const std::string batch = item.batch;
    Background::run(
        this, [entry, trash = sources_.trash] { return Journal::putBack(entry, *trash); },
        [this, entry, name, batch](bool back) {
            if (back) {
                AppDefaults::noteBack(*sources_.defaults, batch, entry.size);
                Toast::show(L::format("Put {name} back where it was.", "أُعيد {name} إلى مكانه.", {{"name", L::name(name)}}),
                            "arrow.uturn.backward.circle.fill", window());
                reread({entry.original}, false);
            } else {
                Toast::warn(L::format("{name} couldn't go back: something new is in its place.",
                                      "تعذّرت إعادة {name}: شيء جديد حلّ مكانه.", {{"name", L::name(name)}}),
                            window());
            }
            refreshUndo();
            loadTrash();
            readDiskFigures();
        });
}

void MainWindowController::confirmDeleteForGood(const std::vector<TrashItem>& items) {
    if (items.empty()) return;
    std::int64_t total = 0;
    for (const auto& item : items) total += item.entry.size;
    auto* remove = new OTButton(qs(L::t("Delete for good", "احذف نهائيًا")), OTButton::Kind::danger);
    remove->setObjectName(u"delete.run"_s);
    auto* body = new DialogBody;
    body->set({Dialog::heading(Words::deleteTitle(total), Words::deleteDetail(items), 560, u"trash"_s),
               Dialog::warning(L::t("This can't be undone. Undo won't bring these back.", "لا يمكن التراجع عن هذا. لن يعيدها التراجع."),
                               OT::danger(), u"exclamationmark.triangle.fill"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Keep in the Trash", "أبقِ في سلة المهملات"), false), remove})});
    Modal* modal = present(body, 620);
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    setDialogPrimary(modal, [self, weakModal, weakBody, items] {
        if (!self || !weakModal || !weakBody) return;
        std::vector<TrashBatch::Entry> entries;
        for (const auto& item : items) entries.push_back(item.entry);
        BusyForm form;
        form.heading = Dialog::heading(L::t("Deleting for good", "جارٍ الحذف النهائي"),
                                       L::t("Big spare copies can take a minute.", "قد تستغرق النسخ الزائدة الكبيرة دقيقة."),
                                       560, u"trash"_s);
        form.known = true;
        form.start = 0.05;
        struct Deleted {
            std::int64_t bytes = 0;
            std::size_t count = 0;
        };
        const double of = static_cast<double>(entries.size());
        self->runBusy<Deleted>(
            weakModal, weakBody, form,
            [entries, of, trash = self->sources_.trash](const Say& say) {
                Deleted out;
                out.bytes = Journal::deleteForGood(entries, *trash, [&](int done) {
                    ++out.count;
                    say(std::nullopt, done / of);
                });
                return out;
            },
            [self, weakModal, n = entries.size()](Deleted deleted) {
                if (!self) return;
                if (weakModal) weakModal->closeModal();
                const std::string message = Words::deletedToast(deleted.bytes, deleted.count, n - deleted.count);
                if (deleted.count == 0) Toast::warn(message, self->window());
                else Toast::show(message, "checkmark.circle.fill", self->window());
                self->refreshUndo();
                self->loadTrash();
                self->readDiskFigures();
            });
    });
    connect(remove, &OTButton::clicked, this, [self] {
        if (self) self->pressDialogPrimary();
    });
}

void MainWindowController::dockerPressed() {
    if (!model_.docker()) return;
    const Docker::Leftovers before = *model_.docker();
    auto* clear = new OTButton(qs(Words::dockerButton(before.total())), OTButton::Kind::primary);
    clear->setObjectName(u"docker.run"_s);
    auto* body = new DialogBody;
    body->set({Dialog::heading(L::t("Clear Docker's leftovers?", "أتمسح بقايا Docker؟"), Words::dockerDetail(before.buildCache),
                               560, u"shippingbox"_s),
               Dialog::warning(L::t("Docker clears these itself, so they skip the Trash and can't be undone. Your containers and volumes, where Docker keeps data, aren't touched.",
                                    "يمسح Docker هذه بنفسه، فلا تمر بسلة المهملات ولا يمكن التراجع عنها. حاوياتك ومجلدات بياناتها التي يحفظ فيها Docker البيانات لا تُمس."),
                               OT::accent(), u"info.circle.fill"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), clear})});
    Modal* modal = present(body, 620);
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    setDialogPrimary(modal, [self, weakModal, weakBody, before] {
        if (!self || !weakModal || !weakBody) return;
        BusyForm form;
        form.heading = Dialog::heading(L::t("Clearing Docker's leftovers", "جارٍ مسح بقايا Docker"),
                                       L::t("Docker is doing this itself. It can take a minute.", "يقوم Docker بهذا بنفسه. قد يستغرق دقيقة."),
                                       560, u"shippingbox"_s);
        form.start = 0.4;
        struct Cleared {
            bool cleared = false;
            std::optional<Docker::Leftovers> after;
        };
        self->runBusy<Cleared>(
            weakModal, weakBody, form,
            [clear = self->sources_.clearDocker, leftovers = self->sources_.docker](const Say&) {
                Cleared out;
                out.cleared = clear();
                out.after = leftovers({});
                return out;
            },
            [self, weakModal, before](Cleared outcome) {
                if (!self) return;
                if (weakModal) weakModal->closeModal();
                if (outcome.cleared) {
                    const std::int64_t freed = Words::dockerFreedBytes(
                        before.total(), outcome.after ? std::optional<std::int64_t>(outcome.after->total()) : std::nullopt);
                    AppDefaults::noteFreed(*self->sources_.defaults, freed);
                    Toast::show(Words::dockerFreed(freed), "checkmark.circle.fill", self->window());
                } else {
                    Toast::warn(L::t("Docker didn't answer. Open Docker and try again.", "لم يستجب Docker. افتح Docker وحاول مجددًا."),
                                self->window());
                }
                self->model_.setDocker(outcome.after);
            });
    });
    connect(clear, &OTButton::clicked, this, [self] {
        if (self) self->pressDialogPrimary();
    });
}
