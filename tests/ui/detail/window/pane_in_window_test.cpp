// The detail pane inside the main window on the demo sandbox: it follows the
// selection, shows the report once it is read, and goes away with nothing
// selected.

#include "ui/kit/Background.h"
#include "ui/window/MainWindowController.h"
#include "testing/qt/DemoWindow.h"

#include "config/AppConfig.h"
#include "language/PathText.h"
#include "ui/detail/DetailPanel.h"
#include "ui/kit/OTWindow.h"
#include "language/L.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class PaneInTheWindow : public ::testing::Test, protected testing_support::DemoWindow {
protected:
    void SetUp() override { makeSandbox(); }
    void TearDown() override { leaveSandbox(); }
};

TEST_F(PaneInTheWindow, FollowsTheSelectionAndFillsInTheReportWhenItArrives) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.window()->resize(1320, 860);
    main.window()->show();
    scanAndSettle(main);
    DetailPanel* pane = main.detail();
    ASSERT_TRUE(pane);

    main.selectNamed("storefront-web");
    ASSERT_TRUE(pane->project());
    EXPECT_EQ(pane->project()->name(), "storefront-web");
    EXPECT_TRUE(pane->isVisible());
    // The report is read on a worker; the page gets its plan when it arrives.
    ASSERT_TRUE(waitFor([&] { return main.model().reports().count(pane->project()->id()) > 0; }));
    QApplication::processEvents();
    EXPECT_TRUE(pane->report.has_value());
    EXPECT_FALSE(pane->planSteps().empty());
    EXPECT_FALSE(pane->reportMarkdown().empty());
    EXPECT_TRUE(pane->footerShown());

    // Another project: a change of page; its folders all start ticked.
    main.selectNamed("ml-notebooks");
    ASSERT_TRUE(pane->project());
    EXPECT_EQ(pane->project()->name(), "ml-notebooks");
    EXPECT_EQ(pane->state().chosen().size(), pane->project()->clutter.size());

    // Nothing selected: the pane stays at its width, empty, so the list
    // beside it does not jump wider and back.
    const int width = pane->width();
    main.select(std::nullopt);
    EXPECT_FALSE(pane->project());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->width(), width);
}

// With nothing selected, at the smallest window in either language, the
// pane's column says to pick a project in the kit's empty-state look, in the
// middle of its room, rather than standing as an empty band; a selection
// takes its place and leaving it brings it back.
TEST_F(PaneInTheWindow, WithNothingSelectedItSaysToPickAProject) {
    const struct {
        bool arabic;
        const char* title;
    } rows[] = {{false, "No project selected"}, {true, "لم يُختر أي مشروع"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(row.arabic);
        QApplication::setLayoutDirection(row.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(testing_support::sandboxSources(*sandbox, true));
        main.window()->show();
        main.window()->resize(main.window()->minimumSize());
        scanAndSettle(main);
        DetailPanel* pane = main.detail();
        main.select(std::nullopt);
        QApplication::processEvents();
        ASSERT_TRUE(pane->isVisible());
        QWidget* empty = pane->emptyState();
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisibleTo(main.window()));
        auto* state = empty->findChild<OTEmptyState*>();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->heading()->text().toStdString(), row.title);
        EXPECT_FALSE(state->body()->text().isEmpty());
        // Whole, and in the middle of the pane's height.
        const QRect where(state->mapTo(pane, QPoint(0, 0)), state->size());
        EXPECT_TRUE(pane->rect().contains(where));
        EXPECT_NEAR(where.center().y(), pane->height() / 2, pane->height() / 6);
        EXPECT_NEAR(where.center().x(), pane->width() / 2, 2);
        main.selectNamed("storefront-web");
        QApplication::processEvents();
        EXPECT_FALSE(empty->isVisibleTo(main.window()));
        EXPECT_TRUE(pane->scroll()->isVisibleTo(main.window()));
        main.select(std::nullopt);
        QApplication::processEvents();
        EXPECT_TRUE(empty->isVisibleTo(main.window()));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

namespace {

TEST_F(PaneInTheWindow, ThePanesFreeButtonOpensTheFreeUpDialogForTheChosenFolders) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.window()->resize(1320, 860);
    main.window()->show();
    scanAndSettle(main);
    main.selectNamed("ml-notebooks");
    DetailPanel* pane = main.detail();
    ASSERT_TRUE(pane->project());
    ASSERT_TRUE(pane->freeButton());
    ASSERT_TRUE(pane->freeButton()->isEnabled());
    EXPECT_EQ(main.dialogs().modal(), nullptr);
    pane->freeButton()->click();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() != nullptr; }, 30'000));
}

}  // namespace

namespace {

// The window's own handles on the pane (the tour drives them): nothing with no
// page shown; with a project's report in, its map comes into view and "Do
// all" asks to confirm the plan.
TEST_F(PaneInTheWindow, ScrollsToTheReportAndPressesDoAllOnlyWithAPageShown) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.window()->resize(1320, 860);
    main.window()->show();
    scanAndSettle(main);
    DetailPanel* pane = main.detail();
    ASSERT_TRUE(pane);

    main.select(std::nullopt);
    main.scrollToReport();
    main.pressDoAll();
    EXPECT_EQ(main.dialogs().modal(), nullptr);

    main.selectNamed("storefront-web");
    ASSERT_TRUE(pane->project());
    ASSERT_TRUE(waitFor([&] { return main.model().reports().count(pane->project()->id()) > 0; }));
    QApplication::processEvents();
    ASSERT_EQ(pane->scroll()->verticalScrollBar()->value(), 0);
    main.scrollToReport();
    EXPECT_GT(pane->scroll()->verticalScrollBar()->value(), 0);

    main.pressDoAll();
    EXPECT_TRUE(waitFor([&] { return main.dialogs().modal() != nullptr; }, 30'000));
}

}  // namespace
