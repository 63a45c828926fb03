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
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::string StorageView::vaultPage(const std::string& website) { return website + "/vault"; }

void StorageView::show(const StorageFacts& facts) {
    for (auto* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    const auto plan = StoragePlan::cards(facts, vaultConnected && vaultConnected());
    std::vector<QWidget*> rise;
    for (const auto& shown : plan) {
        auto* card = new StorageCard(shown, this);
        card->onButton = [this](const std::string& action) { pressed(action); };
        cards_.push_back(card);
        rise.push_back(card);
    }
    place();
    for (auto* card : cards_) card->show();
    updateGeometry();
    OTMotion::stagger(rise, 8, 0);
}

namespace {
int cardHeight(const StorageCard* card, int width) {
    return std::max(card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height(),
                    card->minimumSizeHint().height());
}
}  // namespace

// Two columns when each card has its room in one, else one card over the
// other: squeezed side by side, a card's figures ran past the window's edge.
// A card's room is the least that cuts nothing (its lines wrap), and not
// below a width that still reads as a card rather than a column of broken
// lines: the width a card would like kept two apart even in the window's
// opening size. In two columns each card ends at its own height (cards
// sharing a row's height left a hole inside the shorter one, under GitHub),
// and the cards keep their order down each column, split between the two
// so the page is as short as it can be: the first two cards lead, and of
// splits as short, the one closest to taking them in turn.
std::vector<QRect> StorageView::pack(int width) const {
    constexpr int readable = 300;
    const int gap = static_cast<int>(OTSpace::m);
    int needed = 0;
    for (const auto* card : cards_) needed = std::max({needed, readable, card->minimumSizeHint().width()});
    std::vector<QRect> out;
    const std::size_t n = cards_.size();
    const bool twoColumns = n > 1 && 2 * needed + gap <= width;
    if (!twoColumns) {
        int y = 0;
        for (const auto* card : cards_) {
            const int h = cardHeight(card, width);
            out.emplace_back(0, y, width, h);
            y += h + gap;
        }
        return out;
    }
    const int first = (width - gap) / 2;
    const int columnX[2] = {0, first + gap};
    const int columnWidth[2] = {first, width - gap - first};
    std::vector<int> heights[2];
    for (int c : {0, 1})
        for (const auto* card : cards_) heights[c].push_back(cardHeight(card, columnWidth[c]));
    // Bit i set: card i in the second column. The first two cards head the
    // two columns; a page has a handful of cards, so every split is tried.
    auto tall = [&](unsigned split) {
        int bottom[2] = {0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const int c = (split >> i) & 1u;
            bottom[c] += heights[c][i] + (bottom[c] > 0 ? gap : 0);
        }
        return std::max(bottom[0], bottom[1]);
    };
    auto outOfTurn = [&](unsigned split) {
        int count = 0;
        for (std::size_t i = 0; i < n; ++i) count += static_cast<int>(((split >> i) & 1u) != (i & 1u));
        return count;
    };
    unsigned best = 0;
    for (std::size_t i = 0; i < n; ++i) best |= static_cast<unsigned>(i & 1u) << i;  // in turn
    if (n <= 12) {
        for (unsigned split = 2; split < (1u << n); split += 4) {
            const int a = tall(split), b = tall(best);
            if (a < b || (a == b && outOfTurn(split) < outOfTurn(best))) best = split;
        }
    }
    int bottom[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const int c = static_cast<int>((best >> i) & 1u);
        out.emplace_back(columnX[c], bottom[c], columnWidth[c], heights[c][i]);
        bottom[c] += heights[c][i] + gap;
    }
    return out;
}

int StorageView::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : pack(width)) bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

QSize StorageView::sizeHint() const {
    const int w = width() > 0 ? width() : 680;
    return {w, heightForWidth(w)};
}

QSize StorageView::minimumSizeHint() const {
    int w = 0;
    for (const auto* card : cards_) w = std::max(w, card->minimumSizeHint().width());
    return {w, 0};
}

void StorageView::place() {
    const auto where = pack(width());
    for (std::size_t i = 0; i < cards_.size(); ++i)
        cards_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), where[i]));
}

void StorageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// A card whose text changed size (its fonts came with the style) asks its
// parent to lay out again; the page has no layout, so it does that here.
bool StorageView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::event(event);
}

void StorageView::pressed(const std::string& action) {
    if (action == "openTrash" && onOpenTrash) onOpenTrash();
    if (action == "connectGitHub" && onConnectGitHub) onConnectGitHub();
    if (action == "docker" && onDocker) onDocker();
    if (action == "openVault") 
        QDesktopServices::openUrl(QUrl(qs(vaultPage(website ? website() : std::string(AppConfig::builtInWebsite)))));
    if (action == "openBilling") QDesktopServices::openUrl(QUrl(qs(billingPage)));
}
