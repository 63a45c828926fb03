// The GitHub rows of the list: the account's repositories that are not on
// this computer, read off the GUI thread and applied only when they are the
// answer of the newest load.

#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/kit/OTButton.h"
#include "ui/views/GitHubBadge.h"
#include "ui/views/TagFlow.h"
#include "ui/views/Theme.h"
#include "ui/kit/Background.h"
#include "ui/window/DialogBody.h"

#include <QHBoxLayout>

void MainWindowController::loadGitHub() {
    if (sources_.gitHubRepos) {
        model_.setGitHubRepos(*sources_.gitHubRepos);
        return;
    }
    const std::int64_t load = gitHubLoads_->start();
    // Whether GitHub is connected is asked on the worker too: the secret
    // store is a round trip the GUI thread does not wait for. The projects
    // are copied there as well, from the catalog as it is now: with hundreds
    // of them, the copy held the GUI thread.
    auto loads = gitHubLoads_;
    QPointer<MainWindowController> self(this);
    const std::stop_token stop = stopToken();
    Background::run(
        this,
        [github = sources_.github, catalog = model_.catalog(), loads, load, stop] {
            return GitHubList::load(github, ProjectList::projects(*catalog), *loads, load, stop);
        },
        [self, load](GitHubList::Answer answer) {
            if (!self || !self->gitHubLoads_->isCurrent(load)) return;
            if (!answer.connected) {
                if (self->model_.gitHubRepos().empty()) return;
                self->changeLater([&] { self->model_.setGitHubRepos({}); });
                return;
            }
            if (!answer.repos) return;
            self->changeLater([&] { self->model_.setGitHubRepos(std::move(*answer.repos), true); });
        });
}

void MainWindowController::showGitHubChosen(const std::vector<GitHub::Repo>& repositories, int notHere) {
    notHere = std::max(notHere, 0);
    auto* body = new DialogBody;
    auto* badgeHolder = new QWidget;
    auto* badgeRow = new QHBoxLayout(badgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(new GitHubBadge(72, true), 0, Qt::AlignHCenter);
    std::vector<std::string> names;
    for (const auto& r : repositories) names.push_back(r.name);
    auto* tags = new TagFlow(names, 540, true);
    std::vector<QWidget*> buttons;
    if (notHere == 0) {
        buttons.push_back(Dialog::closeButton(L::t("Done", "تم"), true));
    } else {
        buttons.push_back(Dialog::closeButton(L::t("Done", "تم"), false));
        auto* show = new OTButton(qs(L::t("Show them", "اعرضها")), OTButton::Kind::primary);
        QPointer<MainWindowController> self(this);
        connect(show, &OTButton::clicked, this, [self] {
            if (self) self->pressDialogPrimary();
        });
        buttons.push_back(show);
    }
    body->set({badgeHolder,
               Dialog::heading(GitHubList::chosenTitle(repositories.size()), GitHubList::chosenDetail(notHere), 560, QString()),
               tags, Dialog::buttons(buttons)});
    Modal* modal = present(body, 500);
    QPointer<Modal> m(modal);
    QPointer<MainWindowController> self(this);
    setDialogPrimary(modal, [m, self] {
        if (m) m->closeModal();
        if (self) self->showSection(Sidebar::Section::github);
    });
}
