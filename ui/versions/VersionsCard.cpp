/*
 * Decides what the versions row of a project shows and hands it to show_. A folder that is a
 * versions project has its status read on a worker; another folder is shown at once as not kept,
 * then shown again when the vault's list of names arrives and tells whether it can be linked. One
 * read of that list serves the projects queued in waitingForVault_.
 */
#include "ui/versions/VersionsCard.h"

#include "ui/kit/Background.h"
#include "ui/model/WindowSources.h"

#include <algorithm>
#include <utility>

namespace {

// A folder without versions reaches the row as this failure; the row words
// it for the user.
platform::Error notKept() { return platform::fail("not kept"); }

}  // namespace

VersionsCard::VersionsCard(const WindowSources& sources, FlowWindow window, Show show)
    : sources_(sources), window_(std::move(window)), show_(std::move(show)) {}

void VersionsCard::refresh(const Project& project) {
    if (!sources_.versions.isInstalled()) return;
    if (OstrelGit::isProject(project.url)) {
        Background::run(
            this, [tool = sources_.versions, folder = project.url, stop = window_.stop()] { return tool.status(folder, stop); },
            [this, project](platform::Result<OstrelGit::Status> status) {
                if (status.wasStopped()) return;
                show_(std::move(status), project, false);
            });
        return;
    }
    showNotKept(project);
    if (vaultProjects_) return;
    waitingForVault_.push_back(project);
    // The first project queued makes the size 1 and starts the read; a second makes it 2 and only
    // joins the queue.
    if (waitingForVault_.size() > 1) return;  // the list is being read
    readVaultProjects();
}

void VersionsCard::readVaultProjects() {
    Background::run(
        this, [tool = sources_.versions, stop = window_.stop()] { return tool.projects(stop); },
        [this](platform::Result<std::vector<OstrelGit::Project>> listed) {
            // Emptied before the stopped check, so that a later refresh can start a new read.
            const auto waiting = std::exchange(waitingForVault_, {});
            if (listed.wasStopped()) return;
            // A failed list offers no folder for linking until the next scan.
            std::vector<std::string> names;
            if (listed)
                for (const auto& p : *listed)
                    if (!p.trashed) names.push_back(p.name);
            vaultProjects_ = std::move(names);
            for (const auto& project : waiting) showNotKept(project);
        });
}

void VersionsCard::showNotKept(const Project& project) {
    const bool linkable =
        vaultProjects_ && std::find(vaultProjects_->begin(), vaultProjects_->end(), project.name()) != vaultProjects_->end();
    show_(platform::Result<OstrelGit::Status>(notKept()), project, linkable);
}
