#include "ui/views/DashboardView.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/kit/OTType.h"
#include "ui/views/AttentionBar.h"
#include "ui/views/CountingLabel.h"
#include "ui/views/FigureGrid.h"
#include "ui/views/Labels.h"
#include "ui/views/Sparkline.h"
#include "ui/views/StatView.h"
#include "ui/views/Theme.h"
#include "ui/views/Treemap.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::string bytesFormat(double v) { return Bytes::text(static_cast<std::int64_t>(v)); }
// Below one byte there is nothing to free, which a zero size would not say.
std::string heroFormat(double v) { return v < 1 ? L::t("Nothing to free", "لا شيء لإفراغه") : bytesFormat(v); }

// A dot in one of the treemap's colours, for the look it is shown in.
class PairDot final : public QWidget {
public:
    PairDot(const OT::Pair& colour, int side) : colour_(colour) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_.in(this));
        p.drawEllipse(QRectF(rect()));
    }

private:
    const OT::Pair& colour_;
};

// A dot of the treemap's colour beside what it stands for.
QWidget* keyItem(const OT::Pair& colour, const std::string& text) {
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* dot = new PairDot(colour, 8);
    dot->setToolTip(qs(text));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* label = UI::label(text, OTType::small(), Ink::text2);
    label->setWordWrap(false);
    row->addWidget(label);
    return item;
}

// Holds the list (or storage, or Trash) under the headline. Its pages have
// wrapped lines, so it would ask for a height at its width like a text and
// hold on to it; it scrolls instead, and gives way to the headline.
class PlacesHolder final : public QWidget {
public:
    explicit PlacesHolder(QWidget* places) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(places);
    }
    bool hasHeightForWidth() const override { return false; }
};

void forgetHeights(QLayout* layout) {
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout()) forgetHeights(inner);
}

}  // namespace

DashboardView::DashboardView(QWidget* places, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    attention_ = new AttentionBar;
    attention_->onAction = [this] {
        if (onAttention) onAttention();
    };
    dockerBar_ = new AttentionBar(Ink::accent, QStringLiteral("shippingbox"));
    dockerBar_->onAction = [this] {
        if (onDocker) onDocker();
    };
    attention_->hide();
    dockerBar_->hide();
    column->addWidget(attention_);
    column->addWidget(dockerBar_);
    column->addWidget(buildHeadline());
    hero_->installEventFilter(this);
    column->addWidget(new PlacesHolder(places), 1);
}

// The headline on the left and the treemap on the right, with the stat cards
// under both across the whole width (in the headline's column they left each
// caption a few letters at the smallest window).
QWidget* DashboardView::buildHeadline() {
    hero_ = new QWidget;
    stack_ = new QVBoxLayout(hero_);
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(24);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(4);
    heroText->addWidget(UI::section(L::t("Space you can free", "مساحة يمكنك إفراغها")));
    heroNumber_ = new CountingLabel(OTType::number(34, QFont::Bold));
    heroNumber_->format = heroFormat;
    heroNumber_->setAccessibleName(qs(L::t("Space you can free", "مساحة يمكنك إفراغها")));
    heroNumber_->setToolTip(qs(L::t("Space you can free without losing anything", "مساحة يمكنك إفراغها دون أن تفقد شيئًا")));
    heroOf_ = UI::label("", OTType::body(), Ink::text2);
    heroDetail_ = UI::label("", OTType::body(), Ink::text);
    heroText->addWidget(heroNumber_);
    heroText->addWidget(heroOf_);
    afterOf_ = new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
    heroText->addItem(afterOf_);
    // The colour key, and in its place while the pointer is over a tile the
    // tile's sentence: a line of its own appearing on hover moved the
    // figures and the list under the headline with every move into the map.
    auto* keyOrHover = new QWidget;
    keyOrHover_ = new QStackedLayout(keyOrHover);
    auto* key = new QWidget;
    auto* keyRow = new QHBoxLayout(key);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(12);
    keyRow->addWidget(keyItem(OTData::d1(), L::t("Can be freed", "يمكن إفراغه")));
    keyRow->addWidget(keyItem(OTData::grey(), L::t("Keep", "يبقى")));
    keyRow->addStretch(1);
    keyOrHover_->addWidget(key);
    hoverLine_ = new ElidedLabel(Ink::text3);
    hoverLine_->setFont(OTType::small());
    hoverLine_->setTextFormat(Qt::PlainText);
    keyOrHover_->addWidget(hoverLine_);
    treemap_ = new Treemap;
    treemap_->onHover = [this](const std::optional<std::string>& sentence) {
        hoverLine_->setFullText(sentence ? qs(L::digits(*sentence)) : QString());
        keyOrHover_->setCurrentWidget(sentence ? static_cast<QWidget*>(hoverLine_) : keyOrHover_->widget(0));
    };
    heroText->addWidget(keyOrHover);
    afterKey_ = new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
    heroText->addItem(afterKey_);
    heroText->addWidget(heroDetail_);
    heroText->addStretch(1);
    heroRow->addLayout(heroText, 1);

    // Its width follows the dashboard's (resizeEvent), so the headline's
    // column has a known width and its wrapped lines their whole height.
    treemap_->setFixedSize(mapWidth(0), mapHeight(0));
    heroRow->addWidget(treemap_, 0, Qt::AlignTop);
    stack_->addLayout(heroRow);
    stats_ = buildStats();
    stack_->addWidget(stats_);
    setRoomy(true);
    return hero_;
}

FigureGrid* DashboardView::buildStats() {
    auto* stats = new FigureGrid;
    rebuildStat_ = new StatView(L::t("Rebuildable folders", "مجلدات يمكن بناؤها مجددًا"));
    notPushedStat_ = new StatView(L::t("Not pushed", "غير مرفوع"));
    noRemoteStat_ = new StatView(L::t("No remote", "بلا مستودع بعيد"));
    duplicateStat_ = new StatView(L::t("Duplicates", "المكررات"));
    freedStat_ = new StatView(L::t("Freed so far", "أُفرغ حتى الآن"));
    freedStat_->number()->format = bytesFormat;
    for (auto* s : {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_}) stats->add(s);
    freedCard_ = new QWidget;
    auto* freedRow = new QHBoxLayout(freedCard_);
    freedRow->setContentsMargins(0, 0, 0, 0);
    freedRow->setSpacing(8);
    freedRow->addWidget(freedStat_);
    freedLine_ = new Sparkline;
    freedLine_->setFixedSize(48, 18);
    freedRow->addWidget(freedLine_, 0, Qt::AlignVCenter);
    stats->add(freedCard_);
    return stats;
}

void DashboardView::show(const DashboardFigures& s, bool animated) {
    freedStat_->set(s.freed, animated);
    freedLine_->setValues(s.history);
    freedLine_->setVisible(!s.sparklineHidden);
    freedCard_->setVisible(!s.freedCardHidden);
    dockerBar_->show(s.docker.title, s.docker.detail, s.docker.button);
    dockerBar_->setVisible(s.docker.visible);
    heroNumber_->setProperty("target", static_cast<double>(s.free));
    heroNumber_->set(static_cast<double>(s.free), animated);
    treemap_->show(s.tiles, animated);
    heroOfWhole_ = qs(L::digits(s.heroOf));
    heroOfShort_ = qs(L::digits(s.heroOfShort));
    heroDetail_->setToolTip(qs(s.heroDetail));
    rebuildStat_->set(s.rebuild, animated);
    notPushedStat_->set(s.notPushed, animated);
    noRemoteStat_->set(s.noRemote, animated);
    duplicateStat_->set(s.duplicates, animated);
    attention_->show(s.attention.title, s.attention.detail, s.attention.button);
    attention_->setVisible(s.attention.visible);
    // After the bars: their height is part of what the headline leaves the list.
    fitHeadline();
}

// A figure that changes its wish after the headline was fitted (a number
// grown, the freed card shown) gives the headline a height other than the
// one fitted: it is fitted again, once, after the change.
bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hero_ && event->type() == QEvent::LayoutRequest && !refitting_) {
        QLayout* layout = hero_->layout();
        if (layout->hasHeightForWidth() && layout->heightForWidth(width()) != hero_->minimumHeight()) {
            refitting_ = true;
            QTimer::singleShot(0, this, [this] {
                refitting_ = false;
                fitHeadline();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Until shown, the figures count as hidden and take no room in the
// headline's layout: it is fitted again with them.
void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeadline();
}

void DashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (treemap_->width() != mapWidth(width())) treemap_->setFixedWidth(mapWidth(width()));
    fitHeadline();
}

// The headline's room and gaps: roomy, or drawn together in a short window.
void DashboardView::setRoomy(bool roomy) {
    if (roomy == roomy_) return;
    roomy_ = roomy;
    stack_->setContentsMargins(24, roomy ? 16 : 12, 24, roomy ? 14 : 10);
    stack_->setSpacing(roomy ? 12 : 8);
    stats_->setRowSpacing(roomy ? 12 : 8);
    for (QSpacerItem* gap : {afterOf_, afterKey_}) gap->changeSize(0, roomy ? 8 : 4, QSizePolicy::Minimum, QSizePolicy::Fixed);
    stack_->invalidate();
}

// The wrapped lines of the headline keep their whole height at the width
// their column is given: nested box layouts asked their height for a width
// they never got, and the sentence ran over the stat cards under it.
void DashboardView::fitHeadline() {
    const int column = width() - 2 * 24 - 24 - mapWidth(width());
    if (column <= 0) return;
    // In a narrow column the longer sentence would need more lines than the
    // headline has room for beside the treemap: it keeps one line, ending in
    // "…", and the whole sentence is its tooltip.
    // The figure keeps its full size wherever it fits; in a narrow column a
    // wide figure, or "Nothing to free" in its place, steps down until it does.
    const QString figure = qs(heroNumber_->format(heroNumber_->property("target").toDouble()));
    QFont figureFont = OTType::number(34, QFont::Bold);
    for (int size = 34; size > 20 && QFontMetrics(figureFont).horizontalAdvance(figure) > column; size -= 2)
        figureFont = OTType::number(size - 2, QFont::Bold);
    if (heroNumber_->font() != figureFont) heroNumber_->setFont(figureFont);
    const QString detail = heroDetail_->toolTip();
    heroDetail_->setText(detail);
    const int lines = UI::laidOutHeight(*heroDetail_, column) / std::max(1, heroDetail_->fontMetrics().lineSpacing());
    if (lines > 2) heroDetail_->setText(heroDetail_->fontMetrics().elidedText(detail, Qt::ElideRight, column));
    const auto fitLines = [&] {
        for (QLabel* wrapped : {static_cast<QLabel*>(heroOf_), static_cast<QLabel*>(heroDetail_)}) {
            // Not the label's height-for-width: that never goes below the fixed
            // height set here before, so a window once narrow kept tall gaps.
            const int needed = UI::laidOutHeight(*wrapped, column);
            if (needed > 0 && wrapped->height() != needed) wrapped->setFixedHeight(needed);
        }
        // Each nested layout keeps its last height for a width until told
        // its items changed; the top one does not tell them.
        QLayout* layout = hero_->layout();
        forgetHeights(layout);
        return layout->hasHeightForWidth() ? layout->heightForWidth(width()) : layout->sizeHint().height();
    };
    // Whole and roomy while that leaves the list its headings, a few rows
    // and the footer; else drawn together, and the line under the figure
    // keeps its first sentence (the colour key says the rest), the whole
    // line in its tooltip. In Arabic, whose lines are drawn taller, the
    // smallest window's list otherwise showed a single row.
    int bars = 0;
    for (const QWidget* bar : {static_cast<QWidget*>(attention_), static_cast<QWidget*>(dockerBar_)})
        if (!bar->isHidden()) bars += bar->hasHeightForWidth() ? bar->heightForWidth(width()) : bar->sizeHint().height();
    setRoomy(true);
    heroOf_->setText(heroOfWhole_);
    heroOf_->setToolTip(QString());
    heroDetail_->setVisible(true);
    treemap_->setFixedHeight(mapHeight(height()));
    int needed = fitLines();
    if (height() - bars - needed < listRoom && heroOfShort_ != heroOfWhole_) {
        setRoomy(false);
        heroOf_->setText(heroOfShort_);
        // The sentence under the key leaves a short headline too when it
        // would not fit its one line; the line above holds it in its tooltip.
        const bool detailCut = heroDetail_->text() != detail;
        heroDetail_->setVisible(!detailCut);
        heroOf_->setToolTip(detailCut ? heroOfWhole_ + u'\n' + detail : heroOfWhole_);
        treemap_->setFixedHeight(shortMapHeight);
        needed = fitLines();
    }
    // The list under the headline gives up room before the headline does:
    // squeezed, its colour key vanished under the sentence above it.
    if (needed > 0 && hero_->minimumHeight() != needed) hero_->setMinimumHeight(needed);
}

// Two fifths of the dashboard, from 170 (the smallest window with the
// detail pane open) to 380.
int DashboardView::mapWidth(int dashboardWidth) { return std::clamp(dashboardWidth * 2 / 5, 170, 380); }

// 176 in a roomy window. A shorter one takes its lack from the map, pixel for
// pixel, down to 140, and the list keeps its rows; a headline drawn together
// has a map of `shortMapHeight`.
int DashboardView::mapHeight(int dashboardHeight) { return std::clamp(dashboardHeight - 530, 140, 176); }

void DashboardView::setHeadlineVisible(bool visible) {
    hero_->setVisible(visible);
    if (visible) fitHeadline();
}

QString DashboardView::heroOfText() const { return heroOfWhole_; }

std::vector<StatView*> DashboardView::statViews() const {
    return {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_, freedStat_};
}
