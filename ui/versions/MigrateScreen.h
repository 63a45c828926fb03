#pragma once
// Moving repositories from GitHub into the vault beside a folder: the user's
// repositories (the folder's own ticked first), each brought in with its
// whole history, and then the offer to archive the first one on GitHub.
// Only a strict owner/name counts as a repository: it becomes a tool
// argument. GUI thread only.

#include "git/GitHubRepo.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DialogBody;
class DialogHost;
class Modal;
class TickBox;
class VersionsJobs;
class WindowModel;
class QWidget;
struct WindowSources;

class MigrateScreen : public QObject {
    Q_OBJECT
public:
    MigrateScreen(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                  VersionsJobs& jobs);

    // Rows of the dialog.
    static constexpr std::size_t shown = 30;

    void open(const Project& project);
    // The full names moved in by the last successful move.
    const std::optional<std::vector<std::string>>& migrated() const { return migrated_; }

private:
    // Each repository's tick box with its full name.
    using Boxes = std::shared_ptr<std::vector<std::pair<TickBox*, std::string>>>;
    void fill(const Project& project, const std::vector<GitHub::Repo>& repos, const std::optional<std::string>& current,
              const std::string& title, DialogBody* body, Modal* modal);
    // One ticked row per name, up to `shown`; the folder's own ticked.
    std::vector<QWidget*> tickRows(const std::vector<std::string>& names, const std::optional<std::string>& current,
                                   const Boxes& boxes);
    void moveIn(const Project& project, const Boxes& boxes, const std::string& parent, DialogBody* body, Modal* modal);
    // Once the move ended with its result panel, the Archive button.
    void offerArchive(DialogBody* body, Modal* modal);
    void addArchive(DialogBody* body);

    const WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    VersionsJobs& jobs_;
    std::optional<std::vector<std::string>> migrated_;
};
