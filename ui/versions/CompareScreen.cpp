/*
 * Reads what differs between a project's folder and the version it is on, and shows the result in
 * one dialog that first says it is reading. open puts up the dialog and starts the status read in
 * the background; its handler either explains a failure in that dialog or passes the status to
 * fill. fill turns the same body and modal into the final panel, with the list of files and, for a
 * folder that isn't clean, a button that closes the dialog and goes on to saving a version.
 */
#include "ui/versions/CompareScreen.h"

#include "git/VersionCounts.h"
#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/model/WindowSources.h"
#include "ui/versions/SaveScreen.h"
#include "ui/versions/VersionsJobs.h"
#include "ui/versions/VersionsParts.h"

#include <QPointer>

#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace VersionsParts;

namespace {

// The changed files, then the removed ones.
std::vector<Dialog::Item> changedItems(const OstrelGit::Status& status) {
    std::vector<Dialog::Item> items;
    for (const auto& c : status.changed) items.push_back({c.path, OstrelGit::kindWord(c), Bytes::text(c.size)});
    // A removed file is known by its path alone, so its size column stays empty.
    for (const auto& path : status.removed) items.push_back({path, OstrelGit::removedWord(), ""});
    return items;
}

}  // namespace

// sources, jobs and save are kept as references and host as a plain pointer, so all four must
// outlive this screen; only window is owned here.
CompareScreen::CompareScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs,
                             SaveScreen& save)
    : host_(&host), sources_(sources), window_(std::move(window)), jobs_(jobs), save_(save) {}

void CompareScreen::open(const Project& project) {
    const std::string title = L::format("What changed in {name}", "ما الذي تغيّر في {name}", {{"name", L::name(project.name())}});
    auto* body = new DialogBody;
    body->set({Dialog::heading(title, L::t("Since the version the folder is on.", "منذ النسخة التي عليها المجلد."), 560,
                               u"arrow.left.arrow.right"_s),
               readingRow(12.5)});
    Modal* modal = host_->present(body, 560);
    // The dialog can be closed, or this screen destroyed, while the read is still running. The
    // guarded pointers turn null then, and the handler gives up instead of touching deleted
    // widgets.
    QPointer<CompareScreen> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    Background::run(
        this, [tool = sources_.versions, folder = project.url, stop = window_.stop()] { return tool.status(folder, stop); },
        [self, weakBody, weakModal, project, title](platform::Result<OstrelGit::Status> status) {
            // The stop is tested before the failure, so a stopped read ends silently rather than
            // being explained as an error.
            if (!self || !weakBody || !weakModal || status.wasStopped()) return;
            if (!status) {
                self->jobs_.explain(status.error(), weakBody, weakModal);
                return;
            }
            self->fill(project, *status, title, weakBody, weakModal);
        });
}

void CompareScreen::fill(const Project& project, const OstrelGit::Status& status, const std::string& title,
                         DialogBody* body, Modal* modal) {
    const auto items = changedItems(status);
    // The status may carry no version; the identifier is then an empty string instead of a read
    // through an empty optional.
    const std::string shortID = status.version ? status.version->shortID : std::string();
    const std::string line =
        status.clean ? L::format("Nothing. The folder matches version {v}.", "لا شيء. المجلد يطابق النسخة {v}.",
                                 {{"v", L::name(shortID)}})
                     : OstrelGit::sinceVersion(OstrelGit::counts(status), shortID);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(title, line, 560, u"arrow.left.arrow.right"_s)};
    if (!items.empty())
        confirm.views.push_back(Dialog::itemList(items, 10, {}, Dialog::Header{L::t("File", "الملف"), L::t("Size", "الحجم")}));
    confirm.cancel = L::t("Done", "تم");
    // A folder that matches its version has nothing to save.
    if (!status.clean) {
        confirm.primary = primaryButton(L::t("Save a version…", "احفظ نسخة…"));
        QPointer<CompareScreen> self(this);
        // The action runs long after fill has returned, so it holds its own copy of project. The
        // shown dialog is closed before saving opens, so that closeShown can't take down what
        // save_ puts up.
        confirm.action = [self, project](DialogBody*, Modal*) {
            if (!self) return;
            self->host_->closeShown();
            self->save_.open(project);
        };
    }
    host_->confirmIn(modal, body, std::move(confirm));
}
