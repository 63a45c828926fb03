#pragma once
// Linking a folder without versions to the vault project of its name, asked
// first. Nothing in the folder changes; the answer says whether it matches
// that project's newest version. GUI thread only.

#include "projects/Project.h"

#include <QObject>

class DialogBody;
class DialogHost;
class Modal;
class VersionsJobs;
struct WindowSources;

class LinkScreen : public QObject {
    Q_OBJECT
public:
    LinkScreen(DialogHost& host, const WindowSources& sources, VersionsJobs& jobs);

    void open(const Project& project);

private:
    void link(const Project& project, DialogBody* body, Modal* modal);

    DialogHost* host_;
    const WindowSources& sources_;
    VersionsJobs& jobs_;
};
