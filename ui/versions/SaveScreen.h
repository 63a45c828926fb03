#pragma once
// Saving a version of a folder: its own dialog with a note field, and the
// box at the top of History while the folder differs from its version. The
// note is trimmed; an empty one becomes "Saved" and the moment. GUI thread
// only.

#include "git/OstrelGit.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <functional>

class DialogBody;
class DialogHost;
class Modal;
class OTButton;
class OTField;
class QWidget;
class VersionsJobs;
struct WindowSources;

class SaveScreen : public QObject {
    Q_OBJECT
public:
    SaveScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs);

    // The dialog for `project`; the version is saved in it.
    void open(const Project& project);
    // The save box of History's dialog (`body`, `modal`) for a folder that
    // differs from its version; History comes back after the save.
    QWidget* box(const Project& project, const OstrelGit::Status& status, DialogBody* body, Modal* modal);

private:
    // The field's note saved as a version of `project`, in the dialog it is
    // handed.
    std::function<void(DialogBody*, Modal*)> action(const Project& project, OTField* field, bool backToHistory);
    // In the save box, the save button and Return in the field press
    // History's primary, once for each press.
    void pressWith(OTButton* save, OTField* field);
    // The box's top line: its title, then the folder's counts.
    QWidget* boxHead(const OstrelGit::Status& status);

    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    VersionsJobs& jobs_;
};
