#include "ui/views/Theme.h"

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
#include <QPainter>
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

void FilledView::setFill(const OT::Pair& fill) {
    fill_ = fill;
    update();
}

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

QScrollArea* scrollingPage(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selfHidingScrollBars(scroll);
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

QWidget* column(const std::vector<QWidget*>& views, int spacing) {
    return stack(new QVBoxLayout, views, spacing, Qt::AlignLeading);
}

}  // namespace UI
