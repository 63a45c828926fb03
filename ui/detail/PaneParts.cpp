/*
 * Turns finished texts and small page values into widgets, each returned without a parent for the
 * caller to put in a layout. Most labels pass through dressed, which sets wrapping, plain text and
 * the leading alignment, and the bigger pieces (cards, strips, the header row) are put together
 * from the smaller ones. Nothing is remembered between calls, so a changed value needs a new
 * widget. Where a line may break is steered by invisible characters in the shown text; labels
 * treated that way take their accessible name from the untouched text instead.
 */
#include "ui/detail/PaneParts.h"

#include "language/L.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/kit/Kit.h"
#include "ui/text/ReportText.h"
#include "ui/views/Labels.h"
#include "ui/views/rules/ViewRules.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace PaneParts {

namespace {

// A button painted by hand as accent-coloured text, underlined under the pointer. sizeHint and
// paintEvent share the same offsets, so a change to one needs the same change in the other.
class LinkButton final : public QAbstractButton {
public:
    LinkButton(const QString& title, const QString& symbol) : symbol_(symbol) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFont(OTType::system(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The 17 is the 13-wide symbol and a gap of 4; the 2 leaves one unit at either side. With
        // a symbol and text 40 wide the hint is 59: paintEvent starts the text at 18, which leaves
        // 41 for it.
        const int w = fontMetrics().horizontalAdvance(text()) + (symbol_.isEmpty() ? 0 : 17);
        return {w + 2, std::max(18, fontMetrics().height() + 2)};
    }

protected:
    bool event(QEvent* e) override {
        // The underline depends on underMouse at paint time, so entering and leaving must each ask
        // for a repaint. The event still goes on to the base class, which needs it for its own
        // button handling.
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) update();
        return QAbstractButton::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = OT::accentText().in(this);
        double x = 1;
        if (!symbol_.isEmpty()) {
            const QRectF box(x, (height() - 13) / 2.0, 13, 13);
            OTSymbol::paint(p, symbol_, OTMirror::rect(this, box), OTSymbol::Weight::regular, ink);
            x += 17;
        }
        QFont f = font();
        f.setUnderline(underMouse());
        p.setFont(f);
        p.setPen(ink);
        const QRectF textBox(x, 0, width() - x, height());
        p.drawText(OTMirror::rect(this, textBox), Qt::AlignVCenter | Qt::AlignLeading, text());
    }

private:
    QString symbol_;
};

}  // namespace

Ink toneInk(Page::Tone tone) {
    switch (tone) {
        case Page::Tone::ok: return Ink::ok;
        case Page::Tone::warn: return Ink::warn;
        case Page::Tone::danger: return Ink::danger;
        case Page::Tone::info: return Ink::accent;
        // Neutral shares the return below the switch. With no default label, a compiler that
        // checks switches can point out a tone added later.
        case Page::Tone::neutral: break;
    }
    return Ink::text2;
}

// The member at stretchAt takes the spare width and has no alignment, so it fills its cell; the
// others sit at the top at their own height. A negative stretchAt puts the spare width after the
// last member. An index past the end would match no member and add no trailing stretch either, so
// pass a valid index or a negative one.
QWidget* row(const std::vector<QWidget*>& views, int spacing, int stretchAt) {
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const bool stretch = static_cast<int>(i) == stretchAt;
        h->addWidget(views[i], stretch ? 1 : 0, stretch ? Qt::Alignment() : Qt::AlignTop);
    }
    if (stretchAt < 0) h->addStretch(1);
    return holder;
}

namespace {

InkLabel* dressed(InkLabel* l, const QFont& font) {
    l->setFont(font);
    l->setWordWrap(true);
    // Names and paths come from outside the app; as plain text, a name with angle brackets is
    // shown as written instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    // Every line of the pane starts where the language reads from.
    l->setAlignment(UI::leading());
    return l;
}

}  // namespace

InkLabel* text(const std::string& s, const QFont& font, Ink ink) { return dressed(new InkLabel(qs(s), ink), font); }

namespace {

// A zero-width space after each "/" lets a path break between its folders;
// spaces break as they always do. Never inside a word: "DerivedDat" and "a"
// on two lines read as two words.
QString breakableAtSlashes(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        out += s[i];
        // The mark follows the slash, so the slash stays at the end of the upper line: "src/app"
        // can break into "src/" and "app".
        if (s[i] == u'/') out += QChar(0x200B);
    }
    return out;
}

// Word joiners between the characters and no-break spaces for the spaces:
// no break opportunity is left, not even after "/" or "-".
QString unbreakable(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        out += s[i] == u' ' ? QChar(0x00A0) : s[i];
        // A joiner after a high surrogate would split a character stored as two units, so that
        // position is skipped; none follows the last unit. "a-b" grows from three units to five,
        // so the result is for showing only and no longer equals the name it came from.
        if (!s[i].isHighSurrogate() && i + 1 < s.size()) out += QChar(0x2060);
    }
    return out;
}

}  // namespace

InkLabel* anywhere(const std::string& s, const QFont& font, Ink ink) {
    // The label starts empty because the shown text and the spoken one differ: the break marks go
    // into the first only.
    auto* l = text(std::string(), font, ink);
    l->setText(breakableAtSlashes(qs(s)));
    l->setAccessibleName(qs(L::plain(s)));
    return l;
}

namespace {

// A folder's path and its branch: on one line with the separator between
// them when both fit, else the branch on a line of its own without it. A
// separator that wrapped to the start of the second line read as a stray
// bullet before "on main".
class PathAndBranch final : public InkLabel {
public:
    // Begins with the joined form; the choice between the two forms is made in resizeEvent, once a
    // width is known.
    PathAndBranch(const QString& joined, const QString& broken, Ink ink)
        : InkLabel(joined, ink), joined_(joined), broken_(broken) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The label's margin lies inside its contents rectangle, on both sides, and is not
        // available to the text.
        const int room = contentsRect().width() - 2 * margin();
        const QString& shown = fontMetrics().horizontalAdvance(joined_) <= room ? joined_ : broken_;
        if (shown != text()) setText(shown);
        InkLabel::resizeEvent(event);
    }

private:
    QString joined_, broken_;
};

}  // namespace

InkLabel* pathLine(const Page::PathLine& line, const QFont& font, Ink ink) {
    const QString path = breakableAtSlashes(qs(line.path));
    std::string said = line.path;
    InkLabel* l = nullptr;
    if (line.branch.empty()) {
        l = new InkLabel(path, ink);
    } else {
        const QString branch = unbreakable(qs(line.branch));
        // In both forms only the path can wrap, since the separator and the branch are made
        // unbreakable. The line separator character forces the branch onto a new line within the
        // same label.
        l = new PathAndBranch(path + unbreakable(qs(L::separator())) + branch, path + QChar(QChar::LineSeparator) + branch, ink);
        said += L::separator() + line.branch;
    }
    dressed(l, font);
    l->setAccessibleName(qs(L::plain(said)));
    // Its longest unbroken part must not widen the pane.
    l->setMinimumWidth(1);
    return l;
}

QWidget* statusLine(const Page::Line& line) {
    QString symbol = qs(line.symbol);
    QString plain = symbol;
    // "checkmark.circle.fill" becomes "checkmark.circle", which is used only if the kit has it;
    // otherwise the filled name stays. A name without ".fill" comes through unchanged.
    plain.replace(u".fill"_s, QString());
    if (OTSymbol::has(plain)) symbol = plain;
    auto* mark = UI::symbol(symbol, line.ink, 14);
    auto* title = text(line.title, OTType::system(12), Ink::text);
    std::vector<QWidget*> texts{title};
    if (line.detail) texts.push_back(text(*line.detail, OTType::system(11), Ink::text3));
    auto* column = UI::column(texts, 1, UI::Across::full);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(OTSpace::s));
    h->addWidget(mark, 0, Qt::AlignTop);
    h->addWidget(column, 1);
    row->setAccessibleName(qs(line.title));
    return row;
}

QWidget* sectionHead(const std::string& title, QWidget* trailing) {
    auto* head = new QWidget;
    auto* v = new QVBoxLayout(head);
    v->setContentsMargins(0, static_cast<int>(OTSpace::xs), 0, 0);
    v->setSpacing(10);
    v->addWidget(UI::hairline(false));
    // Made without a parent: addLayout below hands it to the outer layout, and its widgets then
    // become children of head.
    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(OTSpace::s));
    row->addWidget(UI::section(title), 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    v->addLayout(row);
    return head;
}

QWidget* badge(const Page::Badge& b) {
    // Indexed by the number behind Page::Tone, so the entries must stand in that enum's order, and
    // a tone added there needs its entry here.
    static constexpr OTTone tones[] = {OTTone::neutral, OTTone::info, OTTone::ok, OTTone::warn, OTTone::danger};
    auto* mark = new OTBadge(qs(b.text), tones[static_cast<int>(b.tone)]);
    // The page's words already carry the right digits; a branch name keeps its own.
    mark->setStringValue(qs(b.text));
    return mark;
}

QWidget* keepRow(const QString& symbol, bool lit, const std::string& title, const std::string& detail, QWidget* badge) {
    // The closure asks for the colours at each paint instead of holding on to them, and captures
    // only the flag by value, so it can outlive this call.
    auto* tile = new OTPaintedView([lit](QPainter& p, const QRectF& bounds) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? OT::accentSoft().now() : OT::sunken().now());
        p.drawRoundedRect(bounds, OTRadius::tiny + 1, OTRadius::tiny + 1);
    });
    tile->setFixedSize(26, 26);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(UI::symbol(symbol, lit ? Ink::accentText : Ink::text2, 14), 0, Qt::AlignCenter);
    auto* titleLabel = text(title, OTType::label(), Ink::text);
    auto* detailLabel = text(detail, OTType::system(11), Ink::text3);
    detailLabel->setToolTip(qs(detail));
    auto* texts = UI::column({titleLabel, detailLabel}, 1, UI::Across::full);
    auto* box = new OTPaintedView([](QPainter& p, const QRectF& bounds) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OT::line().now(), 1));
        p.setBrush(Qt::NoBrush);
        // A pen one unit wide is centred on its path, so the path is moved in by half a unit to
        // keep the whole stroke inside. For bounds 100 wide the path runs from 0.5 to 99.5 and the
        // stroke covers 0 to 100.
        p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::control, OTRadius::control);
    });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(static_cast<int>(OTSpace::s), 7, static_cast<int>(OTSpace::s), 7);
    row->setSpacing(10);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    row->addWidget(texts, 1);
    if (badge) row->addWidget(badge, 0, Qt::AlignVCenter);
    box->setAccessibleName(qs(title));
    return box;
}

QAbstractButton* link(const std::string& title, const QString& symbol) { return new LinkButton(qs(title), symbol); }

QAbstractButton* tickBox(bool on, const std::string& label, std::function<void(bool)> changed) {
    auto* box = new TickBox;
    box->setChecked(on);
    box->setAccessibleName(qs(label));
    // The clicked signal is not sent by setChecked, so neither the starting state nor a later
    // change made in code calls back; a click does, with the new state. An empty function is
    // allowed and leaves a box that just ticks.
    QObject::connect(box, &QAbstractButton::clicked, box, [changed = std::move(changed)](bool checked) {
        if (changed) changed(checked);
    });
    return box;
}

QWidget* readingMark(int size) { return new OTOrbLoader(size, OTOrbLoader::Mode::spin); }

QWidget* inCard(QWidget* content, OTCard::Tone tone, double radius, QMargins margins) {
    auto* card = new OTCard(radius);
    card->setTone(tone);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return card;
}

// The icon, the subtitle and the trailing control must all be given: unlike the trailing view of
// sectionHead, none is tested for null.
QWidget* headerRow(QWidget* icon, const std::string& title, QWidget* subtitle, QWidget* trailing) {
    auto* texts = UI::column({text(title, OTType::heading(), Ink::text), subtitle}, 1, UI::Across::full);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addWidget(texts, 1);
    h->addWidget(trailing, 0, Qt::AlignTop);
    return row;
}

QWidget* factStrip(const std::vector<Page::Fact>& facts) {
    auto* strip = new QWidget;
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    for (const auto& fact : facts) {
        const QFont valueFont = OTType::hasDigits(qs(fact.value)) ? OTType::number(13) : OTType::bodyStrong();
        auto* column = UI::column({text(fact.label, OTType::system(11), Ink::text3), text(fact.value, valueFont, fact.ink)}, 1, UI::Across::full);
        auto* card = inCard(column, OTCard::Tone::sunken, OTRadius::control, QMargins(static_cast<int>(OTSpace::s), 6, 6, 6));
        card->setAccessibleName(qs(fact.label + ": " + fact.value));
        // The same stretch for each card shares the strip's width out evenly, whatever the length
        // of the values.
        h->addWidget(card, 1);
    }
    return strip;
}

// The label flows along with the badges as member 0, so badge k is member k + 1. The rows come
// back without a parent, and the caller must place them. With no badges the label is still
// returned.
std::vector<QWidget*> badgeRows(const std::string& label, const std::vector<Page::Badge>& badges,
                                const std::vector<std::string>& tips, double room) {
    std::vector<QWidget*> members{text(label, OTType::system(11), Ink::text3)};
    // A wrapping label could otherwise be squeezed or widened by its row; fixed, it keeps the hint
    // width that is measured below.
    members.front()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        auto* b = badge(badges[i]);
        // The tips may be fewer than the badges; the badges beyond them get no tooltip.
        if (i < tips.size()) b->setToolTip(qs(tips[i]));
        members.push_back(b);
    }
    std::vector<double> widths;
    for (auto* m : members) widths.push_back(m->sizeHint().width());
    std::vector<QWidget*> rows;
    // The spacing used to work out the rows is the one the rows are then built with. If the two
    // differed, a row judged to fit could come out wider than the room.
    for (const auto& flowRow : TagFlowRules::rows(widths, room, OTSpace::s)) {
        std::vector<QWidget*> inRow;
        for (int i : flowRow) inRow.push_back(members[static_cast<std::size_t>(i)]);
        rows.push_back(row(inRow, static_cast<int>(OTSpace::s)));
    }
    return rows;
}

namespace {

// A name in Latin letters broken at a hyphen inside an Arabic line leaves the
// hyphen on the wrong side of its half ("old/blog -redesign"): in Arabic the
// hyphens of an isolated name do not break; its slashes still do.
QString keepHyphens(QString out) {
    if (!L::isArabic()) return out;
    // Counts the isolates open at this point: U+2068 opens one and U+2069 closes it. A closing
    // mark without an opening one is ignored, so the count cannot fall below zero. Hyphens inside
    // an isolate become U+2011, which looks the same but does not break; those outside are left
    // alone.
    int depth = 0;
    for (auto& c : out) {
        if (c == QChar(0x2068)) ++depth;
        else if (c == QChar(0x2069) && depth > 0) --depth;
        else if (c == u'-' && depth > 0) c = QChar(0x2011);
    }
    return out;
}

// A branch's name is one word: the title wraps before it, never at its "/"
// or "-" ("feature/" over "invoices-v2" reads as two names).
QString keepBranchWhole(QString title, const Recommendation& recommendation) {
    // Only advice about a branch is treated this way, with its first path taken as the branch's
    // name.
    if (recommendation.kind != Recommendation::Kind::branch || recommendation.paths.empty()) return title;
    const QString name = qs(recommendation.paths.front());
    // Replacing an empty string would insert text between all the characters of the title, hence
    // the test.
    if (!name.isEmpty()) title.replace(name, unbreakable(name));
    return title;
}

}  // namespace

QWidget* recommendationCard(const Recommendation& recommendation) {
    const auto card = Report::card(recommendation);
    auto* title = text(std::string(), OTType::system(13, QFont::DemiBold));
    // The order matters: the branch is looked up in the title by its plain name, and in Arabic
    // keepHyphens may change the hyphens that the search has to match.
    title->setText(keepHyphens(keepBranchWhole(qs(card.title), recommendation)));
    title->setAccessibleName(qs(L::plain(card.title)));
    auto* headRow = new QWidget;
    auto* h = new QHBoxLayout(headRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(OTSpace::s));
    h->addWidget(UI::symbol(qs(card.symbol), Ink::text2, 14), 0, Qt::AlignTop);
    h->addWidget(title, 1);
    // The risk and the size stand one over the other: side by side they left
    // the title too narrow for a file name, which then widened the page past
    // the pane's edge.
    auto* trailing = new QVBoxLayout;
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(static_cast<int>(OTSpace::xs));
    const Qt::Alignment end = Qt::AlignTrailing | Qt::AlignTop;
    trailing->addWidget(badge(card.risk), 0, end);
    if (!card.amount.empty()) {
        auto* amount = text(card.amount, OTType::number(12, QFont::Medium), Ink::accentText);
        // Undoes the wrapping that text switches on, so the amount stays on one line.
        amount->setWordWrap(false);
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        trailing->addWidget(amount, 0, end);
    }
    // Takes up the height left beside a title of several lines, so the risk and the amount stay
    // together at the top.
    trailing->addStretch(1);
    h->addLayout(trailing);
    std::vector<QWidget*> lines{headRow, text(card.detail, OTType::system(12), Ink::text2)};
    for (const auto& e : card.evidence)
        lines.push_back(row({UI::symbol(u"checkmark"_s, Ink::ok, 10), text(e, OTType::system(11), Ink::text2)},
                            static_cast<int>(OTSpace::s), 1));
    if (card.paths) lines.push_back(text(*card.paths, OTType::mono(11), Ink::text3));
    lines.push_back(text(card.action, OTType::system(11), Ink::text));
    auto* column = UI::column(lines, static_cast<int>(OTSpace::xs), UI::Across::full);
    // Index 1 lies between the head row and the detail. The column already spaces its lines by xs,
    // so adding s - xs makes this one gap s. The cast is unchecked and relies on UI::column using
    // a QVBoxLayout.
    static_cast<QVBoxLayout*>(column->layout())->insertSpacing(1, static_cast<int>(OTSpace::s - OTSpace::xs));
    auto* box = inCard(column, OTCard::Tone::sunken, OTRadius::small,
                       QMargins(static_cast<int>(OTSpace::l), static_cast<int>(OTSpace::m), static_cast<int>(OTSpace::l),
                                static_cast<int>(OTSpace::m)));
    box->setAccessibleName(qs(card.title));
    return box;
}

}  // namespace PaneParts
