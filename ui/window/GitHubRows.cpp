// The GitHub rows of the list: the account's repositories that are not on
// this computer, read off the GUI thread and applied only when they are the
// answer of the newest load.

#include "ui/window/MainWindowController.h"

#include "ui/window/Background.h"

void MainWindowController::loadGitHub() {
    if (demoGitHubRepos) {
        gitHubRepos = *demoGitHubRepos;
        refreshList(false);
        refreshSummary(false);
        return;
    }
    const std::int64_t load = gitHubLoads->start();
    // Whether GitHub is connected is asked on the worker too: the secret
    // store is a round trip the GUI thread does not wait for.
    const auto projects = result.projects;
    auto loads = gitHubLoads;
    QPointer<MainWindowController> self(this);
    background::run(
        this, [projects, loads, load] { return GitHubList::load(projects, *loads, load); },
        [self, load](GitHubList::Answer answer) {
            if (!self || !self->gitHubLoads->isCurrent(load)) return;
            if (!answer.connected) {
                if (self->gitHubRepos.empty()) return;
                self->gitHubRepos.clear();
                self->refreshList(false);
                self->refreshSummary(false);
                return;
            }
            if (!answer.repos) return;
            self->gitHubRepos = std::move(*answer.repos);
            self->refreshList(true);
            self->refreshSummary(false);
        });
}
