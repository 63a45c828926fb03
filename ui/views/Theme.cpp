#include "ui/views/Theme.h"

#include "ui/views/MoreBelow.h"

#include "language/L.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/rules/ViewRules.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const OT::Pair& pairOf(Ink ink) {
    switch (ink) {
        case Ink::text: return OT::text();
        case Ink::text2: return OT::text2();
        case Ink::text3: return OT::text3();
        case Ink::accent: return OT::accent();
        case Ink::accentText: return OT::accentText();
        case Ink::accentSoft: return OT::accentSoft();
        case Ink::onAccent: return OT::onAccent();
        case Ink::ok: return OT::ok();
        case Ink::warn: return OT::warn();
        case Ink::danger: return OT::danger();
        case Ink::line: return OT::line();
        case Ink::line2: return OT::line2();
        case Ink::fill: return OT::fill();
        case Ink::panel: return OT::panel();
        case Ink::sunken: return OT::sunken();
        case Ink::hover: return OT::hover();
        case Ink::none:
        case Ink::clear: break;
    }
    static const OT::Pair clear{QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)};
    return clear;
}

QColor inkColor(Ink ink, const QWidget* widget) { return pairOf(ink).in(widget); }

FilledView::FilledView(const OT::Pair& fill, unsigned edges, QWidget* parent) : QWidget(parent), fill_(fill), edges_(edges) {}

void FilledView::setEdges(unsigned edges) {
    edges_ = edges;
    update();
}

void FilledView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fill_.in(this));
    const QColor line = OT::line().in(this);
    const int w = width(), h = height();
    if (edges_ & edgeTop) p.fillRect(0, 0, w, 1, line);
    if (edges_ & edgeBottom) p.fillRect(0, h - 1, w, 1, line);
    if (edges_ & edgeLeft) p.fillRect(0, 0, 1, h, line);
    if (edges_ & edgeRight) p.fillRect(w - 1, 0, 1, h, line);
}

SymbolView::SymbolView(const QString& name, Ink ink, double size, QWidget* parent)
    : QWidget(parent), name_(name), ink_(ink), size_(size) {
    const int side = static_cast<int>(std::ceil(size + 2));
    setFixedSize(side, side);
}

void SymbolView::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    OTSymbol::paint(p, name_, box, OTSymbol::Weight::regular, inkColor(ink_, this));
}

namespace UI {

QFont font(double size, QFont::Weight weight) { return OTType::system(UIScale::onScale(size), weight); }

InkLabel* label(const std::string& text, const QFont& f, Ink ink) {
    auto* l = new InkLabel(qs(L::digits(text)), ink);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

InkLabel* label(const std::string& text, double size, QFont::Weight weight, Ink ink) { return label(text, font(size, weight), ink); }

InkLabel* wrapping(const std::string& text, double size, Ink ink, int width) {
    auto* l = label(text, size, QFont::Normal, ink);
    if (width > 0) l->setMaximumWidth(width);
    return l;
}

InkLabel* section(const std::string& text) {
    const auto styled = OTType::overlineText(qs(text));
    auto* l = new InkLabel(styled.text, Ink::text3);
    l->setFont(styled.font);
    l->setTextFormat(Qt::PlainText);
    // "GITHUB" is all Latin letters: on its own it would sit on the left of
    // an Arabic page, across from the other headings.
    l->setAlignment(leading());
    l->setAccessibleName(qs(text));
    return l;
}

SymbolView* symbol(const QString& name, Ink ink, double size) { return new SymbolView(name, ink, size); }

namespace {

// The application's style, but with scroll bars over the content (the
// style's own transient bars, which fade out when scrolling stops).
class TransientBars final : public QProxyStyle {
public:
    TransientBars() : QProxyStyle(QApplication::style()->name()) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_ScrollBar_Transient) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

void selfHidingScrollBars(QAbstractScrollArea* area) {
    static QPointer<QStyle> style;
    if (!style) {
        style = new TransientBars;
        style->setParent(qApp);
    }
    area->setStyle(style);
    area->verticalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyle(style);
}

namespace {

// The margins around a scrolling area's view are its subclasses' to set; the
// cue serves areas of any class, so it reaches them through a member pointer
// named in a class of its own (which only names, never stands for, the area).
struct ViewportMargins : QAbstractScrollArea {
    static QMargins get(const QAbstractScrollArea* area) {
        QMargins (QAbstractScrollArea::*read)() const = &ViewportMargins::viewportMargins;
        return (area->*read)();
    }
    static void setBottom(QAbstractScrollArea* area, int bottom) {
        QMargins margins = get(area);
        if (margins.bottom() == bottom) return;
        margins.setBottom(bottom);
        void (QAbstractScrollArea::*write)(const QMargins&) = &ViewportMargins::setViewportMargins;
        (area->*write)(margins);
    }
};

class MoreBelow final : public QWidget {
public:
    explicit MoreBelow(QAbstractScrollArea* area) : QWidget(area), area_(area) {
        setObjectName(QString::fromLatin1(moreBelowID));
        setCursor(Qt::PointingHandCursor);
        setFont(OTType::small());
        text_ = qs(L::t("More below", "المزيد في الأسفل"));
        setAccessibleName(text_);
        setToolTip(text_);
        area->viewport()->installEventFilter(this);
        area->installEventFilter(this);
        auto* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
        follow();
    }

    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text_) + 2 * pad + chevron + gap, m.height() + 8};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            follow();
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent*) override {
        auto* bar = area_->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(OT::line2().in(this), 1));
        p.setBrush(OT::raised().in(this));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QColor ink = OT::text2().in(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFontMetrics m(font());
        const int textWidth = m.horizontalAdvance(text_);
        const double left = (width() - textWidth - chevron - gap) / 2.0;
        const double markX = rtl ? left + textWidth + gap : left;
        const double textX = rtl ? left : left + chevron + gap;
        const double cy = height() / 2.0;
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        mark.moveTo(markX, cy - 2);
        mark.lineTo(markX + chevron / 2.0, cy + 2);
        mark.lineTo(markX + chevron, cy - 2);
        p.drawPath(mark);
        p.setPen(ink);
        p.drawText(QRectF(textX, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    static constexpr int pad = 10, chevron = 8, gap = 5, stripPad = 4;
    bool following_ = false;

    // Only blank room below what is drawn (a page's bottom margin, the
    // stretch under its last section) is no "more": the pill sat over the
    // last row in view until the page was scrolled those few pixels.
    // Whatever has a class of its own draws something; a plain widget only
    // holds others.
    int contentBottom(const QWidget* page) const {
        int bottom = 0;
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (w->metaObject() == &QWidget::staticMetaObject || !w->isVisibleTo(page)) continue;
            bottom = std::max(bottom, w->mapTo(page, QPoint(0, w->height())).y());
        }
        return bottom;
    }

    // The strip under the view the pill stands in while it shows: drawn
    // over the view, it hid a word or a button at every size.
    int strip() const { return sizeHint().height() + 2 * stripPad; }

    void follow() {
        if (following_) return;  // the margins below resize the view, which comes back here
        following_ = true;
        const auto* bar = area_->verticalScrollBar();
        // Judged against the whole area, as if no strip were there: the strip
        // takes its own height from the view, so content that fits the area
        // whole would overflow by just the strip and keep it (and a scroll of
        // the strip's height) for good.
        const int margin = ViewportMargins::get(area_).bottom();
        const int whole = area_->viewport()->height() + margin;
        const int end = bar->maximum() - margin;
        bool more = end > 0 && bar->value() < end;
        // Worth a look only near the end, where the blank can be all that is left.
        auto* scroll = qobject_cast<QScrollArea*>(area_);
        const QWidget* page = scroll ? scroll->widget() : nullptr;
        if (more && page && end - bar->value() < whole) more = contentBottom(page) - bar->value() > whole;
        const QSize size = sizeHint();
        const bool shown = more && whole > 3 * strip();
        ViewportMargins::setBottom(area_, shown ? strip() : 0);
        const QRect seen = area_->viewport()->geometry();
        setGeometry(seen.center().x() - size.width() / 2, seen.bottom() + 1 + stripPad, size.width(), size.height());
        setVisible(shown);
        if (isVisible()) raise();
        following_ = false;
    }

    QAbstractScrollArea* area_;
    QString text_;
};

}  // namespace

void moreBelowCue(QAbstractScrollArea* area) {
    if (!area->findChild<QWidget*>(QString::fromLatin1(moreBelowID), Qt::FindDirectChildrenOnly)) new MoreBelow(area);
}

QScrollArea* scrollingPage(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selfHidingScrollBars(scroll);
    moreBelowCue(scroll);
    if (content) scroll->setWidget(content);
    return scroll;
}

QWidget* hairline(bool vertical) { return new HairlineView(vertical); }

Qt::Alignment leading() { return Qt::AlignAbsolute | (L::isArabic() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter; }

namespace {
QWidget* stack(QBoxLayout* layout, const std::vector<QWidget*>& views, int spacing, Qt::Alignment align) {
    auto* holder = new QWidget;
    holder->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* v : views) layout->addWidget(v, 0, align);
    return holder;
}
}  // namespace

QWidget* row(const std::vector<QWidget*>& views, int spacing) {
    return stack(new QHBoxLayout, views, spacing, Qt::AlignVCenter);
}

QWidget* column(const std::vector<QWidget*>& views, int spacing, Across across) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* view : views) {
        auto* label = across == Across::wrappedLabels ? qobject_cast<QLabel*>(view) : nullptr;
        if (label) label->setWordWrap(true);
        if (across == Across::leading || label)
            layout->addWidget(view, 0, Qt::AlignLeading);
        else
            layout->addWidget(view);
    }
    return holder;
}

}  // namespace UI
