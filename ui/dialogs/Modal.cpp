#include "ui/dialogs/Modal.h"

#include "ui/kit/Kit.h"
#include "ui/views/Glass.h"
#include "ui/dialogs/rules/DialogRules.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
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

std::optional<double> mainScreenHeight() {
    if (auto* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
    return std::nullopt;
}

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
    fitToHost();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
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
    if (onClose) onClose();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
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

void Modal::fitToHost() {
    QWidget* host = parentWidget();
    if (!host) return;
    setGeometry(host->rect());
    dim_->setGeometry(rect());
    dim_->lower();
    double cap = std::min<double>(host->height() - hostMargin, DialogRules::tallest(mainScreenHeight()));
    card_->setMaximumHeight(std::max(0, static_cast<int>(cap)));
}

bool Modal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitToHost();
    return QWidget::eventFilter(watched, event);
}

void Modal::mousePressEvent(QMouseEvent* event) {
    event->accept();  // never reaches the views under the overlay
    if (card_->geometry().contains(event->position().toPoint())) return;
    if (!busy_) closeModal();
}

void Modal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !busy_) {
        closeModal();
        return;
    }
    QWidget::keyPressEvent(event);
}
