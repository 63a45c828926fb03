#include "ui/dialogs/Modal.h"

#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/kit/Kit.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Glass.h"
#include "ui/dialogs/rules/DialogRules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int cardInset = 18;
constexpr int hostMargin = 60;
constexpr double dimAlpha = 0.82;

// The dimmed backdrop, a widget of its own so its fade-in leaves the card alone.
class Dim final : public QWidget {
public:
    explicit Dim(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The kit repaints it on each frame of its fade instead of a snapshot.
        setProperty("otPaintsLayer", true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        OTMotion::paint(p, this);
        QColor dim = OT::background().in(this);
        dim.setAlphaF(dimAlpha);
        p.fillRect(rect(), dim);
    }
};

}  // namespace

Modal::Modal(QWidget* content, double width) : dim_(new Dim(this)), card_(new QWidget(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    card_->setFixedWidth(static_cast<int>(width));
    // The glass sits inside a plain card: the kit's pop-in moves a plain
    // widget with everything on it, a self-painting surface only by itself.
    auto* glass = new GlassView(OTRadius::dialog, true);
    auto* holder = new QVBoxLayout(card_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(glass);
    auto* inner = new QVBoxLayout(glass);
    inner->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    inner->addWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

void Modal::present(QWidget* host) {
    setParent(host);
    host->installEventFilter(this);
    // Shown while its window was in the background, the dialog still takes
    // the keys once the window comes back (the window would hand them to the
    // view that had them, under the overlay).
    if (host->window() != host) host->window()->installEventFilter(this);
    fitToHost();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // A focused view that goes (a button rebuilt away, a field replaced by
    // the busy form) hands the focus on along the window's chain, often to a
    // view under the overlay that never passes Return or Escape up here.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocus(now); });
    if (OTMotion::isStill()) return;
    // The card has its final frame before it animates.
    layout()->activate();
    if (QLayout* inner = card_->layout()) inner->activate();
    OTMotion::Layer::of(dim_).opacity = 0;
    OTMotion::fade(dim_, 1, OTMotion::base);
    OTMotion::popIn(card_, 0.5, 0.4);
}

void Modal::closeModal() {
    if (closing_) return;
    closing_ = true;
    disconnect(focusWatch_);
    if (onClose) onClose();
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
        parentWidget()->window()->removeEventFilter(this);
    }
    if (OTMotion::isStill() || !isVisible()) {
        hide();
        deleteLater();
        return;
    }
    // Fading out, the overlay no longer takes clicks or keys meant for the window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clearFocus();
    QPointer<Modal> self(this);
    OTMotion::fade(this, 0, OTMotion::quick, [self] {
        if (!self) return;
        self->hide();
        OTMotion::fade(self, 1, 0);  // at rest again: the kit drops its snapshot
        self->deleteLater();
    });
}

void Modal::setBusy(bool busy) {
    if (busy && !busy_)
        for (auto* button : card_->findChildren<QAbstractButton*>()) button->setEnabled(false);
    busy_ = busy;
}

void Modal::fitToHost() {
    QWidget* host = parentWidget();
    if (!host) return;
    setGeometry(host->rect());
    dim_->setGeometry(rect());
    dim_->lower();
    double cap = std::min<double>(host->height() - hostMargin, DialogBody::tallest(host->window()));
    room_ = std::max(0, static_cast<int>(cap));
    card_->setMaximumHeight(room_);
}

void Modal::keepFocus(QWidget* now) {
    if (closing_ || !isVisible()) return;
    auto outside = [this](QWidget* w) { return w && w->window() == window() && w != this && !isAncestorOf(w); };
    if (outside(now)) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (now) return;
    // The focus was dropped (its view was deleted): taken back once the
    // deletion is over, unless something of this window took it meanwhile.
    QPointer<Modal> self(this);
    QTimer::singleShot(0, this, [self, outside] {
        if (!self || self->closing_ || !self->isVisible()) return;
        QWidget* focused = QApplication::focusWidget();
        if (!focused || outside(focused)) self->setFocus(Qt::OtherFocusReason);
    });
}

bool Modal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitToHost();
    // With no view focused the window itself receives the keys.
    if (parentWidget() && watched == parentWidget()->window() && event->type() == QEvent::KeyPress && !closing_ &&
        isVisible() && !QApplication::focusWidget() && answers(static_cast<QKeyEvent*>(event)))
        return true;
    if (parentWidget() && watched == parentWidget()->window() && event->type() == QEvent::WindowActivate && !closing_ &&
        isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (focused != this && !isAncestorOf(focused))) setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void Modal::mousePressEvent(QMouseEvent* event) {
    event->accept();  // never reaches the views under the overlay
    if (card_->geometry().contains(event->position().toPoint())) return;
    if (!busy_) closeModal();
}

namespace {

// What Return presses: the enabled primary button of the dialog's button
// row; none when it has none (a danger button never counts).
OTButton* defaultButton(QWidget* card) {
    // The dialog's button row when it has one: a primary button in the body
    // (a step inside a list) is not what Return answers.
    QWidget* within = card->findChild<QWidget*>(Dialog::buttonsID);
    if (!within) within = card;
    OTButton* found = nullptr;
    for (auto* button : within->findChildren<OTButton*>()) {
        // A destructive action has no key of its own, as in the alerts.
        if (button->kind() == OTButton::Kind::primary && button->isEnabled() && button->isVisibleTo(card))
            found = button;
    }
    return found;
}

}  // namespace

// Escape cancels and Return presses the default button, neither while busy:
// the work already answers the press that started it.
bool Modal::answers(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !busy_) {
        closeModal();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !closing_ && !busy_) {
        if (OTButton* button = defaultButton(card_)) {
            button->click();
            return true;
        }
    }
    return false;
}

void Modal::keyPressEvent(QKeyEvent* event) {
    if (answers(event)) return;
    QWidget::keyPressEvent(event);
}
