#include "ui/views/DashboardView.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/kit/OTType.h"
#include "ui/views/Airy.h"
#include "ui/views/Treemap.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::string bytesFormat(double v) { return Bytes::text(static_cast<std::int64_t>(v)); }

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
    column->addWidget(places, 1);
}

// The headline and the stat cards on the left, the treemap on the right.
QWidget* DashboardView::buildHeadline() {
    hero_ = new QWidget;
    auto* heroRow = new QHBoxLayout(hero_);
    heroRow->setContentsMargins(24, 20, 24, 16);
    heroRow->setSpacing(24);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(6);
    heroNumber_ = new CountingLabel(OTType::display(QString(), 46));
    heroNumber_->format = bytesFormat;
    heroOf_ = UI::label("", OTType::body(), Ink::text2);
    heroDetail_ = UI::label("", OTType::lede(), Ink::text);
    heroText->addWidget(heroNumber_);
    heroText->addWidget(heroOf_);
    heroText->addWidget(heroDetail_);
    heroText->addSpacing(8);
    heroText->addLayout(buildStats());
    heroText->addStretch(1);
    heroRow->addLayout(heroText, 1);

    auto* mapColumn = new QVBoxLayout;
    treemap_ = new Treemap;
    // The map gives way first when the detail pane takes the window's right side.
    treemap_->setMinimumSize(240, 210);
    treemap_->setMaximumSize(380, 210);
    treemap_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hoverLine_ = UI::label("", OTType::small(), Ink::text3);
    treemap_->onHover = [this](const std::optional<std::string>& sentence) {
        hoverLine_->setText(sentence ? qs(L::digits(*sentence)) : QString());
    };
    mapColumn->addWidget(treemap_);
    mapColumn->addWidget(hoverLine_);
    mapColumn->addStretch(1);
    heroRow->addLayout(mapColumn);
    return hero_;
}

QHBoxLayout* DashboardView::buildStats() {
    auto* stats = new QHBoxLayout;
    stats->setSpacing(16);
    rebuildStat_ = new StatView(L::t("Rebuildable folders", "مجلدات يمكن بناؤها"));
    notPushedStat_ = new StatView(L::t("Not pushed", "غير مرفوع"));
    noRemoteStat_ = new StatView(L::t("No remote", "بلا مستودع بعيد"));
    duplicateStat_ = new StatView(L::t("Duplicates", "المكررات"));
    freedStat_ = new StatView(L::t("Freed so far", "أُفرغ حتى الآن"));
    freedStat_->number()->format = bytesFormat;
    for (auto* s : {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_}) stats->addWidget(s);
    freedCard_ = new QWidget;
    auto* freedColumn = new QVBoxLayout(freedCard_);
    freedColumn->setContentsMargins(0, 0, 0, 0);
    freedColumn->addWidget(freedStat_);
    freedLine_ = new Sparkline;
    freedLine_->setFixedHeight(22);
    freedColumn->addWidget(freedLine_);
    stats->addWidget(freedCard_);
    return stats;
}

void DashboardView::show(const Summary::Shown& s, bool animated) {
    freedStat_->set(s.freed, animated);
    freedLine_->setValues(s.history);
    freedLine_->setVisible(!s.sparklineHidden);
    freedCard_->setVisible(!s.freedCardHidden);
    dockerBar_->show(s.docker.title, s.docker.detail, s.docker.button);
    dockerBar_->setVisible(s.docker.visible);
    heroNumber_->set(static_cast<double>(s.free), animated);
    treemap_->show(s.tiles, animated);
    heroOf_->setText(qs(L::digits(s.heroOf)));
    heroDetail_->setText(qs(s.heroDetail));
    heroDetail_->setToolTip(heroDetail_->text());
    // A wrapped sentence keeps every line: the row's height follows the text.
    heroDetail_->setMinimumHeight(heroDetail_->heightForWidth(std::max(320, heroDetail_->width())));
    rebuildStat_->set(s.rebuild, animated);
    notPushedStat_->set(s.notPushed, animated);
    noRemoteStat_->set(s.noRemote, animated);
    duplicateStat_->set(s.duplicates, animated);
    attention_->show(s.attention.title, s.attention.detail, s.attention.button);
    attention_->setVisible(s.attention.visible);
}

void DashboardView::setHeadlineVisible(bool visible) { hero_->setVisible(visible); }

QString DashboardView::heroOfText() const { return heroOf_->text(); }

std::vector<StatView*> DashboardView::statViews() const {
    return {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_, freedStat_};
}
