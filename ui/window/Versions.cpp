// The detail pane's versions row: the versions tool is asked off the GUI
// thread, and its answer goes to the pane, which draws it only while the
// project it belongs to is shown.

#include "ui/window/MainWindowController.h"

#include "ui/detail/DetailPanel.h"
#include "ui/kit/Background.h"

#include "git/OstrelGit.h"

#include <algorithm>
#include <utility>

namespace {

// A folder without versions reaches the row as this failure; the row words
// it for the user.
platform::Error notKept() { return platform::fail("not kept"); }

}  // namespace

void MainWindowController::refreshVersions(const Project& project) {
    if (!detail_ || !sources_.versions.isInstalled()) return;
    if (OstrelGit::isProject(project.url)) {
        Background::run(
            this, [tool = sources_.versions, folder = project.url, stop = stopToken()] { return tool.status(folder, stop); },
            [this, project](platform::Result<OstrelGit::Status> status) {
                if (status.wasStopped()) return;
                detail_->showVersions(std::move(status), project, false);
            });
        return;
    }
    showNotKept(project);
    if (vaultProjects_) return;
    waitingForVault_.push_back(project);
    if (waitingForVault_.size() > 1) return;  // the list is being read
    Background::run(
        this, [tool = sources_.versions, stop = stopToken()] { return tool.projects(stop); },
        [this](platform::Result<std::vector<OstrelGit::Project>> listed) {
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

void MainWindowController::showNotKept(const Project& project) {
    const bool linkable =
        vaultProjects_ && std::find(vaultProjects_->begin(), vaultProjects_->end(), project.name()) != vaultProjects_->end();
    detail_->showVersions(platform::Result<OstrelGit::Status>(notKept()), project, linkable);
}
