/*
 * Asks whether to join a folder to the project already in the vault, then runs the link as a
 * versions job. open() shows the question, link() starts the job with copied values, and linkJob()
 * turns the tool's answer into the title and detail of the result. A difference between the folder
 * and the newest version counts as a good ending here, not as a failure.
 */
#include "ui/versions/LinkScreen.h"

#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Kit.h"
#include "ui/model/WindowSources.h"
#include "ui/versions/VersionsJobs.h"
#include "ui/versions/VersionsParts.h"

#include <QPointer>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace VersionsParts;

namespace {

VersionsEnd linkJob(const OstrelGit::Tool& tool, const std::string& folder, const std::string& name,
                    std::stop_token stop) {
    VersionsEnd end;
    // The tool is given the folder's name to link by, and its answer says which project, branch
    // and version the folder was joined to.
    auto linked = tool.link(folder, name, stop);
    if (!linked) {
        end.failure = linked.error();
        return end;
    }
    // The branch is optional in the answer. When it is absent an empty name goes into the
    // sentence, and the link still counts as done.
    const std::string branch = linked->branch.value_or("");
    const std::string v = tenOf(linked->version);
    end.title = L::format("Linked to {project}", "رُبط بـ {project}", {{"project", L::name(linked->project)}});
    // `exact` picks the sentence: true says the folder matches the newest version, false points
    // the user to Compare for the differences.
    end.detail = linked->exact
                     ? L::format("The folder matches the newest version on {branch}, {v}.",
                                 "المجلد يطابق أحدث نسخة على {branch}، {v}.", {{"branch", L::name(branch)}, {"v", L::name(v)}})
                     : L::format("The folder differs from version {v} on {branch}. Compare shows what, ready to save.",
                                 "المجلد يختلف عن النسخة {v} على {branch}. تُظهر «قارن» الفرق، جاهزًا للحفظ.",
                                 {{"branch", L::name(branch)}, {"v", L::name(v)}});
    return end;
}

}  // namespace

LinkScreen::LinkScreen(DialogHost& host, const WindowSources& sources, VersionsJobs& jobs)
    : host_(&host), sources_(sources), jobs_(jobs) {}

void LinkScreen::open(const Project& project) {
    DialogHost::Confirm confirm;
    confirm.primary = primaryButton(L::t("Link", "اربط"));
    confirm.views = {Dialog::heading(
        L::format("Link {name} to your Vault copy?", "أتربط {name} بنسخته في Vault؟", {{"name", L::name(project.name())}}),
        L::t("The folder joins the project already in your Vault. Nothing in the folder is touched: if its files differ from the newest version, Compare shows what, ready to save.",
             "ينضم المجلد إلى المشروع الموجود في Vault. لن يُمسّ شيء في المجلد: إن اختلفت ملفاته عن أحدث نسخة، فستُظهر «قارن» الفرق، جاهزًا للحفظ."),
        560, u"link"_s)};
    // The guarded pointer covers a screen that is gone before the button is pressed; the project
    // is copied for the same reason.
    QPointer<LinkScreen> self(this);
    confirm.action = [self, project](DialogBody* body, Modal* modal) {
        if (self) self->link(project, body, modal);
    };
    host_->confirm(std::move(confirm));
}

void LinkScreen::link(const Project& project, DialogBody* body, Modal* modal) {
    const std::string name = project.name();
    // The progress argument is left unnamed because link() takes no progress callback. The stop
    // token is still passed on, so a stop request can reach the tool.
    jobs_.run(project, body, modal, L::format("Linking {name}", "جارٍ ربط {name}", {{"name", L::name(name)}}), false,
              [tool = sources_.versions, folder = project.url, name](const OstrelGit::Progress&, std::stop_token stop) {
                  return linkJob(tool, folder, name, stop);
              });
}
