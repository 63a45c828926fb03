/*
 * Shows a short message through the kit's toast inside a visible window, or else as a floating
 * panel built here. Both paths leave the widget in `current` and its text in `currentText`, which
 * the next message overwrites and `shownText` reads. `current` is a QPointer, so it turns null by
 * itself once the card is deleted.
 */
#include "ui/views/Toast.h"

#include "language/L.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTToast.h"
#include "ui/kit/OTType.h"
#include "ui/views/Glass.h"
#include "ui/views/Theme.h"
#include "ui/views/rules/ViewRules.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>

namespace {

bool offScreen = false;
QPointer<QWidget> current;  // the card in a window, or the floating panel
QString currentText;

class Card : public GlassView {
public:
    Card(const std::string& text, const std::string& symbol, QWidget* parent) : GlassView(OTRadius::small, false, parent) {
        const Ink tone = ToastRules::isWarning(symbol) ? Ink::warn : Ink::ok;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 9, 12, 9);
        layout->setSpacing(8);
        layout->addWidget(UI::symbol(qs(symbol), tone, 14));
        auto* label = UI::label(text, OTType::label(), Ink::text);
        label->setMaximumWidth(360);
        layout->addWidget(label);
        text_ = label->text();
    }
    QString text_;
};

// Takes the message away once the screen that made it is hidden or gone.
class LeavesWith final : public QObject {
public:
    // As a child of the card this object dies with it, which ends the filter and the connection,
    // so a screen that outlives the message never calls into a dead object.
    LeavesWith(QWidget* card, QWidget* screen) : QObject(card), card_(card) {
        screen->installEventFilter(this);
        connect(screen, &QObject::destroyed, this, [this] { leave(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) leave();
        return QObject::eventFilter(watched, event);
    }

private:
    void leave() {
        if (!card_) return;
        card_->hide();
        card_->deleteLater();
    }
    QPointer<QWidget> card_;
};

}  // namespace

namespace Toast {

void setOffScreen(bool off) { offScreen = off; }

void show(const std::string& text, const std::string& symbol, QWidget* window, QWidget* screen) {
    if (offScreen) return;
    // Only the floating panel is a top-level widget, so a card inside a window is left alone here.
    if (current && current->isWindow()) current->deleteLater();
    const bool inWindow = window && window->isVisible();
    if (inWindow) {
        // The kit's card: one line that ends in "…" with the whole text as its
        // tooltip when the window is narrower than the message.
        current = OTToast::show(qs(text), window, qs(symbol), ToastRules::isWarning(symbol) ? OT::warn() : OT::ok(),
                                ToastRules::seconds(text, true));
        currentText = qs(text);
        if (screen && current) new LeavesWith(current, screen);
        return;
    }
    auto* card = new Card(text, symbol, nullptr);
    card->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    card->setAttribute(Qt::WA_ShowWithoutActivating);
    card->adjustSize();
    const QRect area = window ? window->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    const int lift = window ? 70 : 90;
    // For a 1920 by 1040 area at the origin and no window, a 300 by 40 card lands at x = 959 - 150
    // = 809 and y = 1039 - 90 - 40 = 909.
    card->move(area.center().x() - card->width() / 2, area.bottom() - lift - card->height());
    card->show();
    card->raise();
    current = card;
    currentText = card->text_;
    OTAccess::announce(qs(text), card);
    // The timer holds this panel, not `current`, so an older message running out cannot take down
    // a newer one.
    QPointer<QWidget> self(card);
    OTMotion::after(ToastRules::seconds(text, false), card, [self] {
        if (self) self->deleteLater();
    });
}

void warn(const std::string& text, QWidget* window) { show(text, "exclamationmark.triangle.fill", window); }

// `currentText` is never cleared, so it counts only while the card exists and is not hidden; one
// hidden by `leave` reads as empty before it is deleted.
QString shownText() { return current && !current->isHidden() ? currentText : QString(); }

}  // namespace Toast
