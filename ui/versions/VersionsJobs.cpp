/*
 * Puts a working panel in a dialog, hands the job to a worker and brings its VersionsEnd back to
 * one of two endings. run gives the job a progress callback made by follow and the window's stop
 * token; ended then frees the dialog, runs the job's follow-up and picks failed or finished. The
 * endings reach the dialog through weak pointers, since it may be gone when the worker returns.
 * explain can also be called without a job, and takes its sentence and extra button from reason.
 */
#include "ui/versions/VersionsJobs.h"

#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/versions/VersionsParts.h"
#include "ui/versions/Working.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

VersionsJobs::VersionsJobs(DialogHost& host, FlowWindow window, Links links)
    : host_(&host), window_(std::move(window)), links_(std::move(links)) {}

OstrelGit::Progress VersionsJobs::follow(WorkingView* panel) {
    QPointer<WorkingView> weak(panel);
    // The weak pointer is tested inside the posted call and not on the reading thread, where the
    // panel could be deleted right after the test. A line that arrives after the panel is gone is
    // dropped.
    return [weak](const std::string& line) {
        // From the tool's reading thread; lines keep their order on the way.
        Background::post(QCoreApplication::instance(), [weak, line] {
            if (weak) weak->note(line);
        });
    };
}

void VersionsJobs::run(const Project& project, DialogBody* body, Modal* modal, const std::string& heading,
                       bool backToHistory, VersionsJob job) {
    modal->setBusy(true);
    auto* panel = new WorkingView;
    panel->setObjectName(u"versions.working"_s);
    body->set({panel});
    panel->start(heading, L::t("Reading the folder", "جارٍ قراءة المجلد"));
    const Shown shown{panel, body, modal};
    // The project is captured by copy, because the caller's reference may not outlive the job.
    Background::run(
        this, [job = std::move(job), progress = follow(panel), stop = window_.stop()] { return job(progress, stop); },
        [this, project, shown, backToHistory](VersionsEnd end) { ended(project, shown, backToHistory, std::move(end)); });
}

void VersionsJobs::ended(const Project& project, const Shown& shown, bool backToHistory, VersionsEnd end) {
    if (shown.modal) shown.modal->setBusy(false);
    // Runs after a failure too, and before the card is refreshed, so the card is read with its
    // effects in place.
    if (end.then) end.then();
    if (end.failure) {
        failed(project, shown, end);
        return;
    }
    finished(project, shown, backToHistory, end);
}

void VersionsJobs::failed(const Project& project, const Shown& shown, const VersionsEnd& end) {
    if (end.failure->stopped) return;  // the window is closing
    if (shown.panel) shown.panel->stop();
    if (shown.body && shown.modal) explain(*end.failure, shown.body, shown.modal, end.changed);
    // The tool may have changed the folder before it failed: the card and
    // the window show it as it now is.
    links_.refreshCard(project);
    window_.reread({project.url}, true);
}

void VersionsJobs::finished(const Project& project, const Shown& shown, bool backToHistory, const VersionsEnd& end) {
    if (shown.panel) shown.panel->finish(end.title, end.detail);
    QPointer<Modal> weakModal = shown.modal;
    // With the body and panel alive, the finished panel stays and gains a Done button. With only
    // the modal left, it gets an empty result. With neither, just the card is refreshed.
    if (shown.body && shown.panel) {
        host_->showResult(weakModal, shown.body,
                          {shown.panel.data(), Dialog::buttons({Dialog::closeButton(L::t("Done", "تم"), true)})});
    } else if (weakModal) {
        host_->showResult(weakModal, nullptr, {});
    }
    links_.refreshCard(project);
    if (!backToHistory) return;
    QPointer<VersionsJobs> self(this);
    OTMotion::after(historyReturn, this, [self, weakModal, project] {
        // Only while the finished panel is still the dialog on screen.
        if (!self || !weakModal || self->host_->modal() != weakModal.data()) return;
        self->links_.showHistory(project);
    });
}

std::string VersionsJobs::reason(const platform::Error& error, std::vector<QWidget*>& buttons) {
    // Tested before the connection, so an error that matches both gets no Connect button.
    if (OstrelGit::isComingSoon(error))
        return L::t("Versions is coming soon: its place in your Vault isn't switched on yet.",
                    "«النسخ» قادمة قريبًا: مكانها في Vault لم يُفعَّل بعد.");
    if (!OstrelGit::isNotConnected(error)) return error.message;
    auto* connectButton = VersionsParts::primaryButton(L::t("Connect to Vault…", "اربط بـ Vault…"));
    connectButton->setObjectName(u"versions.connect"_s);
    QPointer<VersionsJobs> self(this);
    connect(connectButton, &OTButton::clicked, this, [self] {
        if (self) self->links_.connect();
    });
    buttons.push_back(connectButton);
    return L::t("This computer isn't connected to your Vault for versions yet. Connect once, and Ostrel Vault asks you to allow it.",
                "هذا الحاسوب غير مرتبط بـ Vault للنسخ بعد. اربطه مرة واحدة، وسيطلب منك Ostrel Vault السماح بذلك.");
}

void VersionsJobs::explain(const platform::Error& error, DialogBody* body, Modal* modal,
                           const std::optional<std::string>& changed) {
    std::vector<QWidget*> buttons{Dialog::closeButton(L::t("Close", "أغلق"), false)};
    std::string message = reason(error, buttons);
    // "Nothing was changed" only when that is true: a job that changed
    // something before it failed says what.
    std::string title = L::t("Nothing was changed", "لم يتغيّر شيء");
    if (changed) {
        title = L::t("Not everything was done", "لم يكتمل كل شيء");
        // A change of "Two branches were moved." and an error of "The network failed." read as
        // "Two branches were moved. The network failed."
        message = *changed + " " + message;
    } else if (OstrelGit::isComingSoon(error) || OstrelGit::isNotConnected(error)) {
        // reason replaces the error's own message in these two cases, so the assurance is added
        // here; any other message is shown as it came.
        message += L::t(" Nothing was changed.", " لم يتغيّر شيء.");
    }
    host_->showResult(modal, body, {Dialog::heading(title, message, 560, u"clock.arrow.circlepath"_s), Dialog::buttons(buttons)});
}
