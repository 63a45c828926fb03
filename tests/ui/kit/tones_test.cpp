/*
 * Pins how a tone maps to colour, ink, symbol and wash, and how badges, pills and key caps show
 * their text and colours. Tables cover the lookups and text conversions, while painted results are
 * grabbed over a backdrop and compared with a blend worked out by over(). Where the outcome
 * depends on the language, it is set before the widgets are built. One badge is also changed while
 * it exists, first by tone and then by look.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTTone.h"
#include "ui/kit/OTType.h"

#include <QLabel>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Tones = KitTest;

TEST_F(Tones, EachToneHasItsColourInkSymbolAndWash) {
    struct Row {
        OTTone tone;
        // Pointers, because the check compares addresses: a tone has to hand back the shared pair
        // itself, not an equal copy.
        const OT::Pair* color;
        const OT::Pair* ink;
        QString symbol;
    };
    const Row rows[] = {
        {OTTone::neutral, &OT::text3(), &OT::text2(), u"circle"_s},
        {OTTone::info, &OT::accent(), &OT::accentText(), u"info.circle.fill"_s},
        {OTTone::ok, &OT::ok(), &OT::okText(), u"checkmark.circle.fill"_s},
        {OTTone::warn, &OT::warn(), &OT::warnText(), u"exclamationmark.triangle.fill"_s},
        {OTTone::danger, &OT::danger(), &OT::dangerText(), u"xmark.octagon.fill"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symbol.toStdString());
        EXPECT_EQ(&OTTones::color(row.tone), row.color);
        EXPECT_EQ(&OTTones::ink(row.tone), row.ink);
        EXPECT_EQ(OTTones::symbol(row.tone), row.symbol);
        EXPECT_TRUE(OTSymbol::has(row.symbol));
        if (row.tone == OTTone::neutral) {
            EXPECT_EQ(OTTones::wash(row.tone).light, OT::fill().light);
            EXPECT_EQ(OTTones::wash(row.tone).dark, OT::fill().dark);
            continue;
        }
        const OT::Pair wash = OTTones::wash(row.tone);
        // rgb() ignores alpha, so colour and strength are checked apart: the wash is the tone's
        // colour at 10 % in the light look and 14 % in the dark.
        EXPECT_EQ(wash.light.rgb(), row.color->light.rgb());
        EXPECT_NEAR(wash.light.alphaF(), 0.10, 0.005);
        EXPECT_NEAR(wash.dark.alphaF(), 0.14, 0.005);
        EXPECT_EQ(wash.dark.rgb(), row.color->dark.rgb());
    }
}

TEST_F(Tones, ABadgeIsTwentyHighAndItsLabelPlusFourteenWide) {
    OTBadge empty(QString{});
    // With no text the width rule alone would give 14, yet 20 is expected, so the width does not
    // go below the height.
    EXPECT_EQ(empty.sizeHint(), QSize(20, 20));
    OTBadge longer(u"Uncommitted work"_s, OTTone::warn);
    const int label = QFontMetrics(longer.label()->font()).horizontalAdvance(u"Uncommitted work"_s);
    EXPECT_EQ(longer.sizeHint(), QSize(label + 14, 20));
    OTPill big(u"Big"_s, OTType::system(17), 4, 4);
    EXPECT_EQ(big.sizeHint().height(), 20) << "the height never follows the font";
}

TEST_F(Tones, ABadgePaintsItsToneWashAndRecoloursWhenTheToneOrLookChanges) {
    Backdrop back(Qt::white);
    back.resize(120, 20);
    auto* badge = new OTBadge(u"Stale"_s, OTTone::ok, &back);
    badge->setGeometry(0, 0, 120, 20);
    EXPECT_COLOR_NEAR(at(back, 60, 2), over(OTTones::wash(OTTone::ok).light, Qt::white));
    badge->setTone(OTTone::danger);
    EXPECT_COLOR_NEAR(at(back, 60, 2), over(OTTones::wash(OTTone::danger).light, Qt::white));
    // The ink is read from the label's palette, since smoothed glyph pixels would not give a pure
    // colour.
    EXPECT_EQ(badge->label()->palette().color(QPalette::WindowText), OT::dangerText().light);
    OT::apply(OT::Look::dark);
    EXPECT_COLOR_NEAR(at(back, 60, 2), over(OTTones::wash(OTTone::danger).dark, Qt::white));
    EXPECT_EQ(badge->label()->palette().color(QPalette::WindowText), OT::dangerText().dark);
}

TEST_F(Tones, InArabicABadgeShowsArabicDigitsButSaysTheTextAsGiven) {
    L::ScopedLanguageForTesting arabic(true);
    OTBadge badge(u"12 GB"_s);
    EXPECT_EQ(badge.stringValue(), u"١٢ GB"_s);
    EXPECT_EQ(badge.toolTip(), u"12 GB"_s);
    EXPECT_EQ(badge.accessibleName(), u"12 GB"_s);
    // A later text replaces what is shown and the accessible name, but the tooltip stays with the
    // text given at construction.
    badge.setStringValue(u"13 GB"_s);
    EXPECT_EQ(badge.stringValue(), u"13 GB"_s) << "a later text is shown unchanged";
    EXPECT_EQ(badge.accessibleName(), u"13 GB"_s);
    EXPECT_EQ(badge.toolTip(), u"12 GB"_s);
}

TEST_F(Tones, KeyCapsComposeShortcutsInTheFixedModifierOrder) {
    struct Row {
        QString key;
        int flags;
        QString cap;
    };
    // The order of the flags does not matter: signs come out as ⌃⌥⇧⌘ and then the key in capitals.
    // Caps lock and function add no sign, and a space turns into ␣.
    const Row rows[] = {
        {u"k"_s, OTKeyCap::command | OTKeyCap::shift, u"⇧⌘K"_s},
        {u" "_s, OTKeyCap::control, u"⌃␣"_s},
        {u"a"_s, 0, u"A"_s},
        {u"esc"_s, OTKeyCap::option, u"⌥ESC"_s},
        {u"x"_s, OTKeyCap::capsLock | OTKeyCap::function, u"X"_s},
        {u"q"_s, OTKeyCap::command | OTKeyCap::control | OTKeyCap::option | OTKeyCap::shift, u"⌃⌥⇧⌘Q"_s},
    };
    for (const Row& row : rows) EXPECT_EQ(OTKeyCap::keys(row.key, row.flags), row.cap) << row.cap.toStdString();
}

TEST_F(Tones, KeyCapsAreSpokenSignByNameWithTheRestLast) {
    L::ScopedLanguageForTesting english(false);
    struct Row {
        QString cap;
        QString said;
    };
    // Modifiers keep the order they are written in, unlike keys(), but other characters move to
    // the end: ⌘K⇧ is said as Command-Shift-K. Both return signs share one name.
    const Row rows[] = {
        {u"⌘⇧K"_s, u"Command-Shift-K"_s}, {u"⇧⌘K"_s, u"Shift-Command-K"_s}, {u"⌘K⇧"_s, u"Command-Shift-K"_s},
        {u" "_s, u"Space"_s},             {QString{}, QString{}},            {u"⏎"_s, u"Return"_s},
        {u"↩"_s, u"Return"_s},            {u"⌃⌥␣"_s, u"Control-Option-Space"_s}, {u"⌫⎋⇥"_s, u"Delete-Escape-Tab"_s},
    };
    for (const Row& row : rows) EXPECT_EQ(OTKeyCap::spoken(row.cap), row.said) << row.cap.toStdString();
    OTKeyCap cap(u"⌘⇧K"_s);
    EXPECT_EQ(cap.toolTip(), u"Command-Shift-K"_s);
    EXPECT_EQ(cap.accessibleName(), u"Command-Shift-K"_s);
    EXPECT_EQ(cap.stringValue(), u"⌘⇧K"_s);
}

TEST_F(Tones, AKeyCapPaintsFillAndRimInEitherLook) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        OT::apply(dark ? OT::Look::dark : OT::Look::light);
        Backdrop back(Qt::black);
        back.resize(60, 20);
        auto* cap = new OTKeyCap(u"⌘K"_s, &back);
        cap->setGeometry(0, 0, 60, 20);
        const QImage img = back.grab().toImage();
        EXPECT_COLOR_NEAR(img.pixelColor(3, 10), over(OT::fill().pick(dark), Qt::black));
        // The rim is translucent and lies on the fill, which lies on black, so the expected colour
        // is blended twice.
        EXPECT_COLOR_NEAR(img.pixelColor(30, 0), over(OT::line2().pick(dark), over(OT::fill().pick(dark), Qt::black)));
    }
}

}  // namespace
