#pragma once
// The frame every versions job runs in: the dialog that started it turns busy
// with the working panel, the job runs on a worker with the tool's progress
// and the window's stop, and its end shows the finished panel or the error.
// Either way the card is refreshed after; a failure also re-reads the folder,
// since the tool may have changed it before it failed. GUI thread only.

#include "git/OstrelGit.h"
#include "platform/Result.h"
#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class DialogBody;
class DialogHost;
class Modal;
class QWidget;
class WorkingView;

// How one versions job ended. Worked: the finished panel's title and detail.
// Failed: the failure and, when the job changed something before it failed,
// a sentence saying what. `then` runs on the GUI thread first.
struct VersionsEnd {
    std::optional<platform::Error> failure;
    std::string title;
    std::string detail;
    std::optional<std::string> changed;
    std::function<void()> then;
};
// Runs on a worker with the tool's progress hand-off and the window's stop.
using VersionsJob = std::function<VersionsEnd(const OstrelGit::Progress&, std::stop_token)>;

class VersionsJobs : public QObject {
    Q_OBJECT
public:
    // What a job's end reaches outside its dialog.
    struct Links {
        // The detail pane's versions row of a project, read again.
        std::function<void(const Project&)> refreshCard;
        // The History dialog of a project, after a job started from it.
        std::function<void(const Project&)> showHistory;
        // Asks the vault app for this computer's versions connection.
        std::function<void()> connect;
    };
    VersionsJobs(DialogHost& host, FlowWindow window, Links links);

    // After a job started from History, History comes back this much later.
    static constexpr double historyReturn = 1.6;

    // Runs `job` in the dialog of `body` and `modal` under `heading`; History
    // comes back after it when `backToHistory`.
    void run(const Project& project, DialogBody* body, Modal* modal, const std::string& heading, bool backToHistory,
             VersionsJob job);
    // The dialog says why the tool failed, and what changed when something did.
    void explain(const platform::Error& error, DialogBody* body, Modal* modal,
                 const std::optional<std::string>& changed = std::nullopt);

private:
    // The dialog a job runs in, as its end finds it.
    struct Shown {
        QPointer<WorkingView> panel;
        QPointer<DialogBody> body;
        QPointer<Modal> modal;
    };
    OstrelGit::Progress follow(WorkingView* panel);
    void ended(const Project& project, const Shown& shown, bool backToHistory, VersionsEnd end);
    void failed(const Project& project, const Shown& shown, const VersionsEnd& end);
    void finished(const Project& project, const Shown& shown, bool backToHistory, const VersionsEnd& end);
    // The failure's sentence and its buttons.
    std::string reason(const platform::Error& error, std::vector<QWidget*>& buttons);

    DialogHost* host_;
    FlowWindow window_;
    Links links_;
};
