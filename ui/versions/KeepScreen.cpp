/*
 * Asks whether to keep versions of a folder, then hands the work to the versions jobs. open()
 * builds the question from the project's git flag, and a press on its button leads to keep(),
 * which starts a job with copies of what it needs. Inside the job a git folder takes the import
 * path, and any other folder is started and then saved once. Both paths fill one VersionsEnd with
 * a title, a detail or a failure, plus what changed despite a failure.
 */
#include "ui/versions/KeepScreen.h"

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

// A git folder's history brought in as versions.
VersionsEnd importJob(const OstrelGit::Tool& tool, const std::string& folder, VersionsEnd end,
                      const OstrelGit::Progress& progress, std::stop_token stop) {
    // A failed import goes back with just its error. Unlike startJob, it sets no `changed` text,
    // so nothing is said here about a partly finished import.
    auto report = tool.importFolder(folder, progress, stop);
    if (!report) {
        end.failure = report.error();
        return end;
    }
    end.detail = L::format("{versions}, {branches} and {tags}, sealed.", "النسخ: {versions}، الفروع: {branches}، الوسوم: {tags}، مختومة.",
                           {{"versions", tally(report->versions, "version", "versions")},
                            {"branches", tally(report->branches, "branch", "branches")},
                            {"tags", tally(report->tags, "tag", "tags")}});
    return end;
}

// Versions started for a folder without git, and its first version saved.
VersionsEnd startJob(const OstrelGit::Tool& tool, const std::string& folder, const std::string& name,
                     const std::string& firstNote, VersionsEnd end, const OstrelGit::Progress& progress,
                     std::stop_token stop) {
    // Starting comes before saving, because the first version needs a folder whose versions are
    // started. If this step fails, no save is tried and `changed` stays unset.
    if (auto started = tool.start(folder, name, stop); !started) {
        end.failure = started.error();
        return end;
    }
    auto first = tool.save(folder, firstNote, progress, stop);
    // Two different endings arrive here as an error. An unreadable answer means the save itself
    // went through and just its reply could not be read; any other error means the first version
    // is missing. The failure and the `changed` text must follow the same split.
    if (!first) {
        // Versions are started; say so rather than "nothing changed".
        end.failure = isUnreadable(first.error()) ? platform::fail(unreadableAnswer()) : first.error();
        end.changed = isUnreadable(first.error())
                          ? L::t("Versions are started for this folder and its first version was saved; History shows it.",
                                 "بدأت النسخ لهذا المجلد وحُفظت نسخته الأولى؛ يُظهرها السجل.")
                          : L::t("Versions are started for this folder, but its first version wasn't saved: Save a version tries again.",
                                 "بدأت النسخ لهذا المجلد، لكن نسخته الأولى لم تُحفظ: «احفظ نسخة» يحاول مجددًا.");
        return end;
    }
    end.detail = L::format("First version {v}: {changed} files, sealed.", "النسخة الأولى {v}: {changed} من الملفات، مختومة.",
                           {{"v", L::name(first->shortID)}, {"changed", L::number(first->changed)}});
    return end;
}

}  // namespace

// The host, sources and jobs are borrowed, not owned, so they must outlive this screen.
KeepScreen::KeepScreen(DialogHost& host, const WindowSources& sources, VersionsJobs& jobs)
    : host_(&host), sources_(sources), jobs_(jobs) {}

void KeepScreen::open(const Project& project) {
    const bool hasGit = project.hasGit;
    DialogHost::Confirm confirm;
    confirm.primary = primaryButton(L::t("Keep versions", "احفظ النسخ"));
    confirm.views = {Dialog::heading(
        L::format("Keep versions of {name}?", "أتحفظ نسخ {name}؟", {{"name", L::name(project.name())}}),
        hasGit ? L::t("Its whole git history comes in as versions, sealed in your Vault. The folder and its git stay as they are.",
                      "يدخل سجل git كاملًا نسخًا مختومة في Vault. يبقى المجلد وgit الخاص به كما هما.")
               : L::t("Every version you save is kept in your Vault, sealed. Nothing in the folder is touched.",
                      "كل نسخة تحفظها تبقى في Vault مختومة. لن يُمسّ شيء في المجلد."),
        560, u"lock.shield"_s)};
    // The question can outlast this screen, so the action holds a guarded pointer and does nothing
    // once the screen is gone. The project is copied, since the caller's reference may have ended
    // by then.
    QPointer<KeepScreen> self(this);
    confirm.action = [self, project](DialogBody* body, Modal* modal) {
        if (self) self->keep(project, body, modal);
    };
    host_->confirm(std::move(confirm));
}

void KeepScreen::keep(const Project& project, DialogBody* body, Modal* modal) {
    const std::string name = project.name();
    const bool hasGit = project.hasGit;
    // The first version's note, in the language of the moment it starts.
    const std::string firstNote = L::t("First version", "النسخة الأولى");
    // The job captures a copy of the tool and plain values, not `this`, so it can finish without
    // the screen.
    jobs_.run(project, body, modal, L::format("Bringing {name} in", "جارٍ إدخال {name}", {{"name", L::name(name)}}), false,
              [tool = sources_.versions, folder = project.url, name, hasGit, firstNote](
                  const OstrelGit::Progress& progress, std::stop_token stop) {
                  // The title is filled in before the work, so both paths return it even with a
                  // failure; `failure` is what tells the endings apart.
                  VersionsEnd end;
                  end.title = L::format("{name} is in your Vault", "{name} في Vault", {{"name", L::name(name)}});
                  if (hasGit) return importJob(tool, folder, std::move(end), progress, stop);
                  return startJob(tool, folder, name, firstNote, std::move(end), progress, stop);
              });
}
