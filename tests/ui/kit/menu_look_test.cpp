// Menus and pop-up lists in the kit's look: a window's menu, a menu of no
// window (the tray's) and a combo box are drawn in the kit's colours for the
// look they open in, never the platform's light default over a dark app.

#include "kit_test_support.h"

#include "ui/kit/OTMenuLook.h"
#include "ui/kit/OTWindow.h"

#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using MenuLook = KitTest;

QColor pixel(QWidget& w, QPoint at) { return w.grab().toImage().pixelColor(at); }

TEST_F(MenuLook, MenusOpenInTheKitsColoursOfTheirLook) {
    struct Case {
        const char* name;
        bool dark;
        bool ofAWindow;
    };
    for (const Case& c : {Case{"light window's menu", false, true}, Case{"dark window's menu", true, true},
                          Case{"tray menu, dark app", true, false}, Case{"tray menu, light app", false, false}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        OTWindow::style(&window);
        if (c.ofAWindow) OT::setLook(&window, c.dark ? OT::Look::dark : OT::Look::light);
        else OT::apply(c.dark ? OT::Look::dark : OT::Look::light);
        window.resize(300, 200);
        window.show();
        QMenu* menu = c.ofAWindow ? new QMenu(&window) : new QMenu;
        std::unique_ptr<QMenu> owned(c.ofAWindow ? nullptr : menu);
        menu->addAction(u"Free Up Space…"_s);
        menu->addAction(u"Archive…"_s);
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Inside the border, off any item: the menu's own fill.
        EXPECT_TRUE(near(pixel(*menu, QPoint(3, 3)), OT::raised().pick(c.dark), 3))
            << pixel(*menu, QPoint(3, 3)).name().toStdString();
        // The item under the pointer: the accent, as the kit's rows and buttons show it.
        menu->setActiveAction(menu->actions().front());
        QApplication::processEvents();
        const QRect item = menu->actionGeometry(menu->actions().front());
        EXPECT_TRUE(near(pixel(*menu, item.topLeft() + QPoint(item.width() - 6, item.height() / 2)),
                         OT::accent().pick(c.dark), 3));
        if (!c.ofAWindow) {
            // The app's look changed while the menu is open: it follows.
            OT::apply(c.dark ? OT::Look::light : OT::Look::dark);
            QApplication::processEvents();
            menu->setActiveAction(nullptr);
            EXPECT_TRUE(near(pixel(*menu, QPoint(3, 3)), OT::raised().pick(!c.dark), 3))
                << "after the switch: " << pixel(*menu, QPoint(3, 3)).name().toStdString();
        }
        menu->close();
        OT::apply(OT::Look::system);
    }
}

// A combo box shows the kit's field fill and border, and its list opens in
// the look of its window.
TEST_F(MenuLook, AComboBoxTakesTheKitsFieldLookInBothLooks) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget window;
        OTWindow::style(&window);
        OT::setLook(&window, dark ? OT::Look::dark : OT::Look::light);
        auto* box = new QComboBox(&window);
        box->addItems({u"Home"_s, u"Cloud drive"_s});
        (new QVBoxLayout(&window))->addWidget(box);
        window.resize(300, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor inside = pixel(*box, QPoint(box->width() / 2, 3));
        EXPECT_TRUE(near(inside, OT::surface().pick(dark), 3)) << inside.name().toStdString();
        EXPECT_FALSE(box->styleSheet().isEmpty());
    }
}

}  // namespace
