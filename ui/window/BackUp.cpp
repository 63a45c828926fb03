// Backing up the git history of chosen projects as checked bundles: every
// git project, only those with work not on a remote, or one project.

#include "ui/window/MainWindowController.h"

#include "ui/dialogs/DialogHost.h"
#include "git/GitBackup.h"
#include "language/L.h"
#include "platform/Files.h"
#include "ui/dialogs/DestinationPicker.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/rules/ActionWords.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Takes every project with git from the current result. When there are none, openBackUp returns
// without showing a dialog.
void MainWindowController::backUpAllPressed() {
    std::vector<Project> picked;
    for (const auto& p : model_.result().projects)
        if (p.hasGit) picked.push_back(p);
    openBackUp(picked);
}

// Keeps the order of the given paths. Paths that match no project, and projects without git, are
// left out silently.
void MainWindowController::backUpProjects(const std::vector<std::string>& projectPaths) {
    std::vector<Project> picked;
    for (const auto& path : projectPaths)
        if (const Project* p = projectAt(path); p && p->hasGit) picked.push_back(*p);
    openBackUp(picked);
}

// Needs a scan result to judge from. Without one, or during a scan, it queues itself to run again
// after the scan and returns.
void MainWindowController::backUpUnpushed() {
    // Roots count too: a scan that found no projects still leaves its roots in the result, and
    // without this test an empty result would start scan after scan.
    const bool applied = !model_.result().projects.empty() || !model_.result().roots.empty();
    if (isScanning_ || !applied) {
        // Queued before the scan is started, so the call is already waiting whenever that scan
        // ends. A scan already under way is not started a second time.
        afterScan_.add([this] { backUpUnpushed(); });
        if (!isScanning_) startScan();
        return;
    }
    std::vector<Project> picked;
    for (const auto& p : model_.result().projects) {
        if (!p.hasGit) continue;
        // With no remote there is nothing to be unpushed to, so such projects are chosen by their
        // commits: one commit is enough, while a repository with 0 has no history to save.
        const bool noRemoteWithCommits = p.git && !p.git->hasRemote() && p.git->commitCount >= 1;
        if (p.unpushed() > 0 || noRemoteWithCommits) picked.push_back(p);
    }
    // Told here, because openBackUp returns silently on an empty list and the user would see no
    // answer.
    if (picked.empty()) {
        Toast::show(L::t("Every project's commits are already pushed.", "إيداعات كل المشاريع مرفوعة مسبقًا."),
                    "checkmark.circle.fill", window());
        return;
    }
    openBackUp(picked);
}

// Lists the projects, lets the user choose a destination and hands both to runBackUp, which reuses
// the same dialog.
void MainWindowController::openBackUp(const std::vector<Project>& projects) {
    if (projects.empty()) return;
    std::vector<Destination> extra;
    if (sources_.savedFolder) extra.push_back(Destination::forFolder(*sources_.savedFolder, std::string("Backups")));
    auto* picker = new DestinationPicker(sources_.defaults, extra, sources_.chooseFolder);
    // Projects without a remote first; the backup itself keeps the given order.
    std::vector<Project> shown = projects;
    // Stable, so each group keeps its given order: A (remote), B (none), C (remote), D (none) is
    // shown as B, D, A, C. A project with no git details counts as having no remote.
    std::stable_sort(shown.begin(), shown.end(), [](const Project& a, const Project& b) {
        auto noRemote = [](const Project& p) { return !p.git || !p.git->hasRemote(); };
        return noRemote(a) && !noRemote(b);
    });
    std::vector<Dialog::Item> items;
    for (const auto& p : shown) {
        // The last test guards the dereference below: hasRemote alone does not show that the
        // optional remote text is filled.
        const bool remote = p.git && p.git->hasRemote() && p.git->remote;
        const int commits = p.git ? p.git->commitCount : 0;
        items.push_back({p.name(), remote ? *p.git->remote : L::t("No remote", "بلا مستودع بعيد"),
                         L::count(commits, "commit", "commits", "إيداع واحد", "إيداعان", "إيداعات", "إيداعًا")});
    }
    auto* run = new OTButton(qs(L::t("Back up", "انسخ احتياطيًا")), OTButton::Kind::primary);
    run->setObjectName(u"backup.run"_s);
    auto* body = new DialogBody;
    body->set({Dialog::heading(L::t("Back up Git history", "انسخ سجل Git احتياطيًا"), Words::backUpDetail(projects.size()),
                               560, u"clock.arrow.circlepath"_s),
               picker, Dialog::itemList(items, 5),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), run})});
    Modal* modal = host_->present(body, 560);
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    QPointer<DestinationPicker> weakPicker(picker);
    // Captures the projects in their given order, not the sorted copy, which serves the display
    // only. The picker has its own guard because it is read here, perhaps long after the dialog
    // was built.
    host_->setPrimary(modal, [self, weakModal, weakBody, weakPicker, projects] {
        if (!self || !weakModal || !weakBody || !weakPicker) return;
        const auto place = weakPicker->chosen();
        // No destination chosen yet: the dialog stays as it is.
        if (!place) return;
        self->runBackUp(projects, *place, weakBody, weakModal);
    });
    connect(run, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
}

// Shows the busy form, writes the bundles in the background and then closes the dialog, shows the
// error or passes on to showSaved.
void MainWindowController::runBackUp(std::vector<Project> projects, const Destination& place, DialogBody* body, Modal* modal) {
    BusyForm form;
    form.heading = Dialog::heading(L::t("Backing up", "جارٍ النسخ الاحتياطي"),
                                   L::t("Saving and checking each bundle.", "جارٍ حفظ كل حزمة وفحصها."), 560,
                                   u"clock.arrow.circlepath"_s);
    form.known = true;
    form.status = L::t("Starting", "جارٍ البدء");
    form.bar = Words::backUpBar(projects.size());
    QPointer<MainWindowController> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    // Taken here so the work holds its own token and need not touch the controller.
    const std::stop_token stop = stopToken();
    host_->runBusy<platform::Result<GitBackup::Outcome>>(
        modal, body, form,
        [projects, place, stop](const Say& say) {
            return GitBackup::backUp(
                projects, place, platform::Clock::now(),
                [say](const std::string& text, double fraction) { say(text, fraction); }, stop);
        },
        [self, weakModal, weakBody, place](platform::Result<GitBackup::Outcome> saved) {
            if (!self) return;
            // Stopped by the window closing: nothing was kept, nothing to say.
            if (saved && saved->stopped) {
                if (weakModal) weakModal->closeModal();
                return;
            }
            // Recorded before the dialog is checked, so revealLastArchive finds this backup even
            // if the dialog has been closed.
            if (saved) self->lastSaved_ = saved->folder;
            if (!weakModal || !weakBody) return;
            if (!saved) {
                weakBody->set({Dialog::heading(L::t("Not backed up", "لم يُنسخ احتياطيًا"), saved.error().message, 560,
                                               u"exclamationmark.triangle"_s),
                               Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
                QPointer<Modal> m(weakModal);
                // The old primary action would start the backup again; from the error page it
                // should only close the dialog.
                self->host_->setPrimary(weakModal, [m] {
                    if (m) m->closeModal();
                });
                return;
            }
            self->showSaved(L::t("History backed up", "نُسخ السجل احتياطيًا"), Words::backedUpDetail(*saved, place.name),
                            weakBody, weakModal);
        });
}
