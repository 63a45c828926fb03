#pragma once
// Presents the main window's one dialog at a time over a root widget
// (DialogFlow's rules: a new dialog replaces the shown one at once unless
// that one is busy, then it waits; closing shows the waiting one or runs the
// oldest action queued for after the dialog), keeps each dialog's default
// button action, and runs busy work inside a dialog: the busy form (an orb
// and a status line), the work on the thread pool, its end back on the GUI
// thread. GUI thread only, except where said.

#include "ui/dialogs/rules/DialogFlow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DialogBody;
class Modal;
class OTButton;
class QWidget;

class DialogHost : public QObject {
    Q_OBJECT
public:
    // `root`: the widget dialogs are shown over. `toBar`: told what the app
    // is busy with while a busy form says so, and nothing when it ends.
    DialogHost(QWidget* root, std::function<void(std::optional<std::string>)> toBar);

    // The shown dialog; null while none is shown.
    Modal* modal() const { return modal_; }
    // Work runs in the shown dialog whose result still has to reach the window.
    bool isBusy() const { return flow_.isBusy(); }
    bool acceptsUndo() const { return flow_.acceptsUndo(); }

    // Shows `body` in a new modal over the root, replacing a shown dialog at
    // once, unless that one is busy: then the new one is shown when the busy
    // one closes. The card is `width` + 60, between 600 and 720.
    Modal* present(DialogBody* body, double width = 620);
    // The default button's action of `modal` (kept with that dialog, so a
    // dialog waiting behind a busy one keeps its own). Cleared when it closes.
    void setPrimary(Modal* modal, std::function<void()> action);
    // Runs the shown dialog's default action, unless work already runs in
    // that dialog: a second press (a double click, Return after a click)
    // would start the same work twice.
    void pressPrimary();
    // Return in `field` presses the shown dialog's default action once: the
    // key goes no further, so the dialog does not answer it a second time.
    void pressOnReturn(QWidget* field);
    // Actions waiting for the shown dialog to close; one runs per close.
    void queueAfterDialog(std::function<void()> action);
    // `modal` is shown or waits to be (a closed dialog's widget lives on
    // until its deferred delete, so this is asked here, not of the widget).
    bool isOpen(const Modal* modal) const { return idOf(modal).has_value(); }
    // Closes the shown dialog, if any.
    void closeShown();

    // The animated check mark of a success dialog.
    static QWidget* successMark();
    // A wrapper that centres `view` horizontally: at its own width, or
    // filling the room up to `width`.
    static QWidget* centred(QWidget* view, std::optional<int> width = std::nullopt);

    // --- Busy work in a dialog ---
    // A status text, a progress fraction, or both. Safe from any thread.
    using Say = std::function<void(std::optional<std::string>, std::optional<double>)>;
    struct Busy {
        Say say;
        std::function<void()> finish;
    };
    struct BusyForm {
        QWidget* heading = nullptr;
        bool known = false;                 // the work reports a fraction
        double start = 0;                   // first and lowest value of the orb
        std::optional<std::string> status;  // first status line; none: no line
        std::optional<std::string> bar;     // told to the menu-bar app while working
    };
    Busy startBusy(Modal* modal, DialogBody* body, const BusyForm& form);
    // Runs `work` on the thread pool with the busy form shown, then `finish`
    // and `done` on the GUI thread. `done` runs even when the dialog was
    // closed meanwhile, so the window always learns what the work did.
    template <class Outcome>
    void runBusy(Modal* modal, DialogBody* body, const BusyForm& form, std::function<Outcome(const Say&)> work,
                 std::function<void(Outcome)> done);

    // --- One confirm dialog ---
    // A dialog that asks before acting: `views` (its heading first) over a
    // button row of a cancel button (unless `cancels` is false), `others`
    // and `primary` last, after an optional `leading` view. The primary
    // button, Return and pressPrimary all run `action` with the dialog's body
    // and frame, and only while both are still there.
    struct Confirm {
        std::vector<QWidget*> views;
        OTButton* primary = nullptr;
        std::string cancel;  // the cancel button's title; empty: "Cancel"
        bool cancels = true;
        std::vector<QWidget*> others;
        QWidget* leading = nullptr;
        double width = 620;
        std::function<void(DialogBody*, Modal*)> action;
    };
    Modal* confirm(Confirm confirm);
    // The same in a dialog already shown, in place of what it showed.
    void confirmIn(Modal* modal, DialogBody* body, Confirm confirm);
    // A new dialog of `views` (a button row last) whose default action
    // closes it: a note, an answer.
    Modal* inform(const std::vector<QWidget*>& views, double width = 620);
    // `views` (a button row last) in place of what the dialog showed, with
    // closing it as the default action: a result, a failure, a note.
    void showResult(Modal* modal, DialogBody* body, const std::vector<QWidget*>& views);
    // A failure in the dialog: its title and reason over one Close.
    void showFailure(Modal* modal, DialogBody* body, const std::string& title, const std::string& why);
    // runBusy for a dialog's own work: `done` gets the outcome and the
    // dialog's body and frame, both null once the dialog has gone.
    template <class Outcome>
    void work(Modal* modal, DialogBody* body, const BusyForm& form, std::function<Outcome(const Say&)> work,
              std::function<void(Outcome, DialogBody*, Modal*)> done);

private:
    void closeOnPrimary(Modal* modal);
    static std::vector<QWidget*> confirmViews(Confirm& confirm);
    void wireConfirm(Modal* modal, DialogBody* body, Confirm& confirm);
    void runBusyWork(std::function<std::function<void()>(const Say&)> work, const Busy& busy);
    void show(DialogFlow::Id id);
    void closed(DialogFlow::Id id);
    std::optional<DialogFlow::Id> idOf(const Modal* modal) const;

    QWidget* root_;
    std::function<void(std::optional<std::string>)> toBar_;
    QPointer<Modal> modal_;
    DialogFlow flow_;
    std::map<DialogFlow::Id, QPointer<Modal>> modals_;
    std::map<DialogFlow::Id, std::function<void()>> primaries_;
    DialogFlow::Id next_ = 1;
};

template <class Outcome>
void DialogHost::runBusy(Modal* modal, DialogBody* body, const BusyForm& form, std::function<Outcome(const Say&)> work,
                         std::function<void(Outcome)> done) {
    Busy busy = startBusy(modal, body, form);
    runBusyWork(
        [work = std::move(work), done = std::move(done)](const Say& say) -> std::function<void()> {
            auto result = std::make_shared<Outcome>(work(say));
            return [done, result] { done(std::move(*result)); };
        },
        busy);
}

template <class Outcome>
void DialogHost::work(Modal* modal, DialogBody* body, const BusyForm& form, std::function<Outcome(const Say&)> work,
                      std::function<void(Outcome, DialogBody*, Modal*)> done) {
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    runBusy<Outcome>(modal, body, form, std::move(work), [weakModal, weakBody, done = std::move(done)](Outcome outcome) {
        const bool open = weakModal && weakBody;
        done(std::move(outcome), open ? weakBody.data() : nullptr, open ? weakModal.data() : nullptr);
    });
}
