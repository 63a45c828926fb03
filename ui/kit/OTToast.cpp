/*
 * Builds a toast card, places it in a window's content and removes it after a delay. The basic
 * show does the work: it clears older cards, makes the new one, lets a Placer position it, then
 * starts the entrance and the timed fade. showOver chooses where that happens, using the given
 * window if visible and otherwise a temporary panel that it passes to show as the window. Nothing
 * is stored between calls; the cards are found again by object name among the content's children.
 */
#include "ui/kit/OTToast.h"

#include "language/OTLanguage.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTRoomScreens.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace OTToast {

namespace {

// A main window without a central widget gives nullptr, so show makes no card there and showing
// returns 0.
QWidget* contentOf(QWidget* window) {
    if (!window) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) return main->centralWidget();
    return window;
}

// The room a card leaves on either side of it inside its window.
constexpr int sideRoom = 16;

// Keeps the card centred 20 px above the content's bottom edge as the content
// resizes. A message wider than the window keeps its one line: it ends in
// "…" and the card carries the whole message as its tooltip, rather than
// running past the window's edges.
class Placer : public QObject {
public:
    // Belongs to the card and goes away with it, which also ends the event filter. The label must
    // already hold its full text, because that is copied here for later layouts.
    Placer(QWidget* card, QLabel* label, QWidget* content)
        : QObject(card), card_(card), label_(label), whole_(label->text()) {
        content->installEventFilter(this);
    }
    void place() {
        QWidget* content = card_->parentWidget();
        // Starts from the whole message each time, so a widened window gets back words cut earlier
        // and sizeHint measures the full line.
        label_->setText(whole_);
        QSize size = card_->sizeHint();
        const int room = std::max(content->width() - 2 * sideRoom, 0);
        if (size.width() > room) {
            // The overflow comes off the label alone, as margins and symbol keep their width. In a
            // 300 px window the room is 268; a card wanting 320 is 52 over, so a 270 px label is
            // cut to 218.
            const int labelRoom = std::max(label_->sizeHint().width() - (size.width() - room), 0);
            label_->setText(label_->fontMetrics().elidedText(whole_, Qt::ElideRight, labelRoom));
            card_->setToolTip(whole_);
            label_->setToolTip(whole_);
            size.setWidth(room);
        } else {
            card_->setToolTip(QString());
            label_->setToolTip(QString());
        }
        card_->setGeometry((content->width() - size.width()) / 2, content->height() - 20 - size.height(), size.width(),
                           size.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == card_->parentWidget()) place();
        return false;
    }

private:
    QWidget* card_;
    QLabel* label_;
    QString whole_;
};

QWidget* makeCard(const QString& message, const QString& symbol, const OT::Pair& tone, QWidget* content, QLabel*& text) {
    auto* card = new OTGlassView(10, false, content);
    card->setObjectName(QString::fromLatin1(cardID));
    auto* row = new QHBoxLayout(card);
    row->setSpacing(8);
    row->setContentsMargins(12, 9, 14, 9);
    // An unknown symbol adds no view at all, so no empty gap is left before the text.
    if (OTSymbol::has(symbol)) {
        // Symbol and tone are captured by value because painting goes on after this call returns;
        // now() picks the colour at each paint, under the view's look.
        auto* mark = new OTPaintedView([symbol, tone](QPainter& p, const QRectF& r) {
            OTSymbol::paint(p, symbol, r, OTSymbol::Weight::semibold, tone.now());
        });
        mark->setFixedSize(14, 14);
        row->addWidget(mark);
    }
    // Only the visible text has its digits converted; the accessible name and the announcement use
    // the message as given.
    auto* label = OTLabel(QString::fromStdString(OTLanguage::digits(message.toStdString())), OTType::label(), OT::text(), 1);
    label->setWordWrap(false);
    row->addWidget(label);
    card->setAccessibleName(message);
    text = label;
    return card;
}

}  // namespace

QWidget* show(const QString& message, QWidget* in, const QString& symbol, const OT::Pair& tone, double seconds) {
    QWidget* content = contentOf(in);
    if (!content) return nullptr;
    for (QObject* child : content->children())
        if (child->isWidgetType() && child->objectName() == QLatin1String(cardID)) delete child;
    QLabel* label = nullptr;
    // Placed before it is shown, so the card never appears at a default position.
    QWidget* card = makeCard(message, symbol, tone, content, label);
    (new Placer(card, label, content))->place();
    card->show();
    card->raise();
    OTMotion::stagger({card}, 14, 0);
    // The card can be deleted before the fade ends, by a newer toast or with its window, so the
    // closures hold a guarded pointer.
    QPointer<QWidget> held(card);
    OTMotion::after(seconds, card, [held] {
        OTMotion::fade(held, 0, OTMotion::isStill() ? 0 : OTMotion::fadeOut, [held] {
            if (!held) return;
            // Detached at once, so the window stops counting it before Qt frees it.
            held->hide();
            held->setParent(nullptr);
            held->deleteLater();
        });
    });
    OTAccess::announce(message, card);
    return card;
}

// 10 characters would need 155 and get 260, 30 get 305, and 60 would need 530 and get 520. A
// message too wide even then is shortened by the Placer.
double panelWidth(qsizetype characters) {
    return std::min(std::max(static_cast<double>(characters) * 7.5 + 80, 260.0), 520.0);
}

QWidget* showOver(const QString& message, QWidget* over, const family::OTRoomScreens::Claims& claims,
                  const QString& symbol, const OT::Pair& tone, double seconds) {
    if (over && over->isVisible()) return show(message, over, symbol, tone, seconds);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return nullptr;
    const QRect area = family::OTRoomScreens::free(screen, claims);
    const int w = static_cast<int>(panelWidth(message.size()));
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    panel->setObjectName(u"ot.toastPanel"_s);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    // The close() at the end of the panel's time therefore frees it too; nobody else owns this
    // parentless window.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // y-down: 40 px above the bottom of the free area.
    panel->setGeometry(area.center().x() - w / 2, area.bottom() + 1 - 40 - panelHeight, w, panelHeight);
    // The panel has no parent to take a look from, so it copies that of the window, even a hidden
    // one.
    if (over) OT::setLook(panel, OT::isDark(over) ? OT::Look::dark : OT::Look::light);
    panel->show();
    // The panel is a plain widget and so its own content: the card sits 20 px above its bottom, 60
    // px above the end of the free area.
    QWidget* card = show(message, panel, symbol, tone, seconds);
    // Waits for the card's stay and fade plus a tenth of a second, so that closing doesn't cut the
    // fade short.
    OTMotion::after(seconds + OTMotion::fadeOut + 0.1, panel, [panel] { panel->close(); });
    return card;
}

QWidget* show(const QString& message, OTTone tone, QWidget* over, const family::OTRoomScreens::Claims& claims,
              double seconds) {
    return showOver(message, over, claims, OTTones::symbol(tone), OTTones::color(tone), seconds);
}

// A fading card still counts until it is detached. A card in a floating panel doesn't count for
// the window it was meant for.
int showing(QWidget* in) {
    QWidget* content = contentOf(in);
    if (!content) return 0;
    int n = 0;
    for (QObject* child : content->children())
        if (child->isWidgetType() && child->objectName() == QLatin1String(cardID)) ++n;
    return n;
}

}  // namespace OTToast
