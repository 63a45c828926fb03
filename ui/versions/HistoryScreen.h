#pragma once
// A folder's History: every version kept in the vault, newest first, with
// where the folder is now, a save box while it differs from its version, and
// going back to any other version (asked first; what the folder holds is
// saved before it changes, and History comes back after). GUI thread only.

#include "git/OstrelGit.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DialogBody;
class DialogHost;
class Modal;
class QWidget;
class SaveScreen;
class VersionsJobs;
struct WindowSources;

class HistoryScreen : public QObject {
    Q_OBJECT
public:
    // `compare` opens Compare for a project.
    HistoryScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs,
                  SaveScreen& save, std::function<void(const Project&)> compare);

    // Rows of the History dialog.
    static constexpr std::size_t shown = 12;

    void open(const Project& project);

private:
    using Versions = std::vector<OstrelGit::Version>;
    void fill(const Project& project, const Versions& versions, const std::optional<OstrelGit::Status>& status,
              const std::string& title, const std::string& detail, DialogBody* body, Modal* modal);
    // Where the folder is (its branch and version) and how many versions.
    QWidget* placeLine(const Versions& versions, const std::optional<OstrelGit::Status>& status);
    // The first `shown` versions, the one the folder is at marked.
    QWidget* versionList(const Project& project, const Versions& versions, const std::string& here);
    QWidget* versionRow(const Project& project, const OstrelGit::Version& v, bool isHere);
    // The row's end: "Here now", or the version's Go back button.
    QWidget* rowEnd(const Project& project, const OstrelGit::Version& v, bool isHere);
    QWidget* footerButtons(const Project& project);
    void confirmGoBack(const Project& project, const std::string& version);
    void goBack(const Project& project, const std::string& version, DialogBody* body, Modal* modal);

    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    VersionsJobs& jobs_;
    SaveScreen& save_;
    std::function<void(const Project&)> compare_;
};
