#pragma once
// Update checks on the GUI: a silent check at start-up and every three
// hours, "Check for Updates…" on demand, the offer, the progress window
// while an update installs, and the relaunch. The rules are in
// shell/UpdateCheck.h and shell/UpdateInstall.h; the fetch and the install
// run on the thread pool. GUI thread only.

#include "app/shell/UpdateCheck.h"
#include "app/shell/UpdateInstall.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
class QTimer;

namespace OTAlert {
class Dialog;
}

class UpdateController : public QObject {
    Q_OBJECT
public:
    UpdateController(platform::Defaults& standard, update::AppVersion app, update::Installation where,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    void start();
    void check(bool saying);
    std::string menuTitle() const { return update::menuTitle(); }

    // Shows an alert modally and returns the index of the button chosen
    // (QMessageBox by default; tests answer for the user).
    std::function<int(const update::Alert&)> showAlert;
    // Called just before the new program replaces this process: the app
    // lets its single-instance socket go and saves what it must.
    std::function<void()> beforeRelaunch;
    // Starts the new program in this process (update::relaunch by default).
    std::function<void(const std::string& executable, const std::vector<std::string>& arguments)> relaunch;

    QDialog* progressWindow() const { return progress_; }

    // The alert as shown (the kit's, its first button the affirmative one),
    // and the progress window while an update installs (deleted
    // when closed).
    static std::unique_ptr<OTAlert::Dialog> makeAlertBox(const update::Alert& alert);
    static QDialog* makeProgressWindow();

signals:
    // A check ended (after its alert, if any); an installation ended with a
    // failure that was shown.
    void checkEnded();
    void installFailed(const QString& text);

private:
    void offer(const update::Alert& offered, const update::Feed& feed, bool asked);
    void install(const update::Feed& feed);
    int alert(const update::Alert& alert);

    platform::Defaults& standard_;
    update::AppVersion app_;
    update::UpdateChecks checks_;
    update::Installation where_;
    QTimer* timer_ = nullptr;
    QPointer<QDialog> progress_;
    bool waitingForActive_ = false;
};
