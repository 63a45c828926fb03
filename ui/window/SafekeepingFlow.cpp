// Archiving one project as a checked zip somewhere else; backing up the git
// history of chosen projects as checked bundles (every git project, only
// those with work not on a remote, or one project); "Show in Files" for the
// newest archive or backup.

#include "ui/window/SafekeepingFlow.h"

#include "cleanup/Archiver.h"
#include "git/GitBackup.h"
#include "language/L.h"
#include "platform/Files.h"
#include "ui/dialogs/DestinationPicker.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TickOption.h"
#include "ui/dialogs/rules/ActionWords.h"
#include "ui/kit/Background.h"
#include "ui/kit/OTButton.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

#include <QLabel>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// State shared by the archive dialog's action, its tick handlers and the callback of the secrets
// look, through one shared_ptr. The widgets belong to the dialog, not to this struct, so the
// pointers can outlive what they point to; code that may run after the dialog closed must check a
// QPointer first.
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

SafekeepingFlow::SafekeepingFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)) {}

void SafekeepingFlow::archiveProject(const std::string& projectPath) {
    const Project* found = model_.projectAt(projectPath);
    if (!found) return;
    // A copy, because found points into the model, which can take in a new scan while the dialog
    // is open or the archive is running.
    const Project project = *found;
    auto form = std::make_shared<ArchiveForm>();
    std::vector<Destination> extra;
    if (sources_.savedFolder) extra.push_back(Destination::forFolder(*sources_.savedFolder, std::string("Archives")));
    form->picker = new DestinationPicker(sources_.defaults, extra, sources_.chooseFolder, sources_.syncNotes);
    form->secrets = new TickOption(qs(L::format("Include secret files such as {file}", "ضمّن الملفات السرية مثل {file}",
                                                           {{"file", L::name(".env")}})));
    form->trash = new TickOption(qs(L::t("Move the original to the Trash once the archive is checked",
                                        "انقل الأصل إلى سلة المهملات بعد فحص الأرشيف")));
    std::vector<QWidget*> controls{form->picker, form->secrets, form->trash};
    // Work that exists only here rules out the Trash: the box is disabled and the warning says
    // why. A project that merely has no backup gets a warning but keeps the choice.
    if (project.hasLocalOnlyWork()) {
        form->trash->setEnabled(false);
        controls.push_back(Dialog::warning(ActionWords::localOnlyWarning(project.name(), project.unpushed(), project.uncommitted()),
                                           OT::danger(), u"exclamationmark.octagon.fill"_s));
    } else if (project.notBackedUp()) {
        controls.push_back(Dialog::warning(ActionWords::noCopyWarning(project.hasGit)));
    }
    // Built empty and hidden so that it already has its place in the column; the action fills in
    // the text when a press calls for it.
    form->secretsWarning = Dialog::warning("", OT::danger(), u"exclamationmark.triangle.fill"_s);
    form->secretsWarning->hide();
    controls.push_back(form->secretsWarning);

    form->archive = new OTButton(qs(L::t("Archive", "أرشف")), OTButton::Kind::primary);
    form->archive->setObjectName(u"archive.run"_s);
    QPointer<SafekeepingFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(ActionWords::archiveTitle(project.name()), ActionWords::archiveDetail(project.clutterSize()),
                                     560, u"archivebox"_s),
                     UI::column(controls, 8, UI::Across::wrappedLabels)};
    confirm.primary = form->archive;
    confirm.width = 560;
    // Runs on each press of the button. Returning early leaves the form open as it is, so a press
    // without a chosen place does nothing, and the first press may only bring up the secrets
    // warning.
    confirm.action = [self, form, project](DialogBody* body, Modal* modal) {
        if (!self) return;
        const auto place = form->picker->chosen();
        if (!place) return;
        Archiver::Options options;
        options.includeSecrets = form->secrets->isChecked();
        // The box must be enabled as well as ticked, which keeps a project with local-only work
        // out of the Trash whatever the tick says.
        if (form->trash->isChecked() && form->trash->isEnabled()) options.trashOriginal = self->sources_.trash;
        const std::size_t secrets = form->found ? form->found->size() : 0;
        // Example: the look found 2 secret files, the Trash box is ticked and the secrets box is
        // not. The first press sets acknowledged, shows the warning and returns; the second finds
        // acknowledged set and archives. With secrets included, or the original staying where it
        // is, a copy remains outside the Trash and the first press goes straight through.
        if (options.trashOriginal && !options.includeSecrets && secrets > 0 && !form->acknowledged) {
            // Left out of the zip and the original in the Trash: the Trash
            // would hold the secrets' only copy. Say so and ask once more.
            form->acknowledged = true;
            if (auto* label = form->secretsWarning->findChild<QLabel*>()) label->setText(qs(ActionWords::secretsOnlyInTrash(secrets)));
            form->secretsWarning->show();
            form->archive->setTitle(qs(L::t("Archive anyway", "أرشف على أي حال")));
            return;
        }
        self->runArchive(project, *place, options, body, modal);
    };
    Modal* modal = host_->confirm(std::move(confirm));
    auto* body = modal->findChild<DialogBody*>();

    // A change of either box asks again before secrets end up in the Trash.
    auto reset = [form] {
        // The earlier consent was for the earlier combination of boxes. Unticking the Trash box
        // and ticking it again therefore brings the warning back on the next press.
        form->acknowledged = false;
        form->secretsWarning->hide();
        form->archive->setTitle(qs(L::t("Archive", "أرشف")));
    };
    // The body is the context of both connections, so Qt drops them when the body is destroyed and
    // reset cannot touch widgets that went with it.
    connect(form->secrets, &TickOption::toggled, body, reset);
    connect(form->trash, &TickOption::toggled, body, reset);

    const std::string folder = project.url;
    QPointer<TickOption> weakSecrets(form->secrets);
    // Looking through the project's files can take a while, so the dialog opens first with a
    // general label and the worker's answer refines it.
    Background::run(
        this, [folder] { return Archiver::contents(folder, false).secrets; },
        [weakSecrets, form](std::vector<std::string> secrets) {
            // The dialog may have been closed, or moved on to archiving, before the look finished.
            // The tick's QPointer stands for the whole form here: once it is null, nothing in form
            // is touched.
            if (!weakSecrets) return;
            form->found = secrets;
            weakSecrets->setText(qs(ActionWords::secretsTitle(secrets)));
            // With no secret files the choice has no meaning, so the box is disabled rather than
            // left to suggest there are some.
            if (secrets.empty()) weakSecrets->setEnabled(false);
        });
}

// Carries on in the dialog that asked: the modal shows progress while the archive runs on a
// worker, then the result or the failure. The worker's lambda captures copies and the process
// runner, not this object, which belongs to the GUI thread.
void SafekeepingFlow::runArchive(const Project& project, const Destination& place, const Archiver::Options& options,
                                      DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::format("Archiving {name}", "جارٍ أرشفة {name}", {{"name", L::name(project.name())}}),
                                   L::t("Zipping, then unpacking to check every file.", "جارٍ الضغط، ثم الفك لفحص كل ملف."),
                                   560, u"archivebox"_s);
    form.known = true;
    form.status = L::t("Starting", "جارٍ البدء");
    form.bar = L::format("Archiving {name}", "جارٍ أرشفة {name}", {{"name", L::name(project.name())}});
    QPointer<SafekeepingFlow> self(this);
    Archiver::Options stoppable = options;
    // The caller's options know nothing of the window, so the stop token is added to a copy here;
    // closing the window then ends the archive early with stopped set.
    stoppable.stop = window_.stop();
    host_->work<platform::Result<Archiver::Outcome>>(
        modal, body, form,
        [project, place, stoppable, runner = sources_.processes](const Say& say) {
            return Archiver::archive(project, place, *runner, stoppable,
                                     [say](const std::string& text, double fraction) { say(text, fraction); });
        },
        [self, place](platform::Result<Archiver::Outcome> archived, DialogBody* body, Modal* modal) {
            if (!self) return;
            // Stopped by the window closing: nothing was kept, nothing to say.
            if (archived && archived->stopped) {
                if (modal) modal->closeModal();
                return;
            }
            // What happened on disk is recorded before the modal is looked at. If the dialog is
            // already gone, the trashed original must still reach the window, undo must still be
            // refreshed and the new zip must still be the one that revealLastArchive opens.
            if (archived && archived->trashed) self->window_.trashed(*archived->trashed);
            if (archived) {
                self->window_.refreshUndo();
                self->lastSaved_ = archived->zip;
            }
            // From here on the code only reports, which needs a dialog to report in.
            if (!modal) return;
            if (!archived) {
                self->host_->showFailure(modal, body, L::t("Not archived", "لم يُؤرشف"), archived.error().message);
                return;
            }
            const auto& r = *archived;
            const std::string detail =
                ActionWords::archivedDetail(r.checkedCount, place.name, platform::files::lastComponent(r.zip), r.zipSize,
                                      r.leftOutClutter, r.leftOutSecrets.size(), r.trashed.has_value());
            self->showSaved(L::t("Archived and checked", "أُرشف وفُحص"), detail, body, modal);
        });
}

// The last page of both archiving and backing up. Its button relies on lastSaved_, so callers set
// that before coming here.
void SafekeepingFlow::showSaved(const std::string& title, const std::string& detail, DialogBody* body, Modal* modal) {
    QPointer<SafekeepingFlow> self(this);
    auto* show = new OTButton(qs(L::t("Show in Files", "إظهار في الملفات")), OTButton::Kind::secondary);
    connect(show, &OTButton::clicked, this, [self] {
        if (self) self->revealLastArchive();
    });
    host_->showResult(modal, body,
                      {DialogHost::successMark(), Dialog::heading(title, detail, 560, QString()),
                       Dialog::buttons({show, Dialog::closeButton(L::t("Done", "تم"), true)})});
}

void SafekeepingFlow::revealLastArchive() {
    // lastSaved_ is a zip after an archive and a folder after a backup, whichever came last. The
    // path itself is tried first; when that fails, as for /a/b.zip, its parent /a is shown. Before
    // anything was saved this does nothing.
    if (!lastSaved_) return;
    // A zip is a file: the folder that holds it is shown.
    if (!revealFolder(*lastSaved_)) (void)revealFolder(platform::files::parent(*lastSaved_));
}

// ---- Git history ----------------------------------------------------------------------

void SafekeepingFlow::backUpAll() {
    // Projects are copied out of the model, since the dialog and the worker use them after the
    // scan result may have changed.
    std::vector<Project> picked;
    for (const auto& p : model_.result().projects)
        if (p.hasGit) picked.push_back(p);
    openBackUp(picked);
}

// Paths that no longer match a project, and projects without git, are dropped silently. If none is
// left, openBackUp shows no dialog.
void SafekeepingFlow::backUpProjects(const std::vector<std::string>& projectPaths) {
    std::vector<Project> picked;
    for (const auto& path : projectPaths)
        if (const Project* p = model_.projectAt(path); p && p->hasGit) picked.push_back(*p);
    openBackUp(picked);
}

void SafekeepingFlow::backUpUnpushed() {
    // Asked from outside (the menu-bar app) perhaps before any scan: the
    // projects with work only here are known once one was applied.
    QPointer<SafekeepingFlow> self(this);
    window_.whenScanned([self] {
        if (self) self->backUpUnpushedNow();
    });
}

void SafekeepingFlow::backUpUnpushedNow() {
    std::vector<Project> picked;
    for (const auto& p : model_.result().projects) {
        if (!p.hasGit) continue;
        // A repository without a remote has nowhere to push to, so its commits count as work kept
        // only here: one commit is enough, a repository with none is passed over. Uncommitted
        // edits alone do not pick a project, because a git bundle holds commits.
        const bool noRemoteWithCommits = p.git && !p.git->hasRemote() && p.git->commitCount >= 1;
        if (p.unpushed() > 0 || noRemoteWithCommits) picked.push_back(p);
    }
    // openBackUp would return without a word on an empty list; this request gets an answer
    // instead.
    if (picked.empty()) {
        Toast::show(L::t("Every project's commits are already pushed.", "إيداعات كل المشاريع مرفوعة مسبقًا."),
                    "checkmark.circle.fill", window_.widget);
        return;
    }
    openBackUp(picked);
}

void SafekeepingFlow::openBackUp(const std::vector<Project>& projects) {
    if (projects.empty()) return;
    std::vector<Destination> extra;
    if (sources_.savedFolder) extra.push_back(Destination::forFolder(*sources_.savedFolder, std::string("Backups")));
    auto* picker = new DestinationPicker(sources_.defaults, extra, sources_.chooseFolder, sources_.syncNotes);
    // Projects without a remote first; the backup itself keeps the given order.
    std::vector<Project> shown = projects;
    // Stable, so each group keeps its order: A with a remote, B without, C with, D without are
    // listed as B, D, A, C. A project whose git details are not known is grouped with those that
    // have no remote.
    std::stable_sort(shown.begin(), shown.end(), [](const Project& a, const Project& b) {
        auto noRemote = [](const Project& p) { return !p.git || !p.git->hasRemote(); };
        return noRemote(a) && !noRemote(b);
    });
    std::vector<Dialog::Item> items;
    for (const auto& p : shown) {
        // The remote's text is read only when all three hold; otherwise the row says there is
        // none. The commit count likewise falls back to 0 without git details.
        const bool remote = p.git && p.git->hasRemote() && p.git->remote;
        const int commits = p.git ? p.git->commitCount : 0;
        items.push_back({p.name(), remote ? *p.git->remote : L::t("No remote", "بلا مستودع بعيد"),
                         L::count(commits, "commit", "commits", "إيداع واحد", "إيداعان", "إيداعات", "إيداعًا")});
    }
    auto* run = new OTButton(qs(L::t("Back up", "انسخ احتياطيًا")), OTButton::Kind::primary);
    run->setObjectName(u"backup.run"_s);
    QPointer<SafekeepingFlow> self(this);
    QPointer<DestinationPicker> weakPicker(picker);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(L::t("Back up Git history", "انسخ سجل Git احتياطيًا"), ActionWords::backUpDetail(projects.size()),
                                     560, u"clock.arrow.circlepath"_s),
                     picker, Dialog::itemList(items, 5)};
    confirm.primary = run;
    confirm.width = 560;
    // Captures projects, not shown, so the sorting stays a matter of display. The picker belongs
    // to the dialog and is reached through a QPointer.
    confirm.action = [self, weakPicker, projects](DialogBody* body, Modal* modal) {
        if (!self || !weakPicker) return;
        const auto place = weakPicker->chosen();
        if (!place) return;
        self->runBackUp(projects, *place, body, modal);
    };
    host_->confirm(std::move(confirm));
}

void SafekeepingFlow::runBackUp(std::vector<Project> projects, const Destination& place, DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::t("Backing up", "جارٍ النسخ الاحتياطي"),
                                   L::t("Saving and checking each bundle.", "جارٍ حفظ كل حزمة وفحصها."), 560,
                                   u"clock.arrow.circlepath"_s);
    form.known = true;
    form.status = L::t("Starting", "جارٍ البدء");
    form.bar = ActionWords::backUpBar(projects.size());
    QPointer<SafekeepingFlow> self(this);
    // Taken on the GUI thread and passed by value, so the worker can notice the window closing
    // without reaching into window_.
    const std::stop_token stop = window_.stop();
    host_->work<platform::Result<GitBackup::Outcome>>(
        modal, body, form,
        [projects, place, stop](const Say& say) {
            return GitBackup::backUp(
                projects, place, platform::Clock::now(),
                [say](const std::string& text, double fraction) { say(text, fraction); }, stop);
        },
        [self, place](platform::Result<GitBackup::Outcome> saved, DialogBody* body, Modal* modal) {
            if (!self) return;
            // Stopped by the window closing: nothing was kept, nothing to say.
            if (saved && saved->stopped) {
                if (modal) modal->closeModal();
                return;
            }
            // Kept even if the dialog has gone, so the finished backup can still be revealed.
            // Unlike archiving, nothing went to the Trash, so undo needs no refresh.
            if (saved) self->lastSaved_ = saved->folder;
            if (!modal) return;
            if (!saved) {
                self->host_->showFailure(modal, body, L::t("Not backed up", "لم يُنسخ احتياطيًا"), saved.error().message);
                return;
            }
            self->showSaved(L::t("History backed up", "نُسخ السجل احتياطيًا"), ActionWords::backedUpDetail(*saved, place.name),
                            body, modal);
        });
}
