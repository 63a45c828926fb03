/*
 * Builds alert dialogs, shows them and turns the button pressed into a callback. confirm, problem
 * and askForText each assemble a Dialog and hand it to run, which either opens it as a sheet and
 * answers later, or blocks in exec and answers before returning. Each button closes the dialog
 * with a code counted up from firstButton, and the keyboard rules use the same codes, so the
 * callbacks only compare numbers. The first button added must be the affirmative one, since style,
 * position and code follow from the order.
 */
#include "ui/kit/OTAlert.h"

#include "language/OTLanguage.h"
#include "language/SharedWords.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"
#include "ui/kit/OstrelOrb.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace OTAlert {

QString cancelWord() { return QString::fromStdString(OTWords::cancel()); }
QString tryAgainWord() { return QString::fromStdString(OTWords::tryAgain()); }
QString okWord() { return QString::fromStdString(OTLanguage::localized("OK")); }

namespace {
// Becomes null by itself once the dialog is deleted.
QPointer<Dialog> last;
}

QPointer<Dialog> lastShown() { return last; }

Dialog::Dialog(const QString& message, const QString& detail, Style style, QWidget* parent)
    : QDialog(parent), message_(message), detail_(detail), style_(style) {
    setWindowTitle(message);
    setFixedWidth(420);
    // The app's icon on the leading side of the words, as the desktop's own
    // alerts show it; the family's emblem when the app has set none.
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(OTSpace::xl, OTSpace::xl, OTSpace::xl, OTSpace::l);
    page->setSpacing(OTSpace::l);
    auto* icon = new QLabel;
    icon->setObjectName(u"ot.alert.icon"_s);
    const QIcon appIcon = QApplication::windowIcon();
    const qreal scale = devicePixelRatioF();
    // The picture is made in device pixels: at scale 2 the 48-point icon is 96 pixels wide, and
    // setDevicePixelRatio below makes it draw at 48 again.
    QPixmap picture = appIcon.isNull() ? QPixmap::fromImage(OstrelOrb::image(static_cast<int>(iconSize * scale)))
                                       : appIcon.pixmap(QSize(iconSize, iconSize), scale);
    picture.setDevicePixelRatio(scale);
    icon->setPixmap(picture);
    icon->setFixedSize(iconSize, iconSize);
    page->addWidget(icon, 0, Qt::AlignTop);
    column_ = new QVBoxLayout;
    column_->setSpacing(OTSpace::s);
    page->addLayout(column_, 1);
    column_->addWidget(OTLabel(message, OTType::heading(), OT::text(), 0));
    if (!detail.isEmpty()) column_->addWidget(OTLabel(detail, OTType::body(), OT::text2(), 0));
    // This spacing and the button row stay the last two items of the column; setAccessory counts
    // on that.
    column_->addSpacing(OTSpace::s);
    row_ = new QHBoxLayout;
    row_->setSpacing(OTSpace::s);
    // The stretch holds index 0 and pushes the buttons to the trailing edge.
    row_->addStretch(1);
    column_->addLayout(row_);
    setAccessibleName(message);
    setAccessibleDescription(detail);
}

OTButton* Dialog::addButton(const QString& title, bool destructive) {
    const bool first = buttons_.empty();
    auto* b = new OTButton(title, first ? (destructive ? OTButton::Kind::danger : OTButton::Kind::primary)
                                        : OTButton::Kind::secondary);
    if (first) destructive_ = destructive;
    // Codes follow the order of adding: 1000 for the first button, 1001 for the second, 1002 for a
    // third.
    const int code = firstButton + static_cast<int>(buttons_.size());
    connect(b, &OTButton::clicked, this, [this, code] { done(code); });
    // The affirmative button is trailing: later buttons go before it.
    row_->insertWidget(1, b);
    buttons_.push_back(b);
    return b;
}

OTButton* Dialog::button(int index) const {
    return index >= 0 && index < buttonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

// Inserts above the spacing and the button row. With a detail text the column holds four items, so
// the accessory goes in at index 2, right below the detail; without one it goes in at index 1,
// below the heading.
void Dialog::setAccessory(QWidget* accessory) { column_->insertWidget(column_->count() - 2, accessory); }

void Dialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // With destructive keys on, Return joins Escape as a cancel key, so a reflexive Return cannot
    // confirm. Cancelling needs a second button to answer with.
    const bool cancelKey = key == Qt::Key_Escape || (destructiveKeys_ && enter);
    if (cancelKey && buttonCount() > 1) {
        done(secondButton);
        return;
    }
    if (destructiveKeys_ && key == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
        done(firstButton);
        return;
    }
    if (enter && !destructiveKeys_ && buttonCount() > 0) {
        done(firstButton);
        return;
    }
    // Must come before the base class, which would reject the dialog on Escape.
    if (key == Qt::Key_Escape) return;  // a lone button is never answered by Escape
    QDialog::keyPressEvent(event);
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::panel().in(this));
    // Shown as a sheet the desktop draws no frame round it: its own hairline does.
    if (windowFlags() & Qt::FramelessWindowHint) {
        p.setPen(OT::line().in(this));
        // The half-pixel inset centres the one-pixel pen on the outermost pixels; without it half
        // the line would fall outside the window.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

bool Dialog::event(QEvent* event) {
    if (OT::isAppearanceChange(event)) update();
    const bool handled = QDialog::event(event);
    // A window takes its height from its parts' preferred sizes, which for a
    // wrapped text are measured at some width of its own rather than the
    // window's: the lines then sat in a taller box with gaps above and below.
    // The window is as tall as its lines are at its own width.
    if ((event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) && layout() &&
        layout()->hasHeightForWidth()) {
        const int tall = layout()->totalHeightForWidth(width());
        // Fixing the height can cause another layout request, so it is done only when the value
        // differs; otherwise the two could keep triggering each other.
        if (tall > 0 && (minimumHeight() != tall || maximumHeight() != tall)) setFixedHeight(tall);
    }
    return handled;
}

Dialog* make(const QString& message, const std::optional<QString>& detail, const QString& action,
             const std::optional<QString>& cancel, bool destructive, OTTone tone, QWidget* parent) {
    const Style style = destructive || tone == OTTone::danger ? Style::critical
                        : tone == OTTone::warn                ? Style::warning
                                                              : Style::informational;
    auto* d = new Dialog(message, detail.value_or(QString()), style, parent);
    d->addButton(action, destructive);
    if (cancel) {
        d->addButton(*cancel);
        // Destructive keys are set only along with a cancel button, because they make Return
        // cancel.
        d->setDestructiveKeys(destructive);
    }
    return d;
}

namespace {

// Window-modal on `in` and answered later, or application-modal and answered now.
void run(Dialog* d, QWidget* in, std::function<void(int)> answer) {
    last = d;
    if (in) {
        // A sheet: held to the top of the window's middle, without a frame of its own.
        QWidget* window = in->window();
        // setParent hides the widget and replaces its flags, so it comes before open(), and the
        // dialog's existing flags are passed along.
        d->setParent(window, d->windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
        d->setWindowModality(Qt::WindowModal);
        // The size must be settled before centring: in a window 1000 wide, a dialog 420 wide
        // starts at x = 290, level with the top edge.
        d->adjustSize();
        d->move(window->mapToGlobal(QPoint((window->width() - d->width()) / 2, 0)));
        QObject::connect(d, &QDialog::finished, d, [d, answer](int code) {
            answer(code);
            // The dialog is still emitting the signal here, so its deletion waits for the event
            // loop.
            d->deleteLater();
        });
        d->open();
        return;
    }
    d->setWindowModality(Qt::ApplicationModal);
    const int code = d->exec();
    // Answers before deleting, since askForText's callback still reads the field inside the
    // dialog.
    answer(code);
    delete d;
}

}  // namespace

void confirm(const QString& message, const std::optional<QString>& detail, const QString& action, const QString& cancel,
             bool destructive, QWidget* in, std::function<void(bool)> done) {
    Dialog* d = make(message, detail, action, cancel, destructive, OTTone::warn);
    run(d, in, [done](int code) {
        // Any other code counts as a refusal, including the one from closing the window without a
        // button.
        if (done) done(code == firstButton);
    });
}

void problem(const QString& message, const std::optional<QString>& detail, QWidget* in, std::function<void()> retry) {
    auto* d = new Dialog(message, detail.value_or(QString()), Style::critical);
    if (retry) {
        // "Try again" is added first and therefore answers firstButton, the code that runs `retry`
        // below.
        d->addButton(tryAgainWord());
        d->addButton(cancelWord());
    } else {
        d->addButton(okWord());
    }
    run(d, in, [retry](int code) {
        if (retry && code == firstButton) retry();
    });
}

void askForText(const QString& message, const std::optional<QString>& detail, const QString& placeholder, const QString& text,
                const QString& action, QWidget* in, std::function<void(std::optional<QString>)> done) {
    auto* d = new Dialog(message, detail.value_or(QString()), Style::informational);
    auto* field = new OTField(placeholder, text, false);
    field->setFixedWidth(300);
    d->setAccessory(field);
    d->addButton(action);
    d->addButton(cancelWord());
    field->setFocus();
    // The field belongs to the dialog; the guarded pointer reads as null should it be gone when
    // the answer comes.
    QPointer<OTField> held(field);
    run(d, in, [done, held](int code) {
        const QString answer = held ? held->text().trimmed() : QString();
        if (!done) return;
        // "  Anna " is answered as "Anna"; a field of spaces gives nothing even when the
        // affirmative button was pressed.
        if (code == firstButton && !answer.isEmpty())
            done(answer);
        else
            done(std::nullopt);
    });
}

}  // namespace OTAlert
