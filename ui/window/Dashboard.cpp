// The dashboard's figures, recomputed from the scan result on every change
// and handed to their views.

#include "ui/window/MainWindowController.h"

#include "cleanup/Journal.h"
#include "cleanup/SpaceHistory.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "platform/Places.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Airy.h"
#include "ui/views/Treemap.h"
#include "ui/window/state/Summary.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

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
    in.demo = demoDerivedData.has_value();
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
    freedStat_->set(s.freed, animated);
    freedLine_->setValues(s.history);
    freedLine_->setVisible(!s.sparklineHidden);
    freedStat_->parentWidget()->setVisible(!s.freedCardHidden);
    dockerBar_->show(s.docker.title, s.docker.detail, s.docker.button);
    dockerBar_->setVisible(s.docker.visible);
    heroNumber_->set(static_cast<double>(s.free), animated);
    treemap_->show(s.tiles, animated);
    heroOf_->setText(qs(L::digits(s.heroOf)));
    heroDetail_->setText(qs(s.heroDetail));
    heroDetail_->setToolTip(heroDetail_->text());
    // A wrapped sentence keeps every line: the row's height follows the text.
    heroDetail_->setMinimumHeight(heroDetail_->heightForWidth(std::max(320, heroDetail_->width())));
    freeButton_->setTitle(qs(s.freeTitle));
    freeButton_->setEnabled(s.freeEnabled);
    backUpButton_->setEnabled(s.backUpEnabled);
    rebuildStat_->set(s.rebuild, animated);
    notPushedStat_->set(s.notPushed, animated);
    noRemoteStat_->set(s.noRemote, animated);
    duplicateStat_->set(s.duplicates, animated);
    sidebar_->disk()->show(s.free);
    if (s.attentionProject) attentionProject = s.attentionProject;
    attention_->show(s.attention.title, s.attention.detail, s.attention.button);
    attention_->setVisible(s.attention.visible);
    sidebar_->setCounts(s.counts);
    sidebar_->setFolders(ProjectList::folderCounts(result.projects, platform::places::home()), folderFilter);
    searchField_->setPlaceholderText(qs(L::digits(s.searchPlaceholder)));
    footer_->setText(qs(L::digits(s.footer)));
}

void MainWindowController::refreshAll(bool animated) {
    refreshSummary(animated);
    refreshList(animated);
    refreshUndo();
}


