/*
 * Builds small views from kit labels, marks, buttons and layouts, and colours them by tone. The
 * constructors create the child widgets once, and later calls to set only change what those
 * children show. A notice ends through close, which calls the owner's hook, fades the layer
 * through OTMotion and then detaches and deletes the widget. The notice and the divider look their
 * colours up at each paint, while the tile adds its content to an OTCard.
 */
#include "ui/kit/OTNotice.h"

#include "language/OTLanguage.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace {

QString digits(const QString& text) { return QString::fromStdString(OTLanguage::digits(text.toStdString())); }

// A tone symbol that follows the look.
QWidget* toneMark(const QString& symbol, const OT::Pair& tint, int size) {
    // The lambda outlives this call, so it holds copies of the symbol and tint. tint.now() is read
    // inside it, at each paint, so a repaint is enough to pick up a changed look.
    auto* mark = new OTPaintedView([symbol, tint](QPainter& p, const QRectF& r) {
        OTSymbol::paint(p, symbol, r, OTSymbol::Weight::semibold, tint.now());
    });
    mark->setFixedSize(size, size);
    mark->setAccessibleName({});
    return mark;
}

}  // namespace

OTNotice::OTNotice(const QString& message, OTTone tone, const std::optional<QString>& title,
                   const std::optional<QString>& action, bool closable, QWidget* parent)
    : QWidget(parent), tone_(tone), message_(OTLabel(message, OTType::body(), OT::text(), 0)) {
    OTKit::adopt(this);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(12, 10, 10, 10);
    row->addWidget(toneMark(OTTones::symbol(tone), OTTones::color(tone), 15), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    if (title) column->addWidget(OTLabel(*title, OTType::bodyStrong(), OT::text(), 0));
    column->addWidget(message_);
    row->addLayout(column, 1);
    // Without an action the pointer stays null, so callers of actionButton() must check it. The
    // handler reads onAction at click time, so the hook may be set or replaced after construction.
    if (action) {
        actionButton_ = new OTButton(*action, OTButton::Kind::secondary, OTButton::Size::small);
        QObject::connect(actionButton_, &OTButton::clicked, this, [this] {
            if (onAction) onAction();
        });
        row->addWidget(actionButton_, 0, Qt::AlignVCenter);
    }
    if (closable) {
        closeButton_ = new OTIconButton(u"xmark"_sym, QString::fromStdString(OTLanguage::localized("Close this notice")), 24);
        QObject::connect(closeButton_, &OTIconButton::clicked, this, [this] { close(); });
        row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    }
    OTAccess::setRole(this, QAccessible::Grouping);
    // A title "Saved" with the message "Done" is announced as "Saved. Done".
    setAccessibleName(title ? *title + u". "_s + message : message);
}

void OTNotice::close() {
    if (closing_) return;
    // Set before onClose runs, so a hook that calls close again stops at the guard. Nothing clears
    // the flag: a notice closes once.
    closing_ = true;
    if (onClose) onClose();
    QPointer<OTNotice> self(this);
    // The widget may be destroyed while the fade runs, so the callback goes through a QPointer
    // instead of using this.
    OTMotion::fade(this, 0, OTMotion::isStill() ? 0 : 0.18, [self] {
        if (!self) return;
        self->hide();
        // Leaving the parent takes the notice out of its layout at once and leaves it without an
        // owner, so deleteLater is what frees it. Deletion waits for the event loop, as code
        // further up the stack may still be using the widget.
        self->setParent(nullptr);
        self->deleteLater();
    });
}

void OTNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Comes before any drawing, so that the layer's transform and opacity, including the fade in
    // close, apply to the wash and rim.
    OTMotion::paint(p, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(OTKit::rounded(rect(), 10), OTTones::wash(tone_).in(this));
    p.setPen(QPen(OT::line().in(this), 1));
    p.drawPath(OTKit::rounded(rect(), 10, 0.5));
}

OTStatusLine::OTStatusLine(const QString& text, OTTone tone, QWidget* parent)
    : QWidget(parent),
      dot_(new OTTintedView(OT::text3(), 3.5, std::nullopt)),
      spinner_(new OTOrbLoader(16, OTOrbLoader::Mode::spin)),
      label_(OTLabel({}, OTType::small(), OT::text2(), 2)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot_->setFixedSize(7, 7);
    // Dot and spinner share the row and set shows one of them. A hidden widget takes no room, so
    // the text starts at 7 + 6 = 13 px beside the dot and at 16 + 6 = 22 px beside the spinner.
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    OTAccess::setRole(this, QAccessible::StaticText);
    set(text, tone);
}

void OTStatusLine::set(const QString& text, OTTone tone) {
    tone_ = tone;
    label_->setText(digits(text));
    dot_->setVisible(tone != OTTone::info);
    // Showing or hiding the orb also starts or stops its frames, through its own show and hide
    // events.
    spinner_->setVisible(tone == OTTone::info);
    dot_->setColor(OTTones::color(tone));
    setAccessibleName(text);
    setToolTip(text);
}

OTDivider::OTDivider(bool vertical, QWidget* parent) : QWidget(parent) {
    OTKit::adopt(this);
    if (vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void OTDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::line().in(this));
}

OTStatTile::OTStatTile(const QString& value, const QString& caption, const std::optional<QString>& symbol, OTTone tone,
                       QWidget* parent)
    : OTCard(10, parent),
      value_(OTLabel(digits(value), OTType::number(22, QFont::DemiBold), tone == OTTone::neutral ? OT::text() : OTTones::ink(tone), 1)),
      caption_(OTLabel(digits(caption), OTType::label(), OT::text2(), 2)),
      rawCaption_(caption) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(value_);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(5);
    if (symbol) captionRow->addWidget(toneMark(*symbol, tone == OTTone::neutral ? OT::text3() : OTTones::color(tone), 12));
    captionRow->addWidget(caption_, 1);
    column->addLayout(captionRow);
    setAccessibleName(value + u" "_s + caption);
}

void OTStatTile::set(double number, std::function<QString(double)> format) {
    // Must come before countUp: format is moved away there and could not be relied on afterwards.
    setAccessibleName(format(number) + u" "_s + caption_->text());
    OTMotion::countUp(value_, number, std::move(format), 0.7);
}
