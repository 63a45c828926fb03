#pragma once
// What changed in a folder since the version it is on: the tool's list of
// changed and removed files, and saving a version when there are any. GUI
// thread only.

#include "git/OstrelGit.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <string>

class DialogBody;
class DialogHost;
class Modal;
class SaveScreen;
class VersionsJobs;
struct WindowSources;

class CompareScreen : public QObject {
    Q_OBJECT
public:
    CompareScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs, SaveScreen& save);

    void open(const Project& project);

private:
    void fill(const Project& project, const OstrelGit::Status& status, const std::string& title, DialogBody* body,
              Modal* modal);

    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    VersionsJobs& jobs_;
    SaveScreen& save_;
};
