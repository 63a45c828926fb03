#include "ui/views/Storage.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/Bars.h"
#include "ui/views/DotView.h"
#include "ui/views/FigureGrid.h"
#include "ui/views/GitHubBadge.h"
#include "ui/views/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<bool()>& vaultConnected() {
    static std::function<bool()> f;
    return f;
}

class ImageBadge : public QWidget {
public:
    explicit ImageBadge(QString symbol) : symbol_(std::move(symbol)) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OT::line().in(this), 1));
        p.setBrush(OT::sunken().in(this));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::small, OTRadius::small);
        OTSymbol::paint(p, symbol_, QRectF(10, 10, 20, 20), OTSymbol::Weight::regular, OT::text2().in(this));
    }

private:
    QString symbol_;
};

// The startup disk as the desktop's icon theme draws a hard disk; the kit's
// drive symbol where the theme has none (no theme, or one without it).
QWidget* diskBadge() {
    const QIcon icon = QIcon::fromTheme(u"drive-harddisk"_s);
    if (icon.isNull()) return new ImageBadge(u"externaldrive"_s);
    auto* view = new QLabel;
    view->setObjectName(u"storage.diskIcon"_s);
    view->setFixedSize(40, 40);
    view->setAlignment(Qt::AlignCenter);
    view->setPixmap(icon.pixmap(QSize(40, 40), view->devicePixelRatioF()));
    return view;
}

QWidget* badgeOf(const StoragePlan::Card& card) {
    switch (card.badge) {
        case StoragePlan::Badge::disk: return diskBadge();
        case StoragePlan::Badge::gitHub: return new GitHubBadge(40, false);
        case StoragePlan::Badge::drive: return new ImageBadge(u"icloud"_s);
        case StoragePlan::Badge::docker: return new ImageBadge(u"shippingbox"_s);
        case StoragePlan::Badge::vault: return new ImageBadge(u"lock.shield"_s);
    }
    return new ImageBadge(u"folder"_s);
}

QWidget* legend(const std::vector<SpaceShare>& shares) {
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (const auto& row : StoragePlan::legend(shares)) {
        // An entry moves to a row of its own rather than break its words
        // (in Arabic a narrow card cut "Docker · 17.2 GB" into three lines).
        auto* line = new FigureGrid(static_cast<int>(OTSpace::m), 6);
        for (const auto& s : row) {
            auto* text = UI::label(StoragePlan::legendText(s), 11, QFont::Normal, Ink::text2);
            text->setPrefersOneLine(true);
            line->add(UI::row({new DotView(s.ink == Ink::clear ? Ink::fill : s.ink, 8), text}, 6));
        }
        col->addWidget(line);
    }
    return holder;
}

QWidget* compare(const std::vector<StoragePlan::Compare>& rows) {
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto headerLabel = [](const char* text) {
        auto* l = UI::label(text, 11, QFont::Normal, Ink::text3);
        l->setFixedWidth(36);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto* header = new QHBoxLayout;
    header->setSpacing(static_cast<int>(OTSpace::l));
    header->addStretch(1);
    header->addWidget(headerLabel("GitHub"));
    header->addWidget(headerLabel("Vault"));
    col->addLayout(header);
    for (const auto& r : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(16);
        line->addWidget(UI::label(r.text, 12, QFont::Normal, Ink::text), 1);
        for (bool yes : {r.gitHub, r.vault}) {
            auto* mark = new QWidget;
            mark->setFixedWidth(36);
            auto* ml = new QHBoxLayout(mark);
            ml->setContentsMargins(0, 0, 0, 0);
            ml->addWidget(UI::symbol(yes ? u"checkmark.circle"_s : u"minus"_s, yes ? Ink::ok : Ink::text3, 12), 0, Qt::AlignCenter);
            line->addWidget(mark);
        }
        col->addLayout(line);
    }
    return holder;
}

}  // namespace

StorageCard::StorageCard(const StoragePlan::Card& card, QWidget* parent) : QWidget(parent), highlight_(card.highlight) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(static_cast<int>(OTSpace::l), static_cast<int>(OTSpace::l), static_cast<int>(OTSpace::l), static_cast<int>(OTSpace::l));
    col->setSpacing(static_cast<int>(OTSpace::m));
    auto* statusText = UI::label(card.status, OTType::label(), Ink::text2);
    statusText->setPrefersOneLine(true);
    auto* status = UI::row({new DotView(card.statusInk, 6), statusText}, 6);
    static_cast<QHBoxLayout*>(status->layout())->addStretch(1);
    auto* titles = UI::column({UI::label(card.title, OTType::heading(), Ink::text), status}, 3);
    auto* header = UI::row({badgeOf(card), titles}, static_cast<int>(OTSpace::m));
    static_cast<QHBoxLayout*>(header->layout())->setStretch(1, 1);
    col->addWidget(header);
    col->addSpacing(static_cast<int>(OTSpace::xs) - static_cast<int>(OTSpace::m));
    if (!card.big.empty() || !card.small.empty()) {
        auto* big = UI::label(card.big, OTType::number(22, QFont::DemiBold), Ink::text);
        big->setWordWrap(false);
        auto* numbers = new QHBoxLayout;
        numbers->setSpacing(static_cast<int>(OTSpace::s));
        numbers->addWidget(big, 0, Qt::AlignBaseline);
        numbers->addWidget(UI::label(card.small, 11, QFont::Normal, Ink::text3), 1, Qt::AlignBaseline);
        col->addLayout(numbers);
    }
    col->addWidget(UI::label(card.cost, OTType::label(), card.highlight ? Ink::accentText : Ink::text2));
    if (!card.bar.empty()) {
        auto* bar = new SpaceBar;
        bar->setFixedHeight(12);
        bar->setShares(card.bar);
        col->addWidget(bar);
        col->addWidget(legend(card.bar));
    }
    if (card.warning) {
        auto* box = new FilledView(OT::accentSoft());
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(10, 8, 10, 8);
        bl->addWidget(UI::symbol(u"trash"_s, Ink::warn, 13), 0, Qt::AlignTop);
        bl->addWidget(UI::label(*card.warning, 12, QFont::Normal, Ink::text), 1);
        col->addWidget(box);
    }
    if (!card.compare.empty()) col->addWidget(compare(card.compare));
    if (!card.note.empty()) col->addWidget(UI::wrapping(card.note, 12, Ink::text2, 380));
    for (const auto& b : card.buttons) {
        auto* button = new OTButton(qs(b.title), OTButton::Kind::secondary, OTButton::Size::regular, qs(b.symbol));
        const std::string action = b.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (onButton) onButton(action);
        });
        col->addWidget(button, 0, Qt::AlignLeading);
    }
    col->addStretch(1);
    setAccessibleName(qs(card.accessibility()));
}

void StorageCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen((highlight_ ? OT::accent() : OT::line()).in(this), 1));
    p.setBrush(OT::panel().in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::card, OTRadius::card);
}

StorageView::StorageView(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(static_cast<int>(OTSpace::m));
}

std::string StorageView::vaultPage(const std::string& website) { return website + "/vault"; }

void StorageView::setVaultConnected(std::function<bool()> connected) { vaultConnected() = std::move(connected); }

void StorageView::show(const StorageFacts& facts) {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    cards_.clear();
    rows_.clear();
    const auto plan = StoragePlan::cards(facts, vaultConnected() && vaultConnected()());
    std::vector<QWidget*> rise;
    for (const auto& row : StoragePlan::rows(plan.size())) {
        auto* line = new QWidget;
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(static_cast<int>(OTSpace::m));
        for (int i : row) {
            auto* card = new StorageCard(plan[static_cast<std::size_t>(i)]);
            card->onButton = [this](const std::string& action) { pressed(action); };
            // Cards side by side take the row's height: a shorter one held
            // to its own left an empty hole under it.
            l->addWidget(card, 1);
            cards_.push_back(card);
            rise.push_back(card);
        }
        if (row.size() == 1) l->addWidget(new QWidget, 1);
        column_->addWidget(line);
        rows_.push_back(l);
    }
    column_->addStretch(1);
    fitRows();
    OTMotion::stagger(rise, 8, 0);
}

void StorageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRows();
}

// Two cards side by side when both have their room, else one over the
// other: squeezed side by side, a card's figures ran past the window's edge.
// Their room is the least that cuts nothing (their lines wrap), and not
// below a width that still reads as a card rather than a column of broken
// lines: the width they would like kept two cards apart even in the
// window's opening size.
void StorageView::fitRows() {
    constexpr int readable = 300;
    for (QBoxLayout* row : rows_) {
        int needed = 0;
        int cards = 0;
        for (int i = 0; i < row->count(); ++i)
            if (auto* card = qobject_cast<StorageCard*>(row->itemAt(i)->widget())) {
                needed += std::max(readable, card->minimumSizeHint().width());
                ++cards;
            }
        needed += std::max(0, cards - 1) * row->spacing();
        const auto direction = cards > 1 && needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (row->direction() != direction) row->setDirection(direction);
    }
}

void StorageView::pressed(const std::string& action) {
    if (action == "openTrash" && onOpenTrash) onOpenTrash();
    if (action == "connectGitHub" && onConnectGitHub) onConnectGitHub();
    if (action == "docker" && onDocker) onDocker();
    if (action == "openVault") 
        QDesktopServices::openUrl(QUrl(qs(vaultPage(website ? website() : std::string(AppConfig::builtInWebsite)))));
    if (action == "openBilling") QDesktopServices::openUrl(QUrl(qs(billingPage)));
}
