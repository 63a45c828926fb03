/*
 * Lays out a titled question with optional content and footer buttons, shows it in a dialog panel,
 * and reports the outcome once as true or false. `present` puts the sheet inside a new panel and
 * stores the callback; the buttons, the keys and the closing of the panel all lead to `answer`.
 * That method takes the sheet out of its panel before calling back, so the same sheet can be
 * presented again.
 */
#include "ui/kit/OTSheet.h"

#include "language/SharedWords.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

// Limits the width to 480 through 720: 400 becomes 480 and 900 becomes 720.
double OTSheet::clampWidth(double width) { return std::clamp(width, 480.0, 720.0); }

QString OTSheet::cancelWord() { return QString::fromStdString(OTWords::cancel()); }

OTSheet::OTSheet(const QString& title, const std::optional<QString>& help, QWidget* content, const std::optional<QString>& action,
                 const std::optional<QString>& cancel, bool destructive, const std::vector<OTButton*>& extra, double width)
    : title_(OTLabel(title, OTType::page(), OT::text(), 0)), footer_(new QHBoxLayout), destructive_(destructive) {
    const int w = static_cast<int>(clampWidth(width));
    setFixedWidth(w);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 28, 24, 20);
    outer->setSpacing(24);
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    body->addWidget(title_);
    if (help) {
        // 48 is the two side margins of 24, so a sheet 480 wide wraps its help text at 432.
        auto* helpLabel = OTLabel(*help, OTType::body(), OT::text2(), 0, w - 48);
        body->addWidget(helpLabel);
    }
    if (content) {
        body->addSpacing(8);  // 16 before the content
        body->addWidget(content);
    }
    outer->addLayout(body);
    footer_->setSpacing(8);
    for (OTButton* b : extra) {
        footer_->addWidget(b);
        footerButtons_.push_back(b);
    }
    // Extra buttons stay at the leading end, cancel and action at the trailing end.
    // `footerButtons_` is filled in the same order, which `buttonTitles` returns.
    footer_->addStretch(1);
    if (cancel) {
        cancel_ = new OTButton(*cancel, OTButton::Kind::secondary);
        connect(cancel_, &OTButton::clicked, this, [this] { answer(false); });
        footer_->addWidget(cancel_);
        footerButtons_.push_back(cancel_);
    }
    if (action) {
        primary_ = new OTButton(*action, destructive ? OTButton::Kind::danger : OTButton::Kind::primary);
        connect(primary_, &OTButton::clicked, this, [this] { answer(true); });
        footer_->addWidget(primary_);
        footerButtons_.push_back(primary_);
    }
    outer->addLayout(footer_);
    OTAccess::setRole(this, QAccessible::Grouping);
    setAccessibleName(title);
}

// The panel is the sheet's parent while presented. Detaching first keeps the panel's destructor
// from deleting the sheet a second time.
OTSheet::~OTSheet() {
    if (panel_) {
        setParent(nullptr);
        delete panel_;
    }
}

QStringList OTSheet::buttonTitles() const {
    QStringList titles;
    for (const OTButton* b : footerButtons_) titles << b->text();
    return titles;
}

void OTSheet::present(QWidget* on, std::function<void(bool)> done) {
    adjustSize();
    QScreen* screen = on && on->screen() ? on->screen() : QGuiApplication::primaryScreen();
    // The panel asks for at most 70% of the usable screen height: 1000 gives a cap of 700, so a
    // hint of 900 is cut to 700 while 500 stays. Without a screen the cap is 630.
    const int cap = screen ? static_cast<int>(screen->availableGeometry().height() * 0.7) : 630;
    if (panel_) {
        setParent(nullptr);
        delete panel_;
    }
    auto* panel = new QDialog(on);
    panel->setWindowFlag(Qt::FramelessWindowHint, on != nullptr);
    panel->setWindowTitle(accessibleName());
    auto* holder = new QVBoxLayout(panel);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(this);
    panel->resize(sizeHint().width(), std::min(sizeHint().height(), cap));
    panel_ = panel;
    answer_ = std::move(done);  // an earlier unanswered completion is dropped
    // Closing the panel by the window manager counts as cancel.
    connect(panel, &QDialog::rejected, this, [this] { answer(false); });
    if (on) {
        panel->setWindowModality(Qt::WindowModal);
        // Centred across the owner and level with its top: an owner 1000 wide and a panel 600 wide
        // give an offset of 200.
        panel->move(on->mapToGlobal(QPoint((on->width() - panel->width()) / 2, 0)));
    } else if (screen) {
        panel->move(screen->availableGeometry().center() - QPoint(panel->width() / 2, panel->height() / 2));
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    // Looks at one line edit, the first found; if that is read-only, focus is left alone.
    if (auto* field = findChild<QLineEdit*>(); field && !field->isReadOnly()) field->setFocus();
}

void OTSheet::answer(bool value) {
    if (QWidget* panel = panel_) {
        // Cleared first, so a further call finds no panel to close.
        panel_ = nullptr;
        panel->hide();
        setParent(nullptr);
        // Deferred because this can run inside the panel's own `rejected` signal.
        panel->deleteLater();
    }
    // The callback is moved out before it runs, so it can call `present` again and its new
    // callback is not overwritten. A second `answer` finds it empty and reports nothing.
    auto done = std::move(answer_);
    answer_ = nullptr;
    if (done) done(value);
}

void OTSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape && cancel_) return answer(false);
    // A destructive action has no key of its own.
    if (enter && primary_ && !destructive_) return answer(true);
    // `QWidget` ignores the key, which then passes to the panel; the dialog's own Escape handling
    // also ends in `rejected`, and so in a false answer.
    QWidget::keyPressEvent(event);
}

void OTSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::raised().in(this));
}
