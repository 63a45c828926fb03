// The dashboard's figures, recomputed from the scan result on every change
// and handed to the views that show them: the dashboard, the top bar, the
// sidebar and the list's footer.

#include "ui/window/MainWindowController.h"

#include "cleanup/Journal.h"
#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Places.h"
#include "sync/AppSync.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/DashboardView.h"
#include "ui/views/Sidebar.h"
#include "ui/views/Theme.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/window/state/Summary.h"

void MainWindowController::modelMoved(WindowModel::Touched touched, bool fresh) {
    // A selection, also the one a refresh keeps, shows at once.
    if (touched == WindowModel::Touched::selection) {
        selectionMoved();
        return;
    }
    // Moves made by a refresh itself (the listing) are quiet.
    if (touched == WindowModel::Touched::quiet || refreshing_) return;
    summaryBehind_ = true;
    if (touched == WindowModel::Touched::shown) listBehind_ = true;
    animateNext_ = animateNext_ || fresh;
    if (deferring_ == 0) refreshViews();
}

void MainWindowController::refreshViews() {
    const bool animated = std::exchange(animateNext_, false);
    refreshing_ = true;
    if (std::exchange(summaryBehind_, false)) refreshSummary(animated);
    if (std::exchange(listBehind_, false)) refreshList(animated);
    refreshing_ = false;
}

void MainWindowController::changeLater(const std::function<void()>& change) {
    ++deferring_;
    change();
    --deferring_;
    if (deferring_ > 0 || (!summaryBehind_ && !listBehind_)) return;
    // A refresh at once in between (a user's action) leaves these nothing to do.
    OTTurns::later(this, [this] {
        if (!summaryBehind_) return;
        summaryBehind_ = false;
        refreshing_ = true;
        refreshSummary(animateNext_);
        refreshing_ = false;
    });
    OTTurns::later(this, [this] { refreshViews(); });
}

void MainWindowController::refreshSummary(bool animated) {
    const auto catalog = model_.catalog();
    Summary::Input in;
    in.result = &model_.result();
    in.everything = &catalog->entries;
    in.gitHubRepos = static_cast<int>(model_.gitHubRepos().size());
    in.section = model_.section();
    in.folderFilter = model_.folderFilter();
    in.measuring = model_.measuring();
    in.demo = !sources_.keepsRecords;
    if (!in.demo) {
        in.history = model_.disk().history;
        // This computer's total and, once sync runs, the other computers' too.
        in.freedEverywhere = sources_.sync ? sources_.sync->freedEverywhere() : AppDefaults::freed(*sources_.defaults);
    }
    in.freedHere = AppDefaults::freed(*sources_.defaults);
    in.docker = model_.docker();
    in.lastLooked = model_.lastLooked();
    in.now = platform::Clock::now();
    in.trashCount = model_.disk().trashCount;
    in.looking = !model_.answered();
    const Summary::Shown s = Summary::compute(in);

    // Nothing to tell the tray before a scan has answered.
    if (onSummary_ && !s.looking) onSummary_(s.free, s.onlyHere);
    dashboard_->show(s, animated);
    topBar_->show(s);
    sidebar_->disk()->show(s.looking ? std::nullopt : std::optional<std::int64_t>(s.free));
    if (s.attentionProject) model_.setAttentionProject(s.attentionProject);
    sidebar_->setCounts(s.counts);
    sidebar_->setFolders(ProjectList::folderCounts(model_.result().projects, platform::places::home()), model_.folderFilter());
    footer_->setText(qs(L::digits(s.footer)));
}



