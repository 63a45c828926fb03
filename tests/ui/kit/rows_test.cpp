/*
 * Checks list rows for layout, painting and clicks, then popover panels for placement and
 * entrance. Most row tests use Stage, which lays a row out on a plain backdrop, so an expected
 * pixel is a translucent colour laid over 250, 250, 250. Mouse events are sent straight to the
 * row, and clock.advance moves fades, springs and washes. The popover tests first check clamp and
 * screenFor on plain rectangles, then compare a shown panel with what clamp gives for the same
 * free area.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "language/OTLanguage.h"
#include "ui/kit/OTPopoverPanel.h"
#include "ui/kit/OTRoomScreens.h"
#include "ui/kit/OTRow.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Rows = KitTest;
using std::nullopt;

// Twice as wide as it is high, while the leading box is square, so the box cannot simply take the
// image's own shape.
QImage swatch(QColor c) {
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The event is delivered before this returns, so its effects can be checked straight away. The
// held-buttons argument describes the state after the event: left on a press, none on a release.
void sendMouse(QWidget& w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A row laid out at a fixed width on a known backdrop.
struct Stage {
    Backdrop back{QColor(250, 250, 250)};
    // Adding the row to the layout makes it a child of back, which then deletes it; a test must
    // not delete it or use it after the Stage is gone.
    OTRow* row;
    explicit Stage(OTRow* r, int width = 320, Qt::LayoutDirection direction = Qt::LeftToRight) : row(r) {
        back.setLayoutDirection(direction);
        auto* l = new QVBoxLayout(&back);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(row);
        // The stretch takes up what is left of the 120 height; without it the row could be given
        // that space and the height checks would mean nothing.
        l->addStretch(1);
        back.resize(width, 120);
        back.show();
        // Lets pending layout work run, so that geometry read after construction is settled.
        QApplication::processEvents();
    }
};

TEST_F(Rows, LeadingImageSizeHeightAndSpokenLabelFollowWhatIsGiven) {
    struct Row {
        const char* name;
        std::optional<QString> symbol;
        std::optional<QString> detail;
        QImage image;
        int side;
        int minHeight;
        QString spoken;
    };
    // In these rows the height follows the detail line, 44 with one and 32 without, and the
    // leading box follows the image, 22 with one and 18 without. The box keeps its 18 even when it
    // has nothing to show.
    const Row rows[] = {
        {"an image wins over a symbol", u"folder"_s, nullopt, swatch(Qt::red), 22, 32, u"Website"_s},
        {"a symbol", u"folder"_s, u"3 branches"_s, {}, 18, 44, u"Website, 3 branches"_s},
        {"neither keeps an empty leading space", nullopt, nullopt, {}, 18, 32, u"Website"_s},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Stage s(new OTRow(r.symbol, u"Website"_s, r.detail, nullopt, r.image));
        EXPECT_EQ(s.row->leading()->size(), QSize(r.side, r.side));
        EXPECT_EQ(s.row->minimumHeight(), r.minHeight);
        EXPECT_GE(s.row->height(), r.minHeight);
        EXPECT_EQ(s.row->accessibleName(), r.spoken);
        EXPECT_EQ(s.row->leading()->geometry().left(), 8);
        // What the leading box shows: the image's red, a symbol's ink, or nothing.
        const QImage shot = s.back.grab().toImage();
        // The box is given in the row's coordinates but the picture is of the backdrop, so it is
        // moved by the row's position.
        const QRect box = s.row->leading()->geometry().translated(s.row->pos());
        int ink = 0, red = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (!near(c, QColor(250, 250, 250), 10)) ++ink;
                if (c.red() > 200 && c.green() < 60) ++red;
            }
        // Even scaled to fit in proportion, the 2 to 1 swatch covers about 22 x 11 = 242 pixels of
        // the box, well over the 100 asked for.
        if (!r.image.isNull()) EXPECT_GT(red, 100);
        else if (r.symbol) EXPECT_GT(ink, 10);
        else EXPECT_EQ(ink, 0);
    }
}

TEST_F(Rows, AbsentDetailAndTrailingTakeNoRoom) {
    Stage with(new OTRow(u"folder"_s, u"Website"_s, u"main"_s, u"2.4 GB"_s, {}));
    Stage without(new OTRow(u"folder"_s, u"Website"_s, nullopt, nullopt, {}));
    EXPECT_TRUE(with.row->trailingLabel()->isVisible());
    EXPECT_FALSE(without.row->trailingLabel()->isVisible());
    EXPECT_FALSE(without.row->detailLabel()->isVisible());
    // The title takes the trailing figure's room, and sits centred without a detail line.
    EXPECT_GE(without.row->titleLabel()->width(), with.row->titleLabel()->width() + with.row->trailingLabel()->width());
    EXPECT_EQ(without.row->height(), 32);
    const QRect t = without.row->titleLabel()->geometry();
    EXPECT_NEAR(t.center().y(), 16, 2);
    // The trailing figure ends 10 px from the row's trailing edge.
    EXPECT_EQ(with.row->trailingLabel()->geometry().right(), with.row->width() - 1 - 10);
}

TEST_F(Rows, HoverWashFadesInOverAnEighthSecondAndClearsAtOnce) {
    Stage s(new OTRow(u"folder"_s, u"Website"_s, nullopt, nullopt, {}));
    const QColor backdrop(250, 250, 250);
    const QColor wash = over(OT::hover().light, backdrop);
    // Four pixels in from the trailing edge and halfway down: inside the wash, but clear of the
    // text and of the rounded corners.
    const QPoint probe(s.row->width() - 4, s.row->height() / 2);
    EXPECT_COLOR_NEAR(at(*s.row, probe.x(), probe.y()), backdrop);
    hover(*s.row, true);
    clock.advance(0.06);
    const QColor half = at(*s.row, probe.x(), probe.y());
    EXPECT_FALSE(near(half, backdrop, 1)) << "the wash has begun";
    EXPECT_FALSE(near(half, wash, 1)) << "but is not full yet";
    // 0.06 + 0.07 = 0.13, just past the eighth of a second, so the wash must now be full.
    clock.advance(0.07);
    EXPECT_COLOR_NEAR(at(*s.row, probe.x(), probe.y()), wash);
    hover(*s.row, false);
    // The clock is not moved between leaving and reading, so a wash that faded out would still be
    // seen here.
    EXPECT_COLOR_NEAR(at(*s.row, probe.x(), probe.y()), backdrop);
}

TEST_F(Rows, SelectedRowsKeepTheAccentWashAndColourTheirTitle) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        OT::apply(dark ? OT::Look::dark : OT::Look::light);
        Stage s(new OTRow(u"folder"_s, u"Website"_s, nullopt, nullopt, {}));
        const QColor backdrop(250, 250, 250);
        const QPoint probe(s.row->width() - 4, s.row->height() / 2);
        s.row->setSelected(true);
        const QColor selected = over(OT::accentSoft().pick(dark), backdrop);
        EXPECT_COLOR_NEAR(at(*s.row, probe.x(), probe.y()), selected);
        hover(*s.row, true);
        clock.advance(0.2);
        // The colour must equal the selected wash alone: hovering adds no second layer over a
        // selection, even after its fade has had time to finish.
        EXPECT_COLOR_NEAR(at(*s.row, probe.x(), probe.y()), selected);
        EXPECT_EQ(s.row->titleLabel()->palette().color(QPalette::WindowText), OT::accentText().pick(dark));
        EXPECT_EQ(s.row->symbolTint(), OT::accentText().pick(dark));
        s.row->setSelected(false);
        // Selected, the title and the symbol share one accent colour. Deselected they part again,
        // the title to text and the symbol to the quieter text2.
        EXPECT_EQ(s.row->titleLabel()->palette().color(QPalette::WindowText), OT::text().pick(dark));
        EXPECT_EQ(s.row->symbolTint(), OT::text2().pick(dark));
        // Corners stay clear: the wash is rounded.
        hover(*s.row, false);
        s.row->setSelected(true);
        EXPECT_COLOR_NEAR(at(*s.row, 0, 0), backdrop);
    }
}

TEST_F(Rows, AClickPressesThenCallsTheClosureThenTheAction) {
    Stage s(new OTRow(u"folder"_s, u"Website"_s, nullopt, nullopt, {}));
    std::vector<std::string> heard;
    s.row->onClick = [&] {
        // Read at the moment the closure runs: a model scale below 1 shows that the press has
        // already begun. The layer may not exist, so the pointer is tested first.
        const auto* layer = OTMotion::Layer::find(s.row);
        heard.push_back(layer && layer->model.scale < 1 ? "closure after press" : "closure before press");
    };
    QObject::connect(s.row, &QAbstractButton::clicked, [&] { heard.push_back("action"); });
    const QPoint inside(20, 10);
    sendMouse(*s.row, QEvent::MouseButtonPress, inside);
    sendMouse(*s.row, QEvent::MouseButtonRelease, inside);
    EXPECT_EQ(heard, (std::vector<std::string>{"closure after press", "action"}));
    clock.advance(0.6);
    EXPECT_EQ(OTMotion::Layer::find(s.row)->model.scale, 1) << "the press springs back";
    // Released outside: nothing at all.
    heard.clear();
    sendMouse(*s.row, QEvent::MouseButtonPress, inside);
    // This point lies 30 px past the row's edge. A button let go outside itself emits no clicked
    // signal, and the row's closure must stay silent as well.
    sendMouse(*s.row, QEvent::MouseButtonRelease, QPoint(s.row->width() + 30, 10));
    EXPECT_TRUE(heard.empty());
    // With no action connected, the closure alone runs.
    OTRow lone(nullopt, u"Alone"_s, nullopt, nullopt, {});
    int calls = 0;
    lone.onClick = [&] { ++calls; };
    // This row is in no Stage, so it is sized by hand to make the point (20, 10) fall inside it.
    lone.resize(200, 32);
    sendMouse(lone, QEvent::MouseButtonPress, inside);
    sendMouse(lone, QEvent::MouseButtonRelease, inside);
    EXPECT_EQ(calls, 1);
}

TEST_F(Rows, ArabicRowsMirrorWithTheirTextsInArabic) {
    // Arabic is forced only while L::t picks the two strings and is dropped before the row is
    // built. The mirroring checked below therefore comes from the layout direction passed to
    // Stage.
    OTLanguage::overrideArabicForTesting(true);
    const QString title = QString::fromStdString(L::t("Website", "الموقع"));
    const QString detail = QString::fromStdString(L::t("3 branches", "٣ فروع"));
    OTLanguage::overrideArabicForTesting(std::nullopt);
    Stage s(new OTRow(u"folder"_s, title, detail, u"2.4 GB"_s, {}), 320, Qt::RightToLeft);
    EXPECT_EQ(s.row->titleLabel()->text(), u"الموقع"_s);
    EXPECT_EQ(s.row->accessibleName(), u"الموقع, ٣ فروع"_s);
    const int w = s.row->width();
    // The same 8 px margin as in a left-to-right row, counted from the last column, w - 1.
    EXPECT_EQ(s.row->leading()->geometry().right(), w - 1 - 8) << "the symbol leads on the right";
    EXPECT_EQ(s.row->trailingLabel()->geometry().left(), 10) << "the figure trails on the left";
    EXPECT_LT(s.row->titleLabel()->geometry().right(), s.row->leading()->geometry().left());
    EXPECT_GT(s.row->titleLabel()->geometry().left(), s.row->trailingLabel()->geometry().right());
}

// The rightmost column holding ink inside a child's rectangle.
int rightmostInk(QWidget& shown, QRect box) {
    const QImage img = shown.grab().toImage();
    // The box's top left pixel is taken as the background, so it must hold no ink for the scan to
    // work.
    const QColor back = img.pixelColor(box.left(), box.top());
    // Columns are scanned from the right, so the first hit is the answer; a blank box gives -1,
    // which fails the caller's check.
    for (int x = box.right(); x >= box.left(); --x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (!near(img.pixelColor(x, y), back, 40)) return x;
    return -1;
}

TEST_F(Rows, InArabicADetailStartingInLatinLettersStillStartsAtTheRight) {
    // The detail opens with Latin letters. Text whose direction is taken from its first strong
    // letter would run left to right and start at the left, so the row's own direction has to
    // decide.
    Stage s(new OTRow(u"folder"_s, u"الموقع"_s, u"main • ٣ فروع"_s, nullopt, {}), 320, Qt::RightToLeft);
    const QRect detail = s.row->detailLabel()->geometry().translated(s.row->pos());
    // Three pixels are allowed for the blank margin a glyph may have beside its ink.
    EXPECT_GE(rightmostInk(s.back, detail), detail.right() - 3);
}

using Popovers = KitTest;

TEST_F(Popovers, FramesArePushedInsideTheFreeAreaWithAnEightPixelMargin) {
    const QRect free(0, 30, 1000, 700);  // y 30...729
    struct Row {
        const char* name;
        QRect wanted;
        QRect placed;
    };
    // With the margin of 8, the usable area is x 8 to 991 and y 38 to 721. A 200 wide frame past
    // the right edge moves to 1000 - 8 - 200 = 792, and a 150 high one below the bottom to 730 - 8
    // - 150 = 572. Size changes only when the frame cannot fit: 1200 wide becomes 1000 - 16 = 984,
    // and 900 high becomes 700 - 16 = 684.
    const Row rows[] = {
        {"inside stays", {100, 100, 200, 150}, {100, 100, 200, 150}},
        {"past the left edge", {-50, 100, 200, 150}, {8, 100, 200, 150}},
        {"past the right edge", {900, 100, 200, 150}, {792, 100, 200, 150}},
        {"above the top", {100, 0, 200, 150}, {100, 38, 200, 150}},
        {"below the bottom", {100, 650, 200, 150}, {100, 572, 200, 150}},
        {"too wide is narrowed to the free area", {100, 100, 1200, 150}, {8, 100, 984, 150}},
        {"too tall is shortened to the free area", {100, 100, 200, 900}, {100, 38, 200, 684}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(OTPopoverPanel::clamp(r.wanted, free), r.placed);
    }
}

TEST_F(Popovers, TheScreenIsTheFirstTheRectangleTouches) {
    const std::vector<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(OTPopoverPanel::screenFor({2000, 100, 300, 200}, screens), 1);
    // The first screen touched wins, not the one holding most of the frame: 120 columns lie on
    // screen 0 and 180 on screen 1, yet the answer is 0.
    EXPECT_EQ(OTPopoverPanel::screenFor({1800, 100, 300, 200}, screens), 0);
    // -1 means that no screen is touched, so a caller must handle it before using the result as an
    // index.
    EXPECT_EQ(OTPopoverPanel::screenFor({5000, 5000, 300, 200}, screens), -1);
}

// A sibling app's column at the left of every screen, 200 wide.
family::OTRoomScreens::Claims leftColumn() {
    // The second function answers true whatever name it is given, so the 200 wide claim on the
    // left takes effect.
    return {[] { return nlohmann::json{{"space.lens", {{"width", 200}, {"edge", "left"}}}}; },
            [](const std::string&) { return true; }};
}

TEST_F(Popovers, ShownOffEveryScreenItLandsInThePrimaryFreeAreaAndPopsInFromTheTop) {
    OTPopoverPanel panel(QSize(280, 180));
    EXPECT_EQ(panel.surface()->radius(), 14);
    // With this attribute set, closing would delete the panel. That would rule out showing it
    // again, and would be fatal for one that lives on the stack as here.
    EXPECT_FALSE(panel.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    panel.showAt(QRect(-5000, -5000, 280, 180), leftColumn());
    // Worked out again from the same claims, so the expected place follows whatever primary screen
    // the tests run on.
    const QRect free = family::OTRoomScreens::free(QGuiApplication::primaryScreen(), leftColumn());
    EXPECT_EQ(free.left(), QGuiApplication::primaryScreen()->availableGeometry().left() + 200);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), OTPopoverPanel::clamp(QRect(-5000, -5000, 280, 180), free));
    EXPECT_TRUE(free.contains(panel.geometry()));
    QApplication::processEvents();
    EXPECT_EQ(panel.surface()->size(), panel.size()) << "the glass fills the panel";
    const auto* layer = OTMotion::Layer::find(panel.body());
    ASSERT_NE(layer, nullptr);
    const auto* pop = layer->animation(u"ot.popIn"_s);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->fromT.scale, 0.94);
    EXPECT_EQ(pop->fromT.ax, 0.5);
    EXPECT_EQ(pop->fromT.ay, 0) << "the middle of the top edge, y down";
    // Closed by its owner, it can be shown again.
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    // 40 px inside the free area is more than the margin of 8, so the panel must stay exactly
    // where it was asked to go. The two last arguments replace the default pop-in anchor, which is
    // why ay reads 1 below instead of 0.
    panel.showAt(QRect(free.x() + 40, free.y() + 40, 280, 180), leftColumn(), 1, 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), QPoint(free.x() + 40, free.y() + 40));
    EXPECT_EQ(OTMotion::Layer::find(panel.body())->animation(u"ot.popIn"_s)->fromT.ay, 1);
}

TEST_F(Popovers, WithMotionReducedThePanelSimplyAppears) {
    OTMotion::setStillForTesting(true);
    OTPopoverPanel panel(QSize(200, 120));
    panel.showAt(QRect(50, 50, 200, 120), family::OTRoomScreens::Claims{});
    const auto* layer = OTMotion::Layer::find(panel.body());
    // The layer must still exist with motion reduced; only the pop-in animation is left out, and
    // full opacity shows that the panel is not stuck at the start of a fade.
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->has(u"ot.popIn"_s));
    EXPECT_EQ(layer->presentationOpacity(), 1);
}

}  // namespace
