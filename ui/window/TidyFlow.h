#pragma once
// "Do all" of a project's plan: the ticked steps confirmed once, run one
// after another on the thread pool inside the dialog, then what each did,
// with Undo for what went to the Trash; and the dialog that says why the
// plan cannot lose work. GUI thread only.

#include "projects/Advice.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <string>
#include <vector>

class WindowModel;
struct WindowSources;

class TidyFlow : public QObject {
    Q_OBJECT
public:
    TidyFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window);

    // "Do all" of the project at a folder path (none there: nothing opens):
    // the ticked steps of the project's plan, in plan order. Notes and steps
    // still waiting for something are never run and are dropped here;
    // nothing left: nothing opens.
    void confirmDoAll(const std::string& projectPath, const std::vector<PlanStep>& steps);
    // The dialog that says why the detail pane's plan cannot lose work.
    void whySafe();

private:
    using Say = DialogHost::Say;
    using BusyForm = DialogHost::BusyForm;

    WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
};
