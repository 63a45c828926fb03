/*
 * Checks the text button, the icon button and the chip through what they report (ink, background,
 * size hint, accessible state) and, where blending or corners matter, through pixels grabbed from
 * a black parent. Hover and press are driven by events sent straight to the widget, so no real
 * pointer is needed. Colours are compared with the light look that the fixture sets, and press
 * animations move only when a test advances its clock.
 */
#include "kit_test_support.h"

#include "ui/kit/OTAccess.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTType.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;
using namespace kit_test;

namespace {

using Buttons = KitTest;

// Sends a real press and release at the widget's centre instead of calling click(), so the
// widget's own mouse handling runs, including whatever a press would animate. The release carries
// no held buttons, because Qt reports the state after the button has gone up.
void click(QWidget& w) {
    const QPointF p(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, w.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

TEST_F(Buttons, KindsPaintTheirInkAndFillAtRestAndHovered) {
    const QColor clear(Qt::transparent);
    QColor dangerWash = OT::danger().light;
    // The danger kind has no fill at rest; hovered, it shows its own colour at 12 % opacity.
    dangerWash.setAlphaF(0.12f);
    struct Row {
        const char* name;
        OTButton::Kind kind;
        QColor ink, inkHover, fill, fillHover;
    };
    const Row rows[] = {
        {"primary", OTButton::Kind::primary, OT::onAccent().light, OT::onAccent().light, OT::accent().light, OT::accentHover().light},
        {"secondary", OTButton::Kind::secondary, OT::text().light, OT::text().light, OT::fill().light, OT::press().light},
        {"quiet", OTButton::Kind::quiet, OT::text2().light, OT::text().light, clear, OT::hover().light},
        {"danger", OTButton::Kind::danger, OT::danger().light, OT::danger().light, clear, dangerWash},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OTButton button(u"Free up"_s, row.kind);
        EXPECT_EQ(button.ink(), row.ink);
        // Comparing rgba() reduces both colours to 8 bits a channel. QColor's own comparison works
        // at a finer depth, where the alpha set from 0.12 could differ by a trace that nobody
        // sees.
        EXPECT_EQ(button.background().rgba(), row.fill.rgba());
        hover(button, true);
        EXPECT_EQ(button.ink(), row.inkHover);
        EXPECT_EQ(button.background().rgba(), row.fillHover.rgba());
        // Leaving must bring the resting fill back, so the hover cannot stick.
        hover(button, false);
        EXPECT_EQ(button.background().rgba(), row.fill.rgba());
    }
}

TEST_F(Buttons, APrimaryButtonShowsItsFillAndCornerInPixels) {
    Backdrop back(Qt::black);
    back.resize(200, 60);
    auto* button = new OTButton(u"Free up"_s, OTButton::Kind::primary, OTButton::Size::regular, {}, &back);
    button->setGeometry(0, 0, button->sizeHint().width(), 32);
    EXPECT_EQ(button->height(), 32);
    // x = 4 at mid height lies inside the 14 px padding, so the pixel shows the fill and never the
    // title.
    EXPECT_EQ(at(back, 4, 16), OT::accent().light);
    EXPECT_EQ(at(back, 0, 0), QColor(Qt::black)) << "radius 8 cuts the corner";
    hover(*button, true);
    EXPECT_EQ(at(back, 4, 16), OT::accentHover().light);
    // No new enter event follows the look change, so the button itself has to remember that it is
    // hovered and take the hover colour of the new look. TearDown puts the system look back.
    OT::apply(OT::Look::dark);
    EXPECT_EQ(at(back, 4, 16), OT::accentHover().dark) << "a look change keeps the hover, in the new colours";
}

TEST_F(Buttons, SizesGiveHeightRadiusPaddingAndSymbolSize) {
    struct Row {
        const char* name;
        OTButton::Size size;
        int height, padding, radius, symbol, fontSize;
    };
    const Row rows[] = {{"small", OTButton::Size::small, 26, 10, 7, 13, 12},
                        {"regular", OTButton::Size::regular, 32, 14, 8, 13, 13},
                        {"large", OTButton::Size::large, 40, 18, 10, 14, 14}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto m = OTButton::metrics(row.size);
        EXPECT_EQ(m.height, row.height);
        EXPECT_EQ(m.radius, row.radius);
        EXPECT_EQ(m.symbolSize, row.symbol);
        EXPECT_EQ(m.font.pixelSize(), row.fontSize);
        OTButton plain(u"Archive"_s, OTButton::Kind::secondary, row.size);
        const double natural = QFontMetricsF(m.font).horizontalAdvance(u"Archive"_s);
        // The text advance is fractional while a size hint is in whole pixels, hence the tolerance
        // of 1.
        EXPECT_NEAR(plain.sizeHint().width(), natural + 2 * row.padding, 1);
        EXPECT_EQ(plain.sizeHint().height(), row.height);
        OTButton withSymbol(u"Archive"_s, OTButton::Kind::secondary, row.size, u"archivebox"_s);
        // A symbol widens the button by its own size and a gap of 6: 13 + 6 = 19 for small and
        // regular, 14 + 6 = 20 for large.
        EXPECT_NEAR(withSymbol.sizeHint().width() - plain.sizeHint().width(), row.symbol + 6, 1);
    }
    // The symbol name is given but matches nothing, so the button must be sized as if none had
    // been passed, without the 19 px that a symbol would add. The second button also shows that
    // the default size is as large as regular.
    OTButton unknown(u"Archive"_s, OTButton::Kind::secondary, OTButton::Size::regular, u"no.such.symbol"_s);
    OTButton none(u"Archive"_s);
    EXPECT_EQ(unknown.sizeHint(), none.sizeHint()) << "an unknown symbol leaves no gap";
}

TEST_F(Buttons, DisablingDimsClearsTheHoverAndBlocksPresses) {
    Backdrop back(Qt::black);
    back.resize(200, 40);
    auto* button = new OTButton(u"Undo"_s, OTButton::Kind::secondary, OTButton::Size::regular, {}, &back);
    button->setGeometry(0, 0, 120, 32);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    hover(*button, true);
    ASSERT_TRUE(button->isHovering());
    button->setEnabled(false);
    EXPECT_FALSE(button->isHovering()) << "the hover fill goes with the enabled state";
    EXPECT_EQ(button->background().rgba(), OT::fill().light.rgba());
    QColor dim = OT::fill().light;
    // Dimming multiplies the fill's alpha and does not replace it: a fill of alpha 0.5 would show
    // at 0.2. over() then gives the colour this leaves on the black parent.
    dim.setAlphaF(dim.alphaF() * 0.4f);
    EXPECT_COLOR_NEAR(at(back, 4, 16), over(dim, Qt::black));
    hover(*button, true);
    EXPECT_FALSE(button->isHovering()) << "entering a disabled button changes nothing";
    click(*button);
    EXPECT_EQ(clicked.count(), 0);
    // A press gives a button its animation layer, so finding none shows that neither the hover nor
    // the blocked press started anything.
    EXPECT_EQ(OTMotion::Layer::find(button), nullptr) << "no press scale";
    button->setEnabled(true);
    // No leave event was sent in between, so the earlier hover must have been dropped on
    // disabling, not just hidden.
    EXPECT_FALSE(button->isHovering()) << "comes back at rest until the mouse enters again";
    // The same helper now gets through, which shows that the zero count above came from the
    // disabled state and not from badly aimed events.
    click(*button);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Buttons, PressingShrinksAndReleasingSpringsBack) {
    OTButton button(u"Scan"_s);
    button.resize(100, 32);
    const QPointF p(50, 16);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    // The model holds the target of the animation, so it reads 0.97 straight after the press with
    // the clock still standing. The presentation, read below, is what shows at the current time.
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(&button)->model.scale, 0.97);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    // Two seconds are enough for the spring to settle. The check that follows allows only rounding
    // error, so the animation has to end on 1.0 and not merely come near it.
    clock.advance(2);
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(&button)->presentationTransform().scale, 1.0);
}

TEST_F(Buttons, SetTitleOnAHoveredButtonKeepsTheHover) {
    OTButton button(u"Scan"_s);
    hover(button, true);
    button.setTitle(u"Scan again"_s);
    EXPECT_EQ(button.text(), u"Scan again"_s);
    // press() is the hovered fill of the secondary kind in the table above, and this button, built
    // without a kind, is expected to match it.
    EXPECT_EQ(button.background().rgba(), OT::press().light.rgba());
    EXPECT_EQ(button.ink(), OT::text().light);
}

TEST_F(Buttons, TheSymbolLeadsTheTitleAndMirrorsInRightToLeft) {
    // Returns the leftmost column holding a pixel of exactly the on-accent colour, or -1 if there
    // is none. Softened edge pixels are blends and do not match.
    auto inkColumns = [](OTButton& b) {
        const QImage img = b.grab().toImage();
        int first = -1;
        for (int x = 0; x < img.width() && first < 0; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y) == OT::onAccent().light) {
                    first = x;
                    break;
                }
        return first;
    };
    OTButton ltr(u"Move"_s, OTButton::Kind::primary, OTButton::Size::large, u"stop.fill"_s);
    ltr.resize(ltr.sizeHint());
    OTButton rtl(u"Move"_s, OTButton::Kind::primary, OTButton::Size::large, u"stop.fill"_s);
    rtl.setLayoutDirection(Qt::RightToLeft);
    rtl.resize(rtl.sizeHint());
    // The filled square sits right after the padding on the leading side.
    const QImage a = ltr.grab().toImage();
    // A large button has 18 px of padding and a 14 px symbol, so the symbol's centre is at 18 + 7
    // = 25 across and at half of 40 down. A filled symbol is used so that its centre is solid ink.
    EXPECT_EQ(a.pixelColor(18 + 7, 20), OT::onAccent().light);
    const QImage b = rtl.grab().toImage();
    // The same distance of 25, counted from the right edge.
    EXPECT_EQ(b.pixelColor(rtl.width() - 18 - 7, 20), OT::onAccent().light);
    // No ink may reach into the padding; the -1 for no ink at all fails here too.
    EXPECT_GE(inkColumns(ltr), 18);
}

TEST_F(Buttons, IconButtonsAreSquaresWithTheirSymbolSizeAndLabel) {
    struct Row {
        double diameter;
        int symbol, radius;
    };
    const Row rows[] = {{28, 15, 7}, {24, 13, 7}, {32, 17, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.diameter);
        OTIconButton b(u"trash"_s, u"Move to Trash"_s, row.diameter);
        // This reads size() and not the size hint, so the button must take its square size on
        // construction, before any layout.
        EXPECT_EQ(b.size(), QSize(static_cast<int>(row.diameter), static_cast<int>(row.diameter)));
        EXPECT_EQ(b.symbolSize(), row.symbol);
        EXPECT_EQ(b.radius(), row.radius);
        EXPECT_EQ(b.toolTip(), u"Move to Trash"_s);
        // An icon button shows no title, so its one label has to serve both the tooltip and
        // assistive tools.
        EXPECT_EQ(b.accessibleName(), u"Move to Trash"_s);
    }
}

TEST_F(Buttons, ALitIconButtonWinsOverTintAndHover) {
    OTIconButton b(u"sparkles"_s, u"Suggestions"_s);
    b.setTint(OT::danger());
    EXPECT_EQ(b.ink(), OT::danger().light);
    hover(b, true);
    // Hover replaces the tint's ink instead of mixing with it.
    EXPECT_EQ(b.ink(), OT::text().light);
    EXPECT_EQ(b.background().rgba(), OT::hover().light.rgba());
    // The button is still hovered and tinted here, so the colours below show that lit beats both.
    b.setLit(true);
    EXPECT_EQ(b.ink(), OT::accentText().light);
    EXPECT_EQ(b.background().rgba(), OT::accentSoft().light.rgba());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().checked);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    // A click is only reported. The lit state stays until setLit() is called, which keeps the
    // button from disagreeing with the state its owner holds.
    b.click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(b.isLit()) << "the owner decides";
    b.setEnabled(false);
    EXPECT_FALSE(b.isHovering());
}

TEST_F(Buttons, ChipsAreWiderByTheirPaddingAndOnlyTheOwnerTurnsThemOn) {
    OTChip plain(u"Node"_s);
    OTChip withSymbol(u"Node"_s, u"curlybraces"_s);
    const double natural = QFontMetricsF(OTType::label()).horizontalAdvance(u"Node"_s);
    EXPECT_NEAR(plain.sizeHint().width(), natural + 22, 1);
    // With a symbol the extra is 11 + 4 + 34 = 49, which is 27 more than the 22 of a plain chip.
    EXPECT_NEAR(withSymbol.sizeHint().width(), natural + 11 + 4 + 34, 1);
    EXPECT_EQ(plain.height(), 26);
    EXPECT_EQ(plain.ink(), OT::text2().light);
    EXPECT_EQ(plain.background().rgba(), OT::fill().light.rgba());
    QSignalSpy clicked(&plain, &QAbstractButton::clicked);
    plain.click();
    EXPECT_EQ(clicked.count(), 1);
    // The click was signalled but the chip stayed off; only setOn() changes it.
    EXPECT_FALSE(plain.isOn());
    plain.setOn(true);
    EXPECT_EQ(plain.ink(), OT::accentText().light);
    EXPECT_EQ(plain.background().rgba(), OT::accentSoft().light.rgba());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(a, nullptr);
    // The check box role gives the checked state below its meaning for assistive tools.
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Name), u"Node"_s);
    plain.setEnabled(false);
    hover(plain, true);
    // Unlike OTButton, which ignores an enter event while disabled, a chip still takes the hover.
    EXPECT_TRUE(plain.isHovering()) << "a chip has no disabled look";
}

}  // namespace
