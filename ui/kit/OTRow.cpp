/*
 * Lays child views over a painted wash and derives the row's look from two flags, selected and
 * hovering. A change of either flag goes through paint(), which recolours the title and schedules
 * repaints; background() and symbolTint() read the flags again when the frame is drawn. The
 * children let the mouse through, so hover, press and click are handled by the row as a whole.
 */
#include "ui/kit/OTRow.h"

#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double radius = 8;
constexpr double hoverFade = 0.12;

}  // namespace

OTRow::OTRow(const std::optional<QString>& symbol, const QString& title, const std::optional<QString>& detail,
             const std::optional<QString>& trailing, const QImage& image, QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    const int side = image.isNull() ? 18 : 22;
    const QString name = symbol.value_or(QString());
    // The image and name are captured by value and live as long as the closure. The tint is asked
    // for at every paint, so a new selection recolours the symbol without rebuilding the view.
    leading_ = new OTPaintedView([this, image, name](QPainter& p, const QRectF& box) {
        if (!image.isNull()) {
            // Scaled to fit, keeping its proportions, centred.
            const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            // An image of 44 x 22 in a 22 px box is fitted to 22 x 11 and starts 5.5 px down,
            // leaving equal space above and below.
            const QRectF at(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(at, image);
        } else if (!name.isEmpty()) {
            OTSymbol::paint(p, name, box, OTSymbol::Weight::regular, symbolTint());
        }
    });
    leading_->setFixedSize(side, side);
    leading_->setAttribute(Qt::WA_TransparentForMouseEvents);

    title_ = OTLabel(title, OTType::body(), OT::text(), 2);
    // The detail and trailing labels are made even when there is no text for them and are then
    // hidden, so code such as placeMargins() needs no null check.
    detail_ = OTLabel(detail.value_or(QString()), OTType::small(), OT::text3(), 2);
    detail_->setVisible(detail.has_value());
    trailing_ = OTLabel(trailing.value_or(QString()), OTType::number(11, QFont::Medium), OT::text3(), 1);
    trailing_->setWordWrap(false);
    trailing_->setVisible(trailing.has_value());
    for (QWidget* label : {static_cast<QWidget*>(title_), static_cast<QWidget*>(detail_), static_cast<QWidget*>(trailing_)})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A hidden label keeps no room in the stack.
    for (QWidget* label : {static_cast<QWidget*>(detail_), static_cast<QWidget*>(trailing_)}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        label->setSizePolicy(policy);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title_);
    column->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    row_ = row;
    // Reads row_, title_ and detail_, so it cannot run before all three are set.
    placeMargins();
    row->addWidget(leading_, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    setMinimumHeight(detail ? 44 : 32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // The detail is spoken as part of the name, as in "main, 3 branches"; the trailing figure is
    // not included.
    setAccessibleName(detail ? title + QStringLiteral(", ") + *detail : title);
    // Press feedback and the owner's closure come before anyone else hears of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        OTMotion::press(this);
        if (onClick) onClick();
    });
    paint();
}

void OTRow::setSelected(bool selected) {
    selected_ = selected;
    paint();
}

// Selection wins over hover, so a selected row shows no wash on top. Otherwise the hover colour's
// own alpha is scaled by the fade: 0.03 s after the pointer enters, it has a quarter of its full
// strength.
QColor OTRow::background() const {
    if (selected_) return OT::accentSoft().in(this);
    if (!hovering_) return Qt::transparent;
    QColor wash = OT::hover().in(this);
    wash.setAlphaF(static_cast<float>(wash.alphaF() * washAlpha()));
    return wash;
}

QColor OTRow::symbolTint() const { return (selected_ ? OT::accentText() : OT::text2()).in(this); }

// The fade is computed from the clock, not counted in frames, so a late or skipped repaint still
// shows the right strength. Without motion the wash is full at once.
double OTRow::washAlpha() const {
    if (OTMotion::isStill()) return 1;
    return std::clamp((OTMotion::now() - hoverSince_) / hoverFade, 0.0, 1.0);
}

// Draws nothing itself: it sets the title's colour, which the label keeps until told otherwise,
// and asks for repaints of the symbol and the row.
void OTRow::paint() {
    title_->setColor(selected_ ? OT::accentText() : OT::text());
    leading_->update();
    update();
}

// The minimum height set in the constructor acts as a floor, so a one-line row asks for at least
// 32 px and one with detail for at least 44.
QSize OTRow::sizeHint() const {
    QSize s = QAbstractButton::sizeHint();
    if (layout()) s = layout()->sizeHint();
    return s.expandedTo(minimumSize());
}

void OTRow::paintEvent(QPaintEvent*) {
    const QColor fill = background();
    if (fill.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(OTKit::rounded(rect(), radius), fill);
}

void OTRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    // Must be set before any repaint, since washAlpha() measures from it. The updates below come
    // every 0.015 s, the eighth at 0.12 s, when the wash is full; one that fires after the pointer
    // has left just repaints the current state.
    hoverSince_ = OTMotion::now();
    paint();
    // Frames of the wash fading in, on the kit's clock.
    for (int i = 1; i <= 8; ++i) OTMotion::after(hoverFade * i / 8, this, [this] { update(); });
}

void OTRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    paint();
}

void OTRow::placeMargins() {
    // 8 before the symbol, 10 after the figure, whichever way the row reads:
    // a layout's margins do not follow its direction by themselves.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    row_->setContentsMargins(rtl ? 10 : 8, 6, rtl ? 8 : 10, 6);
    // A text that starts in Latin letters ("main · 3 branches") would follow
    // its own direction; the row's texts start at its leading edge.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    // AlignAbsolute keeps Qt from swapping left and right once more in a right-to-left layout,
    // which would undo the side chosen from `rtl`.
    title_->setAlignment(leading | Qt::AlignTop);
    detail_->setAlignment(leading | Qt::AlignTop);
}

// Neither change is consumed here: the base class still gets the event and does its own handling.
bool OTRow::event(QEvent* e) {
    if (OT::isAppearanceChange(e)) paint();
    if (e->type() == QEvent::LayoutDirectionChange) placeMargins();
    return QAbstractButton::event(e);
}
