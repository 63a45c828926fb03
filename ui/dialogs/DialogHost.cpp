/*
 * Keeps one dialog on show and tracks the others by id. present files each modal in modals_ under
 * a new id and lets flow_ decide whether it shows at once, waits or replaces the shown one; a
 * close comes back through onClose to closed, which asks flow_ what follows. Default actions sit
 * in primaries_ under the same ids, so a dialog has to be presented before its action can be set.
 * For long work, startBusy swaps the body's views for an orb form and hands back two callbacks,
 * say and finish, and runBusyWork calls finish before the work's own ending.
 */
#include "ui/dialogs/DialogHost.h"

#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/rules/DialogRules.h"
#include "ui/kit/Background.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTOrbLoader.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// A filled circle with a check stroke, drawn by hand until the kit's symbol
// and stroke animation take its place.
class CheckMark final : public QWidget {
public:
    CheckMark() {
        // Only the height is fixed: the width comes from the layout, and paintEvent centres the
        // circle in whatever it gets.
        setFixedHeight(60);
        setAccessibleName(QString::fromStdString(L::t("Done", "تم")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double size = 40;
        QRectF circle((width() - size) / 2, (height() - size) / 2, size, size);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0xa8, 0x4f));
        p.drawEllipse(circle);
        QPainterPath tick;
        // The corners are fractions of the circle's size, so the tick scales with it: at 40 they
        // lie at (11.2, 20.8), (17.6, 27.2) and (29.2, 14.4) from the circle's top left.
        tick.moveTo(circle.left() + size * 0.28, circle.top() + size * 0.52);
        tick.lineTo(circle.left() + size * 0.44, circle.top() + size * 0.68);
        tick.lineTo(circle.left() + size * 0.73, circle.top() + size * 0.36);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
};

// The busy form's orb, centred in a row that spans the dialog: a known
// fraction shows as progress, work without a known end assembles.
class WorkOrb final : public QWidget {
public:
    WorkOrb(bool known, double start) : orb_(new OTOrbLoader(96, known ? OTOrbLoader::Mode::progress : OTOrbLoader::Mode::assemble)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        // The orb is made without a parent; adding it to this row gives it one, so it is deleted
        // with this widget.
        row->addWidget(orb_);
        row->addStretch(1);
        setValue(start);
    }
    void setValue(double value) { orb_->setProgress(value); }
    double value() const { return orb_->progress(); }

private:
    OTOrbLoader* orb_;
};

}  // namespace

DialogHost::DialogHost(QWidget* root, std::function<void(std::optional<std::string>)> toBar)
    : root_(root), toBar_(std::move(toBar)) {}

// The modal is returned even when it has to wait, so the caller can set its default action right
// away; that action stays under the modal's own id until its turn comes.
Modal* DialogHost::present(DialogBody* body, double width) {
    const DialogFlow::Id id = next_++;
    auto* modal = new Modal(body, DialogRules::cardWidth(width));
    modals_[id] = modal;
    QPointer<DialogHost> self(this);
    modal->onClose = [self, id] {
        if (self) self->closed(id);
    };

    auto decision = flow_.present(id);
    if (decision.how == DialogFlow::Presented::waiting) {
        // A dialog given up while another waits leaves both maps, so idOf no longer finds it and a
        // later setPrimary on it does nothing.
        if (decision.dropped) {
            if (auto dropped = modals_[*decision.dropped]) dropped->deleteLater();
            modals_.erase(*decision.dropped);
            primaries_.erase(*decision.dropped);
        }
        return modal;
    }
    if (decision.replaced) {
        // Taken off at once: no closing animation and no close callback.
        if (auto old = modals_[*decision.replaced]) {
            // Cleared before hiding, so that taking the old dialog down cannot report a close for
            // an id flow_ has already replaced.
            old->onClose = nullptr;
            old->hide();
            old->deleteLater();
        }
        modals_.erase(*decision.replaced);
        primaries_.erase(*decision.replaced);
    }
    show(id);
    return modal;
}

void DialogHost::show(DialogFlow::Id id) {
    modal_ = modals_[id];
    if (modal_) modal_->present(root_);
}

// The closed dialog's entries and modal_ are cleared before anything follows, because the queued
// action may itself present a dialog. A waiting dialog goes before a queued action: the action
// runs only when there is none to show.
void DialogHost::closed(DialogFlow::Id id) {
    auto closed = flow_.closed(id);
    if (!closed.wasShown) return;
    modals_.erase(id);
    primaries_.erase(id);
    modal_ = nullptr;
    if (closed.show) show(*closed.show);
    else if (closed.runAfter) closed.runAfter();
}

std::optional<DialogFlow::Id> DialogHost::idOf(const Modal* modal) const {
    for (const auto& [id, shown] : modals_)
        if (shown == modal) return id;
    return std::nullopt;
}

// A later call replaces the earlier action, which is how a confirm dialog turns into a result that
// merely closes. For a modal no longer in modals_ the action is dropped silently.
void DialogHost::setPrimary(Modal* modal, std::function<void()> action) {
    if (auto id = idOf(modal)) primaries_[*id] = std::move(action);
}

void DialogHost::pressPrimary() {
    auto shown = flow_.shown();
    if (!shown) return;
    if (flow_.isBusy() || (modal_ && modal_->isBusy())) return;
    auto found = primaries_.find(*shown);
    if (found == primaries_.end() || !found->second) return;
    auto action = found->second;  // it may present a new dialog and drop its own entry
    action();
}

namespace {

// A child of the field it watches, so the filter goes when the field does; the host is held weakly
// because it may go first.
class ReturnPresses final : public QObject {
public:
    ReturnPresses(QObject* field, DialogHost* host) : QObject(field), host_(host) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys go on to the field. Return and the keypad's Enter are swallowed even when
        // pressPrimary finds nothing to run.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (host_) host_->pressPrimary();
        return true;
    }

private:
    QPointer<DialogHost> host_;
};

}  // namespace

void DialogHost::pressOnReturn(QWidget* field) {
    if (field) field->installEventFilter(new ReturnPresses(field, this));
}

void DialogHost::queueAfterDialog(std::function<void()> action) {
    flow_.queueAfterDialog(std::move(action));
}

// Moves the views out of `confirm`, so it can be used once per Confirm. The button row goes last
// because DialogBody makes only a last view its fixed footer.
std::vector<QWidget*> DialogHost::confirmViews(Confirm& confirm) {
    std::vector<QWidget*> buttons;
    if (confirm.cancels)
        buttons.push_back(Dialog::closeButton(confirm.cancel.empty() ? L::t("Cancel", "إلغاء") : confirm.cancel, false));
    for (auto* other : confirm.others) buttons.push_back(other);
    if (confirm.primary) buttons.push_back(confirm.primary);
    std::vector<QWidget*> views = std::move(confirm.views);
    views.push_back(Dialog::buttons(buttons, confirm.leading));
    return views;
}

void DialogHost::wireConfirm(Modal* modal, DialogBody* body, Confirm& confirm) {
    QPointer<Modal> weakModal(modal);
    QPointer<DialogBody> weakBody(body);
    setPrimary(modal, [weakModal, weakBody, action = std::move(confirm.action)] {
        if (weakModal && weakBody && action) action(weakBody, weakModal);
    });
    if (confirm.primary) {
        QPointer<DialogHost> self(this);
        // The click goes through pressPrimary rather than straight to the action, so the busy
        // check covers the button as well as Return.
        connect(confirm.primary, &OTButton::clicked, this, [self] {
            if (self) self->pressPrimary();
        });
    }
}

Modal* DialogHost::confirm(Confirm confirm) {
    auto* body = new DialogBody;
    body->set(confirmViews(confirm));
    Modal* modal = present(body, confirm.width);
    // Wired only after present, since setPrimary needs the modal's id.
    wireConfirm(modal, body, confirm);
    return modal;
}

void DialogHost::confirmIn(Modal* modal, DialogBody* body, Confirm confirm) {
    body->set(confirmViews(confirm));
    wireConfirm(modal, body, confirm);
}

Modal* DialogHost::inform(const std::vector<QWidget*>& views, double width) {
    auto* body = new DialogBody;
    body->set(views);
    Modal* modal = present(body, width);
    closeOnPrimary(modal);
    return modal;
}

// Replacing the default action matters as much as the views: otherwise Return would run the
// finished dialog's old action again.
void DialogHost::showResult(Modal* modal, DialogBody* body, const std::vector<QWidget*>& views) {
    if (body) body->set(views);
    closeOnPrimary(modal);
}

void DialogHost::closeOnPrimary(Modal* modal) {
    QPointer<Modal> weak(modal);
    setPrimary(modal, [weak] {
        if (weak) weak->closeModal();
    });
}

void DialogHost::showFailure(Modal* modal, DialogBody* body, const std::string& title, const std::string& why) {
    showResult(modal, body,
               {Dialog::heading(title, why, 560, QStringLiteral("exclamationmark.triangle")),
                Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), true)})});
}

QWidget* DialogHost::successMark() { return new CheckMark; }

void DialogHost::closeShown() {
    if (modal_) modal_->closeModal();
}

QWidget* DialogHost::centred(QWidget* view, std::optional<int> width) {
    auto* wrapper = new QWidget;
    auto* row = new QHBoxLayout(wrapper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    if (width) {
        // The view takes the room up to its width and the two stretches share
        // what is left: given only its own size hint, wrapped text guesses a
        // narrow column and leaves the card's width empty beside it.
        view->setMaximumWidth(*width);
        QSizePolicy policy = view->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        view->setSizePolicy(policy);
        // The 1000 against two stretches of 1 gives the view nearly all the room until its maximum
        // stops it: with a width of 560 in a 620 row it takes 560 and each side gets 30.
        row->addWidget(view, 1000);
    } else {
        row->addWidget(view);
    }
    row->addStretch(1);
    return wrapper;
}

DialogHost::Busy DialogHost::startBusy(Modal* modal, DialogBody* body, const BusyForm& form) {
    if (modal) modal->setBusy(true);
    // Both marks are needed: the modal's own, and the one in flow_ that makes a new dialog wait
    // instead of replacing this one.
    if (auto id = idOf(modal)) flow_.setBusy(*id, true);

    auto* orb = new WorkOrb(form.known, form.start);
    std::vector<QWidget*> views;
    if (form.heading) views.push_back(form.heading);
    views.push_back(orb);
    QLabel* status = nullptr;
    if (form.status) {
        status = new QLabel(QString::fromStdString(L::digits(*form.status)));
        status->setAlignment(Qt::AlignCenter);
        status->setWordWrap(true);
        // The column lays its views from the leading edge: centred here.
        views.push_back(centred(status, 560));
    }
    // The new views hold no button row of their own, so the dialog's earlier buttons go away while
    // the work runs.
    body->set(views);
    if (form.bar && toBar_) toBar_(form.bar);

    QPointer<WorkOrb> weakOrb(orb);
    QPointer<QLabel> weakStatus(status);
    const bool known = form.known;
    const double start = form.start;
    Busy busy;
    // May be called from the worker: the widgets are touched only in the posted step, which first
    // checks that they still exist. A missing text or fraction leaves that part as it was, and a
    // fraction is ignored when the form was not `known`.
    busy.say = [this, weakOrb, weakStatus, known, start](std::optional<std::string> text,
                                                        std::optional<double> fraction) {
        Background::post(this, [weakOrb, weakStatus, known, start, text, fraction] {
            if (text && weakStatus) weakStatus->setText(QString::fromStdString(L::digits(*text)));
            if (fraction && known && weakOrb) weakOrb->setValue(DialogRules::orbValue(start, *fraction));
        });
    };
    QPointer<Modal> weakModal(modal);
    const bool toldBar = form.bar.has_value();
    busy.finish = [this, weakModal, toldBar] {
        if (weakModal) {
            weakModal->setBusy(false);
            if (auto id = idOf(weakModal)) flow_.setBusy(*id, false);
        }
        // Outside the modal's check, so the bar is told of the end even if the dialog has gone,
        // but only when it was given a text at the start.
        if (toldBar && toBar_) toBar_(std::nullopt);
    };
    return busy;
}

// The work returns its ending as a closure, which carries the outcome to the GUI thread without
// this function knowing its type.
void DialogHost::runBusyWork(std::function<std::function<void()>(const Say&)> work, const Busy& busy) {
    Say say = busy.say;
    std::function<void()> finish = busy.finish;
    Background::run(
        this, [work = std::move(work), say] { return work(say); },
        [finish](std::function<void()> done) {
            // Before `done`, which may present a dialog or set a new default action: while still
            // marked busy, the new dialog would wait and presses would be ignored.
            finish();
            done();
        });
}
