#pragma once
// The detail pane's presenter: it makes the pane, hands the pane's buttons to
// the action flows, and fills the pane from the model: the selected project
// of this computer (with its impact report, made once per project off the
// GUI thread and kept until the project's facts change) or GitHub repository
// that is not here. GUI thread only.

#include "projects/Project.h"

#include <QObject>

#include <functional>

class DetailPanel;
class FreeUpFlow;
class SafekeepingFlow;
class TidyFlow;
class VersionsFlow;
class WindowModel;
struct WindowSources;

class PanePresenter : public QObject {
    Q_OBJECT
public:
    // The pane is made here, before the flows its buttons reach.
    PanePresenter(WindowModel& model, const WindowSources& sources);
    DetailPanel* pane() const { return pane_; }

    // The flows the pane's buttons reach; they outlive the presenter.
    struct Flows {
        FreeUpFlow* freeUp = nullptr;
        SafekeepingFlow* safekeeping = nullptr;
        TidyFlow* tidy = nullptr;
        VersionsFlow* versions = nullptr;
    };
    void reach(Flows flows) { flows_ = flows; }
    // Asked before each fill: while it says so (a result is going in), the
    // pane waits.
    void holdWhile(std::function<bool()> holding) { holding_ = std::move(holding); }

    // The selection moved: the pane shows it, and a project's report and
    // versions row are asked for.
    void selectionMoved();
    // The selected project or repository in the pane; the Storage and Trash
    // places show no pane.
    void show();

private:
    bool showRepo();
    void readReport(const Project& project);

    WindowModel& model_;
    const WindowSources& sources_;
    DetailPanel* pane_ = nullptr;
    Flows flows_;
    std::function<bool()> holding_;
};
