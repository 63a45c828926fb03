#pragma once
// Keeping a copy elsewhere, each a dialog of the window's dialog host:
// archiving one project as a checked zip, backing up the git history of
// chosen projects as checked bundles, and showing the newest of either in
// the file manager. The work runs on the thread pool inside the dialog.
// GUI thread only.

#include "cleanup/Archiver.h"
#include "cleanup/Destination.h"
#include "projects/Project.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

class DialogBody;
class Modal;
class WindowModel;
struct WindowSources;

class SafekeepingFlow : public QObject {
    Q_OBJECT
public:
    SafekeepingFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window);

    void archiveProject(const std::string& projectPath);
    // The git-history back-up dialog for these projects (those without git
    // are left out; none left: nothing opens).
    void backUpProjects(const std::vector<std::string>& projectPaths);
    // Every git project of the result.
    void backUpAll();
    // The projects with commits on no remote; a toast when there are none.
    // Before any scan's result is in, once one is.
    void backUpUnpushed();
    // Shows the newest archive or backup folder in the file manager.
    void revealLastArchive();
    // The newest archive or git-history backup folder saved.
    const std::optional<std::string>& lastSaved() const { return lastSaved_; }

private:
    using Say = DialogHost::Say;
    using BusyForm = DialogHost::BusyForm;
    void backUpUnpushedNow();
    void openBackUp(const std::vector<Project>& projects);
    void runArchive(const Project& project, const Destination& place, const Archiver::Options& options,
                    DialogBody* body, Modal* modal);
    void runBackUp(std::vector<Project> projects, const Destination& place, DialogBody* body, Modal* modal);
    void showSaved(const std::string& title, const std::string& detail, DialogBody* body, Modal* modal);

    const WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    std::optional<std::string> lastSaved_;
};
