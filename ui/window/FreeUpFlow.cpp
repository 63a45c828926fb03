/*
 * Frees space by moving rebuildable folders to the Trash or a vault, deletes Trash items for good
 * and clears Docker's leftovers. The three ways to start a move gather clutter and meet in
 * confirmFreeUp, which checks what is in use and then lists the folders in the same dialog;
 * moveToTrash or runVaultMove takes the ticked ones from there. Slow work is handed to host_->work
 * with copied values, and its callbacks test a weak pointer before they touch the flow. Two stored
 * closures, vaultChoice_ and afterVaultConnects_, carry a choice over to a later press or to the
 * vault's grant.
 */
#include "ui/window/FreeUpFlow.h"

#include "cleanup/Cleaner.h"
#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/rules/ActionWords.h"
#include "ui/dialogs/rules/FreeUpModel.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTType.h"
#include "ui/views/CountingLabel.h"
#include "ui/views/Labels.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/model/ProjectList.h"
#include "ui/model/Trashed.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"
#include "vault/VaultConnection.h"

#include <QHBoxLayout>

#include <map>
#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

OTButton* button(const std::string& title, OTButton::Kind kind, const QString& symbol = {}) {
    return new OTButton(qs(title), kind, OTButton::Size::regular, symbol);
}

// "a, b is" / "a, b are …": the names as saved, each kept in its own direction.
std::string movedDetail(const std::vector<std::string>& names) {
    std::string joined;
    // The separator goes in only once something has been joined, so "a" and "b" give "a, b" with
    // none in front.
    for (const auto& name : names) joined += (joined.empty() ? "" : L::t(", ", "، ")) + L::isolate(name);
    // Only the English sentence differs between one and several; the Arabic is the same in both.
    // The test counts names, not the joined text, so an empty list would take the plural with
    // nothing in the place of the names.
    if (names.size() == 1)
        return L::format("{names} is in Ostrel Vault, checked against the original. The originals are in the Trash, so Undo puts them back.",
                         "{names} في Ostrel Vault الآن، بعد مقارنتها بالأصل. الأصول في سلة المهملات، فيعيدها التراجع.",
                         {{"names", L::word(joined)}});
    return L::format("{names} are in Ostrel Vault, checked against the original. The originals are in the Trash, so Undo puts them back.",
                     "{names} في Ostrel Vault الآن، بعد مقارنتها بالأصل. الأصول في سلة المهملات، فيعيدها التراجع.",
                     {{"names", L::word(joined)}});
}

}  // namespace

// The flow changes nothing in the window itself: news goes out through window_ (trashed, undo,
// refreshUndo, stop, trashEmptied) and through the model. host_ is used without a null check
// throughout, so the host has to be there for as long as the flow is used.
FreeUpFlow::FreeUpFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)) {}

// Returns a copy, so the loops below keep valid entries even if the catalog is replaced while a
// dialog is being presented from inside them. The catalog itself must exist, as its pointer isn't
// checked.
std::vector<Project> FreeUpFlow::everything() const { return model_.catalog()->entries; }

// Names come from the scan result's projects, while the clutter itself was gathered from the
// catalog's entries.
std::string FreeUpFlow::projectName(const Clutter& clutter) const {
    return ProjectList::projectName(clutter, model_.result().projects);
}

// What the in-use check hands back: the open files and each folder's reason.
struct FreeUpFlow::Checked {
    // Filled by the work in confirmFreeUp and read by showFreeUp once it is complete, so the two
    // need no lock. The keys of reasons are the clutter's own paths, unstandardized.
    std::vector<Cleaner::Usage> usage;
    std::map<std::string, std::string> reasons;
};

// Offers the clutter of the whole catalog at once. The list shown next is where the user narrows
// it, and an empty catalog opens no dialog.
void FreeUpFlow::freeAll() {
    std::vector<Clutter> all;
    for (const auto& entry : everything())
        for (const auto& c : entry.clutter) all.push_back(c);
    confirmFreeUp(all, L::t("Free up space", "أفرغ مساحة"));
}

// The plain comparison comes first and spares standardizing when the paths are already equal. The
// first matching entry ends the search, and a path that matches none is silently ignored.
void FreeUpFlow::freeUpProject(const std::string& projectPath) {
    for (const auto& entry : everything())
        if (entry.url == projectPath || platform::files::standardize(entry.url) == platform::files::standardize(projectPath)) {
            confirmFreeUp(entry.clutter, FreeUp::projectTitle(entry.name()));
            return;
        }
}

// Takes paths rather than clutter records, so sizes and names come from the catalog as it is now.
// A path that no longer matches is left out, and a path given twice is added twice, because the
// outer loop runs over folders. With folders B, A and clutter A, B, C the choice is B, A.
void FreeUpFlow::freeUpFolders(const std::string& projectPath, const std::vector<std::string>& folders) {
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

// All three ways in end here. The dialog opened for the check is kept for the list, the progress
// and the result, so body and modal are passed from step to step and not created again. An empty
// choice returns before any card is made.
void FreeUpFlow::confirmFreeUp(const std::vector<Clutter>& clutter, const std::string& title) {
    if (clutter.empty()) return;
    auto* body = new DialogBody;
    Modal* modal = host_->present(body, 620);
    BusyForm form;
    form.heading = Dialog::heading(L::t("Checking what's in use", "جارٍ فحص ما هو قيد الاستخدام"),
                                   L::t("Anything a program is using right now stays where it is.",
                                        "كل ما يستخدمه برنامج الآن يبقى في مكانه."),
                                   560, u"magnifyingglass"_s);
    form.start = 0.5;
    // Both sources may be empty functions: without openFiles nothing is known to be in use, and
    // without reason the cleaner's own wording is taken. They are copied so the work doesn't reach
    // into the flow.
    const auto openFiles = sources_.openFiles;
    const auto reason = sources_.reason;
    QPointer<FreeUpFlow> self(this);
    host_->work<std::shared_ptr<Checked>>(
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
        [self, clutter, title](std::shared_ptr<Checked> checked, DialogBody* body, Modal* modal) {
            // The host passes body and modal back in, so no weak pointers to them are captured
            // here. Without a modal there is nowhere to show the list, and as nothing has moved
            // the check's answer is let go.
            if (!self || !modal) return;
            self->showFreeUp(clutter, title, std::move(checked), body, modal);
        });
}

// Turns the check's answer into the ticked list. Folders in use are split off first and only named
// in the warning; the others become rows whose ticks decide what the two buttons move. Both
// buttons read the ticks through tickedRows when pressed, so nothing about the choice is fixed
// while the list is open.
void FreeUpFlow::showFreeUp(std::vector<Clutter> clutter, std::string title, std::shared_ptr<Checked> checked,
                                      DialogBody* body, Modal* modal) {
    const auto split = FreeUp::split(clutter, checked->usage);
    QWidget* warning = nullptr;
    if (!split.kept.empty())
        warning = Dialog::warning(FreeUp::keptWarning(split.kept), OT::accent(), u"lock.circle.fill"_s);

    // With no row to tick, a list and its buttons would be pointless, so the card ends here with
    // the warning and Close.
    if (split.movable.empty()) {
        host_->showResult(modal, body,
                          {Dialog::heading(L::t("Nothing to move right now", "لا شيء لنقله الآن"),
                                           L::t("Everything here is in use by a program.", "كل ما هنا يستخدمه برنامج."), 560,
                                           u"lock"_s),
                           warning, Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
        return;
    }

    const auto rows = FreeUp::rowOrder(split.movable);
    std::vector<FreeUp::Item> items;
    bool anyUnmeasured = false;
    for (const auto& c : rows) {
        auto found = checked->reasons.find(c.url);
        // The check stored a reason for each folder it was given, under the same path, so the
        // fallback is there only for a path missing from the map.
        const std::string reason = found != checked->reasons.end() ? found->second : Cleaner::reason(c);
        items.push_back({c.url, L::isolate(c.name()), FreeUp::itemDetail(projectName(c), reason), c.size, FreeUp::sizeText(c.size)});
        // Sizes below zero mean not measured. The flag stays set once one row has it, because the
        // title's byte total then leaves something out.
        anyUnmeasured = anyUnmeasured || c.size < 0;
    }
    // Must exist before the title and the totals, which read its opening ticks. The title is made
    // once; onChange renews only the two labels and the buttons.
    auto* list = new FreeUpList(items);
    auto* heading = Dialog::heading(FreeUp::listTitle(list->tickedBytes(), anyUnmeasured),
                                    FreeUp::listDetail(rows.size(), sources_.vault != nullptr), 560, u"sparkles"_s);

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

    auto* trash = button(L::t("Move to Trash", "انقل إلى سلة المهملات"), OTButton::Kind::primary, u"trash"_s);
    trash->setObjectName(u"freeup.move"_s);
    // Offered only where a vault destination exists (never in demo mode).
    OTButton* toVault = nullptr;
    if (sources_.vault) {
        toVault = button(L::t("Move to Vault", "انقل إلى Vault"), OTButton::Kind::secondary, u"lock.shield"_s);
        toVault->setObjectName(u"freeup.vault"_s);
        toVault->setToolTip(qs(L::t("Kept safely off this computer", "يُحفظ بأمان خارج هذا الحاسوب")));
        toVault->setAccessibleDescription(toVault->toolTip());
    }
    const std::size_t rowCount = rows.size();
    QPointer<FreeUpList> weakList(list);
    QPointer<OTButton> weakVault(toVault);
    // Checking weakList also covers total, counted and trash, plain pointers to widgets of the
    // same card. Both buttons go off at zero ticks and come back with the first one.
    list->onChange = [weakList, total, counted, trash, weakVault, rowCount] {
        if (!weakList) return;
        total->setText(qs(Bytes::text(weakList->tickedBytes())));
        counted->setText(qs(FreeUp::tickedLine(weakList->tickedCount(), rowCount)));
        trash->setEnabled(weakList->tickedCount() > 0);
        if (weakVault) weakVault->setEnabled(weakList->tickedCount() > 0);
    };

    // Describes the card for the host to build: the vault button joins as an extra one, the Trash
    // button is the primary, and the totals go in as the leading widget. totals isn't part of
    // views, so it is added only once.
    DialogHost::Confirm confirm;
    confirm.views = {heading, list,
                     Dialog::note(L::t("Checking each folder again first, so only rebuildable folders move. Anything a program is using right now stays where it is.",
                                       "يُفحص كل مجلد مجددًا أولًا، فلا يُنقل إلا ما يمكن بناؤه مجددًا. وكل ما يستخدمه برنامج الآن يبقى في مكانه."))};
    if (warning) confirm.views.push_back(warning);
    if (toVault) confirm.others = {toVault};
    confirm.primary = trash;
    confirm.leading = totals;

    // Only the paths of the open files are needed from here on. They go with either choice, so the
    // Trash and vault moves both get what the check found.
    std::vector<std::string> busyPaths;
    for (const auto& u : checked->usage) busyPaths.push_back(u.path);
    QPointer<FreeUpFlow> self(this);
    // Used by vaultChoice_ alone. The host calls confirm.action with the live body and modal, but
    // vaultChoice_ is kept in a member and called with no arguments, so it must remember the
    // dialog and test whether it still exists.
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    // Matches ticks to rows by path and returns full clutter records in the list's order. If the
    // list has been destroyed it returns none, which both callers treat as nothing to do.
    auto tickedRows = [weakList, rows] {
        std::vector<Clutter> chosen;
        if (!weakList) return chosen;
        for (const auto& c : rows)
            if (weakList->ticked().count(c.url)) chosen.push_back(c);
        return chosen;
    };
    confirm.action = [self, tickedRows, title, busyPaths](DialogBody* body, Modal* modal) {
        if (!self) return;
        auto chosen = tickedRows();
        if (chosen.empty()) return;
        self->moveToTrash(chosen, title, busyPaths, body, modal);
    };
    host_->confirmIn(modal, body, std::move(confirm));
    // Set for each list shown and replaced by the next. It is stored even without a vault; in that
    // case there is no button to reach it, and runVaultMove returns at once.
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

// The choice is passed by value because the work outlives this call. busyPaths comes from the
// earlier check, and the work itself ignores its progress argument, so the form keeps an estimated
// start instead of known steps.
void FreeUpFlow::moveToTrash(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                                       DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::t("Moving to the Trash", "جارٍ النقل إلى سلة المهملات"),
                                   L::t("Checking each folder again first, so only rebuildable folders move.",
                                        "يُفحص كل مجلد مجددًا أولًا، فلا يُنقل إلا ما يمكن بناؤه مجددًا."),
                                   560, u"trash"_s);
    form.start = 0.4;
    QPointer<FreeUpFlow> self(this);
    // Counted now, because the callback needs the number asked for to tell how many stayed behind.
    const std::size_t count = chosen.size();
    host_->work<Journal::Partial>(
        modal, body, form,
        [chosen, title, busyPaths, trash = sources_.trash](const Say&) {
            return Cleaner::freeUpSome(*trash, chosen, title, busyPaths);
        },
        [self, count](Journal::Partial moved, DialogBody* body, Modal* modal) {
            if (!self) return;
            // Whatever moved is recorded: the window learns of it even when
            // the dialog has gone.
            if (!moved.batch.entries.empty()) {
                AppDefaults::noteFreed(*self->sources_.defaults, moved.batch.size(), moved.batch.id, self->sources_.syncNotes);
                self->window_.trashed(moved.batch);
            }
            // Only the picture depends on the dialog: by now the batch has been noted and passed
            // to the window, so a closed dialog loses the result page and nothing else.
            if (modal) self->showFreed(moved, count, body, modal);
        });
}

// Tells three endings apart by batch and error. No entries means failure, with the error's message
// if there is one; entries with an error mean a partial move; entries alone mean all went well.
// Undo is offered in the last two, since both left something in the Trash.
void FreeUpFlow::showFreed(const Journal::Partial& moved, std::size_t chosen, DialogBody* body, Modal* modal) {
    if (moved.batch.entries.empty()) {
        host_->showFailure(modal, body, L::t("Nothing was moved", "لم يُنقل شيء"), moved.error ? moved.error->message : std::string());
        return;
    }
    const std::int64_t size = moved.batch.size();
    auto* counter = new CountingLabel(OTType::number(28, QFont::Bold));
    // The label counts in doubles, so each value is cut to whole bytes before it becomes text.
    counter->format = [](double v) { return Bytes::text(static_cast<std::int64_t>(v)); };
    counter->setAlignment(Qt::AlignCenter);
    counter->setAccessibleName(qs(L::format("Freed {size}", "أُفرغ {size}", {{"size", L::word(Bytes::text(size))}})));
    counter->set(0, false);
    counter->set(static_cast<double>(size), true);
    const std::size_t entries = moved.batch.entries.size();
    const bool partly = moved.error.has_value();
    // For 4 chosen and 1 entry the text gets 1 moved and 4 - 1 = 3 left. Without the min, more
    // entries than chosen would wrap the unsigned difference round to a huge number.
    auto* heading = partly ? Dialog::heading(L::t("Some folders didn't move", "لم تُنقل بعض المجلدات"),
                                             FreeUp::partlyDetail(entries, chosen - std::min(chosen, entries), moved.error->message),
                                             520, QString())
                           : Dialog::heading(L::t("Freed and in the Trash", "أُفرغت وهي في سلة المهملات"),
                                             FreeUp::freedDetail(entries), 520, QString());
    QPointer<FreeUpFlow> self(this);
    auto* undo = button(L::t("Undo", "تراجع"), OTButton::Kind::secondary);
    undo->setObjectName(u"freed.undo"_s);
    connect(undo, &OTButton::clicked, this, [self] {
        if (self) self->window_.undo();
    });
    auto* done = Dialog::closeButton(L::t("Done", "تم"), true);
    host_->showResult(modal, body,
                      {DialogHost::successMark(), DialogHost::centred(counter), DialogHost::centred(heading, 520), Dialog::buttons({undo, done})});
}

// ---- Into the vault ----------------------------------------------------------------

void FreeUpFlow::moveToVaultPressed() {
    // Calls a copy, so the closure lives to its end even if vaultChoice_ is replaced while it
    // runs. Before any list has been shown it is empty and nothing happens.
    if (auto choice = vaultChoice_) choice();
}

// May run twice for one choice. Without a connection it stores itself in afterVaultConnects_,
// shows the waiting card and opens the link; vaultConnected then calls it again with the same
// folders, and this time it goes on to the move.
void FreeUpFlow::runVaultMove(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                                        DialogBody* body, Modal* modal) {
    if (!sources_.vault) return;
    QPointer<FreeUpFlow> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    if (!sources_.vault->isConnected()) {
        // Goes on by itself once the vault app's grant arrives, provided this
        // dialog is still open then; a newer request replaces it. A closed
        // dialog's widget lives on until its deferred delete, so whether it is
        // open is asked of the window, not of the widget.
        afterVaultConnects_ = [self, weakModal, weakBody, chosen, title, busyPaths] {
            if (!self || !weakModal || !weakBody || !self->host_->isOpen(weakModal.data())) return;
            self->runVaultMove(chosen, title, busyPaths, weakBody, weakModal);
        };
        // The closure is stored and the waiting card shown before the link opens, so a grant that
        // comes back quickly finds both in place.
        showVaultWaiting(body, modal);
        const std::string link = sources_.vault->connectLink();
        if (sources_.openVaultLink) sources_.openVaultLink(link);
        return;
    }

    // A plain pointer goes into the work, so the vault has to outlive it. The stop handle is taken
    // here, before the work starts, and lets the window end the move early.
    VaultDestination* vault = sources_.vault;
    const auto stop = window_.stop();
    host_->work<platform::Result<VaultMove::Outcome>>(
        modal, body, vaultMovingForm(),
        [vault, chosen, title, busyPaths, stop, trash = sources_.trash, runner = sources_.processes](const Say& say) {
            return VaultMove::move(vault, chosen, title, busyPaths, *trash, *runner,
                                   [say](const std::string& text, double fraction) { say(text, fraction); }, stop);
        },
        [self](platform::Result<VaultMove::Outcome> moved, DialogBody* body, Modal* modal) {
            if (!self) return;
            // Stopped by the window closing: nothing moved and nothing is kept.
            if (moved.wasStopped()) {
                if (modal) modal->closeModal();
                return;
            }
            // A move can succeed without a batch; then no freed space is noted and the window
            // isn't told of anything trashed. As with the Trash, this comes before the modal is
            // looked at, so a closed dialog doesn't lose the record.
            if (moved && moved->batch) {
                AppDefaults::noteFreed(*self->sources_.defaults, moved->batch->size(), moved->batch->id, self->sources_.syncNotes);
                self->window_.trashed(*moved->batch);
            }
            // Done after any success, with or without a batch, and after trashed, so Undo is
            // refreshed once the window knows of the batch.
            if (moved) self->window_.refreshUndo();
            if (!modal) return;
            if (!moved) self->showVaultFailed(moved.error().message, body, modal);
            else self->showVaultMoved(*moved, body, modal);
        });
}

// Offers only Cancel, because the next step comes from outside through vaultConnected. Cancel
// doesn't clear the stored closure; that one asks the host whether this dialog is open and does
// nothing if it isn't.
void FreeUpFlow::showVaultWaiting(DialogBody* body, Modal* modal) {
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
    host_->showResult(modal, body, {heading, waiting, DialogHost::centred(cancel)});
}

DialogHost::BusyForm FreeUpFlow::vaultMovingForm() const {
    BusyForm form;
    form.heading = Dialog::heading(
        L::t("Moving to Ostrel Vault", "جارٍ النقل إلى Ostrel Vault"),
        L::t("Each folder is packed, locked on this computer, saved, then a copy comes back and is compared before the original goes.",
             "يُحزم كل مجلد ويُقفل على هذا الحاسوب ويُحفظ، ثم تعود نسخة منه وتُقارن قبل أن يذهب الأصل."),
        560, u"lock.shield"_s);
    // Set because this move reports real fractions through say, unlike the Trash move. The small
    // start keeps the bar from looking empty until the first report, and status fills the line
    // until the work sends its own text.
    form.known = true;
    form.start = 0.02;
    form.status = L::t("Packing…", "جارٍ التحزيم…");
    return form;
}

void FreeUpFlow::showVaultMoved(const VaultMove::Outcome& outcome, DialogBody* body, Modal* modal) {
    QPointer<FreeUpFlow> self(this);
    auto* undo = new OTButton(qs(L::t("Undo", "تراجع")), OTButton::Kind::secondary);
    undo->setObjectName(u"vault.undo"_s);
    // Same Undo as after a Trash move: it works on the originals in the Trash, so it goes to the
    // window and not to the vault.
    connect(undo, &OTButton::clicked, this, [self] {
        if (self) self->window_.undo();
    });
    auto* heading = Dialog::heading(
        L::format("Moved {size} to Vault", "نُقل {size} إلى Vault", {{"size", L::word(Bytes::text(outcome.bytes))}}),
        movedDetail(outcome.saved), 520, QString());
    host_->showResult(modal, body,
                      {DialogHost::successMark(), DialogHost::centred(heading, 520),
                       Dialog::buttons({undo, Dialog::closeButton(L::t("Done", "تم"), true)})});
}

// Reached only when the move returned an error that wasn't a stop, and only while the dialog is
// still there to show it.
void FreeUpFlow::showVaultFailed(const std::string& why, DialogBody* body, Modal* modal) {
    host_->showFailure(modal, body, L::t("Nothing was removed", "لم يُزل شيء"), why);
}

void FreeUpFlow::vaultConnected() {
    // Takes the closure out and empties the member before calling it. The call can reach
    // runVaultMove, which stores a new closure if the vault still isn't connected; clearing
    // afterwards would wipe that one. The explicit null matters because a moved-from std::function
    // is left in an unspecified state. A second grant then finds nothing to run.
    auto waiting = std::move(afterVaultConnects_);
    afterVaultConnects_ = nullptr;
    if (waiting) waiting();
}

// ---- The Trash place and Docker --------------------------------------------------------

void FreeUpFlow::confirmDeleteForGood(const std::vector<TrashItem>& items) {
    if (items.empty()) return;
    // Summed over all the items asked for, as the title states the size before anything is
    // deleted. The toast at the end uses the bytes the journal reports instead.
    std::int64_t total = 0;
    for (const auto& item : items) total += item.entry.size;
    auto* remove = new OTButton(qs(L::t("Delete for good", "احذف نهائيًا")), OTButton::Kind::danger);
    remove->setObjectName(u"delete.run"_s);
    QPointer<FreeUpFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(ActionWords::deleteTitle(total), ActionWords::deleteDetail(items), 560, u"trash"_s),
                     Dialog::warning(L::t("This can't be undone. Undo won't bring these back.", "لا يمكن التراجع عن هذا. لن يعيدها التراجع."),
                                     OT::danger(), u"exclamationmark.triangle.fill"_s)};
    confirm.cancel = L::t("Keep in the Trash", "أبقِ في سلة المهملات");
    confirm.primary = remove;
    // Runs only after the danger button is pressed. It holds its own copy of items, so a Trash
    // list that changes while the dialog is open doesn't alter what was confirmed.
    confirm.action = [self, items](DialogBody* body, Modal* modal) {
        if (!self) return;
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
        // A double, so the progress isn't whole-number division: 3 done of 12 gives 0.25, where
        // two integers would give 0. It can't be zero, because an empty list never opens the
        // dialog.
        const double of = static_cast<double>(entries.size());
        self->host_->work<Deleted>(
            modal, body, form,
            [entries, of, trash = self->sources_.trash](const Say& say) {
                Deleted out;
                out.bytes = Journal::deleteForGood(entries, *trash, [&](int done) {
                    // Counts the journal's reports one by one, while done is only used for the
                    // bar. The count later tells the toast how many went and how many didn't.
                    ++out.count;
                    say(std::nullopt, done / of);
                });
                return out;
            },
            [self, n = entries.size()](Deleted deleted, DialogBody*, Modal* modal) {
                if (!self) return;
                if (modal) modal->closeModal();
                const std::string message = ActionWords::deletedToast(deleted.bytes, deleted.count, n - deleted.count);
                // A partial success still counts as success here and relies on the message for
                // what stayed; the warning is for when nothing at all went.
                if (deleted.count == 0) Toast::warn(message, self->window_.widget);
                else Toast::show(message, "checkmark.circle.fill", self->window_.widget);
                // Called whatever the count, and even when the dialog was closed meanwhile, so the
                // window always hears that the attempt is over.
                self->window_.trashEmptied();
            });
    };
    host_->confirm(std::move(confirm));
}

// Needs a known Docker answer, since the button and the text state its sizes. This path bypasses
// the Trash and the journal: Docker is asked to clear, then measured again, and the difference is
// what gets reported.
void FreeUpFlow::dockerPressed() {
    if (!model_.docker()) return;
    // Copied, because the model's answer may change while the dialog is open and the freed size
    // has to be worked out from the figure the user agreed to.
    const Docker::Leftovers before = *model_.docker();
    auto* clear = new OTButton(qs(ActionWords::dockerButton(before.total())), OTButton::Kind::primary);
    clear->setObjectName(u"docker.run"_s);
    QPointer<FreeUpFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(L::t("Clear Docker's leftovers?", "أتمسح بقايا Docker؟"), ActionWords::dockerDetail(before.buildCache),
                                     560, u"shippingbox"_s),
                     Dialog::warning(L::t("Docker clears these itself, so they skip the Trash and can't be undone. Your containers and volumes, where Docker keeps data, aren't touched.",
                                          "يمسح Docker هذه بنفسه، فلا تمر بسلة المهملات ولا يمكن التراجع عنها. حاوياتك ومجلدات بياناتها التي يحفظ فيها Docker البيانات لا تُمس."),
                                     OT::accent(), u"info.circle.fill"_s)};
    confirm.primary = clear;
    confirm.action = [self, before](DialogBody* body, Modal* modal) {
        if (!self) return;
        BusyForm form;
        form.heading = Dialog::heading(L::t("Clearing Docker's leftovers", "جارٍ مسح بقايا Docker"),
                                       L::t("Docker is doing this itself. It can take a minute.", "يقوم Docker بهذا بنفسه. قد يستغرق دقيقة."),
                                       560, u"shippingbox"_s);
        form.start = 0.4;
        struct Cleared {
            bool cleared = false;
            std::optional<Docker::Leftovers> after;
        };
        self->host_->work<Cleared>(
            modal, body, form,
            [clear = self->sources_.clearDocker, leftovers = self->sources_.docker](const Say&) {
                Cleared out;
                // Clearing comes first so the second measurement shows what is left. It is taken
                // even if clearing failed, which gives the model a fresh figure either way.
                out.cleared = clear();
                out.after = leftovers({});
                return out;
            },
            [self, before](Cleared outcome, DialogBody*, Modal* modal) {
                if (!self) return;
                if (modal) modal->closeModal();
                if (outcome.cleared) {
                    // The second measurement can be missing although the clearing worked, so it is
                    // passed on as an optional and not taken as 0 left.
                    const std::int64_t freed = ActionWords::dockerFreedBytes(
                        before.total(), outcome.after ? std::optional<std::int64_t>(outcome.after->total()) : std::nullopt);
                    // No batch id goes along, unlike for the moves above: nothing went to the
                    // Trash that Undo could bring back.
                    AppDefaults::noteFreed(*self->sources_.defaults, freed, self->sources_.syncNotes);
                    Toast::show(ActionWords::dockerFreed(freed), "checkmark.circle.fill", self->window_.widget);
                } else {
                    Toast::warn(L::t("Docker didn't answer. Open Docker and try again.", "لم يستجب Docker. افتح Docker وحاول مجددًا."),
                                self->window_.widget);
                }
                // Outside both branches, so the model gets the new answer after a failure too. If
                // Docker didn't answer, this replaces the old figure with an empty one, and
                // dockerPressed then returns at once.
                self->model_.setDocker(outcome.after);
            });
    };
    host_->confirm(std::move(confirm));
}
