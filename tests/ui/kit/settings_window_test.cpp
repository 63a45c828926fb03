/*
 * Checks the settings window and the parts its pages are built from: sections, rows, switches and
 * headers. The window takes a list of pages, each with a function that makes its views, starts on
 * the remembered page or the first, and stores the current page's id in the defaults. The window
 * tests share a fixture that supplies three pages, counts how often each is built, and keeps the
 * defaults in a temporary folder. The part tests need none of that and use the plain kit fixture,
 * measuring geometry and sampling drawn colours.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTSettings.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own fixture object, hence fresh counts. Windows made in a test body end
// before the fixture does, which matters because the page builders point back into it.
class SettingsWindow : public KitTest {
protected:
    // Must stay declared before defaults, which is built from this path; members are made in order
    // of declaration and destroyed in reverse, so the folder also outlives the store.
    testing_support::TempDir dir;
    platform::Defaults defaults{"settings", dir.path()};
    std::map<QString, int> made;  // how often each page's views were made

    // Returns three pages of different shape: general has a help line and three views, account has
    // one view and no help, and vault has no views at all.
    std::vector<OTSettingsPage> pages() {
        auto page = [this](const char* id, const char* title, std::optional<QString> help, int views) {
            const QString key = QString::fromLatin1(id);
            // Captures the fixture and copies the key and count, because the builder runs later,
            // each time the window shows the page.
            return OTSettingsPage{key, QString::fromLatin1(title), u"gearshape.2.fill"_s, help, [this, key, views] {
                                      ++made[key];
                                      QList<QWidget*> out;
                                      for (int i = 0; i < views; ++i) {
                                          // Made without a parent; the window that receives the
                                          // list is expected to take the views in and to delete
                                          // them when the page is replaced.
                                          auto* v = new QWidget;
                                          v->setObjectName(key + QString::number(i));
                                          // Three such views need at least 1200 pixels, more than
                                          // the starting window height, which gives the scrolling
                                          // test something to scroll.
                                          v->setMinimumHeight(400);
                                          out << v;
                                      }
                                      return out;
                                  }};
        };
        return {page("general", "General", u"For this computer."_s, 3), page("account", "Account", std::nullopt, 1),
                page("vault", "Vault", std::nullopt, 0)};
    }
    std::optional<std::string> remembered() const { return defaults.string(OTSettingsWindow::rememberKey); }
    // Counts the selected items over all pages, so a test can tell that the former item was
    // deselected and not only that the new one was selected.
    static int selectedCount(OTSettingsWindow& w) {
        int n = 0;
        for (const auto& p : w.pages()) n += w.item(p.id)->isSelected() ? 1 : 0;
        return n;
    }
    // Returns the page's own views by taking its direct children and leaving out the heading, the
    // help line and whatever is hidden. isVisibleTo asks about visibility relative to the page, so
    // this also works before the window is on screen.
    static QList<QWidget*> pageViews(OTSettingsWindow& w) {
        QList<QWidget*> out;
        for (QWidget* child : w.page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != static_cast<QWidget*>(w.pageTitle()) && child != static_cast<QWidget*>(w.pageHelp()) && child->isVisibleTo(w.page())) out << child;
        return out;
    }
};

TEST_F(SettingsWindow, WithNoPagesThereIsNothingToStartOnAndTheWindowIsRefused) {
    EXPECT_THROW(OTSettingsWindow(u"Zoru"_s, std::nullopt, {}, defaults), std::invalid_argument);
    // A refused window must not have written a page id on its way to the exception.
    EXPECT_FALSE(remembered().has_value());
}

TEST_F(SettingsWindow, StartsOnTheRememberedPageOrElseTheFirstAndRemembersIt) {
    struct Row {
        const char* name;
        std::optional<std::string> stored;
        QString shown;
    };
    const Row rows[] = {
        {"first launch", std::nullopt, u"general"_s},
        {"remembered page", std::string("account"), u"account"_s},
        {"page no longer there", std::string("sync"), u"general"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The store is shared by all the rows, so a row without a stored value has to clear what
        // the previous window wrote.
        if (row.stored)
            ASSERT_TRUE(defaults.set(OTSettingsWindow::rememberKey, *row.stored));
        else
            defaults.remove(OTSettingsWindow::rememberKey);
        OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
        EXPECT_EQ(w.current(), row.shown);
        EXPECT_EQ(w.pageTitle()->text(), w.item(row.shown)->text());
        // The page shown is written back at once. For the third row this replaces the stale "sync"
        // with "general".
        EXPECT_EQ(remembered(), row.shown.toStdString());
        EXPECT_TRUE(w.item(row.shown)->isSelected());
        EXPECT_EQ(selectedCount(w), 1);
        // Construction chooses and builds a page but must leave showing the window to the caller.
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(SettingsWindow, EveryWayOfPressingAnItemShowsItsPageAndSelectsOnlyIt) {
    struct Row {
        const char* name;
        std::function<void(OTSettingsSidebarItem&)> press;
    };
    const Row rows[] = {
        {"click", [](OTSettingsSidebarItem& i) { QTest::mouseClick(&i, Qt::LeftButton, {}, QPoint(20, 10)); }},
        {"space", [](OTSettingsSidebarItem& i) { QTest::keyClick(&i, Qt::Key_Space); }},
        {"return", [](OTSettingsSidebarItem& i) { QTest::keyClick(&i, Qt::Key_Return); }},
        {"accessible press",
         [](OTSettingsSidebarItem& i) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&i);
             // A fatal check inside this lambda leaves only the lambda; the loop then goes on and
             // its own checks fail as well.
             ASSERT_NE(a, nullptr);
             ASSERT_NE(a->actionInterface(), nullptr);
             a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
             QTest::qWait(300);  // a pressed button may click after a short flash
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, the second row would start on the account page stored by the first, and
        // would pass even if its press did nothing.
        defaults.remove(OTSettingsWindow::rememberKey);
        OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        row.press(*w.item(u"account"_s));
        EXPECT_EQ(w.current(), u"account"_s);
        EXPECT_EQ(w.pageTitle()->text(), u"Account"_s);
        EXPECT_EQ(remembered(), "account");
        EXPECT_TRUE(w.item(u"account"_s)->isSelected());
        EXPECT_EQ(selectedCount(w), 1);
    }
}

TEST_F(SettingsWindow, APressReleasedOutsideTheItemDoesNothing) {
    OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OTSettingsSidebarItem& item = *w.item(u"vault"_s);
    QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 10));
    // The release is sent to the same item but 40 pixels below its bottom edge, as when a user
    // drags away to cancel a click.
    QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(20, item.height() + 40));
    EXPECT_EQ(w.current(), u"general"_s);
    EXPECT_EQ(remembered(), "general");
}

TEST_F(SettingsWindow, AnIdThatNamesNoPageChangesAndRemembersNothing) {
    OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
    // This overload picks a page by id, whereas show() without arguments puts the window on
    // screen.
    w.show(u"account"_s);
    w.show(u"nowhere"_s);
    EXPECT_EQ(w.current(), u"account"_s);
    EXPECT_EQ(remembered(), "account");
    EXPECT_EQ(w.pageTitle()->text(), u"Account"_s);
}

TEST_F(SettingsWindow, ShowingAPageAgainRebuildsItFromTheTopAndDropsTheOldViews) {
    OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
    w.resize(OTSettingsWindow::startSize);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The constructor built the page once, and showing the window must not build it again.
    ASSERT_EQ(made[u"general"_s], 1);
    QScrollBar* bar = w.scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);  // three 400-high views do not fit
    bar->setValue(bar->maximum());
    // A QPointer turns null when its object is deleted, so it can tell real deletion from a view
    // that was only hidden or taken out of the layout.
    const QPointer<QWidget> old = pageViews(w).value(0);
    ASSERT_TRUE(old);

    w.show(u"general"_s);
    EXPECT_EQ(made[u"general"_s], 2);
    EXPECT_EQ(bar->value(), 0);
    // Objects passed to deleteLater go only when their deferred delete event is delivered. The
    // test runs no event loop that would do so, hence the explicit send.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(pageViews(w).size(), 3);

    w.show(u"account"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(pageViews(w).size(), 1);
    EXPECT_EQ(pageViews(w)[0]->objectName(), u"account0"_s);
}

TEST_F(SettingsWindow, TheHelpLineShowsOnlyForAPageThatHasOne) {
    OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
    w.resize(OTSettingsWindow::startSize);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.pageHelp()->isVisible());
    EXPECT_EQ(w.pageHelp()->text(), u"For this computer."_s);
    // 4 under the heading, then the page's usual 24 before its first view.
    const int titleBottom = w.pageTitle()->geometry().bottom() + 1;
    EXPECT_EQ(w.pageHelp()->geometry().top() - titleBottom, 4);
    EXPECT_EQ(pageViews(w)[0]->geometry().top() - (w.pageHelp()->geometry().bottom() + 1), OTSpace::xl);

    w.show(u"account"_s);
    // Lets the layout settle after the page change, so that the gap below is not measured from old
    // geometry.
    QApplication::processEvents();
    EXPECT_FALSE(w.pageHelp()->isVisible());
    // Without a help line the first view moves up to the usual gap straight below the heading,
    // leaving no empty space behind.
    EXPECT_EQ(pageViews(w)[0]->geometry().top() - (w.pageTitle()->geometry().bottom() + 1), OTSpace::xl);
}

TEST_F(SettingsWindow, PageViewsFillThePageUpToTheirWidestFromTheLeadingEdge) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
        w.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // One width leaves room to spare and one is narrow, so that both sides of the minimum
        // below can come into play.
        for (int width : {1200, 760}) {
            w.resize(width, 580);
            w.show(u"account"_s);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            QApplication::processEvents();
            QWidget* view = pageViews(w)[0];
            // The page has a margin of 32 on each side, which leaves its width less 64 for the
            // views.
            const int room = w.page()->width() - 64;
            EXPECT_EQ(view->width(), std::min(room, OTSettingsWindow::pageWidth)) << width;
            if (rtl)
                EXPECT_EQ(view->geometry().right() + 1, w.page()->width() - 32) << width;
            else
                EXPECT_EQ(view->x(), 32) << width;
            // The sidebar is on the leading side.
            const int sidebarX = w.list()->mapTo(&w, QPoint(0, 0)).x();
            if (rtl)
                EXPECT_GT(sidebarX, w.scroll()->x());
            else
                EXPECT_LT(sidebarX, w.scroll()->x());
        }
    }
}

TEST_F(SettingsWindow, TheSelectedAndHoveredItemsTakeTheirFills) {
    OTSettingsWindow w(u"Zoru"_s, std::nullopt, pages(), defaults);
    w.resize(OTSettingsWindow::startSize);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OTSettingsSidebarItem& chosen = *w.item(u"general"_s);
    OTSettingsSidebarItem& other = *w.item(u"vault"_s);
    // Read on the whole window, where the items lie on the sunken sidebar.
    auto fillOf = [&](OTSettingsSidebarItem& item) {
        // Six pixels in from the right edge at half height is past the icon and title in this
        // left-to-right window, so only the fill is sampled.
        const QPoint p = item.mapTo(&w, QPoint(item.width() - 6, item.height() / 2));
        return at(w, p.x(), p.y());
    };
    const QColor sidebar = OT::sunken().light;
    // The selected and hover fills are see-through, so the expected colour is each one laid over
    // the sidebar's.
    EXPECT_COLOR_NEAR(fillOf(chosen), over(OT::accentSoft().light, sidebar));
    EXPECT_EQ(chosen.ink(), OT::accentText().light);
    EXPECT_EQ(chosen.tint(), OT::accentText().light);
    EXPECT_COLOR_NEAR(fillOf(other), sidebar);
    // Hovering is tested on an unselected item, whose text and icon take different colours; on the
    // selected one both are the same.
    hover(other, true);
    EXPECT_COLOR_NEAR(fillOf(other), over(OT::hover().light, sidebar));
    EXPECT_EQ(other.ink(), OT::text().light);
    EXPECT_EQ(other.tint(), OT::text2().light);
}

TEST_F(SettingsWindow, TheTitleNamesTheAppInTheInterfaceLanguage) {
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        OTSettingsWindow w(u"Ostrel Zoru"_s, std::nullopt, pages(), defaults);
        // The app's name is handed in and stays as given in both languages; only the words around
        // it change.
        EXPECT_EQ(w.windowTitle(), arabic ? u"إعدادات Ostrel Zoru"_s : u"Ostrel Zoru Settings"_s);
        EXPECT_EQ(w.list()->accessibleName(), arabic ? u"صفحات الإعدادات"_s : u"Settings pages"_s);
    }
}

using SettingParts = KitTest;

TEST_F(SettingParts, DividersStandOnlyBetweenRows) {
    // The rows are made with new and handed over; once placed in the section they belong to its
    // widget tree and are deleted with it.
    OTSettingsSection section(u"On this computer"_s, std::nullopt,
                              {new OTSettingRow(u"A"_s), new OTSettingRow(u"B"_s), new OTSettingRow(u"C"_s)});
    auto dividers = [&] {
        int n = 0;
        // Searches all descendants of the card and picks the dividers by dynamic type, so the
        // count does not depend on object names.
        for (QWidget* w : section.card()->findChildren<QWidget*>()) n += dynamic_cast<OTDivider*>(w) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(section.rowCount(), 3);
    EXPECT_EQ(dividers(), 2);
    // A row added later must bring one divider before it, so n rows keep n - 1 dividers: four
    // rows, three dividers.
    section.add(new OTSettingRow(u"D"_s));
    EXPECT_EQ(section.rowCount(), 4);
    EXPECT_EQ(dividers(), 3);
    // Rows and dividers alternate, beginning and ending with a row.
    for (int i = 0; i < section.rows()->count(); ++i)
        EXPECT_EQ(dynamic_cast<OTSettingRow*>(section.rows()->itemAt(i)->widget()) != nullptr, i % 2 == 0) << i;
}

TEST_F(SettingParts, AnUntitledSectionStartsWithItsCard) {
    for (bool titled : {true, false}) {
        OTSettingsSection section(titled ? u"On this computer"_s : QString(), std::nullopt, {new OTSettingRow(u"A"_s)});
        // The section is sized to its hint before it is shown, so that the card's y is not shifted
        // by spare height.
        section.resize(400, section.sizeHint().height());
        section.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
        if (titled)
            EXPECT_GT(section.card()->y(), 8);
        else
            EXPECT_EQ(section.card()->y(), 0);
    }
}

TEST_F(SettingParts, AControlKeepsItsOwnLabelOrTakesTheRowTitle) {
    auto* named = OTSettingRow::toggle(true, u"Show in the tray"_s);
    // The row's title differs from the switch's label on purpose, to show that the label already
    // set is not overwritten.
    OTSettingRow keeps(u"Menu bar"_s, std::nullopt, named);
    EXPECT_EQ(named->accessibleName(), u"Show in the tray"_s);
    EXPECT_EQ(named->toolTip(), u"Show in the tray"_s);
    // Made directly and without a label, so its accessible name can only have come from the row.
    auto* bare = new OTSwitch(false);
    OTSettingRow gives(u"Check every week"_s, u"Looks again by itself."_s, bare);
    EXPECT_EQ(bare->accessibleName(), u"Check every week"_s);
    ASSERT_NE(gives.detailLabel(), nullptr);
    EXPECT_EQ(keeps.detailLabel(), nullptr);
}

TEST_F(SettingParts, ARowKeepsItsControlWholeAndWrapsItsText) {
    auto* control = new OTSwitch(true);
    OTSettingRow row(u"A long title that has to wrap onto a second line in a narrow row"_s, std::nullopt, control);
    // heightForWidth gives a negative value when a widget's height does not depend on its width;
    // 80 is then used instead.
    row.resize(260, row.heightForWidth(260) > 0 ? row.heightForWidth(260) : 80);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // The text has to give way in the narrow row, while the switch keeps its full natural size.
    EXPECT_EQ(control->size(), control->sizeHint());
    // The control ends 14 pixels before the row's trailing edge.
    EXPECT_EQ(row.width() - 14, control->geometry().right() + 1);
    EXPECT_GE(row.height(), 44);
    // A title taller than one line of its own font shows that the text really wrapped.
    EXPECT_GT(row.titleLabel()->height(), QFontMetrics(row.titleLabel()->font()).height());
}

TEST_F(SettingParts, ASwitchFlipsOnClickAndPaintsItsState) {
    // Declared before the backdrop so that it outlives the switch, whose callback holds a
    // reference to it.
    bool last = false;
    Backdrop back(Qt::white);
    OTSwitch* s = OTSettingRow::toggle(false, u"Weekly"_s, [&](bool on) { last = on; });
    // The backdrop becomes the owner and deletes the switch. It also puts white behind the rounded
    // ends.
    s->setParent(&back);
    back.resize(s->sizeHint());
    s->resize(s->sizeHint());
    // Off: the knob at the leading end, the bare track at the trailing end.
    EXPECT_COLOR_NEAR(at(back, 26, 9), OT::text3().light);
    EXPECT_COLOR_NEAR(at(back, 7, 9), OT::onAccent().light);
    QTest::mouseClick(s, Qt::LeftButton);
    EXPECT_TRUE(s->isChecked());
    EXPECT_TRUE(last);
    // After the click the knob has changed ends: the leading side now shows the accent track and
    // the trailing side the knob.
    EXPECT_COLOR_NEAR(at(back, 5, 9), OT::accent().light);
    EXPECT_COLOR_NEAR(at(back, 25, 9), OT::onAccent().light);
    QTest::mouseClick(s, Qt::LeftButton);
    EXPECT_FALSE(s->isChecked());
    EXPECT_FALSE(last);
}

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(const QColor& c) {
    // Undoes the sRGB curve before weighting, with a straight part near black. A channel of 0.5
    // becomes about 0.21.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The three weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whatever the order of the arguments, so the ratio is at least
    // 1. Black on white gives 1.05 / 0.05 = 21, and the added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An off switch is still a control a user must find: its track stands out
// from the card it sits on by 3:1 at least, in both looks, as drawn.
TEST_F(SettingParts, AnOffSwitchStandsOutFromItsCardInBothLooks) {
    for (OT::Look look : {OT::Look::light, OT::Look::dark}) {
        SCOPED_TRACE(look == OT::Look::dark ? "dark" : "light");
        OTSettingsSection section(u"On this computer"_s);
        OTSwitch* off = OTSettingRow::toggle(false, u"Check every week"_s);
        section.add(new OTSettingRow(u"Check every week"_s, std::nullopt, off));
        // The look is set on the section after the row is in, and the colours are then read from
        // the drawn picture, not from the palette.
        OT::setLook(&section, look);
        section.resize(360, 120);
        section.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
        const QImage picture = section.grab().toImage();
        // The picture covers the whole section, so the switch's corner is mapped into it and both
        // samples are offsets from there.
        const QPoint origin = off->mapTo(&section, QPoint(0, 0));
        // The bare track beside the knob, and the card just before the switch.
        const QColor track = picture.pixelColor(origin + QPoint(off->width() - 6, off->height() / 2));
        // Six pixels to the left of the switch, at the same height, lies bare card.
        const QColor card = picture.pixelColor(origin + QPoint(-6, off->height() / 2));
        EXPECT_GE(contrast(track, card), 3.0) << track.name().toStdString() << " on " << card.name().toStdString();
    }
}

TEST_F(SettingParts, AHeaderPutsItsTrailingViewAtTheTrailingEdge) {
    for (bool rtl : {false, true}) {
        auto* trailing = new QWidget;
        // A fixed size keeps the layout from stretching the view, which could make it touch both
        // edges and pass in either direction.
        trailing->setFixedSize(40, 20);
        OTSectionHeader header(u"Signed in"_s, trailing);
        header.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        header.resize(400, 24);
        header.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
        // The trailing edge is the left one when the layout runs right to left, so there the view
        // must start at 0.
        if (rtl)
            EXPECT_EQ(trailing->x(), 0);
        else
            EXPECT_EQ(trailing->geometry().right() + 1, 400);
    }
}

}  // namespace
