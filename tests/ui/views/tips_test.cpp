/*
 * Checks where tooltips get their words, how they are filled in and kept current, and how two
 * widgets, the drag bar and the glass view, pass on pointer events. Tips::words picks the text for
 * one view, Tips::fill writes it through a whole tree without replacing what an owner set,
 * Tips::missing lists buttons still without one, and Tips::watch repeats the filling after
 * changes. The watch tests move a manual clock by hand and run the event loop after each change,
 * because new widgets are noticed through posted events.
 */
#include "ui/views/Glass.h"
#include "ui/views/Tips.h"

#include "language/L.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTTone.h"
#include "ui/kit/OTType.h"
#include "ui/views/DotView.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QPixmap picture() {
    QPixmap p(16, 16);
    p.fill(Qt::red);
    return p;
}

QPushButton* button(const QString& title, QWidget* parent) { return new QPushButton(title, parent); }

// The pixmap is what sets this label apart: a label with text gets no tooltip, one with a picture
// does.
QLabel* image(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(picture());
    return l;
}

struct Case {
    const char* name;
    // Builds the view under `holder` and returns it.
    std::function<QWidget*(QWidget* holder)> make;
    // No value means the view gets no tooltip at all.
    std::optional<QString> expected;
};

TEST(Tips, WordsTakeTheFirstSourceThatSaysSomething) {
    L::ScopedLanguageForTesting en{false};
    const std::vector<Case> cases{
        {"a button's title loses its trailing ellipsis", [](QWidget* h) { return button(u"Choose a Folder…"_s, h); },
         u"Choose a Folder"_s},
        {"a button's accessible name comes before its title",
         [](QWidget* h) {
             auto* b = button(u"Go"_s, h);
             b->setAccessibleName(u"Rescan…"_s);
             return b;
         },
         u"Rescan"_s},
        {"a blank accessible name is passed over for the title",
         [](QWidget* h) {
             auto* b = button(u"Free up"_s, h);
             // Spaces and line breaks alone count as no name, so the search goes on to the title.
             b->setAccessibleName(u"  \n "_s);
             return b;
         },
         u"Free up"_s},
        {"a button with neither name nor title says what its picture is",
         [](QWidget* h) {
             auto* b = button(QString(), h);
             b->setIcon(QIcon(picture()));
             b->setAccessibleDescription(u"Add a folder"_s);
             return b;
         },
         u"Add a folder"_s},
        {"a button with nothing to say gets nothing, not its neighbour's words",
         [](QWidget* h) {
             // This label must not lend its words: only pictures and dots borrow from a neighbour,
             // buttons don't.
             new QLabel(u"Beside"_s, h);
             return button(u"   "_s, h);
         },
         std::nullopt},
        {"a label never gets one",
         [](QWidget* h) {
             auto* l = new QLabel(u"Projects"_s, h);
             l->setAccessibleName(u"Projects"_s);
             return l;
         },
         std::nullopt},
        {"an editable field never gets one",
         [](QWidget* h) {
             auto* e = new QLineEdit(h);
             e->setAccessibleName(u"Search"_s);
             return e;
         },
         std::nullopt},
        {"a scroll area never gets one",
         [](QWidget* h) {
             auto* s = new QScrollArea(h);
             // At 100 by 100 the area is well under the width limit tested further down, so its
             // kind, not its size, is what rules it out.
             s->resize(100, 100);
             s->setAccessibleName(u"List"_s);
             return s;
         },
         std::nullopt},
        {"nor does its viewport",
         [](QWidget* h) {
             auto* s = new QScrollArea(h);
             s->viewport()->resize(100, 100);
             s->viewport()->setAccessibleName(u"List"_s);
             return s->viewport();
         },
         std::nullopt},
        {"an image with its own name says it",
         [](QWidget* h) {
             new QLabel(u"Docker"_s, h);
             auto* i = image(h);
             i->setAccessibleName(u"Disk"_s);
             return i;
         },
         u"Disk"_s},
        {"an image without one takes the first label beside it that says something",
         [](QWidget* h) {
             // Labels are tried in the order they were added: the blank one is skipped, "Docker"
             // is taken, and "Later" is never reached.
             new QLabel(u"  "_s, h);
             auto* i = image(h);
             new QLabel(u"Docker"_s, h);
             new QLabel(u"Later"_s, h);
             return i;
         },
         u"Docker"_s},
        {"a symbol is an image too",
         [](QWidget* h) {
             auto* s = UI::symbol(u"trash"_s, Ink::text2);
             // The symbol is made without a parent; it has to join the holder before a label there
             // can stand beside it.
             s->setParent(h);
             new QLabel(u"In the Trash"_s, h);
             return s;
         },
         u"In the Trash"_s},
        {"the progress orb says it is working",
         [](QWidget* h) { return new OTOrbLoader(32, OTOrbLoader::Mode::spin, h); }, u"Working"_s},
        {"a small named view says its name",
         [](QWidget* h) {
             auto* w = new QWidget(h);
             // 260 is the widest named view that still speaks; the next case is one pixel wider
             // and stays silent.
             w->resize(260, 40);
             w->setAccessibleName(u"Used 3 GB"_s);
             return w;
         },
         u"Used 3 GB"_s},
        {"a wide named view, a whole card or list, says nothing",
         [](QWidget* h) {
             auto* w = new QWidget(h);
             w->resize(261, 40);
             w->setAccessibleName(u"Used 3 GB"_s);
             return w;
         },
         std::nullopt},
        {"a colour dot takes the label beside it",
         [](QWidget* h) {
             auto* d = new DotView(Ink::warn, 8, h);
             new QLabel(u"In the Trash · 2 GB"_s, h);
             return d;
         },
         u"In the Trash · 2 GB"_s},
        {"a plain view says nothing", [](QWidget* h) { return new QWidget(h); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case keeps one case's labels from becoming neighbours in the next.
        // It also owns the view, so nothing needs deleting.
        QWidget holder;
        QWidget* view = c.make(&holder);
        EXPECT_EQ(Tips::words(view), c.expected);
    }
}

TEST(Tips, TheOrbSaysWorkingInArabic) {
    L::ScopedLanguageForTesting ar{true};
    OTOrbLoader orb(32, OTOrbLoader::Mode::spin);
    EXPECT_EQ(Tips::words(&orb), u"جارٍ العمل"_s);
}

// A tooltip on a parent doesn't end the walk: the button inside "Kept" still gets its own words,
// without the ellipsis.
TEST(Tips, FillKeepsTooltipsThatAreThereAndStillVisitsBelowThem) {
    QWidget root;
    root.setToolTip(u"The page"_s);
    auto* group = new QWidget(&root);
    group->setToolTip(u"Kept"_s);
    auto* inner = button(u"Move to Trash…"_s, group);
    auto* own = button(u"Undo"_s, &root);
    own->setToolTip(u"Put the last batch back"_s);
    auto* caption = new QLabel(u"Caption"_s, &root);
    Tips::fill(&root);
    EXPECT_EQ(root.toolTip(), u"The page"_s);
    EXPECT_EQ(group->toolTip(), u"Kept"_s);
    EXPECT_EQ(inner->toolTip(), u"Move to Trash"_s);
    EXPECT_EQ(own->toolTip(), u"Put the last batch back"_s);
    EXPECT_TRUE(caption->toolTip().isEmpty());
}

TEST(Tips, AFilledTooltipFollowsTheViewsWordsButOneItsOwnerSetStays) {
    QWidget root;
    auto* count = new QWidget(&root);
    // 200 is under the 260 limit for named views, so the accessible name can become the tooltip.
    count->resize(200, 30);
    count->setAccessibleName(u"Clutter, 9"_s);
    auto* owned = new QWidget(&root);
    owned->resize(200, 30);
    owned->setAccessibleName(u"Storage"_s);
    Tips::fill(&root);
    EXPECT_EQ(count->toolTip(), u"Clutter, 9"_s);
    EXPECT_EQ(owned->toolTip(), u"Storage"_s);

    count->setAccessibleName(u"Clutter, 8"_s);
    // From here the tooltip differs from what fill wrote, which marks it as the owner's. The new
    // accessible name set next must then have no effect on it.
    owned->setToolTip(u"Where your space goes"_s);
    owned->setAccessibleName(u"Storage, 3"_s);
    Tips::fill(&root);
    EXPECT_EQ(count->toolTip(), u"Clutter, 8"_s) << "the count went down; the tooltip must not say 9";
    EXPECT_EQ(owned->toolTip(), u"Where your space goes"_s);

    // With its source gone, a filled tooltip is cleared rather than left showing an old count.
    count->setAccessibleName(QString());
    Tips::fill(&root);
    EXPECT_TRUE(count->toolTip().isEmpty()) << "nothing to say any more";
}

TEST(Tips, MissingListsVisibleUnnamedButtonsParentFirstAndLooksInsideHiddenOnes) {
    QWidget root;
    auto* unnamed = button(QString(), &root);
    auto* named = button(u"Go"_s, &root);
    named->setToolTip(u"Go"_s);
    auto* hidden = button(QString(), &root);
    // The root itself is never shown, so isVisible() would be false for all of these buttons; what
    // counts is being hidden explicitly. The hidden button is left out, but its child is still
    // listed.
    hidden->hide();
    auto* inside = button(QString(), hidden);
    auto* last = button(QString(), &root);
    // The order is that of the tree, each parent before its children: "inside" comes before "last"
    // because its parent was added earlier.
    const QList<QAbstractButton*> expected{unnamed, inside, last};
    EXPECT_EQ(Tips::missing(&root), expected);
    Tips::fill(&root);
    EXPECT_EQ(Tips::missing(&root), expected) << "nothing names these, so filling leaves them";
}

class WatchTest : public ::testing::Test {
protected:
    // Declared before the window so that it is destroyed after it: the window and its watcher
    // never outlive the clock they run on.
    OTMotion::ScopedManualClock clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* column = new QVBoxLayout(window.get());
    // Lets every posted show and layout pass of the changes so far run.
    void settle() {
        // One pass can post further events, such as a layout request after a show, so several
        // passes are run.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(WatchTest, FillsAtOnceThenOnceAQuarterSecondAfterABurstOfChanges) {
    auto* first = button(u"First"_s, window.get());
    column->addWidget(first);
    window->show();
    // The first fill happens inside this call, so the next line needs neither the clock nor the
    // event loop.
    Tips::watch(window.get());
    EXPECT_EQ(first->toolTip(), u"First"_s);

    auto* a = new QPushButton(u"Archive"_s);
    column->addWidget(a);
    settle();
    clock.advance(0.1);
    auto* b = new QPushButton(u"Back up"_s);
    column->addWidget(b);
    settle();
    clock.advance(0.1);
    EXPECT_TRUE(a->toolTip().isEmpty()) << "filled before the quarter second";
    // The clock now stands at 0.26 after the first change and 0.16 after the second. A wait that
    // started again with each change would end only at 0.35, and "Archive" would still have no
    // tooltip.
    clock.advance(0.06);
    settle();
    EXPECT_EQ(a->toolTip(), u"Archive"_s);
    EXPECT_EQ(b->toolTip(), u"Back up"_s) << "a change during the wait rides on the same refill";

    // The second change asked for no refill of its own.
    a->setToolTip(QString());
    settle();
    clock.advance(0.3);
    settle();
    EXPECT_TRUE(a->toolTip().isEmpty());

    // A later change starts a new one.
    auto* c = new QPushButton(u"Compare"_s);
    column->addWidget(c);
    settle();
    clock.advance(0.26);
    settle();
    EXPECT_EQ(c->toolTip(), u"Compare"_s);
    // The refill covers the whole window, not just the new button, so the emptied tooltip comes
    // back too.
    EXPECT_EQ(a->toolTip(), u"Archive"_s);
}

TEST(DragBar, APressOnTheBarAsksTheWindowManagerToMoveTheWindowAndNothingElseDoes) {
    QList<QWindow*> asked;
    DragBar::Mover saved = DragBar::mover();
    DragBar::mover() = [&asked](QWindow* w) {
        asked << w;
        return true;
    };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* bar = new DragBar(OT::panel(), edgeBottom);
    bar->setFixedHeight(46);
    auto* row = new QHBoxLayout(bar);
    auto* control = new QPushButton(u"Free up"_s);
    row->addWidget(control);
    row->addStretch(1);
    auto* background = new QWidget;
    column->addWidget(bar);
    column->addWidget(background, 1);
    window.resize(600, 400);
    window.show();
    // The window must be on screen before the presses, so that the layout has placed the bar and
    // windowHandle() has a window to compare with.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // 20 pixels from the right end lies in the row's stretch, clear of the button, so the press
    // lands on the bar itself.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 20, 20));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 20, 20));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], window.windowHandle());

    QTest::mouseClick(control, Qt::LeftButton);
    QTest::mouseClick(background, Qt::LeftButton);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(bar->width() - 20, 20));
    EXPECT_EQ(asked.size(), 1) << "only a left press on the bar itself moves the window";
    DragBar::mover() = saved;
}

TEST(GlassView, TellsItsOwnerWhenThePointerComesInAndGoesOut) {
    GlassView glass(OTRadius::dialog, true);
    glass.resize(200, 100);
    std::vector<bool> told;
    glass.onInside = [&told](bool inside) { told.push_back(inside); };
    // The three points are the local, window and global positions. sendEvent delivers at once, so
    // the callback has run by the time it returns and no event loop is needed.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&glass, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&glass, &leave);
    // Exactly one call for each crossing, in order; a repeated call would make the list longer and
    // fail.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
