// The dashboard's figures, recomputed from the scan result on every change
// and handed to the views that show them: the dashboard, the top bar, the
// sidebar and the list's footer.

#include "ui/window/MainWindowController.h"

#include "cleanup/Journal.h"
#include "cleanup/SpaceHistory.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "platform/Places.h"
#include "ui/views/Airy.h"
#include "ui/views/DashboardView.h"
#include "ui/views/TopBar.h"
#include "ui/window/state/Summary.h"

#include <sys/stat.h>

namespace {

std::optional<platform::TimePoint> modified(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return platform::TimePoint(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

}  // namespace

int MainWindowController::trashCount() {
    const auto stamp = modified(Journal::file());
    const auto now = platform::Clock::now();
    if (Summary::trashCountFresh(trashCounted_, stamp, now)) return trashCounted_->count;
    const int count = static_cast<int>(Journal::stillInTrash().size());
    trashCounted_ = Summary::TrashCounted{now, stamp, count};
    return count;
}

void MainWindowController::refreshSummary(bool animated) {
    const std::vector<Project>& all = catalog().entries;
    Summary::Input in;
    in.result = &result;
    in.everything = &all;
    in.gitHubRepos = static_cast<int>(gitHubRepos.size());
    in.section = section;
    in.folderFilter = folderFilter;
    in.measuring = measuring;
    in.demo = !sources_.keepsRecords;
    if (!in.demo) {
        for (const auto& point : SpaceHistory::load()) in.history.push_back(point.safeToFree);
        in.freedEverywhere = AppDefaults::freed();
    }
    in.freedHere = AppDefaults::freed();
    in.docker = docker;
    in.lastLooked = lastLooked;
    in.now = platform::Clock::now();
    in.trashCount = trashCount();
    const Summary::Shown s = Summary::compute(in);

    if (onSummary) onSummary(s.free, s.onlyHere);
    dashboard_->show(s, animated);
    topBar_->show(s);
    sidebar_->disk()->show(s.free);
    if (s.attentionProject) attentionProject = s.attentionProject;
    sidebar_->setCounts(s.counts);
    sidebar_->setFolders(ProjectList::folderCounts(result.projects, platform::places::home()), folderFilter);
    footer_->setText(qs(L::digits(s.footer)));
}

void MainWindowController::refreshAll(bool animated) {
    refreshSummary(animated);
    refreshList(animated);
    refreshUndo();
}


