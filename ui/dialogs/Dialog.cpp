/*
 * Builds the parts a dialog is put together from: headings, button rows, notes, warnings and
 * grouped lists of rows. The builders return widgets without a parent, which the caller must place
 * in a layout to give them an owner. Most wording passes through text, so font, ink and reading
 * side are set in one place. itemList turns its items into rows and hands them to group; group and
 * scrollingGroup both end in groupCard, which wraps header, rows and footer in bands.
 */
#include "ui/dialogs/Dialog.h"

#include "language/L.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/MoreBelow.h"
#include "ui/views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace Dialog {

namespace {

// Texts arrive finished in the interface language (names keep their own
// digits), so labels show them as they are, from the side the language
// reads from.
InkLabel* text(const std::string& s, const QFont& font, Ink ink, bool wraps) {
    auto* label = new InkLabel(qs(s), ink);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setAlignment(UI::leading());
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// heading uses this to choose the number font for titles that contain a digit in either script.
bool hasDigits(const std::string& s) {
    // ASCII and Arabic-Indic digits (U+0660..U+0669 are D9 A0..D9 A9 in UTF-8).
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The cast matters: the bytes of Arabic text are negative where char is signed, and
        // isdigit is undefined for such values.
        if (std::isdigit(static_cast<unsigned char>(s[i]))) return true;
        if (static_cast<unsigned char>(s[i]) == 0xD9 && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + 1]);
            if (next >= 0xA0 && next <= 0xA9) return true;
        }
    }
    return false;
}

QWidget* symbolOf(const QString& name, const OT::Pair& color, double size) {
    // The lambda keeps its own copies of the name and the color pair and asks for color.now() at
    // each paint, so a change of appearance shows with the next repaint.
    auto* view = new OTPaintedView([name, color, size](QPainter& p, const QRectF& bounds) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(bounds.center().x() - size / 2, bounds.center().y() - size / 2, size, size);
        OTSymbol::paint(p, name, box, OTSymbol::Weight::regular, color.now());
    });
    // One point is left free on each side of the symbol for its soft edges: a size of 15 gives a
    // view of 17.
    view->setFixedSize(static_cast<int>(size) + 2, static_cast<int>(size) + 2);
    return view;
}

QHBoxLayout* hbox(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The symbol beside a label, top-aligned (the label's first line and the
// symbol share a baseline closely enough at these sizes).
QWidget* symbolLine(const std::string& s, const QString& symbol, const OT::Pair& color, int width) {
    auto* line = new QWidget;
    auto* row = hbox(line, 8);
    auto* icon = symbolOf(symbol, color, 15);
    auto* label = text(s, OTType::label(), Ink::text2, true);
    label->setMaximumWidth(width);
    // Keeps only the horizontal half of the leading alignment and sets the vertical half to the
    // top, so the text starts level with the icon even when the row is taller.
    label->setAlignment((UI::leading() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The label stays a plain layout item, so the row takes the height of its
    // wrapped lines (an aligned item gets only its one-line size hint); the
    // stretch after it takes what the cap leaves over, so a capped label
    // stays beside its icon instead of drifting to the middle of a wide row.
    row->addWidget(label, 1);
    row->addStretch(0);
    return line;
}

// Wraps views in one filled strip of a group card. The top flag says which side carries the
// dividing line: the footer has it above, the header and the rows below.
QWidget* band(const std::vector<QWidget*>& views, bool sunken, bool top) {
    auto* filled = new FilledView(sunken ? OT::sunken() : OT::panel(), top ? edgeTop : edgeBottom);
    auto* row = hbox(filled, 8);
    const int vertical = sunken ? 7 : 6;
    row->setContentsMargins(12, vertical, 12, vertical);
    // A single view is stretched over the whole band. Several views get no stretch, which leaves
    // the spare width to whichever has an expanding size policy, such as the header's spacer.
    for (auto* v : views) row->addWidget(v, views.size() == 1 ? 1 : 0);
    return filled;
}

// A card that clips its bands to the rounded corners.
class GroupCard final : public OTCard {
public:
    GroupCard() : OTCard(10) { setTone(Tone::panel); }

protected:
    // The mask is in the widget's own coordinates and does not follow its size, so it is cut again
    // at each resize; a card that grew would otherwise stay clipped to its former outline.
    void resizeEvent(QResizeEvent* event) override {
        OTCard::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

QWidget* tile(const QString& symbol, int size) {
    auto* view = new OTPaintedView([symbol, size](QPainter& p, const QRectF& bounds) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(bounds, 10, 10);
        p.fillPath(path, OT::accentSoft().now());
        // The symbol takes just under half of the tile: in the 36-point tile of a heading it is
        // about 17 points, centered.
        const double s = 0.47 * size;
        const QRectF box(bounds.center().x() - s / 2, bounds.center().y() - s / 2, s, s);
        OTSymbol::paint(p, symbol, box, OTSymbol::Weight::regular, OT::accentText().now());
    });
    view->setFixedSize(size, size);
    return view;
}

QWidget* heading(const std::string& title, const std::string& detail, int width, const QString& symbol) {
    auto* stack = new QWidget;
    auto* row = hbox(stack, 12);
    // The 48 is the tile's 36 points plus the row's spacing of 12, so a heading keeps its total
    // width with or without a symbol: at 400 the labels get 352 beside a tile.
    const int labelWidth = symbol.isEmpty() ? width : width - 48;
    auto* titleLabel = text(title, hasDigits(title) ? OTType::number(15) : OTType::heading(), Ink::text, true);
    titleLabel->setObjectName(titleID);
    titleLabel->setMaximumWidth(labelWidth);
    auto* detailLabel = text(detail, OTType::body(), Ink::text2, true);
    detailLabel->setObjectName(detailID);
    detailLabel->setMaximumWidth(labelWidth);
    // An empty detail is hidden, not left out, so the label can still be found under detailID.
    detailLabel->setVisible(!detail.empty());
    auto* texts = new QWidget;
    auto* col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(titleLabel);
    col->addWidget(detailLabel);
    if (!symbol.isEmpty()) row->addWidget(tile(symbol, 36), 0, Qt::AlignTop);
    row->addWidget(texts, 1);
    return stack;
}

// The stretch keeps the leading widget at the start of the row and pushes the buttons to its end;
// without a leading widget the buttons are still at the end. They appear in the order given.
QWidget* buttons(const std::vector<QWidget*>& buttons, QWidget* leading) {
    auto* row = new QWidget;
    row->setObjectName(buttonsID);
    auto* layout = hbox(row, 8);
    if (leading) layout->addWidget(leading);
    layout->addStretch(1);
    for (auto* button : buttons) layout->addWidget(button);
    return row;
}

// The width limits the text alone; the icon, the gap and the card's margins come on top of it.
QWidget* warning(const std::string& s, const OT::Pair& color, const QString& symbol, int width) {
    auto* card = new OTCard(8);
    card->setTone(OTCard::Tone::sunken);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(symbolLine(s, symbol, color, width));
    return card;
}

QWidget* note(const std::string& s, const QString& symbol, const OT::Pair& color, int width) {
    return symbolLine(s, symbol, color, width);
}

QWidget* itemList(const std::vector<Item>& items, int limit, const std::vector<std::string>& reasons,
                  const std::optional<Header>& header) {
    // Raised to zero before the cast to an unsigned size, where -1 would become a huge number and
    // list everything. With a limit of 5 and 8 items, five rows are made and the footer says "and
    // 3 more"; with 0 only the footer remains.
    limit = std::max(limit, 0);
    const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(limit), items.size());
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < shown; ++i) {
        const Item& item = items[i];
        auto* rowView = new QWidget;
        auto* row = hbox(rowView, 8);
        auto* texts = new QWidget;
        auto* col = new QVBoxLayout(texts);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(1);
        col->addWidget(text(item.title, OTType::bodyStrong(), Ink::text, true));
        auto* detail = text(item.detail, OTType::small(), Ink::text3, true);
        // Reasons are matched to items by position, and the list may be shorter: items beyond its
        // end show their detail without a checkmark. An item with a reason keeps this line even
        // when its detail is empty.
        if (i < reasons.size()) {
            auto* line = new QWidget;
            auto* lineRow = hbox(line, 4);
            lineRow->addWidget(symbolOf(QStringLiteral("checkmark"), OT::ok(), 10));
            lineRow->addWidget(detail);
            lineRow->addWidget(text(reasons[i], OTType::small(), Ink::text3, true), 1);
            col->addWidget(line);
        } else if (!item.detail.empty()) {
            col->addWidget(detail);
        } else {
            // No layout has taken the label in this branch, so nothing else would free it.
            delete detail;
        }
        // The value does not wrap and gets no stretch, so a long title breaks into lines beside it
        // instead of squeezing it.
        auto* value = text(item.value, OTType::number(12, QFont::Medium), Ink::text2, false);
        row->addWidget(texts, 1);
        row->addWidget(value, 0);
        rows.push_back(rowView);
    }
    std::optional<std::vector<QWidget*>> footer;
    if (items.size() > shown) {
        const auto more = static_cast<std::int64_t>(items.size() - shown);
        footer = std::vector<QWidget*>{
            text(L::format("and {0} more", "و{0} أخرى", {L::number(more)}), OTType::small(), Ink::text3, false)};
    }
    return group(rows, header, footer);
}

namespace {

QWidget* groupCard(const std::vector<QWidget*>& rows, const std::optional<Header>& header,
                   const std::optional<std::vector<QWidget*>>& footer, bool scrolls) {
    auto* card = new GroupCard;
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (header) {
        auto* left = text(header->first, OTType::overline(), Ink::text3, false);
        auto* right = text(header->second, OTType::overline(), Ink::text3, false);
        auto* spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        stack->addWidget(band({left, spacer, right}, true, false));
    }
    // Rows go to rowStack, while header and footer go to stack. When the card scrolls, rowStack is
    // the layout inside the scroll area, so the header stays in place above the moving rows.
    QVBoxLayout* rowStack = stack;
    if (scrolls) {
        auto* inner = new QWidget;
        rowStack = new QVBoxLayout(inner);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(0);
        auto* box = new QScrollArea;
        box->setObjectName(rowsBoxID);
        box->setFrameShape(QFrame::NoFrame);
        box->setWidgetResizable(true);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        UI::selfHidingScrollBars(box);
        UI::moreBelowCue(box);
        // The viewport and the widget inside it are both kept from filling their background, so
        // the card's own tone shows behind the rows.
        box->viewport()->setAutoFillBackground(false);
        box->setWidget(inner);
        inner->setAutoFillBackground(false);  // the scroll area turned it on
        stack->addWidget(box);
    }
    std::vector<QWidget*> bands;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* b = band({rows[i]}, false, false);
        // The last row drops its line, because below it comes either the card's edge or a footer
        // that draws its own line on top. The cast holds because band always makes a FilledView.
        if (i + 1 == rows.size()) static_cast<FilledView*>(b)->setEdges(0);
        rowStack->addWidget(b);
        bands.push_back(b);
    }
    if (footer) stack->addWidget(band(*footer, true, true));
    // Runs once control is back in the event loop, which gives the caller time to place the card
    // first. The card is the timer's context, so if it is destroyed before that, the stored band
    // pointers are not touched.
    QTimer::singleShot(0, card, [bands] { OTMotion::stagger(bands, 6, 0); });
    return card;
}

}  // namespace

QWidget* group(const std::vector<QWidget*>& rows, const std::optional<Header>& header,
               const std::optional<std::vector<QWidget*>>& footer) {
    return groupCard(rows, header, footer, false);
}

QWidget* scrollingGroup(const std::vector<QWidget*>& rows, const std::optional<Header>& header) {
    return groupCard(rows, header, std::nullopt, true);
}

OTButton* closeButton(const std::string& title, bool primary) {
    auto* button = new OTButton(qs(title), primary ? OTButton::Kind::primary : OTButton::Kind::secondary);
    // The search for the modal happens at the click, since the button has no parent yet when it is
    // made. It climbs from parent to parent and closes the nearest Modal only, leaving an outer
    // one open; outside a modal the click does nothing.
    QObject::connect(button, &OTButton::clicked, button, [button] {
        for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
            if (auto* modal = qobject_cast<Modal*>(w)) {
                modal->closeModal();
                return;
            }
    });
    return button;
}

}  // namespace Dialog
