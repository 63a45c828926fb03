/*
 * Paints a check box by hand and turns a model of folders into rows, each with such a box. A click
 * on a box goes to the model and then to onChange without a rebuild, while replacing the ticks or
 * asking for the whole list throws the rows away and builds new ones. When the model says the list
 * scrolls, the rows sit in a scroll area whose height is fitted to the surrounding dialog: after a
 * build, when this list is shown or resized, and when the dialog is resized.
 */
#include "ui/dialogs/FreeUpList.h"

#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/rules/DialogRules.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

TickBox::TickBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(16, 16);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TickBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The press animation's scale about the centre.
    const double scale = isDown() ? 0.9 : 1.0;
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // Inset by half the 1.5 pen, so the outline's outer edge lands on the widget's edge instead of
    // being cut off.
    const QRectF outline = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath box;
    box.addRoundedRect(outline, 5, 5);
    if (isChecked()) {
        QColor fill = OT::accent().in(this);
        fill.setAlphaF(isEnabled() ? 1.0 : 0.4);
        p.fillPath(box, fill);
        // The tick's points are given y-up from the bottom-left corner.
        const double h = height();
        QPainterPath tick;
        // At a height of 16 these are (4.2, 7.8), (6.9, 10.6) and (11.8, 5.2) in the painter's
        // y-down coordinates.
        tick.moveTo(4.2, h - 8.2);
        tick.lineTo(6.9, h - 5.4);
        tick.lineTo(11.8, h - 10.8);
        p.setPen(QPen(OT::onAccent().in(this), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        p.setPen(QPen(OT::line2().in(this), 1.5));
        p.drawPath(box);
    }
}

void TickBox::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) return;
    QAbstractButton::mousePressEvent(event);
    update();
}

// The base call emits toggled, which can reach onChange and a rebuild; that rebuild only defers
// this box's deletion, so update() still has a live object.
void TickBox::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    update();
}

// The layout has to exist before build(), which adds the rows to it.
FreeUpList::FreeUpList(std::vector<FreeUp::Item> items) : model_(std::move(items)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void FreeUpList::setTicked(std::set<std::string> ticked) {
    model_.setTicked(std::move(ticked));
    build();
}

void FreeUpList::showAllPressed() {
    model_.showAll();
    build();
}

void FreeUpList::build() {
    if (holder_) {
        // Out of the layout at once, so the new rows are measured alone.
        layout()->removeWidget(holder_);
        holder_->hide();
        // Deleted later because build() can run from a click on a button inside this very holder.
        holder_->deleteLater();
    }
    boxes_.clear();
    const auto& items = model_.items();
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < model_.shownCount(); ++i) {
        const auto& item = items[i];
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* box = new TickBox;
        // Set before toggled is connected, so building rows neither writes to the model nor calls
        // onChange.
        box->setChecked(model_.ticked().count(item.id) > 0);
        box->setAccessibleName(qs(item.name));
        const std::string id = item.id;
        connect(box, &TickBox::toggled, this, [this, id](bool on) {
            model_.tick(id, on);
            if (onChange) onChange();
        });
        boxes_.push_back(box);
        auto* name = new InkLabel(qs(item.name), Ink::text);
        name->setFont(OTType::bodyStrong());
        name->setWordWrap(true);
        auto* detail = new InkLabel(qs(item.detail), Ink::text3);
        detail->setFont(OTType::small());
        detail->setWordWrap(true);
        auto* texts = new QWidget;
        auto* col = new QVBoxLayout(texts);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(1);
        col->addWidget(name);
        if (!item.detail.empty()) col->addWidget(detail);
        else delete detail;
        // Names and commands are laid out in their own direction, which
        // would otherwise also pick the side they line up on.
        const Qt::Alignment leading = Qt::AlignAbsolute | (L::isArabic() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        name->setAlignment(leading);
        detail->setAlignment(leading);
        auto* size = new InkLabel(qs(item.sizeText), Ink::text2);
        size->setFont(OTType::number(12, QFont::Medium));
        // The size stays at the row's outer edge in both directions.
        size->setAlignment((L::isArabic() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        line->addWidget(box, 0, Qt::AlignVCenter);
        line->addWidget(texts, 1);
        line->addWidget(size, 0);
        rows.push_back(row);
    }
    std::optional<std::vector<QWidget*>> footer;
    // The expanding spacer between the line and the button pushes them to opposite ends.
    if (auto more = model_.moreLine()) {
        auto* label = new InkLabel(qs(*more), Ink::text3);
        label->setFont(OTType::small());
        auto* spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* all = new OTButton(qs(L::t("Show all", "اعرض الكل")), OTButton::Kind::quiet, OTButton::Size::small);
        connect(all, &OTButton::clicked, this, &FreeUpList::showAllPressed);
        footer = std::vector<QWidget*>{label, spacer, all};
    }
    const Dialog::Header header{L::t("Folder", "المجلد"), L::t("Size", "الحجم")};
    // The old box goes with the old holder; null tells fitRows() that there is nothing to fit.
    rowsBox_ = nullptr;
    if (model_.scrolls()) {
        holder_ = Dialog::scrollingGroup(rows, header);
        rowsBox_ = holder_->findChild<QScrollArea*>(Dialog::rowsBoxID);
        // A first height until the dialog is measured: rows of 250 get 250, rows of 900 get 360.
        rowsBox_->setFixedHeight(std::min(rowsBox_->widget()->sizeHint().height(), standaloneHeight));
    } else {
        holder_ = Dialog::group(rows, header, footer);
    }
    layout()->addWidget(holder_);
    // Deferred so the new rows can be laid out first. fitRows() checks the box again, as another
    // build may have come in between.
    if (rowsBox_) QTimer::singleShot(0, this, [this] { fitRows(); });
}

// The list is created without a parent, so the search for its dialog repeats at each show or
// resize until one is found.
bool FreeUpList::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        // The dialog's frame follows the window: its size says the room.
        if (!watched_)
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* modal = qobject_cast<Modal*>(w)) {
                    modal->installEventFilter(this);
                    watched_ = modal;
                    break;
                }
        fitRows();
    }
    return handled;
}

bool FreeUpList::eventFilter(QObject* watched, QEvent* event) {
    // A filter runs before the dialog handles its own resize, and Modal::fitToHost() updates the
    // card's room only after setting the geometry. Fitting at once would read the old room.
    if (watched == watched_ && event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { fitRows(); });
    return QWidget::eventFilter(watched, event);
}

// The rows take what the dialog's column has left once everything else in it
// is laid out, so the dialog stops at the window's edge with no scrolling of
// its own; never less than a few rows (the column scrolls then), never more
// than the rows.
void FreeUpList::fitRows() {
    if (!rowsBox_ || !rowsBox_->widget()) return;
    QWidget* rows = rowsBox_->widget();
    // The box's own edges and strips around its view count with the rows.
    const int chrome = std::max(0, rowsBox_->height() - rowsBox_->maximumViewportSize().height());
    // Wrapped names make the height depend on the width, so the viewport's width is used once it
    // has one.
    const int full = chrome + (rows->hasHeightForWidth() && rowsBox_->viewport()->width() > 0
                                   ? rows->heightForWidth(rowsBox_->viewport()->width())
                                   : rows->sizeHint().height());
    // The least height is three times the first row's, or the full height if that is smaller: with
    // a first row of 40, 120 out of 500, but 90 out of 90.
    int few = full;
    if (auto* first = rows->layout() && rows->layout()->count() > 0 ? rows->layout()->itemAt(0)->widget() : nullptr)
        few = std::min(full, 3 * first->sizeHint().height());
    int room = std::min(full, standaloneHeight);
    DialogBody* body = nullptr;
    Modal* modal = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (!body) body = qobject_cast<DialogBody*>(w);
        if (!modal) modal = qobject_cast<Modal*>(w);
    }
    if (body && modal && body->column() && body->column()->isAncestorOf(this)) {
        int column = body->cap();
        const int footer = body->buttonsRow() ? body->buttonsRow()->sizeHint().height() + static_cast<int>(DialogRules::footerGap) : 0;
        // A room of 0 means the dialog has not measured its host or has none to give; the body's
        // cap then stands alone.
        if (modal->cardRoom() > 0)
            column = std::min(column, modal->cardRoom() - static_cast<int>(DialogRules::cardPadding) - footer);
        QWidget* col = body->column();
        const int width = col->width() > 0 ? col->width() : col->sizeHint().width();
        const int whole = col->hasHeightForWidth() ? col->heightForWidth(width) : col->sizeHint().height();
        // The column's height includes this box at its present fixed height, so that is taken off
        // to get the rest. With 520 in all and the box at 360, the rest is 160; a column limit of
        // 554 leaves 394 for the rows.
        const int others = whole - rowsBox_->maximumHeight();
        room = column - others;
    }
    // The room may be negative when the rest overfills the column; few then wins. Since few never
    // exceeds full, the clamp's bounds stay in order.
    const int height = std::clamp(room, few, full);
    // A new height can resize this list and bring control back here; ignoring a one-pixel
    // difference lets that settle.
    if (std::abs(height - rowsBox_->maximumHeight()) > 1 || rowsBox_->minimumHeight() != rowsBox_->maximumHeight())
        rowsBox_->setFixedHeight(height);
}
