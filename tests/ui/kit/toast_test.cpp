/*
 * Drives toasts on a test clock, so display time, fade and removal are checked at exact moments
 * without waiting. A toast shown on a visible window becomes a card inside it, and a newer one
 * takes the older one's place; over a hidden window showOver() uses a separate floating panel
 * instead. showing() counts the cards in a window, and the motion layer gives the opacity a card
 * has at the current clock time.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTToast.h"
#include "ui/kit/OTWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives each test a fresh 600 by 400 window, already visible, since a hidden one sends showOver()
// to a floating panel.
class Toasts : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window.resize(600, 400);
        window.show();
    }
    QWidget window;

    QWidget* card() const { return window.findChild<QWidget*>(QString::fromLatin1(OTToast::cardID)); }
    static void settle() { QApplication::processEvents(); }
};

TEST_F(Toasts, ANewerToastReplacesTheOlderAtOnceAndOnlyItFadesAfterItsSeconds) {
    QWidget* first = OTToast::show(u"Moved to the Trash"_s, &window);
    ASSERT_NE(first, nullptr);
    // The guarded pointer turns null when the card is destroyed, so the check below tells deletion
    // from mere hiding.
    QPointer<QWidget> firstHeld(first);
    EXPECT_EQ(OTToast::showing(&window), 1);
    clock.advance(0.5);
    QWidget* second = OTToast::show(u"Put back"_s, &window);
    EXPECT_TRUE(firstHeld.isNull()) << "the first card leaves at once";
    EXPECT_EQ(OTToast::showing(&window), 1);
    // If the first toast's timer were still running and took down whatever card is up, the count
    // would already be 0 here.
    clock.advance(2.1);  // 2.6 s after the first, 2.1 after the second
    EXPECT_EQ(OTToast::showing(&window), 1);
    EXPECT_NEAR(OTMotion::Layer::of(second).presentationOpacity(), 1, 1e-6) << "not fading yet";
    // That makes 2.34 s after the second toast, partway through the fade; 0.2 s later, at 2.54 s,
    // the card must be gone.
    clock.advance(0.1 + 0.14);
    EXPECT_EQ(OTToast::showing(&window), 1);
    EXPECT_LT(OTMotion::Layer::of(second).presentationOpacity(), 0.9) << "fading";
    clock.advance(0.2);
    EXPECT_EQ(OTToast::showing(&window), 0);
    EXPECT_EQ(OTToast::showing(nullptr), 0);
}

TEST_F(Toasts, WithReduceMotionTheCardGoesWithoutFadingAtTheEndOfItsSeconds) {
    OTMotion::setStillForTesting(true);
    QWidget* c = OTToast::show(u"Saved"_s, &window, u"checkmark.circle.fill"_s, OT::ok(), 1.0);
    clock.advance(0.99);
    EXPECT_EQ(OTToast::showing(&window), 1);
    EXPECT_NEAR(OTMotion::Layer::of(c).presentationOpacity(), 1, 1e-6);
    // From 0.99 s to 1.01 s the card goes straight from full opacity to removed, leaving no room
    // for a fade.
    clock.advance(0.02);
    EXPECT_EQ(OTToast::showing(&window), 0);
}

TEST_F(Toasts, TheCardSitsCentredTwentyAboveTheBottomAndFollowsResizes) {
    QWidget* c = OTToast::show(u"Copied"_s, &window);
    EXPECT_NEAR(c->geometry().center().x(), window.width() / 2, 1);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: in the 400-high window
    // the card's lower edge lies at 380, and at 480 once the window is 500 high.
    EXPECT_EQ(c->geometry().bottom() + 1, window.height() - 20);
    window.resize(800, 500);
    settle();
    EXPECT_EQ(c->geometry().bottom() + 1, 480);
    EXPECT_NEAR(c->geometry().center().x(), 400, 1);
    clock.advance(1);  // risen in
    // The glass card over the window's background, and the tone colour at the symbol.
    const QImage img = window.grab().toImage();
    EXPECT_COLOR_NEAR(img.pixelColor(c->geometry().left() + 4, c->geometry().center().y()), OT::raised().light);
}

// A message wider than the window keeps its one line inside the window: it
// ends in "…" and the card's tooltip holds the whole; once the window is wide
// enough again the whole line shows and the tooltip goes.
TEST_F(Toasts, AMessageWiderThanTheWindowEndsInAnEllipsisWithTheWholeAsTooltip) {
    struct Case {
        const char* name;
        bool arabic;
        QString message;
    };
    const Case cases[] = {
        {"English", false, u"Put 12 items back from the Trash. 3 stayed in the Trash because something new is in their place."_s},
        {"Arabic", true, u"أُعيد ١٢ عنصرًا من سلة المهملات. ٣ بقيت في سلة المهملات لأن شيئًا جديدًا حلّ مكانها."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L::ScopedLanguageForTesting language(c.arabic);
        window.setLayoutDirection(c.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(360, 300);
        settle();
        QWidget* card = OTToast::show(c.message, &window);
        ASSERT_NE(card, nullptr);
        const auto* label = card->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // The card keeps 16 pixels clear on both sides: in a window 360 wide it may span 16 to
        // 344, at most 328.
        EXPECT_GE(card->geometry().left(), 16);
        EXPECT_LE(card->geometry().right() + 1, window.width() - 16);
        EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
        EXPECT_EQ(card->toolTip(), c.message);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width() + 1);
        window.resize(1400, 300);
        settle();
        EXPECT_EQ(label->text(), c.message);
        EXPECT_TRUE(card->toolTip().isEmpty());
        clock.advance(10);
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(Toasts, ToneToastsTakeTheToneSymbolAndShowForTwoPointSixSeconds) {
    QWidget* c = OTToast::show(u"Nothing changed"_s, OTTone::neutral, &window, family::OTRoomScreens::Claims{});
    ASSERT_NE(c, nullptr);
    // The neutral symbol is the outlined circle in text3: its ring is text3, its middle the card.
    const QImage img = c->grab().toImage();
    const QPoint ringEdge(12 + 7, 9 + 1);  // top of the 14-px circle
    bool sawText3 = false;
    // The ring is a thin smoothed line, so three rows are tried and a loose tolerance of 40
    // accepts a blended pixel.
    for (int dy = 0; dy < 3; ++dy)
        sawText3 = sawText3 || near(img.pixelColor(ringEdge.x(), ringEdge.y() + dy), OT::text3().light, 40);
    EXPECT_TRUE(sawText3);
    clock.advance(2.59);
    EXPECT_NEAR(OTMotion::Layer::of(c).presentationOpacity(), 1, 1e-6);
    clock.advance(0.5);
    EXPECT_EQ(OTToast::showing(&window), 0);
}

TEST_F(Toasts, InArabicTheCardShowsArabicDigitsAndTheAnnouncementKeepsTheText) {
    L::ScopedLanguageForTesting arabic(true);
    OTAccess::Recorder recorder;
    QWidget* c = OTToast::show(u"نُقل 3 مشاريع"_s, &window);
    const auto* label = c->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"نُقل ٣ مشاريع"_s);
    // The recorder collects what is announced. Only the visible label has its digits converted, so
    // the announcement still holds the plain 3.
    ASSERT_EQ(recorder.texts().size(), 1);
    EXPECT_EQ(recorder.texts().front(), u"نُقل 3 مشاريع"_s);
}

TEST_F(Toasts, PanelWidthFollowsTheMessageLengthWithinItsBounds) {
    // The bounds are 260 and 520: 10 characters land on the lower one, 100 on the upper, and 30
    // fall between at 305.
    EXPECT_EQ(OTToast::panelWidth(10), 260);
    EXPECT_EQ(OTToast::panelWidth(30), 305);
    EXPECT_EQ(OTToast::panelWidth(100), 520);
}

TEST_F(Toasts, WithAHiddenWindowAFloatingPanelTakesNoFocusNoInputAndLeavesAfterItsTime) {
    window.hide();
    const QString message = u"Backed up to Vault"_s;  // 18 characters: 260 wide
    // A sibling app's column at the screen's left: the panel centres on what is left.
    const family::OTRoomScreens::Claims claims{
        [] { return nlohmann::json{{"space.lens", {{"width", 200}, {"edge", "left"}}}}; },
        [](const std::string&) { return true; }};
    QWidget* c = OTToast::showOver(message, &window, claims);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(OTToast::showing(&window), 0);
    QWidget* panel = c->window();
    ASSERT_NE(panel, &window);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry().size(), QSize(260, 64));
    EXPECT_EQ(panel->geometry().bottom() + 1, area.bottom() + 1 - 40);
    // The claimed column takes 200 pixels at the left, so the middle of the rest lies 200 / 2 =
    // 100 further right.
    EXPECT_NEAR(panel->geometry().center().x(), area.center().x() + 100, 1);
    QPointer<QWidget> held(panel);
    // The limit is 2.2 + 0.38 = 2.58 s: at 2.57 s the panel is still up and at 2.59 s it is gone.
    // Hidden or deleted both count as gone.
    clock.advance(2.2 + 0.28 + 0.09);
    EXPECT_TRUE(held && held->isVisible());
    clock.advance(0.02);
    settle();
    EXPECT_TRUE(!held || !held->isVisible()) << "ordered out 0.38 s after the display time";
}

TEST_F(Toasts, AnAbsentWindowShowsNothing) {
    EXPECT_EQ(OTToast::show(u"x"_s, nullptr), nullptr);
}

}  // namespace
