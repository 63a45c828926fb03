#pragma once
// The detail pane's versions row of a project, read from the versions tool
// off the GUI thread: the folder's status, or its failure, and for a folder
// without versions whether the vault holds a project of its name to link it
// to. The vault's list is read once and kept until the next applied scan.
// GUI thread only.

#include "git/OstrelGit.h"
#include "platform/Result.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct WindowSources;

class VersionsCard : public QObject {
    Q_OBJECT
public:
    // Shows the row for a project: the tool's status, or its failure, and
    // whether a folder without versions can be linked.
    using Show = std::function<void(platform::Result<OstrelGit::Status>, const Project&, bool linkable)>;
    VersionsCard(const WindowSources& sources, FlowWindow window, Show show);

    // Nothing when the tool is not installed.
    void refresh(const Project& project);
    // The vault's list of versions projects is read again at the next card.
    void forgetVaultProjects() { vaultProjects_.reset(); }

private:
    void readVaultProjects();
    void showNotKept(const Project& project);

    const WindowSources& sources_;
    FlowWindow window_;
    Show show_;
    // The names of the vault's versions projects outside its trash; none
    // until listed, and again after each applied scan.
    std::optional<std::vector<std::string>> vaultProjects_;
    // Projects told "not kept" while the vault's list is being read.
    std::vector<Project> waitingForVault_;
};
