#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/rules/DialogRules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// A filled circle with a check stroke, drawn by hand until the kit's symbol
// and stroke animation take its place.
class CheckMark final : public QWidget {
public:
    CheckMark() {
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
        tick.moveTo(circle.left() + size * 0.28, circle.top() + size * 0.52);
        tick.lineTo(circle.left() + size * 0.44, circle.top() + size * 0.68);
        tick.lineTo(circle.left() + size * 0.73, circle.top() + size * 0.36);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
};

}  // namespace

Modal* MainWindowController::present(DialogBody* body, double width) {
    const DialogFlow::Id id = nextDialog_++;
    auto* modal = new Modal(body, DialogRules::cardWidth(width));
    modals_[id] = modal;
    QPointer<MainWindowController> self(this);
    modal->onClose = [self, id] {
        if (self) self->dialogClosed(id);
    };

    auto decision = dialogs_.present(id);
    if (decision.how == DialogFlow::Presented::waiting) {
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
            old->onClose = nullptr;
            old->hide();
            old->deleteLater();
        }
        modals_.erase(*decision.replaced);
        primaries_.erase(*decision.replaced);
    }
    showDialog(id);
    return modal;
}

void MainWindowController::showDialog(DialogFlow::Id id) {
    modal_ = modals_[id];
    if (modal_) modal_->present(root_);
}

void MainWindowController::dialogClosed(DialogFlow::Id id) {
    auto closed = dialogs_.closed(id);
    if (!closed.wasShown) return;
    modals_.erase(id);
    primaries_.erase(id);
    modal_ = nullptr;
    if (closed.show) showDialog(*closed.show);
    else if (closed.runAfter) closed.runAfter();
}

std::optional<DialogFlow::Id> MainWindowController::idOf(const Modal* modal) const {
    for (const auto& [id, shown] : modals_)
        if (shown == modal) return id;
    return std::nullopt;
}

void MainWindowController::setDialogPrimary(Modal* modal, std::function<void()> action) {
    if (auto id = idOf(modal)) primaries_[*id] = std::move(action);
}

void MainWindowController::pressDialogPrimary() {
    auto shown = dialogs_.shown();
    if (!shown) return;
    auto found = primaries_.find(*shown);
    if (found == primaries_.end() || !found->second) return;
    auto action = found->second;  // it may present a new dialog and drop its own entry
    action();
}

void MainWindowController::queueAfterDialog(std::function<void()> action) {
    dialogs_.queueAfterDialog(std::move(action));
}

QWidget* MainWindowController::successMark() { return new CheckMark; }

QWidget* MainWindowController::centred(QWidget* view, std::optional<int> width) {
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
        row->addWidget(view, 1000);
    } else {
        row->addWidget(view);
    }
    row->addStretch(1);
    return wrapper;
}
