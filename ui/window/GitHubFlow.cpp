#include "ui/window/GitHubFlow.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "ui/dialogs/Dialog.h"
#include "ui/kit/OTButton.h"
#include "ui/views/GitHubBadge.h"
#include "ui/views/TagFlow.h"
#include "ui/views/Theme.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/Modal.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

#include <QHBoxLayout>

GitHubFlow::GitHubFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)) {
    // GitHub posts from whichever thread ended its work; the load starts here.
    QPointer<GitHubFlow> self(this);
    watch_ = platform::NotificationCenter::shared().observe(GitHub::changed, [self](const platform::Notification&) {
        Background::post(self.data(), [self] { self->load(); });
    });
}

GitHubFlow::~GitHubFlow() { platform::NotificationCenter::shared().remove(watch_); }

// The rows are applied only when they are the answer of the newest load.
void GitHubFlow::load() {
    if (sources_.gitHubRepos) {
        model_.setGitHubRepos(*sources_.gitHubRepos);
        return;
    }
    const std::int64_t load = loads_->start();
    // Whether GitHub is connected is asked on the worker too: the secret
    // store is a round trip the GUI thread does not wait for. The projects
    // are copied there as well, from the catalog as it is now: with hundreds
    // of them, the copy held the GUI thread.
    auto loads = loads_;
    QPointer<GitHubFlow> self(this);
    const std::stop_token stop = window_.stop();
    Background::run(
        this,
        [github = sources_.github, catalog = model_.catalog(), loads, load, stop] {
            return GitHubList::load(github, ProjectList::projects(*catalog), *loads, load, stop);
        },
        [self, load](GitHubList::Answer answer) {
            if (!self || !self->loads_->isCurrent(load)) return;
            if (!answer.connected) {
                if (self->model_.gitHubRepos().empty()) return;
                self->window_.changeLater([&] { self->model_.setGitHubRepos({}); });
                return;
            }
            if (!answer.repos) return;
            self->window_.changeLater([&] { self->model_.setGitHubRepos(std::move(*answer.repos), true); });
        });
}

void GitHubFlow::showChosen(const std::vector<GitHub::Repo>& repositories, int notHere) {
    notHere = std::max(notHere, 0);
    auto* badgeHolder = new QWidget;
    auto* badgeRow = new QHBoxLayout(badgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(new GitHubBadge(72, true), 0, Qt::AlignHCenter);
    std::vector<std::string> names;
    for (const auto& r : repositories) names.push_back(r.name);
    auto* tags = new TagFlow(names, 540, true);
    QPointer<GitHubFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = {badgeHolder,
                     Dialog::heading(GitHubList::chosenTitle(repositories.size()), GitHubList::chosenDetail(notHere), 560, QString()),
                     tags};
    confirm.cancels = false;
    if (notHere == 0) {
        confirm.others = {Dialog::closeButton(L::t("Done", "تم"), true)};
    } else {
        confirm.others = {Dialog::closeButton(L::t("Done", "تم"), false)};
        confirm.primary = new OTButton(qs(L::t("Show them", "اعرضها")), OTButton::Kind::primary);
    }
    confirm.width = 500;
    confirm.action = [self](DialogBody*, Modal* modal) {
        modal->closeModal();
        if (self) self->window_.showPlace(Sidebar::Section::github);
    };
    host_->confirm(std::move(confirm));
}
