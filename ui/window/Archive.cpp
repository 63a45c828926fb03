// Archiving one project as a checked zip somewhere else, and "Show in
// Files" for the newest archive or backup.

#include "ui/window/MainWindowController.h"

#include "cleanup/Archiver.h"
#include "language/L.h"
#include "platform/Files.h"
#include "ui/dialogs/DestinationPicker.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TickOption.h"
#include "ui/kit/OTButton.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Theme.h"
#include "ui/kit/Background.h"
#include "ui/window/DialogBody.h"
#include "ui/window/state/ActionWords.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the dialog's closures through a shared_ptr, so it can outlive the dialog. The widget
// pointers are plain and own nothing: a closure that runs later must first check a QPointer to the
// body or the widget before it goes through them.
struct ArchiveForm {
    DestinationPicker* picker = nullptr;
    TickOption* secrets = nullptr;
    TickOption* trash = nullptr;
    QWidget* secretsWarning = nullptr;
    OTButton* archive = nullptr;
    // Secret files the project holds (known once the look has finished).
    std::optional<std::vector<std::string>> found;
    // The user saw the warning that the secrets would only be in the Trash.
    bool acknowledged = false;
};

}  // namespace

// Builds the form, starts a background look for secret files, and installs a primary action that
// checks the choices before runArchive takes over the same dialog. A path that matches no project
// does nothing.
void MainWindowController::archiveProject(const std::string& projectPath) {
    const Project* found = projectAt(projectPath);
    if (!found) return;
    // Copied because the closures below run long after this call, and a pointer got from projectAt
    // need not still hold then.
    const Project project = *found;
    auto form = std::make_shared<ArchiveForm>();
    std::vector<Destination> extra;
    if (sources_.savedFolder) extra.push_back(Destination::forFolder(*sources_.savedFolder, std::string("Archives")));
    form->picker = new DestinationPicker(sources_.defaults, extra, sources_.chooseFolder);
    form->secrets = new TickOption(qs(L::format("Include secret files such as {file}", "ضمّن الملفات السرية مثل {file}",
                                                           {{"file", L::name(".env")}})));
    form->trash = new TickOption(qs(L::t("Move the original to the Trash once the archive is checked",
                                        "انقل الأصل إلى سلة المهملات بعد فحص الأرشيف")));
    std::vector<QWidget*> controls{form->picker, form->secrets, form->trash};
    // Unpushed or uncommitted work comes first: it turns the Trash choice off altogether. The
    // milder no-copy warning appears only when there is no such work, and leaves the choice open.
    if (project.hasLocalOnlyWork()) {
        form->trash->setEnabled(false);
        controls.push_back(Dialog::warning(Words::localOnlyWarning(project.name(), project.unpushed(), project.uncommitted()),
                                           OT::danger(), u"exclamationmark.octagon.fill"_s));
    } else if (project.notBackedUp()) {
        controls.push_back(Dialog::warning(Words::noCopyWarning(project.hasGit)));
    }
    // Made empty and hidden, but already in its place in the column. The primary action fills in
    // the text once it knows how many secrets would be left out.
    form->secretsWarning = Dialog::warning("", OT::danger(), u"exclamationmark.triangle.fill"_s);
    form->secretsWarning->hide();
    controls.push_back(form->secretsWarning);

    form->archive = new OTButton(qs(L::t("Archive", "أرشف")), OTButton::Kind::primary);
    form->archive->setObjectName(u"archive.run"_s);
    auto* body = new DialogBody;
    body->set({Dialog::heading(Words::archiveTitle(project.name()), Words::archiveDetail(project.clutterSize()), 560,
                               u"archivebox"_s),
               Dialog::column(controls, 8),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), form->archive})});
    Modal* modal = present(body, 560);

    // A change of either box asks again before secrets end up in the Trash.
    auto reset = [form] {
        form->acknowledged = false;
        form->secretsWarning->hide();
        form->archive->setTitle(qs(L::t("Archive", "أرشف")));
    };
    // The body is the context of both connections, so they end with it and reset never runs on
    // widgets that are gone.
    connect(form->secrets, &TickOption::toggled, body, reset);
    connect(form->trash, &TickOption::toggled, body, reset);

    const std::string folder = project.url;
    QPointer<TickOption> weakSecrets(form->secrets);
    // The folder is walked in the background so the dialog can open at once. Only the path is
    // captured by the work, not the controller or a widget.
    Background::run(
        this, [folder] { return Archiver::contents(folder, false).secrets; },
        [weakSecrets, form](std::vector<std::string> secrets) {
            // The dialog may have been closed before the look finished. The guard is on the widget
            // itself, since the form's own pointer would not turn null.
            if (!weakSecrets) return;
            form->found = secrets;
            weakSecrets->setText(qs(Words::secretsTitle(secrets)));
            // With no secret files there is nothing to include, so the box can no longer be
            // changed.
            if (secrets.empty()) weakSecrets->setEnabled(false);
        });

    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    // The dialog's primary action. It may run twice: a first press can end in the warning, and the
    // second then archives.
    auto run = [self, weakModal, weakBody, form, project] {
        if (!self || !weakModal || !weakBody) return;
        const auto place = form->picker->chosen();
        // Without a chosen destination the dialog stays open and unchanged.
        if (!place) return;
        Archiver::Options options;
        options.includeSecrets = form->secrets->isChecked();
        // The enabled test matters as well as the tick: a box turned off for local-only work must
        // not send the original to the Trash. Whether trashOriginal is set is what the check below
        // reads.
        if (form->trash->isChecked() && form->trash->isEnabled()) options.trashOriginal = self->sources_.trash;
        const std::size_t secrets = form->found ? form->found->size() : 0;
        // With 3 secrets found, Trash ticked and secrets unticked, the first press sets
        // acknowledged, shows the warning and returns; the second passes here and archives.
        // Toggling either box in between clears the flag, so the warning comes again.
        if (options.trashOriginal && !options.includeSecrets && secrets > 0 && !form->acknowledged) {
            // Left out of the zip and the original in the Trash: the Trash
            // would hold the secrets' only copy. Say so and ask once more.
            form->acknowledged = true;
            if (auto* label = form->secretsWarning->findChild<QLabel*>()) label->setText(qs(Words::secretsOnlyInTrash(secrets)));
            form->secretsWarning->show();
            form->archive->setTitle(qs(L::t("Archive anyway", "أرشف على أي حال")));
            return;
        }
        self->runArchive(project, *place, options, weakBody, weakModal);
    };
    setDialogPrimary(modal, run);
    // The button goes through the dialog's primary action instead of calling run, so there is one
    // path and one set of checks.
    connect(form->archive, &OTButton::clicked, this, [self] {
        if (self) self->pressDialogPrimary();
    });
}

// Turns the dialog into a busy form while the archiver works, then ends in one of three ways:
// closed when stopped, an error message, or the saved page from showSaved.
void MainWindowController::runArchive(const Project& project, const Destination& place, const Archiver::Options& options,
                                      DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::format("Archiving {name}", "جارٍ أرشفة {name}", {{"name", L::name(project.name())}}),
                                   L::t("Zipping, then unpacking to check every file.", "جارٍ الضغط، ثم الفك لفحص كل ملف."),
                                   560, u"archivebox"_s);
    form.known = true;
    form.status = L::t("Starting", "جارٍ البدء");
    form.bar = L::format("Archiving {name}", "جارٍ أرشفة {name}", {{"name", L::name(project.name())}});
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    // The options arrive const, so a copy takes the stop token that lets the work be ended early.
    Archiver::Options stoppable = options;
    stoppable.stop = stopToken();
    // The work captures values only, with the process runner taken from sources_ here, so it never
    // reaches back into the controller while it runs.
    runBusy<platform::Result<Archiver::Outcome>>(
        modal, body, form,
        [project, place, stoppable, runner = sources_.processes](const Say& say) {
            return Archiver::archive(project, place, *runner, stoppable,
                                     [say](const std::string& text, double fraction) { say(text, fraction); });
        },
        [self, weakModal, weakBody, place](platform::Result<Archiver::Outcome> archived) {
            if (!self) return;
            // Stopped by the window closing: nothing was kept, nothing to say.
            if (archived && archived->stopped) {
                if (weakModal) weakModal->closeModal();
                return;
            }
            // Done before the dialog is checked: an original that went to the Trash must be taken
            // into account, and the undo state and last saved path renewed, even if the dialog has
            // gone meanwhile.
            if (archived && archived->trashed) self->applyTrashed(*archived->trashed);
            if (archived) {
                self->refreshUndo();
                self->lastSaved_ = archived->zip;
            }
            if (!weakModal || !weakBody) return;
            QPointer<Modal> m(weakModal);
            auto closeIt = [m] {
                if (m) m->closeModal();
            };
            if (!archived) {
                weakBody->set({Dialog::heading(L::t("Not archived", "لم يُؤرشف"), archived.error().message, 560,
                                               u"exclamationmark.triangle"_s),
                               Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
                // Until now the primary action was the one that starts archiving. It is replaced
                // so that pressing it on the error page closes the dialog and does not start
                // another run.
                self->setDialogPrimary(weakModal, closeIt);
                return;
            }
            const auto& r = *archived;
            const std::string detail =
                Words::archivedDetail(r.checkedCount, place.name, platform::files::lastComponent(r.zip), r.zipSize,
                                      r.leftOutClutter, r.leftOutSecrets.size(), r.trashed.has_value());
            self->showSaved(L::t("Archived and checked", "أُرشف وفُحص"), detail, weakBody, weakModal);
        });
}

// The closing page for both archives and backups. The caller sets lastSaved_ first, because "Show
// in Files" reads it when pressed and not when the page is built.
void MainWindowController::showSaved(const std::string& title, const std::string& detail, DialogBody* body, Modal* modal) {
    QPointer<MainWindowController> self(this);
    auto* show = new OTButton(qs(L::t("Show in Files", "إظهار في الملفات")), OTButton::Kind::secondary);
    connect(show, &OTButton::clicked, this, [self] {
        if (self) self->revealLastArchive();
    });
    body->set({successMark(), Dialog::heading(title, detail, 560, QString()),
               Dialog::buttons({show, Dialog::closeButton(L::t("Done", "تم"), true)})});
    QPointer<Modal> m(modal);
    // Replaces the action that started the work, so the primary action now only closes the dialog.
    setDialogPrimary(modal, [m] {
        if (m) m->closeModal();
    });
}

// Tries the saved path itself first, which suits a backup's folder, and falls back to the parent
// when that cannot be shown. Before anything has been saved it does nothing.
void MainWindowController::revealLastArchive() {
    if (!lastSaved_) return;
    // A zip is a file: the folder that holds it is shown.
    if (!revealFolder(*lastSaved_)) (void)revealFolder(platform::files::parent(*lastSaved_));
}
