// Facts that are slow to gather: the storage page's and Docker's leftovers.
// Both are measured on the thread pool and shown when they come back.

#include "ui/window/MainWindowController.h"

#include "language/PathText.h"
#include "platform/Places.h"
#include "ui/views/Storage.h"
#include "ui/window/Background.h"

// Runs on copies: the project list, Docker total and demo flag are read here, and the work
// captures them rather than this, so it touches no window state from another thread. The last
// callback hands the finished facts to the storage view. Without a Docker answer, unused counts as
// 0.
void MainWindowController::loadStorage() {
    const auto projects = result.projects;
    const std::int64_t unused = docker ? docker->total() : 0;
    const bool demo = demoDerivedData.has_value();
    const std::string home = demo ? PathText::home() : platform::places::home();
    background::run(
        this,
        [projects, unused, demo, home] {
            StorageFacts facts = StorageFacts::local(projects, home);
            facts.dockerUnused = unused;
            if (demo) {
                facts.gitHub = GitHub::Account{"northwind", std::string("free")};
                facts.gitHubRepos = 5;
                facts.gitHubSize = 1'240'000'000;
                facts.docker = 17'200'000'000;
            }
            return facts;
        },
        [this](StorageFacts facts) { storageView_->show(facts); });
}

void MainWindowController::loadDocker() {
    if (demoDocker) {
        docker = demoDocker;
        refreshSummary(false);
        return;
    }
    background::run(
        this, [] { return Docker::leftovers(); },
        [this](std::optional<Docker::Leftovers> answer) {
            // An empty answer replaces an earlier one too, so loadStorage then counts 0 for
            // Docker.
            docker = answer;
            refreshSummary(false);
        });
}
