/*
 * Builds real widgets, shows or grabs them, and checks the pixels, palettes and positions that
 * result. Colours are read once in the light look and again after OT::apply switches to dark,
 * without styling the widget again, so the widgets must follow the change themselves. The first
 * checks count on each test starting in the light look. Positions are read only after events have
 * been processed, because the layout has not settled before that.
 */
#include "kit_test_support.h"

#include "ui/kit/OTButton.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QAccessible>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace kit_test;

namespace {

using Chrome = KitTest;

TEST_F(Chrome, AStyledWindowHasTheKitBackgroundInEitherLookAndKeepsItsFlags) {
    QMainWindow window;
    window.resize(300, 200);
    const auto flags = window.windowFlags();
    OTWindow::style(&window);
    OTWindow::style(&window);  // twice changes nothing
    EXPECT_EQ(window.windowFlags(), flags);
    // The point is the middle of the 300 x 200 window, where no child covers the background.
    EXPECT_EQ(at(window, 150, 100), OT::background().light);
    OT::apply(OT::Look::dark);
    EXPECT_EQ(at(window, 150, 100), OT::background().dark);
    EXPECT_EQ(OTWindow::toolbarHeight, 46);
}

TEST_F(Chrome, AppHeaderIsOneElementNamedAfterTheApp) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    OTAppHeader header(u"Ostrel Zoru"_s, &icon);
    header.adjustSize();
    EXPECT_EQ(header.accessibleName(), u"Ostrel Zoru"_s);
    const QImage img = header.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, header.height() / 2), QColor(Qt::red)) << "the icon at 20 x 20";
    // The red pixmap is 64 wide, so red at x = 22 would mean it was drawn unscaled or too large.
    EXPECT_NE(img.pixelColor(22, header.height() / 2), QColor(Qt::red));
}

TEST_F(Chrome, LabelsWrapWithoutEllipsisAndFollowTheLook) {
    auto* label = OTLabel(u"A long sentence that needs more than one line to be shown in full here."_s, OTType::body(),
                          OT::text2());
    // The label is made without a parent, so nothing else would delete it.
    std::unique_ptr<QWidget> owner(label);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), OT::text2().light);
    EXPECT_GT(label->heightForWidth(120), label->heightForWidth(1000)) << "wraps onto more lines when narrow";
    OT::apply(OT::Look::dark);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), OT::text2().dark);
    // The last argument caps the number of lines. At 60 px the sentence needs far more than two,
    // so the height stays within two line spacings only if the cap works.
    auto* limited = OTLabel(label->text(), OTType::body(), OT::text(), 2);
    std::unique_ptr<QWidget> owner2(limited);
    EXPECT_LE(limited->heightForWidth(60), 2 * QFontMetrics(OTType::body()).lineSpacing());
}

// area is the width of the host widget and wraps the text width expected in it, the smaller of 300
// and the area: 600 gives 300, 200 gives 200.
struct EmptyCase {
    const char* name;
    int area;
    int wraps;
};

TEST_F(Chrome, AnEmptyStateWrapsAtThreeHundredOrItsAreaAndCentres) {
    const EmptyCase rows[] = {{"wide", 600, 300}, {"narrow", 200, 200}};
    for (const EmptyCase& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget area;
        auto* layout = new QVBoxLayout(&area);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* empty = new OTEmptyState(u"folder"_s, u"No projects yet"_s,
                                       u"Add a folder where you keep projects and they will show up here, sorted by size."_s);
        // The layout gives the widget to area as its parent, so it is deleted with area at the end
        // of each round.
        layout->addWidget(empty);
        area.resize(row.area, 400);
        area.show();
        QApplication::processEvents();
        EXPECT_LE(empty->body()->width(), row.wraps);
        // Wrapped lines seldom fill the width exactly, so up to 40 px may stay unused: 260 to 300
        // in the wide row, 160 to 200 in the narrow one.
        EXPECT_GE(empty->body()->width(), row.wraps - 40) << "uses the width it has";
        EXPECT_EQ(empty->body()->preferredWidth(), row.wraps);
        // Zero margins make the widget as wide as the area, so half the area is its centre too.
        // The slack of 2 absorbs whole-pixel rounding in QRect::center().
        EXPECT_NEAR(empty->body()->geometry().center().x(), row.area / 2.0, 2);
        EXPECT_NEAR(empty->tile()->geometry().center().x(), row.area / 2.0, 2);
        EXPECT_EQ(empty->tile()->size(), QSize(44, 44));
        // bottom() is the last row inside the tile, hence the extra 1: a tile at y = 100 ends at
        // 143, and a heading at 158 leaves 158 - 143 - 1 = 14 free rows.
        EXPECT_EQ(empty->heading()->y() - empty->tile()->geometry().bottom() - 1, 14);
    }
}

TEST_F(Chrome, AnEmptyStateWithAnUnknownSymbolShowsTheBareTile) {
    OTEmptyState empty(u"no.such.symbol"_s, u"Nothing"_s, u"Nothing here."_s);
    empty.resize(300, 300);
    empty.show();
    QApplication::processEvents();
    const QImage tile = empty.tile()->grab().toImage();
    const QColor centre = tile.pixelColor(22, 22);
    EXPECT_EQ(centre, tile.pixelColor(8, 22)) << "no image on the tile";
    OTEmptyState withSymbol(u"folder"_s, u"Nothing"_s, u"Nothing here."_s);
    withSymbol.resize(300, 300);
    withSymbol.show();
    QApplication::processEvents();
    const QImage drawn = withSymbol.tile()->grab().toImage();
    bool differs = false;
    // Scans the middle 20 x 20 pixels instead of one point, since a symbol may leave its very
    // centre empty. The pixel at (6, 6) stands for the plain tile.
    for (int y = 12; y < 32; ++y)
        for (int x = 12; x < 32; ++x) differs |= drawn.pixelColor(x, y) != drawn.pixelColor(6, 6);
    EXPECT_TRUE(differs);
}

TEST_F(Chrome, TheActionFollowsTheMessageAfterSixteen) {
    auto* button = new OTButton(u"Add a folder"_s, OTButton::Kind::primary);
    OTEmptyState empty(u"folder"_s, u"No projects yet"_s, u"Add one."_s, button);
    EXPECT_EQ(empty.action(), button);
    empty.resize(400, 400);
    empty.show();
    QApplication::processEvents();
    EXPECT_EQ(button->y() - empty.body()->geometry().bottom() - 1, 16);
    OTEmptyState without(u"folder"_s, u"No projects yet"_s, u"Add one."_s);
    // The last item must be the message itself. A spacer left behind for the absent button would
    // have a null widget() and fail here.
    EXPECT_EQ(without.stack()->itemAt(without.stack()->count() - 1)->widget(), without.body());
}

}  // namespace
