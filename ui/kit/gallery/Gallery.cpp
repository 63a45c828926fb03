/*
 * Builds the UI kit's gallery pages and lists them by name in one table. Each page function here
 * opens a Sheet, fills its rows or its column with new widgets put into fixed states, and returns
 * the widget that done() gives back. makePage() runs the function of one table entry and only then
 * sets direction, look and size on the result. Words are chosen by tr2() while a page is being
 * built, so the language has to be set before makePage() is called; its arabic flag turns the
 * direction only.
 */
#include "Gallery.h"
#include "GalleryParts.h"

#include "language/L.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <cmath>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace gallery {

using detail::caption;
using detail::chromePage;
using detail::hoverOn;
using detail::networkOrbPage;
using detail::pageSize;
using detail::rowsPage;
using detail::Sheet;
using detail::tr2;

namespace {

// Shows one row per button kind, then icon buttons and chips. States are set straight on the
// widgets, and hoverOn() gives the hovered look without a pointer, so the same page comes out
// every time.
QWidget* buttonsPage() {
    Sheet s;
    // Holds both languages as plain text and leaves the choice to tr2() in the loop, so each build
    // of the page picks its words anew.
    struct KindRow {
        OTButton::Kind kind;
        const char* en;
        const char* ar;
    };
    const KindRow kinds[] = {
        {OTButton::Kind::primary, "Primary", "أساسي"},
        {OTButton::Kind::secondary, "Secondary", "ثانوي"},
        {OTButton::Kind::quiet, "Quiet", "هادئ"},
        {OTButton::Kind::danger, "Danger", "خطر"},
    };
    for (const KindRow& k : kinds) {
        auto* line = s.row(tr2(k.en, k.ar));
        line->addWidget(new OTButton(tr2("Free up space", "حرّر المساحة"), k.kind, OTButton::Size::small));
        line->addWidget(new OTButton(tr2("Free up space", "حرّر المساحة"), k.kind, OTButton::Size::regular, u"sparkles"_sym));
        line->addWidget(new OTButton(tr2("Move to Trash", "انقل إلى سلة المهملات"), k.kind, OTButton::Size::large, u"trash"_sym));
        // Size and symbol are left at their defaults here, so this button differs from its
        // neighbours in more than the hover.
        auto* hovered = new OTButton(tr2("Hovered", "تحت المؤشر"), k.kind);
        hoverOn(hovered);
        line->addWidget(hovered);
        auto* off = new OTButton(tr2("Disabled", "معطّل"), k.kind, OTButton::Size::regular, u"lock"_sym);
        off->setEnabled(false);
        line->addWidget(off);
    }
    auto* icons = s.row(tr2("Icon buttons: rest, hovered, lit, disabled, 24 and 32", "أزرار الرموز: عادي، تحت المؤشر، مُضاء، معطّل، ٢٤ و٣٢"));
    // The first four icon buttons give no size and show the default; the last two pass 24 and 32,
    // the figures named in the caption.
    icons->addWidget(new OTIconButton(u"magnifyingglass"_sym, tr2("Search", "ابحث")));
    auto* hi = new OTIconButton(u"arrow.clockwise"_sym, tr2("Scan again", "افحص مجددًا"));
    hoverOn(hi);
    icons->addWidget(hi);
    auto* lit = new OTIconButton(u"sparkles"_sym, tr2("Suggestions", "اقتراحات"));
    lit->setLit(true);
    icons->addWidget(lit);
    auto* dim = new OTIconButton(u"trash"_sym, tr2("Move to Trash", "انقل إلى سلة المهملات"));
    dim->setEnabled(false);
    icons->addWidget(dim);
    icons->addWidget(new OTIconButton(u"folder.badge.plus"_sym, tr2("Add a folder", "أضف مجلدًا"), 24));
    icons->addWidget(new OTIconButton(u"clock.arrow.circlepath"_sym, tr2("History", "السجل"), 32));
    auto* chips = s.row(tr2("Chips: off, on, hovered, with symbols", "الشرائح: متوقفة، مفعّلة، تحت المؤشر، مع رموز"));
    chips->addWidget(new OTChip(tr2("All", "الكل")));
    // Turned on by a direct call, as nothing here is connected to a click. The chips are separate
    // widgets, so turning this one on does not touch the chip before it.
    auto* on = new OTChip(tr2("Node", "Node"), u"curlybraces"_sym);
    on->setOn(true);
    chips->addWidget(on);
    auto* hc = new OTChip(tr2("Swift", "Swift"), u"swift"_sym);
    hoverOn(hc);
    chips->addWidget(hc);
    chips->addWidget(new OTChip(tr2("Not pushed", "غير مرفوع"), u"icloud.and.arrow.up"_sym));
    chips->addWidget(new OTChip(tr2("12 projects", "١٢ مشروعًا")));
    return s.done();
}

// Each control gets the titles, optional symbols and the chosen index. Indexes start at 0, so the
// 2 in the second row means the third title, Month.
QWidget* segmentedPage() {
    Sheet s;
    const QStringList periods{tr2("Day", "يوم"), tr2("Week", "أسبوع"), tr2("Month", "شهر"), tr2("Year", "سنة")};
    s.row(tr2("First segment chosen", "الجزء الأول مختار"))->addWidget(new OTSegmented(periods, std::nullopt, 0));
    s.row(tr2("Third segment chosen", "الجزء الثالث مختار"))->addWidget(new OTSegmented(periods, std::nullopt, 2));
    // none is passed where an index would go, to show a control that starts with no choice.
    s.row(tr2("Nothing chosen", "لا شيء مختار"))->addWidget(new OTSegmented(periods, std::nullopt, OTSegmented::none));
    // The titles come from OT::title(), so they follow the names the kit gives its looks. The
    // symbols are listed in the same order: globe for system, sparkles for light, moon for dark.
    // Index 1 therefore chooses light.
    const QStringList looks{OT::title(OT::Look::system), OT::title(OT::Look::light), OT::title(OT::Look::dark)};
    std::vector<std::optional<QString>> symbols{u"globe"_sym, u"sparkles"_sym, u"moon"_sym};
    s.row(tr2("With symbols", "مع رموز"))->addWidget(new OTSegmented(looks, symbols, 1));
    // One symbol for three titles, to show that a shorter list is accepted: there is a folder for
    // the first title and no entry for Vault or Archive.
    std::vector<std::optional<QString>> fewer{u"folder"_sym};
    s.row(tr2("Fewer symbols than titles", "رموز أقل من العناوين"))
        ->addWidget(new OTSegmented({tr2("Folders", "المجلدات"), tr2("Vault", "Vault"), tr2("Archive", "الأرشيف")}, fewer, 0));
    return s.done();
}

QWidget* surfacesPage() {
    Sheet s;
    auto* cards = s.row(tr2("Glass view and card tones", "الزجاج ونغمات البطاقات"));
    // Fixes the size, installs a layout and returns that layout, so the caller can add a label in
    // the same statement. Use it once per widget, because Qt refuses a second layout on a widget
    // that already has one.
    auto sized = [](QWidget* w) {
        w->setFixedSize(150, 90);
        auto* inner = new QVBoxLayout(w);
        inner->setContentsMargins(OTSpace::m, OTSpace::m, OTSpace::m, OTSpace::m);
        return inner;
    };
    auto* glass = new OTGlassView(14);
    sized(glass)->addWidget(OTLabel(tr2("Glass", "زجاج"), OTType::bodyStrong()));
    cards->addWidget(glass);
    struct ToneRow {
        OTCard::Tone tone;
        const char* en;
        const char* ar;
    };
    for (const ToneRow& t : {ToneRow{OTCard::Tone::panel, "Panel", "لوحة"}, ToneRow{OTCard::Tone::raised, "Raised", "مرتفعة"},
                             ToneRow{OTCard::Tone::sunken, "Sunken", "غائرة"}}) {
        auto* card = new OTCard(14);
        card->setTone(t.tone);
        sized(card)->addWidget(OTLabel(tr2(t.en, t.ar), OTType::bodyStrong()));
        cards->addWidget(card);
    }
    auto* floats = s.row(tr2("Floating cards: the small and the large shadow", "بطاقات عائمة: الظل الصغير والظل الكبير"));
    floats->setSpacing(OTSpace::xl);
    // The level picks both the shadow and the words: 2 is below 3 and reads Floating, 3 reads
    // Floating higher. Another level in this list would need its own words.
    for (int level : {2, 3}) {
        auto* floating = new OTCard(14);
        floating->setTone(OTCard::Tone::raised);
        sized(floating)->addWidget(OTLabel(level < 3 ? tr2("Floating", "عائمة") : tr2("Floating higher", "عائمة أعلى"), OTType::bodyStrong()));
        // Replaces the 150 by 90 that sized() has just set. The lower card keeps its layout and
        // margins.
        floating->setFixedSize(150, 56);
        floats->addWidget(floating);
        // Comes last, once the tone, the final size and the place in the row are settled.
        OTMotion::floatUp(floating, level);
    }
    auto* tints = s.row(tr2("Tinted views, painted view and dots", "مساحات ملوّنة ورسم ونقاط"));
    for (auto* t : {new OTTintedView(OT::accentSoft(), 10, std::nullopt), new OTTintedView(OT::sunken(), 10, OT::line2()),
                    new OTTintedView(OT::ok(), 5, std::nullopt)}) {
        // The dot is told apart by its light colour, not by its position. The third tint matches
        // ok() and gets 10 by 10, which its radius of 5 turns into a circle; the others get 90 by
        // 44. A tint sharing that light colour would shrink to a dot as well.
        t->setFixedSize(t->color().light == OT::ok().light ? QSize(10, 10) : QSize(90, 44));
        tints->addWidget(t);
    }
    // The colours are asked for inside the paint function, because makePage() sets the look after
    // the page is built and a colour fetched here would be too early. In a 48 by 48 area the
    // circle is 40 across and the checkmark gets a 20 pixel square.
    auto* painted = new OTPaintedView([](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(OT::accent().now());
        p.drawEllipse(r.adjusted(4, 4, -4, -4));
        OTSymbol::paint(p, u"checkmark"_sym, r.adjusted(14, 14, -14, -14), OTSymbol::Weight::bold, OT::onAccent().now());
    });
    painted->setFixedSize(48, 48);
    tints->addWidget(painted);
    auto* dots = new OTDots;
    dots->setFixedSize(48, 8);
    tints->addWidget(dots);
    auto* header = s.row(tr2("App header", "ترويسة التطبيق"));
    header->addWidget(new OTAppHeader(u"Ostrel Zoru"_s));
    auto* empties = s.row(tr2("Empty states", "حالات فارغة"));
    // The two boxes have the same height but different widths, 440 and 220, so the texts are seen
    // with much and with little room. Only the first passes a button; the second shows the state
    // with no action.
    auto* box1 = new OTCard(14);
    box1->setFixedSize(440, 230);
    auto* l1 = new QVBoxLayout(box1);
    l1->addWidget(new OTEmptyState(u"folder.badge.questionmark"_sym, tr2("No projects yet", "لا مشاريع بعد"),
                                   tr2("Add a folder where you keep your code and Ostrel Zoru will find the projects in it.",
                                       "أضف مجلدًا تحفظ فيه شيفرتك وسيجد Ostrel Zoru المشاريع التي فيه."),
                                   new OTButton(tr2("Add a folder", "أضف مجلدًا"), OTButton::Kind::primary,
                                                OTButton::Size::regular, u"folder.badge.plus"_sym)));
    empties->addWidget(box1);
    auto* box2 = new OTCard(14);
    box2->setFixedSize(220, 230);
    auto* l2 = new QVBoxLayout(box2);
    l2->addWidget(new OTEmptyState(u"trash"_sym, tr2("The Trash is empty", "سلة المهملات فارغة"),
                                   tr2("Nothing moved by Ostrel Zoru is waiting here.", "لا شيء نقله Ostrel Zoru ينتظر هنا.")));
    empties->addWidget(box2);
    return s.done();
}

QWidget* typePage() {
    Sheet s;
    // The size in each name is typed by hand and not read from the font, so a change to a font
    // size in the kit needs the matching change here.
    struct Row {
        QFont font;
        const char* name;
    };
    const Row rows[] = {{OTType::hero(), "hero 28"},    {OTType::page(), "page 22"},   {OTType::title(), "title 17"},
                        {OTType::heading(), "heading 15"}, {OTType::lede(), "lede 14"}, {OTType::body(), "body 13"},
                        {OTType::bodyStrong(), "bodyStrong 13"}, {OTType::label(), "label 12"}, {OTType::small(), "small 11"}};
    for (const Row& r : rows) {
        auto* line = new QHBoxLayout;
        auto* tag = OTLabel(QString::fromLatin1(r.name), OTType::mono(11), OT::text3(), 1);
        // The same width for each tag makes the samples start on one line, whatever the length of
        // the name. The sample takes the rest of the row through its stretch of 1.
        tag->setFixedWidth(130);
        line->addWidget(tag);
        line->addWidget(OTLabel(tr2("Freed 2.4 GB from 12 projects", "تم تحرير ٢٫٤ غيغابايت من ١٢ مشروعًا"), r.font, OT::text(), 1), 1);
        s.column->addLayout(line);
    }
    s.column->addWidget(caption(tr2("Recent projects", "المشاريع الأخيرة")));
    auto* brand = new QHBoxLayout;
    // brandName() is given the text as well as the size, so pass it the same string that the label
    // shows.
    brand->addWidget(OTLabel(u"Ostrel Zoru"_s, OTType::brandName(u"Ostrel Zoru"_s, 26), OT::text(), 1));
    brand->addWidget(OTLabel(u"git branch -d release-2"_s, OTType::mono(13), OT::accentText(), 1));
    // A figure inside a sentence is written out in each translation. This one stands alone with no
    // translation, so it goes through L::digits() instead.
    brand->addWidget(OTLabel(QString::fromStdString(L::digits("1,234,567")), OTType::number(20), OT::text(), 1));
    brand->addStretch(1);
    s.column->addLayout(brand);
    auto* tones = s.row(tr2("Text colours", "ألوان النص"));
    // Stores the address of a colour pair, which needs OT's colour functions to return references
    // to lasting objects. The label is then given the whole pair, not one colour already resolved
    // for a look.
    struct Ink {
        const OT::Pair* pair;
        const char* en;
        const char* ar;
    };
    for (const Ink& i : {Ink{&OT::text(), "Primary", "أساسي"}, Ink{&OT::text2(), "Secondary", "ثانوي"},
                         Ink{&OT::text3(), "Tertiary", "ثالثي"}, Ink{&OT::accentText(), "Accent", "مميّز"},
                         Ink{&OT::okText(), "Safe to remove", "آمن للحذف"}, Ink{&OT::warnText(), "Not pushed", "غير مرفوع"},
                         Ink{&OT::dangerText(), "In use", "قيد الاستخدام"}}) {
        tones->addWidget(OTLabel(tr2(i.en, i.ar), OTType::bodyStrong(), *i.pair, 1));
    }
    return s.done();
}

// Lays the swatches out four to a row, each a tinted chip with its name in code style. The names
// are typed beside the pointers and shown untranslated, so a colour renamed in the kit needs both
// halves of its entry changed.
QWidget* paletteSwatches() {
    struct Swatch {
        const char* name;
        const OT::Pair* pair;
    };
    // Built once, on the first call, and kept for the rest of the run. It holds only addresses, so
    // the pairs must live as long as the table.
    static const Swatch swatches[] = {
        {"accent", &OT::accent()}, {"accentHover", &OT::accentHover()}, {"accentSoft", &OT::accentSoft()},
        {"accentText", &OT::accentText()}, {"onAccent", &OT::onAccent()}, {"deep", &OT::deep()},
        {"background", &OT::background()}, {"panel", &OT::panel()}, {"raised", &OT::raised()},
        {"sunken", &OT::sunken()}, {"line", &OT::line()}, {"line2", &OT::line2()}, {"fill", &OT::fill()},
        {"hover", &OT::hover()}, {"press", &OT::press()}, {"text", &OT::text()}, {"text2", &OT::text2()},
        {"text3", &OT::text3()}, {"ok", &OT::ok()}, {"warn", &OT::warn()}, {"danger", &OT::danger()},
        {"record", &OT::record()}, {"okText", &OT::okText()}, {"warnText", &OT::warnText()},
        {"dangerText", &OT::dangerText()}, {"shadow", &OT::shadow()},
    };
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(OTSpace::s);
    int i = 0;
    for (const Swatch& s : swatches) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        // The outline keeps a chip visible when its colour is close to the page behind it.
        auto* chip = new OTTintedView(*s.pair, 8, OT::line());
        chip->setFixedSize(44, 30);
        row->addWidget(chip);
        row->addWidget(OTLabel(QString::fromLatin1(s.name), OTType::mono(12), OT::text2(), 1), 1);
        // Division gives the row and the remainder the column. The 26 entries fill six rows and
        // leave two over: the last one, index 25, lands in row 6, column 1, counting from 0.
        layout->addWidget(cell, i / 4, i % 4);
        ++i;
    }
    return grid;
}

// Shows the swatches first, then the blend colours on their own backdrop, since those are meant to
// be seen over it and not on the plain page.
QWidget* palettePage() {
    Sheet s;
    s.column->addWidget(caption(tr2("Palette", "لوحة الألوان")));
    s.column->addWidget(paletteSwatches());
    s.column->addWidget(caption(tr2("Blend surfaces", "أسطح الدمج")));
    auto* blend = new QWidget;
    blend->setFixedHeight(230);
    OTBlendBackdrop::fill(blend);
    auto* row = new QHBoxLayout(blend);
    row->setContentsMargins(OTSpace::xl, OTSpace::xl, OTSpace::xl, OTSpace::xl);
    // Kept in a variable because the label and the font call both need it; figure() has to be
    // given the very text that is drawn.
    const QString freed = QString::fromStdString(L::digits("2.4 GB"));
    auto* card = new OTCard(14);
    card->setTone(OTCard::Tone::glass);
    card->setFixedSize(300, 170);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(OTSpace::l, OTSpace::l, OTSpace::l, OTSpace::l);
    // The label shows the text as headline() returns it, while serif() is given the plain words,
    // so both calls must use the same translation. The pair repeats one colour, which keeps the
    // text the same in the light and the dark look.
    inside->addWidget(OTLabel(OTBlend::headline(tr2("Freed this month", "حُرّرت هذا الشهر")), OTBlend::serif(OTBlend::cardSize, tr2("Freed this month", "حُرّرت هذا الشهر")),
                              OT::Pair{OTBlend::text(), OTBlend::text()}, 2));
    inside->addWidget(OTLabel(freed, OTBlend::figure(OTBlend::pageSize, freed), OT::Pair{OTBlend::mint(), OTBlend::mint()}, 1));
    inside->addWidget(OTLabel(tr2("Across 12 projects", "في ١٢ مشروعًا"), OTType::body(), OT::Pair{OTBlend::text2(), OTBlend::text2()}, 1));
    row->addWidget(card);
    // Written as it should appear, without L::digits(), so this figure keeps the same characters
    // in both languages.
    const QString money = u"$1,200"_s;
    row->addWidget(OTLabel(money, OTBlend::figure(OTBlend::pageSize, money), OT::Pair{OTBlend::amber(), OTBlend::amber()}, 1));
    row->addStretch(1);
    s.column->addWidget(blend);
    return s.done();
}

// Draws a cell for each name the symbol set reports, so a new symbol shows up here with no change
// to the page.
QWidget* symbolsPage() {
    Sheet s;
    s.column->addWidget(caption(tr2("Symbols, regular and semibold", "الرموز، عادي وشبه عريض")));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int i = 0;
    for (const QString& name : OTSymbol::names()) {
        // The name is captured by value because the cell paints long after the loop has moved on;
        // a reference to the loop variable would dangle.
        auto* cell = new OTPaintedView([name](QPainter& p, const QRectF& r) {
            // Positions are counted from the cell's left edge: the regular symbol covers 4 to 26,
            // the semibold one 32 to 54, and the name starts at 60. A cell 186 wide leaves 126
            // pixels for it.
            OTSymbol::paint(p, name, QRectF(r.x() + 4, r.y() + 4, 22, 22), OTSymbol::Weight::regular, OT::text().now());
            OTSymbol::paint(p, name, QRectF(r.x() + 32, r.y() + 4, 22, 22), OTSymbol::Weight::semibold, OT::accentText().now());
            p.setFont(OTType::system(9));
            p.setPen(OT::text3().now());
            // Symbol names are joined by dots and have no spaces to break at, so wrapping is
            // allowed at any character. With word wrapping, a long name would run out of its cell.
            p.drawText(QRectF(r.x() + 60, r.y(), r.width() - 60, r.height()), Qt::AlignVCenter | Qt::TextWrapAnywhere, name);
        });
        // Set on the cell itself, so it is not overridden when makePage() later gives the page a
        // right-to-left direction.
        cell->setLayoutDirection(Qt::LeftToRight);  // names are code
        cell->setFixedSize(186, 30);
        // Five cells to a row: five times 186 and four gaps of 2 make 938 pixels. A wider cell or
        // a sixth column has to fit the page width.
        grid->addWidget(cell, i / 5, i % 5);
        ++i;
    }
    s.column->addLayout(grid);
    return s.done();
}

// A window-sized stand-in that toasts can rise in.
QWidget* toastStage(const QString& message, OTTone tone) {
    // The stage is given its size before the toast is shown in it, so the toast meets the final
    // area and not a default one.
    auto* stage = new OTTintedView(OT::background(), OTRadius::card, OT::line());
    stage->setFixedSize(440, 110);
    // Symbol and colour are both derived from the one tone, so they cannot disagree. The returned
    // card is not needed, because the page lays out the stage that holds it.
    QWidget* card = OTToast::show(message, stage, OTTones::symbol(tone), OTTones::color(tone), 3600);
    Q_UNUSED(card);
    return stage;
}

QWidget* toastsPage() {
    Sheet s;
    auto* line = s.row(tr2("Toasts in a window, one per tone", "إشعارات عابرة داخل نافذة، واحد لكل نبرة"));
    line->addWidget(toastStage(tr2("Moved 3 projects to the Trash", "نُقلت 3 مشاريع إلى سلة المهملات"), OTTone::ok));
    line->addWidget(toastStage(tr2("Saved a copy in Vault", "حُفظت نسخة في Vault"), OTTone::info));
    // An empty caption continues the row above. Stages are 440 wide, so they go two to a row, and
    // the fifth tone gets a row of its own.
    auto* more = s.row({});
    more->addWidget(toastStage(tr2("Nothing changed", "لم يتغير شيء"), OTTone::neutral));
    more->addWidget(toastStage(tr2("2 folders are still in use", "ما زال مجلدان قيد الاستخدام"), OTTone::warn));
    auto* last = s.row({});
    last->addWidget(toastStage(tr2("Could not reach Vault", "تعذّر الوصول إلى Vault"), OTTone::danger));
    return s.done();
}

QWidget* tonesPage() {
    Sheet s;
    struct ToneRow {
        OTTone tone;
        const char* en;
        const char* ar;
    };
    // One table feeds both the badges and the tone symbols below, so a tone added here appears in
    // both rows.
    const ToneRow tones[] = {
        {OTTone::neutral, "Neutral", "محايد"}, {OTTone::info, "Info", "معلومة"}, {OTTone::ok, "OK", "سليم"},
        {OTTone::warn, "Warning", "تحذير"},    {OTTone::danger, "Danger", "خطر"},
    };
    auto* badges = s.row(tr2("Badges", "الشارات"));
    for (const ToneRow& t : tones) badges->addWidget(new OTBadge(tr2(t.en, t.ar), t.tone));
    auto* facts = s.row(tr2("Badges with figures", "شارات بأرقام"));
    facts->addWidget(new OTBadge(u"12 GB"_s, OTTone::info));
    facts->addWidget(new OTBadge(tr2("3 worktrees", "3 أشجار عمل"), OTTone::warn));
    facts->addWidget(new OTBadge(tr2("Backed up", "منسوخ احتياطيًا"), OTTone::ok));
    // A badge with no text, to show what is left of it when there is nothing to write.
    facts->addWidget(new OTBadge(QString{}, OTTone::danger));
    auto* marks = s.row(tr2("Tone symbols", "رموز النبرات"));
    for (const ToneRow& t : tones) {
        // Copied out of the loop because the paint function runs after this function has returned,
        // when the table is gone. Capturing the loop variable by reference would read dead memory.
        const OTTone tone = t.tone;
        auto* mark = new OTPaintedView([tone](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // The wash goes down first as a rounded ground and the symbol over it in the full tone
            // colour. In the 36 by 36 mark, an inset of 8 on each side leaves the symbol 20 by 20.
            p.setBrush(OTTones::wash(tone).now());
            p.drawRoundedRect(r, 8, 8);
            OTSymbol::paint(p, OTTones::symbol(tone), r.adjusted(8, 8, -8, -8), OTSymbol::Weight::semibold, OTTones::color(tone).now());
        });
        mark->setFixedSize(36, 36);
        marks->addWidget(mark);
    }
    auto* caps = s.row(tr2("Key caps", "أغطية المفاتيح"));
    // Modifiers are flags joined with a bitwise or, and 0 further down means the key stands alone.
    // The space in the next line checks a key that has no visible character of its own.
    caps->addWidget(new OTKeyCap(OTKeyCap::keys(u"k"_s, OTKeyCap::command | OTKeyCap::shift)));
    caps->addWidget(new OTKeyCap(OTKeyCap::keys(u" "_s, OTKeyCap::control | OTKeyCap::option)));
    caps->addWidget(new OTKeyCap(OTKeyCap::keys(u"esc"_s, 0)));
    caps->addWidget(new OTKeyCap(OTKeyCap::keys(u","_s, OTKeyCap::command)));
    // Uses the same combination as the first cap, so the written-out form can be compared with the
    // drawn one.
    caps->addWidget(OTLabel(OTKeyCap::spoken(OTKeyCap::keys(u"k"_s, OTKeyCap::command | OTKeyCap::shift)), OTType::small(), OT::text3(), 1));
    return s.done();
}

// Notices go straight into the column instead of a row, so they are given the page's full width to
// wrap in.
QWidget* noticesPage() {
    Sheet s;
    s.column->addWidget(caption(tr2("Notices", "التنبيهات")));
    s.column->addWidget(new OTNotice(tr2("Your projects were checked a minute ago.", "فُحصت مشاريعك قبل دقيقة."), OTTone::ok));
    // Between them the four notices cover the optional parts: this one has a title and an action,
    // the next an action without a title, and the first and last have neither. An absent part is
    // passed as std::nullopt, not as an empty string.
    s.column->addWidget(new OTNotice(tr2("3 projects have work that is not in git yet. Save it before you free space.",
                                         "في 3 مشاريع عمل لم يُحفظ في git بعد. احفظه قبل تحرير المساحة."),
                                     OTTone::warn, tr2("Unsaved work", "عمل غير محفوظ"), tr2("Show them", "اعرضها"), true));
    s.column->addWidget(new OTNotice(tr2("Vault could not be reached. Your files are safe on this computer.",
                                         "تعذّر الوصول إلى Vault. ملفاتك آمنة على هذا الحاسوب."),
                                     OTTone::danger, std::nullopt, tr2("Try again", "حاول مجددًا"), false));
    s.column->addWidget(new OTNotice(tr2("Scanning takes a moment the first time.", "يستغرق الفحص لحظة في المرة الأولى."), OTTone::info,
                                     std::nullopt, std::nullopt, true));
    s.column->addWidget(caption(tr2("Dividers and stat tiles", "الفواصل وبطاقات الأرقام")));
    s.column->addWidget(new OTDivider);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(OTSpace::m);
    tiles->addWidget(new OTStatTile(u"128"_s, tr2("Projects", "مشروعًا"), u"folder"_s));
    // The true makes this divider fit between two tiles in a horizontal row, where the plain one
    // above crosses the column.
    tiles->addWidget(new OTDivider(true));
    tiles->addWidget(new OTStatTile(u"42.6 GB"_s, tr2("Can be freed", "يمكن تحريرها"), u"sparkles"_s, OTTone::ok));
    tiles->addWidget(new OTStatTile(u"7"_s, tr2("Need a look", "تحتاج نظرة"), u"exclamationmark.triangle.fill"_s, OTTone::warn));
    tiles->addWidget(new OTStatTile(u"2"_s, tr2("Failed to copy", "فشل نسخها"), u"xmark.octagon.fill"_s, OTTone::danger));
    tiles->addStretch(1);
    s.column->addLayout(tiles);
    return s.done();
}

// OTField takes the placeholder first and the text second. A field shown with text therefore
// passes an empty placeholder, or its words would land in the wrong part. The same width of 300
// keeps the four fields comparable.
QWidget* fieldsPage() {
    Sheet s;
    auto* a = s.row(tr2("Empty, with a placeholder", "فارغ، مع نص إرشادي"));
    auto* empty = new OTField(tr2("Name the version", "سمِّ الإصدار"));
    empty->setFixedWidth(300);
    a->addWidget(empty);
    auto* b = s.row(tr2("With text", "مع نص"));
    auto* filled = new OTField({}, tr2("Release 2 before the move", "الإصدار 2 قبل النقل"));
    filled->setFixedWidth(300);
    b->addWidget(filled);
    auto* c = s.row(tr2("Secure", "سرّي"));
    // Has both a placeholder and a text; the third argument makes it secure, so the row shows how
    // entered text is hidden.
    auto* secure = new OTField(tr2("Passphrase", "عبارة المرور"), u"correct horse"_s, true);
    secure->setFixedWidth(300);
    c->addWidget(secure);
    auto* d = s.row(tr2("Disabled", "معطّل"));
    auto* off = new OTField({}, tr2("Cannot be changed", "لا يمكن تغييره"));
    off->setFixedWidth(300);
    off->setEnabled(false);
    d->addWidget(off);
    return s.done();
}

// An alert laid into the page instead of shown as its own window.
QWidget* inline_(OTAlert::Dialog* d) {
    // The dialog would otherwise stay a top-level window. The flags are changed before the layout
    // takes it into the frame. The underscore in this function's name is there because inline is a
    // C++ keyword.
    d->setWindowFlags(Qt::Widget);
    auto* frame = new OTTintedView(OT::line(), 0, std::nullopt);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(d);
    // Reads the width the dialog has at this moment, so buttons and accessories must be added
    // before the call. The extra 2 pixels are the hairline on the left and the right; the height
    // is left free.
    frame->setFixedWidth(d->width() + 2);
    return frame;
}

// The dialogs are built and laid out but not run, so nothing waits for an answer and the page can
// be drawn at once.
QWidget* alertsPage() {
    Sheet s;
    auto* line = s.row(tr2("Confirm, destructive confirm", "تأكيد، تأكيد حذف"));
    line->addWidget(inline_(OTAlert::make(tr2("Relaunch now?", "أعيد التشغيل الآن؟"),
                                          tr2("The new language shows after a relaunch.", "تظهر اللغة الجديدة بعد إعادة التشغيل."),
                                          tr2("Relaunch", "أعد التشغيل"), OTAlert::cancelWord(), false, OTTone::warn)));
    // The true marks this as the destructive confirm named in the caption. No tone is passed,
    // unlike in the first alert, so the default applies.
    line->addWidget(inline_(OTAlert::make(tr2("Delete 3 versions for good?", "أأحذف 3 إصدارات نهائيًا؟"),
                                          tr2("This cannot be undone.", "لا يمكن التراجع عن هذا."), tr2("Delete", "احذف"),
                                          OTAlert::cancelWord(), true)));
    auto* more = s.row(tr2("Problem with a retry, a question", "مشكلة مع إعادة المحاولة، سؤال"));
    // Built from the Dialog class directly to choose its style and its buttons one by one. They
    // are added with the action first and cancel after it, and the same order is used in the
    // question below.
    auto* problem = new OTAlert::Dialog(tr2("Could not save the copy", "تعذّر حفظ النسخة"),
                                        tr2("The disk is full.", "القرص ممتلئ."), OTAlert::Style::critical);
    problem->addButton(OTAlert::tryAgainWord());
    problem->addButton(OTAlert::cancelWord());
    more->addWidget(inline_(problem));
    // The empty second text leaves the question with its title only, and the field takes the place
    // of an explanation. The accessory and both buttons are in place before inline_() measures the
    // dialog.
    auto* ask = new OTAlert::Dialog(tr2("Name the version", "سمِّ الإصدار"), {}, OTAlert::Style::informational);
    auto* field = new OTField(tr2("Name", "الاسم"));
    field->setFixedWidth(300);
    ask->setAccessory(field);
    ask->addButton(tr2("Save", "احفظ"));
    ask->addButton(OTAlert::cancelWord());
    more->addWidget(inline_(ask));
    return s.done();
}

QWidget* orbsPage() {
    Sheet s;
    auto* line = s.row(tr2("Assemble, progress at 30 % and 80 %, on an accent surface, spinners", "تجميع، تقدّم ٣٠٪ و٨٠٪، على سطح بلون التمييز، مؤشرات دوّارة"));
    line->addWidget(new OTOrbLoader(200, OTOrbLoader::Mode::assemble));
    // Progress is a fraction, not a percentage: 0.3 is the 30 % in the caption. Change the caption
    // with these values.
    for (double f : {0.3, 0.8}) {
        auto* orb = new OTOrbLoader(96, OTOrbLoader::Mode::progress);
        orb->setProgress(f);
        line->addWidget(orb);
    }
    auto* tile = new OTTintedView(OT::accent(), OTRadius::card, std::nullopt);
    tile->setFixedSize(120, 120);
    // The tile is passed as the parent because it has no layout to take the orb in, and for the
    // same reason the orb is placed by hand. It sits centred at 12, since 120 less 96 leaves 24 to
    // share. If either size changes, the move below must follow.
    auto* onAccent = new OTOrbLoader(96, OTOrbLoader::Mode::spin, tile);
    onAccent->setOnAccent(true);
    onAccent->move(12, 12);
    line->addWidget(tile);
    line->addWidget(new OTOrbLoader(16, OTOrbLoader::Mode::spin));
    line->addWidget(new OTOrbLoader(28, OTOrbLoader::Mode::spin));
    auto* status = s.row(tr2("Status lines", "أسطر الحالة"));
    // The row runs sideways, so the status lines get a column of their own inside it. The last
    // line gives no tone and shows the default.
    auto* column = new QVBoxLayout;
    column->addWidget(new OTStatusLine(tr2("Checking 12 projects…", "يجري فحص 12 مشروعًا…"), OTTone::info));
    column->addWidget(new OTStatusLine(tr2("Everything is backed up", "كل شيء منسوخ احتياطيًا"), OTTone::ok));
    column->addWidget(new OTStatusLine(tr2("2 projects have unsaved work", "في مشروعين عمل غير محفوظ"), OTTone::warn));
    column->addWidget(new OTStatusLine(tr2("Vault is out of reach", "Vault بعيد المنال"), OTTone::danger));
    column->addWidget(new OTStatusLine(tr2("Last checked a minute ago", "آخر فحص قبل دقيقة")));
    status->addLayout(column);
    return s.done();
}

QWidget* scoresPage() {
    Sheet s;
    auto* line = s.row(tr2("No score, 0, 39, 55, 73, 100", "بلا نتيجة، ٠، ٣٩، ٥٥، ٧٣، ١٠٠"));
    // Built by a lambda that is called on the spot, since the ring needs a size but must not get a
    // score. A ring whose score was never set is a different case from the score of 0 that comes
    // next.
    line->addWidget([] {
        auto* r = new OTScoreRing;
        r->setFixedSize(96, 96);
        return r;
    }());
    for (int score : {0, 39, 55, 73, 100}) {
        auto* ring = new OTScoreRing;
        ring->setFixedSize(96, 96);
        ring->setScore(score);
        line->addWidget(ring);
    }
    // The same ring at half the size, 48 instead of 96, to show whether the figure still fits.
    auto* small = s.row(tr2("Small", "صغيرة"));
    for (int score : {12, 64, 91}) {
        auto* ring = new OTScoreRing;
        ring->setFixedSize(48, 48);
        ring->setScore(score);
        small->addWidget(ring);
    }
    return s.done();
}

QWidget* voicePage() {
    Sheet s;
    // Pushes 36 levels, the same number the bar is made with. Both sines stay between -1 and 1, so
    // each level lies between 0.05 and 0.95: step 0 gives 0.5 and step 2 about 0.70. There is
    // nothing random or recorded in it, so the picture is the same on each run. The bar is
    // returned so that the call can wrap its construction.
    auto levels = [](OTVoiceBar* bar) {
        for (int i = 0; i < 36; ++i) bar->push(0.5 + 0.45 * std::sin(i * 0.7) * std::sin(i * 0.23));
        return bar;
    };
    s.column->addWidget(caption(tr2("Recording, with a done button", "تسجيل، مع زر إنهاء")));
    auto* withDone = levels(new OTVoiceBar(36, tr2("Done", "تم")));
    withDone->setFixedWidth(480);
    s.column->addWidget(withDone);
    s.column->addWidget(caption(tr2("Stop only, silence", "إيقاف فقط، صمت")));
    // No levels are pushed, which is the silence in the caption, and no word is passed for a done
    // button.
    auto* quiet = new OTVoiceBar(36);
    quiet->setFixedWidth(480);
    s.column->addWidget(quiet);
    s.column->addWidget(caption(tr2("Too narrow for bars", "أضيق من أن تظهر الأعمدة")));
    auto* narrow = new OTVoiceBar(36);
    // At 120 pixels, a quarter of the width above, the bar has to do without its columns. It gets
    // no levels either, so only the narrow layout is on show.
    narrow->setFixedWidth(120);
    s.column->addWidget(narrow);
    return s.done();
}

// A sheet laid into the page instead of shown as its own window.
QWidget* framedSheet(OTSheet* sheet) {
    // Works like inline_() but leaves the window flags alone; adding the sheet to the layout makes
    // it a child of the frame. The width is read from the finished sheet, so one 560 wide gets a
    // frame of 562.
    auto* frame = new OTTintedView(OT::line(), 0, std::nullopt);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(sheet);
    frame->setFixedWidth(sheet->width() + 2);
    return frame;
}

QWidget* sheetsPage() {
    Sheet s;
    // The form is built first because the sheet takes its content in the constructor. It has no
    // margins of its own, so its edges line up with the area the sheet gives it.
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(new OTField(tr2("Name of the copy", "اسم النسخة"), tr2("Website before the move", "الموقع قبل النقل")));
    form->addWidget(new OTNotice(tr2("The copy keeps every file, git history included.", "تحتفظ النسخة بكل ملف، ومعه تاريخ git."), OTTone::info));
    s.column->addWidget(framedSheet(new OTSheet(tr2("Save a copy", "احفظ نسخة"), tr2("Pick a name you will recognise later.", "اختر اسمًا تعرفه لاحقًا."),
                                                content, tr2("Save", "احفظ"), OTSheet::cancelWord(), false,
                                                {new OTButton(tr2("Options…", "خيارات…"))}, 560)));
    // The smallest sheet: nullptr means no content and the empty list no extra buttons, which
    // leaves the texts and the two standard buttons.
    s.column->addWidget(framedSheet(new OTSheet(tr2("Delete this project's versions?", "أأحذف إصدارات هذا المشروع؟"),
                                                tr2("The versions leave Vault for good.", "تغادر النسخ Vault نهائيًا."), nullptr,
                                                tr2("Delete", "احذف"), OTSheet::cancelWord(), true, {}, 480)));
    return s.done();
}

}  // namespace

// Built on the first call and shared after that. Entries hold functions, so listing the pages
// creates no widgets. Names are not checked for duplicates, so keep each one unique, and a new
// page is only reachable once it has an entry here.
const std::vector<Page>& pages() {
    static const std::vector<Page> all{
        {u"buttons"_s, buttonsPage}, {u"segmented"_s, segmentedPage}, {u"surfaces"_s, surfacesPage},
        {u"type"_s, typePage},       {u"palette"_s, palettePage},     {u"symbols"_s, symbolsPage},
        {u"toasts"_s, toastsPage},   {u"tones"_s, tonesPage},         {u"notices"_s, noticesPage},
        {u"fields"_s, fieldsPage},   {u"alerts"_s, alertsPage},       {u"orbs"_s, orbsPage},
        {u"scores"_s, scoresPage},   {u"voice"_s, voicePage},         {u"sheets"_s, sheetsPage},
        {u"settings"_s, buildSettingsPage}, {u"menu"_s, buildMenuPage},
        {u"networkorb"_s, networkOrbPage},
        {u"rows"_s, rowsPage},
        {u"chrome"_s, chromePage},
        {u"signin"_s, detail::signInPage},
        {u"connect"_s, detail::connectPage},
    };
    return all;
}

// Builds a new widget on every call and sets no parent, so the caller has to own it. Direction
// comes after the build and reaches children that have not set their own, such as the symbol
// cells.
QWidget* makePage(const Page& page, bool dark, bool arabic) {
    QWidget* w = page.build();
    w->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    OT::setLook(w, dark ? OT::Look::dark : OT::Look::light);
    // The symbols page has more rows than the others and gets a height of 860 at the usual width.
    // It is recognised by its name, so renaming that entry in the table without changing this line
    // would bring back the normal height.
    w->resize(page.name == u"symbols"_s ? QSize(pageSize.width(), 860) : pageSize);
    return w;
}

}  // namespace gallery
