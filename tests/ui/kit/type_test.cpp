/*
 * Holds the kit's fonts, text rules and layout numbers to fixed values, mostly by walking small
 * tables and comparing each row with what the functions return. The tests share no state and can
 * run in any order. The font checks need the Noto families installed, since they ask Qt which face
 * it really picked. Qt also demands a running QApplication before the last test builds its widget.
 */
#include "ui/kit/OTType.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sizes are read with pixelSize(), which gives -1 for a font set in points, so a switch to point
// sizes would fail every row.
TEST(Type, NamedFontsHaveTheirPixelSizeAndWeight) {
    struct Row {
        const char* name;
        QFont font;
        int size;
        QFont::Weight weight;
    };
    const Row rows[] = {
        {"hero", OTType::hero(), 28, QFont::Bold},           {"page", OTType::page(), 22, QFont::DemiBold},
        {"title", OTType::title(), 17, QFont::DemiBold},     {"heading", OTType::heading(), 15, QFont::DemiBold},
        {"lede", OTType::lede(), 14, QFont::Normal},         {"body", OTType::body(), 13, QFont::Normal},
        {"bodyStrong", OTType::bodyStrong(), 13, QFont::DemiBold}, {"label", OTType::label(), 12, QFont::Medium},
        {"small", OTType::small(), 11, QFont::Normal},       {"button", OTType::button(), 13, QFont::DemiBold},
        {"buttonLarge", OTType::buttonLarge(), 14, QFont::DemiBold}, {"overline", OTType::overline(), 11, QFont::DemiBold},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.font.pixelSize(), row.size);
        EXPECT_EQ(row.font.weight(), row.weight);
    }
}

TEST(Type, TheSystemFontIsThePinnedNotoWithArabicBehindIt) {
    // QFontInfo reports the face Qt matched on this machine, while families() on the next line is
    // just the list asked for. Both are needed: the list could be right with the font not
    // installed.
    EXPECT_EQ(QFontInfo(OTType::body()).family(), u"Noto Sans"_s);
    EXPECT_EQ(OTType::body().families(), (QStringList{u"Noto Sans"_s, u"Noto Sans Arabic"_s}));
    EXPECT_EQ(QFontInfo(OTType::mono()).family(), u"Noto Sans Mono"_s);
    EXPECT_EQ(OTType::mono().pixelSize(), 12);
}

TEST(Type, DisplaySizesStepDown) {
    // Each pair is the size asked and the size shown. The steps start at the lower number: 44
    // still gives 28, but 43.9 drops to 22. Sizes of 21 and 12 come back unchanged, so asking for
    // 21 gives larger text than asking for 22.
    const std::pair<double, int> rows[] = {{46, 28}, {44, 28}, {43.9, 22}, {38, 22}, {36, 22}, {30, 20},
                                           {28, 20}, {24, 17}, {22, 17}, {21, 21}, {12, 12}};
    for (auto [asked, shown] : rows) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(OTType::display(u"anything"_s, asked).pixelSize(), shown);
        EXPECT_EQ(OTType::display(QString(), asked).pixelSize(), shown) << "the text never matters";
    }
    // The lookup wants an exact size: 30 is a named step, 31 is not and gives nothing instead of
    // the nearest one. The hero step keeps its nominal 46 here, although display() shows 46 at 28.
    EXPECT_EQ(OTType::displayFrom(30), OTType::Display::section);
    EXPECT_EQ(OTType::displayFrom(31), std::nullopt);
    EXPECT_EQ(OTType::size(OTType::Display::hero), 46);
}

TEST(Type, BrandNameUsesTheSystemFontForDigitsAndRightToLeft) {
    // One digit or one right-to-left letter is enough to leave the brand face, and the third
    // string shows that an Arabic digit counts among Latin letters.
    for (const QString& text : {u"2026"_s, u"زورو"_s, u"Zoru ٣"_s}) {
        SCOPED_TRACE(text.toStdString());
        const QFont f = OTType::brandName(text, 20);
        EXPECT_EQ(f.pixelSize(), 16);  // 20 x 0.82, whole pixels
        EXPECT_EQ(f.weight(), QFont::Medium);
        EXPECT_EQ(f.families().value(0), u"Noto Sans"_s);
    }
    // No brand face and no Didot here: the light system font at full size.
    const QFont latin = OTType::brandName(u"Zoru"_s, 20);
    EXPECT_EQ(latin.pixelSize(), 20);
    EXPECT_EQ(latin.weight(), QFont::Light);
}

TEST(Type, OverlineUpperCasesLeftToRightTextAndSpacesIt) {
    struct Row {
        const char* name;
        QString in, out;
        double spacing;
    };
    const Row rows[] = {
        {"latin", u"Recent"_s, u"RECENT"_s, 0.9},
        {"arabic", u"الأخيرة"_s, u"الأخيرة"_s, 0},
        {"hebrew", u"שלום"_s, u"שלום"_s, 0},
        {"greek", u"αβγ"_s, u"ΑΒΓ"_s, 0.9},
        {"cyrillic", u"мир"_s, u"МИР"_s, 0.9},
    };
    // Only scripts with letter case are changed and spaced; Arabic and Hebrew pass through with
    // spacing 0. The tolerance covers rounding: 0.9 px is 57.6 sixty-fourths, so it is stored as
    // about 0.89 or 0.91.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto styled = OTType::overlineText(row.in);
        EXPECT_EQ(styled.text, row.out);
        EXPECT_NEAR(styled.font.letterSpacing(), row.spacing, 0.02);  // kept in 1/64 px
        EXPECT_EQ(styled.color.light, OT::text3().light);
    }
}

TEST(Type, DigitsAndRightToLeftTests) {
    EXPECT_TRUE(OTType::hasDigits(u"v2"_s));
    EXPECT_TRUE(OTType::hasDigits(u"٣"_s));
    EXPECT_FALSE(OTType::hasDigits(u"abc"_s));
    // The rows sit on both edges of the range: 0x0590 and 0x08FF are inside, their outer
    // neighbours 0x058F and 0x0900 are not.
    const std::pair<char32_t, bool> rows[] = {{0x058F, false}, {0x0590, true}, {0x0627, true}, {0x08FF, true}, {0x0900, false}};
    for (auto [cp, rtl] : rows) {
        SCOPED_TRACE(static_cast<int>(cp));
        EXPECT_EQ(OTType::isRightToLeft(QString::fromUcs4(&cp, 1)), rtl);
    }
}

TEST(Type, FontFilesAreRegisteredByTheirLowerCasedExtension) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString source = u"/usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf"_s;
    // The same TrueType file is copied under three names, so the extension alone decides: Two.otf
    // is taken and Three.woff is not. A missing source font makes copy() return false and ends the
    // test here.
    ASSERT_TRUE(QFile::copy(source, folder + u"/One.TTF"_s));
    ASSERT_TRUE(QFile::copy(source, folder + u"/Two.otf"_s));
    ASSERT_TRUE(QFile::copy(source, folder + u"/Three.woff"_s));
    QFile text(folder + u"/notes.txt"_s);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a font");
    text.close();
    QStringList done = OTType::registerFontsFrom(folder);
    // Sorted so that the order in which the folder is read does not matter. The names come back as
    // written on disk, with One.TTF keeping its capitals.
    done.sort();
    EXPECT_EQ(done, (QStringList{u"One.TTF"_s, u"Two.otf"_s}));
    EXPECT_TRUE(OTType::registerFontsFrom(folder + u"/missing"_s).isEmpty());
}

TEST(Metrics, Values) {
    EXPECT_EQ(OTRadius::pill(28), 14);
    EXPECT_EQ(OTRadius::card, 14);
    EXPECT_EQ(OTSpace::xl, 24);
    EXPECT_EQ(OTLayout::sidebarWidth, 240);
}

TEST(Mirror, RectanglesFlipOnlyInRightToLeftWidgets) {
    QWidget w;
    w.resize(100, 40);
    const QRectF logical(10, 5, 20, 10);
    EXPECT_EQ(OTMirror::rect(&w, logical), logical);
    w.setLayoutDirection(Qt::RightToLeft);
    // The left edge becomes width - x - rectangle width: 100 - 10 - 20 = 70. A rectangle as wide
    // as the widget therefore stays put, and a single point at 25 lands on 100 - 25 = 75.
    EXPECT_EQ(OTMirror::rect(&w, logical), QRectF(70, 5, 20, 10));
    EXPECT_EQ(OTMirror::rect(&w, QRect(0, 0, 100, 40)), QRect(0, 0, 100, 40));
    EXPECT_DOUBLE_EQ(OTMirror::x(&w, 25), 75);
}

}  // namespace
