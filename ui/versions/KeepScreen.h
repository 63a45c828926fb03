#pragma once
// Starting versions of a folder, asked first: a git folder's whole history
// comes in as versions; any other folder is started and its first version
// saved. GUI thread only.

#include "projects/Project.h"

#include <QObject>

class DialogBody;
class DialogHost;
class Modal;
class VersionsJobs;
struct WindowSources;

class KeepScreen : public QObject {
    Q_OBJECT
public:
    KeepScreen(DialogHost& host, const WindowSources& sources, VersionsJobs& jobs);

    void open(const Project& project);

private:
    void keep(const Project& project, DialogBody* body, Modal* modal);

    DialogHost* host_;
    const WindowSources& sources_;
    VersionsJobs& jobs_;
};
