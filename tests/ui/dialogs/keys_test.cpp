// The keys a user of this desktop expects in the window: Up and Down move
// the list's selection and the pane follows it; in a dialog Return presses
// the default button and Escape cancels.

#include "ActionFixture.h"

#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/kit/OTButton.h"
#include "ui/views/RowList.h"
#include "ui/views/Theme.h"
#include "ui/window/SafekeepingFlow.h"

#include <QScrollBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace actions_test {
namespace {

using Keys = OnTheDemo;

// The key as the desktop delivers it: to whatever has the keyboard focus of
// the window, brought to the front first (the offscreen platform leaves no
// window active once a passing window of the app has closed).
void press(MainWindowController& main, Qt::Key key) {
    if (!main.window()->isActiveWindow()) {
        main.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
    }
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(main.window()->isAncestorOf(target) || target == main.window());
    QTest::keyClick(target, key);
    QApplication::processEvents();
}

TEST_F(Keys, UpAndDownMoveTheSelectionAfterAClickAndThePaneFollows) {
    MainWindowController main(sources(true));
    main.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
    scan(main);
    RowList* list = main.rowList();
    const auto keys = list->keys();
    ASSERT_GE(keys.size(), 3u);

    // A click on the second row, as a user picks one.
    ListRow* second = list->made().at(keys[1]);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(40, second->height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(main.model().selected(), keys[1]);

    struct Step {
        Qt::Key key;
        std::size_t expected;
    };
    // Down twice, Up three times: the last Up at the top stays there.
    for (const Step& step : {Step{Qt::Key_Down, 2}, Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0}}) {
        press(main, step.key);
        ASSERT_EQ(main.model().selected(), keys[step.expected]) << "after " << QTest::toString(step.key);
        for (const auto& [key, row] : list->made()) EXPECT_EQ(row->isSelected(), key == keys[step.expected]) << key;
        // The pane shows the project now selected.
        auto* pane = main.window()->findChild<DetailPanel*>();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisibleTo(main.window()));
        const Project* chosen = nullptr;
        for (const auto& p : main.model().result().projects)
            if (p.id() == keys[step.expected]) chosen = &p;
        if (chosen) {
            const auto labels = pane->findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) {
                return l->isVisibleTo(pane) && l->text().toStdString() == chosen->name();
            })) << chosen->name();
        }
    }

    // At the end of the list, Down keeps the last row and the list shows it.
    const std::string last = keys.back();
    main.select(keys[keys.size() - 2]);
    list->setFocus();
    press(main, Qt::Key_Down);
    press(main, Qt::Key_Down);
    EXPECT_EQ(main.model().selected(), last);
    const auto [top, height] = list->span(last);
    EXPECT_GE(top, list->verticalScrollBar()->value());
    EXPECT_LE(top + height, list->verticalScrollBar()->value() + list->viewport()->height());
}

TEST_F(Keys, ReturnPressesTheDialogsDefaultButtonAndEscapeCancels) {
    MainWindowController main(sources(true));
    main.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
    scan(main);
    const Project* shop = named(main, "storefront-web");
    ASSERT_NE(shop, nullptr);

    // Escape cancels: the dialog goes and nothing was backed up.
    main.safekeeping().backUpProjects({shop->url});
    ASSERT_TRUE(waitForTitle(main, "Back up Git history")) << titleOf(main);
    press(main, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));
    QTest::qWait(200);
    EXPECT_EQ(main.dialogs().modal(), nullptr) << titleOf(main);

    // Return runs the primary action, then closes the result with its default button.
    main.safekeeping().backUpProjects({shop->url});
    ASSERT_TRUE(waitForTitle(main, "Back up Git history")) << titleOf(main);
    press(main, Qt::Key_Return);
    ASSERT_TRUE(waitForTitle(main, "History backed up")) << titleOf(main);
    QApplication::processEvents();
    press(main, Qt::Key_Enter);
    EXPECT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; })) << titleOf(main);
}

// The key as the desktop delivers it when the view that had the focus went:
// to whatever holds the window's focus now, else to the window itself.
void pressWherever(MainWindowController& main, Qt::Key key) {
    if (!main.window()->isActiveWindow()) {
        main.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
    }
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : main.window(), key);
    QApplication::processEvents();
}

// "Show all" rebuilds the list, and the button that had the focus goes with
// it: the focus used to pass to a view under the overlay, and neither key
// answered until a click inside the dialog.
TEST_F(Keys, AfterShowAllReturnAndEscapeStillAnswer) {
    struct Case {
        const char* name;
        Qt::Key key;
        std::string title;  // the dialog's title after the key; "" when it closed
    };
    for (const Case& c : {Case{"Escape", Qt::Key_Escape, ""}, Case{"Return", Qt::Key_Return, "Freed and in the Trash"}}) {
        SCOPED_TRACE(c.name);
        MainWindowController main(sources(false));
        main.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
        scan(main);
        main.freeUp().freeAll();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
        QApplication::processEvents();
        OTButton* showAll = nullptr;
        for (auto* b : main.dialogs().modal()->findChildren<OTButton*>())
            if (b->text() == u"Show all"_s) showAll = b;
        ASSERT_NE(showAll, nullptr);
        // The window in front with the dialog holding its focus, as a user has it.
        main.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.window()));
        ASSERT_TRUE(waitFor([&] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == main.dialogs().modal() || main.dialogs().modal()->isAncestorOf(f));
        }, 3000));
        QTest::mouseClick(showAll, Qt::LeftButton);
        QTest::qWait(50);
        ASSERT_EQ(main.dialogs().modal()->findChild<FreeUpList*>()->model().shownCount(),
                  main.dialogs().modal()->findChild<FreeUpList*>()->model().items().size());
        pressWherever(main, c.key);
        if (c.title.empty()) {
            EXPECT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }, 3000)) << titleOf(main);
        } else {
            EXPECT_TRUE(waitFor([&] { return titleOf(main) == c.title; }, 20'000)) << titleOf(main);
            // The result answers Return too: Done closes it.
            pressWherever(main, Qt::Key_Return);
            EXPECT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }, 3000)) << titleOf(main);
        }
    }
}

TEST_F(Keys, ReturnLeavesADestructiveOrDisabledButtonAlone) {
    struct Case {
        const char* name;
        OTButton::Kind kind;
        bool enabled;
        bool pressed;
    };
    for (const Case& c : {Case{"primary", OTButton::Kind::primary, true, true},
                          Case{"danger", OTButton::Kind::danger, true, false},
                          Case{"disabled primary", OTButton::Kind::primary, false, false}}) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto* action = new OTButton(u"Go"_s, c.kind);
        action->setEnabled(c.enabled);
        int presses = 0;
        QObject::connect(action, &OTButton::clicked, [&] { ++presses; });
        // A primary button in the body is not the dialog's default.
        auto* inBody = new OTButton(u"Step"_s, OTButton::Kind::primary);
        int bodyPresses = 0;
        QObject::connect(inBody, &OTButton::clicked, [&] { ++bodyPresses; });
        auto* content = UI::column({inBody, Dialog::buttons({Dialog::closeButton("Cancel", false), action})}, 12,
                                   UI::Across::wrappedLabels);
        auto* modal = new Modal(content, 520);
        modal->present(&host);
        QApplication::processEvents();
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_EQ(presses, c.pressed ? 1 : 0);
        EXPECT_EQ(bodyPresses, 0);
    }
}

}  // namespace
}  // namespace actions_test
