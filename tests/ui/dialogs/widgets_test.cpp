// The free-up list and the tick box as a user meets them: clicks, "Show
// all", the size column at the outer edge in both directions; the dialog
// builders' list footer; the destination picker's first choice.

#include "cleanup/Destination.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "testing/TempDir.h"
#include "tests/ui/window/ReadingFaults.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/DestinationPicker.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TickOption.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/views/Theme.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTWindow.h"
#include "ui/window/MainWindowController.h"
#include "ui/dialogs/rules/DestinationChoice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<FreeUp::Item> items(int n) {
    std::vector<FreeUp::Item> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({"/p/" + std::to_string(i), "folder" + std::to_string(i), "p · why", 1000 * i, "x KB"});
    return out;
}

struct Still {
    Still() { OTMotion::setStillForTesting(true); }
    ~Still() { OTMotion::setStillForTesting(std::nullopt); }
};

TEST(FreeUpListView, ClicksTickAndUntickAndShowAllKeepsThem) {
    Still still;
    L::ScopedLanguageForTesting en(false);
    FreeUpList list(items(8));
    list.resize(560, 400);
    int changes = 0;
    list.onChange = [&] { ++changes; };
    ASSERT_EQ(list.boxes().size(), 7u);
    QTest::mouseClick(list.boxes()[0], Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.tickedCount(), 7);
    EXPECT_EQ(list.tickedBytes(), 36000 - 1000);
    // The footer counts the eighth row and offers the rest.
    bool footer = false;
    for (auto* label : list.findChildren<QLabel*>()) footer = footer || label->text() == u"and 1 more, 8 KB"_s;
    EXPECT_TRUE(footer);
    list.showAllPressed();
    ASSERT_EQ(list.boxes().size(), 8u);
    EXPECT_FALSE(list.boxes()[0]->isChecked());
    EXPECT_TRUE(list.boxes()[7]->isChecked());
    EXPECT_EQ(changes, 1);  // showing all changes no tick
}

TEST(FreeUpListView, ADisabledBoxIgnoresPresses) {
    TickBox box;
    box.setChecked(true);
    box.setEnabled(false);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    box.setEnabled(true);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_FALSE(box.isChecked());
}

TEST(FreeUpListView, TheSizeStaysAtTheOuterEdgeInBothDirections) {
    Still still;
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        L::ScopedLanguageForTesting language(arabic);
        FreeUpList list(items(1));
        bool found = false;
        for (auto* label : list.findChildren<QLabel*>())
            if (label->text() == u"x KB"_s) {
                found = true;
                EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, arabic ? Qt::AlignLeft : Qt::AlignRight);
            }
        EXPECT_TRUE(found);
    }
}

TEST(DialogBuilders, AnItemListPastItsLimitCountsTheRest) {
    Still still;
    L::ScopedLanguageForTesting en(false);
    std::vector<Dialog::Item> list{{"a", "", "1"}, {"b", "", "2"}, {"c", "", "3"}};
    auto texts = [](QWidget* w) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        delete w;
        return out;
    };
    EXPECT_FALSE(texts(Dialog::itemList(list, 3)).contains(u"and 1 more"_s));
    EXPECT_TRUE(texts(Dialog::itemList(list, 2)).contains(u"and 1 more"_s));
    const auto none = texts(Dialog::itemList(list, 0));
    EXPECT_TRUE(none.contains(u"and 3 more"_s));
    EXPECT_FALSE(none.contains(u"a"_s));
    // A heading without a symbol has no tile; an empty detail is hidden.
    auto* heading = Dialog::heading("Title 2", "", 560, QString());
    EXPECT_TRUE(heading->findChild<QLabel*>(Dialog::detailID)->isHidden());
    delete heading;
}

// In a column wider than its text, a note's words stay beside its icon,
// level with it, on the reading side in both directions.
// A note keeps its words beside its icon however wide the column, and is as
// tall as its wrapped words: a long warning must not be cut at top and bottom.
TEST(DialogBuilders, ANoteInAWideColumnKeepsItsTextBesideTheIconAndWhole) {
    Still still;
    const std::vector<std::string> notes{
        "Checking each folder again first, so only rebuildable folders move.",
        "This history has no remote, so the archive will be its only other copy. Keep it somewhere safe, such as "
        "a cloud drive or a disk you keep apart from this computer, and check that it opens before you delete anything."};
    for (bool arabic : {false, true})
        for (const auto& words : notes) {
            SCOPED_TRACE((arabic ? "ar: " : "en: ") + words);
            L::ScopedLanguageForTesting language(arabic);
            QWidget column;
            column.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* layout = new QVBoxLayout(&column);
            auto* note = Dialog::note(words, u"checkmark.shield"_s, OT::ok(), 400);
            layout->addWidget(note);
            layout->addStretch(1);
            column.resize(700, 400);
            column.show();
            layout->activate();
            QApplication::processEvents();
            auto* label = note->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            QWidget* icon = nullptr;
            for (auto* child : note->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != label) icon = child;
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(label->y(), icon->y());
            const int gap = arabic ? icon->x() - (label->x() + label->width()) : label->x() - (icon->x() + icon->width());
            EXPECT_GE(gap, 0);
            EXPECT_LE(gap, 12);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_LE(label->y() + label->height(), note->height());
            EXPECT_LE(note->height(), std::max(label->height(), icon->height()) + 2);
        }
}

// A list's names start where the language reads from, whatever their first
// letter: "radius.js" in an Arabic list sits at the right, above its line.
TEST(DialogBuilders, AnItemListsNamesStartWhereTheLanguageReadsFrom) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QWidget holder;
        holder.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&holder);
        layout->addWidget(Dialog::itemList({{"radius.js", arabic ? "مضاف" : "added", "38 bytes"},
                                            {"لوحة.txt", arabic ? "متغيّر" : "changed", "13 bytes"}}));
        holder.resize(520, 200);
        holder.show();
        QApplication::processEvents();
        for (const char* name : {"radius.js", "لوحة.txt"}) {
            SCOPED_TRACE(name);
            QLabel* label = nullptr;
            for (QLabel* l : holder.findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(name)) label = l;
            ASSERT_NE(label, nullptr);
            EXPECT_LE(testing_support::gapBeforeText(label, arabic), 3);
        }
    }
}

TEST(WhySafe, ThePanesLinkShowsExactlyFourRowsAndGotItCloses) {
    Still still;
    L::ScopedLanguageForTesting en(false);
    testing_support::FakeHome home;
    MainWindowController main{WindowSources::system(platform::inPlace())};
    main.window()->resize(1320, 860);
    ASSERT_TRUE(main.detail()->onWhySafe);
    main.detail()->onWhySafe();
    ASSERT_TRUE(main.dialogs().modal());
    QStringList texts;
    for (auto* l : main.dialogs().modal()->findChildren<QLabel*>()) texts << l->text();
    EXPECT_EQ(main.dialogs().modal()->findChild<QLabel*>(Dialog::titleID)->text(), u"Why it's safe"_s);
    for (const auto& row : {u"The live site"_s, u"Your commits"_s, u"Removed folders"_s, u"Files not in Git"_s,
                            u"Saved online before anything else"_s, u"Trash, with Undo"_s, u"Left alone"_s})
        EXPECT_TRUE(texts.contains(row)) << row.toStdString();
    for (const auto& t : texts) EXPECT_FALSE(t.contains(u" more"_s)) << t.toStdString();
    EXPECT_EQ(main.dialogs().modal()->card()->width(), 620);
    main.dialogs().pressPrimary();
    EXPECT_EQ(main.dialogs().modal(), nullptr);
}

TEST(ModalMotion, PopsInOnTheKitsClockAndFadesOutAfterOneClose) {
    OTMotion::setStillForTesting(false);
    OTMotion::ScopedManualClock clock;
    QWidget host;
    host.resize(900, 700);
    host.show();
    auto* modal = new Modal(new QLabel(u"Body"_s), 620);
    QPointer<Modal> alive(modal);
    int closes = 0;
    modal->onClose = [&] { ++closes; };
    modal->present(&host);
    const auto* card = OTMotion::Layer::find(modal->card());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->has(u"ot.popIn"_s));
    EXPECT_LT(card->presentationOpacity(), 0.05);  // nothing of the card yet
    clock.advance(1.0);
    EXPECT_TRUE(card->atRest());
    EXPECT_DOUBLE_EQ(card->presentationOpacity(), 1.0);
    modal->closeModal();
    modal->closeModal();  // a second close while it fades changes nothing
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(alive);  // still fading
    clock.advance(0.5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(host.findChildren<QWidget*>(u"ot.ghost"_s).isEmpty());  // no snapshot left behind
    OTMotion::setStillForTesting(std::nullopt);
}

TEST(ModalMotion, WithMotionReducedTheOverlayComesAndGoesAtOnce) {
    Still still;
    QWidget host;
    host.resize(900, 700);
    host.show();
    auto* modal = new Modal(new QLabel(u"Body"_s), 620);
    QPointer<Modal> alive(modal);
    modal->present(&host);
    const auto* card = OTMotion::Layer::find(modal->card());
    EXPECT_TRUE(!card || card->atRest());
    modal->closeModal();
    EXPECT_TRUE(modal->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST(DestinationChoiceRules, TheRememberedFolderIsOfferedAndChosenOnlyWhenMadeHere) {
    const std::vector<Destination> usual{Destination::forFolder("/h/Documents/A", std::string("Documents")),
                                         Destination::forFolder("/h/Desktop", std::string("Desktop"))};
    auto folders = [](const std::string& p) { return p == "/h/mine" || p == "/h/Desktop"; };
    struct Row {
        const char* name;
        std::vector<Destination> extra;
        std::optional<DestinationChoice::Remembered> remembered;
        std::size_t places;
        std::size_t selected;
        const char* selectedFolder;
    };
    const Row rows[] = {
        {"nothing remembered", {}, std::nullopt, 2, 0, "/h/Documents/A"},
        {"a usual place, here", {}, DestinationChoice::Remembered{"/h/Desktop", true}, 2, 1, "/h/Desktop"},
        {"a folder of mine, here", {}, DestinationChoice::Remembered{"/h/mine", true}, 3, 0, "/h/mine"},
        {"a folder from another computer", {}, DestinationChoice::Remembered{"/h/Desktop", false}, 2, 0, "/h/Documents/A"},
        {"a plain file is no place", {}, DestinationChoice::Remembered{"/h/file.txt", true}, 2, 0, "/h/Documents/A"},
        {"extra places win", {Destination::forFolder("/s/Archives", std::string("Archives"))},
         DestinationChoice::Remembered{"/h/mine", true}, 4, 0, "/s/Archives"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto menu = DestinationChoice::build(row.extra, usual, row.remembered, folders);
        EXPECT_EQ(menu.places.size(), row.places);
        ASSERT_LT(menu.selected, menu.places.size());
        EXPECT_EQ(menu.places[menu.selected].folder, row.selectedFolder);
    }
}

TEST(TrashReview, SafeItemsStartTickedAndTheButtonCountsThem) {
    Still still;
    L::ScopedLanguageForTesting en(false);
    TrashItem a, b, c;
    a.entry = {"/h/p/node_modules", "/t/a", 1'000'000};
    a.safe = true;
    b.entry = {"/h/q/node_modules", "/t/b", 500'000};
    b.safe = true;
    c.entry = {"/h/r/data", "/t/c", 7};
    c.safe = false;
    TrashReviewView view;
    view.show({a, b, c});
    EXPECT_EQ(view.chosen().size(), 2u);
    EXPECT_EQ(view.deleteButton()->text(), u"Delete 2 for Good · free 1.5 MB"_s);
    std::vector<TrashItem> asked;
    view.onDelete = [&](std::vector<TrashItem> items) { asked = items; };
    view.deletePressed();
    ASSERT_EQ(asked.size(), 2u);
    view.tick("/t/a", false);
    view.tick("/t/b", false);
    EXPECT_EQ(view.deleteButton()->text(), u"Nothing ticked"_s);
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    std::optional<TrashItem> back;
    view.onPutBack = [&](TrashItem item) { back = item; };
    view.putBack("/t/c");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->entry.original, "/h/r/data");
    view.show({a, b, c});  // a second showing forgets the user's ticks
    EXPECT_EQ(view.chosen().size(), 2u);
}

// While the audit runs the pane shows the turning orb beside its line; an
// empty Trash shows the kit's placeholder with the Trash symbol, centred in
// the pane and wrapped within it, in both languages; a later audit with items
// takes both away.
// "Choose a Folder…" asks the chooser the picker was made with: a folder
// chosen heads the menu and is remembered; a cancelled or unusable answer goes
// back to the place picked before.
TEST(DestinationPickerView, ChooseAFolderAsksTheChooserItWasGiven) {
    testing_support::TempDir temp;
    const std::string mine = temp / "mine";
    ASSERT_TRUE(platform::files::makeFolders(mine));
    const std::string file = temp.write("file.txt", "x");
    auto store = std::make_shared<platform::Defaults>("com.ostrel.zoru", temp / "defaults");
    std::optional<std::string> answer;
    int asked = 0;
    int syncTold = 0;
    DestinationPicker picker(
        store, {},
        [&] {
            ++asked;
            return answer;
        },
        ZoruSync::Notes{[&] { ++syncTold; }, {}});
    const auto before = picker.chosen();
    ASSERT_TRUE(before);
    const struct Row {
        const char* name;
        std::optional<std::string> answer;
        std::string chosen;
    } rows[] = {
        {"cancelled", std::nullopt, before->folder},
        {"a plain file", file, before->folder},
        {"a folder", mine, mine},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answer = row.answer;
        const int asks = asked;
        emit picker.popup()->activated(picker.popup()->count() - 1);
        EXPECT_EQ(asked, asks + 1);
        ASSERT_TRUE(picker.chosen());
        EXPECT_EQ(picker.chosen()->folder, row.chosen);
    }
    EXPECT_EQ(picker.places().front().folder, mine);
    EXPECT_EQ(store->string(DestinationPicker::rememberKey), mine);
    EXPECT_EQ(syncTold, 1) << "only the folder remembered is synced";
}

TEST(TrashReview, ShowsTheOrbWhileCheckingAndThePlaceholderWhenEmpty) {
    Still still;
    auto shown = [](const QWidget& pane, auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        // The kit's orb and placeholder carry no meta-object of their own.
        std::vector<T*> out;
        for (QWidget* child : pane.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(child); found && found->isVisibleTo(&pane)) out.push_back(found);
        return out;
    };
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        TrashReviewView view;
        view.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        view.resize(420, 400);
        view.QWidget::show();
        view.showChecking();
        QApplication::processEvents();
        const auto orbs = shown(view, static_cast<OTOrbLoader*>(nullptr));
        ASSERT_EQ(orbs.size(), 1u);
        EXPECT_EQ(orbs[0]->mode(), OTOrbLoader::Mode::spin);
        EXPECT_TRUE(shown(view, static_cast<OTEmptyState*>(nullptr)).empty());

        view.show({});
        QApplication::processEvents();
        EXPECT_TRUE(shown(view, static_cast<OTOrbLoader*>(nullptr)).empty());
        const auto empties = shown(view, static_cast<OTEmptyState*>(nullptr));
        ASSERT_EQ(empties.size(), 1u);
        OTEmptyState* empty = empties[0];
        EXPECT_EQ(empty->heading()->text(), arabic ? u"لا شيء في سلة المهملات"_s : u"Nothing in the Trash"_s);
        EXPECT_EQ(empty->action(), nullptr);
        EXPECT_EQ(view.deleteButton(), nullptr);
        // Centred in the pane; the message's lines fit the room they were given.
        for (QWidget* part : {empty->tile(), static_cast<QWidget*>(empty->heading()), static_cast<QWidget*>(empty->body())}) {
            EXPECT_NEAR(part->mapTo(&view, part->rect().center()).x(), view.rect().center().x(), 2);
            EXPECT_LE(part->width(), view.width());
        }
        EXPECT_GE(empty->body()->height(), empty->body()->heightForWidth(empty->body()->width()));

        TrashItem item;
        item.entry = {"/h/p/node_modules", "/t/a", 1'000};
        item.safe = true;
        view.show({item});
        QApplication::processEvents();
        EXPECT_TRUE(shown(view, static_cast<OTEmptyState*>(nullptr)).empty());
        EXPECT_NE(view.deleteButton(), nullptr);
    }
}

// The Trash pane in the room it has beside the sidebar and the detail pane
// of the smallest window: every row fits, each line whole or ending in "…"
// with the whole of it as a tooltip, in both languages, and starts on the
// side the language reads from.
TEST(TrashReview, ItsRowsFitTheSmallestWindowsColumnAndReadFromTheirSide) {
    Still still;
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        TrashItem copy, modules;
        copy.entry = {"/h/Developer/agent-checkout-copy", "/t/a", 742'000'000};
        copy.project = "storefront-web";
        copy.kind = arabic ? "نسخة عمل إضافية" : "Spare copy";
        copy.why = arabic ? "يبقى عمله في سجل storefront-web" : "Its work stays in storefront-web's history, in agent/checkout-copy";
        copy.safe = true;
        modules.entry = {"/h/Developer/storefront-web/node_modules", "/t/b", 1'200'000'000};
        modules.project = "storefront-web";
        modules.kind = "node_modules";
        modules.why = arabic ? "يعود بالأمر npm install" : "Comes back with npm install";
        modules.safe = true;
        // What the column has at 1100 wide (less the sidebar, the detail pane
        // and the page's margins), and a wide one where every line is whole.
        for (int width : {460, 800}) {
            SCOPED_TRACE(width);
            QWidget column;
            column.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* layout = new QVBoxLayout(&column);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new TrashReviewView;
            layout->addWidget(view);
            view->show({copy, modules});
            column.resize(width, 500);
            column.QWidget::show();
            QApplication::processEvents();
            // A column that grew past its room stands for rows cut at its edge.
            EXPECT_EQ(column.width(), width);
            const QStringList faults = testing_support::readingFaults(&column);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
            // An item's project and kind follow its name, on its side of the row.
            int details = 0;
            for (QLabel* label : column.findChildren<QLabel*>())
                if (label->text().startsWith(u"storefront-"_s)) {
                    ++details;
                    EXPECT_LE(testing_support::gapBeforeText(label, arabic), 3) << label->text().toStdString();
                }
            EXPECT_EQ(details, 2);
        }
    }
}

// In a wide window the Trash's rows keep a readable width in the middle of
// the place (stretched, a name and its Put back button stood a screen apart);
// in the smallest window's column they take all of it.
TEST(TrashReview, ItsRowsStopAtAReadableWidthInTheMiddleOfAWidePlace) {
    Still still;
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        TrashItem modules;
        modules.entry = {"/h/Developer/storefront-web/node_modules", "/t/b", 1'200'000'000};
        modules.project = "storefront-web";
        modules.kind = "node_modules";
        modules.why = "Comes back with npm install";
        modules.safe = true;
        for (int width : {800, 1300}) {
            SCOPED_TRACE(std::to_string(width) + (arabic ? " in Arabic" : " in English"));
            QWidget place;
            place.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* layout = new QVBoxLayout(&place);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new TrashReviewView;
            layout->addWidget(view);
            view->show({modules});
            place.resize(width, 500);
            place.QWidget::show();
            QApplication::processEvents();
            // What the rows span: from the tick boxes to the Put back buttons.
            QRect span;
            for (QWidget* part : view->findChildren<QWidget*>())
                if (part->isVisibleTo(&place) && (qobject_cast<QAbstractButton*>(part) || qobject_cast<QLabel*>(part)))
                    span |= QRect(part->mapTo(&place, QPoint(0, 0)), part->size());
            if (width <= TrashReviewView::greatestWidth) {
                EXPECT_GE(span.width(), width - 32) << span.left() << "-" << span.right();
            } else {
                EXPECT_LE(span.width(), TrashReviewView::greatestWidth) << span.left() << "-" << span.right();
                EXPECT_NEAR(span.center().x(), place.rect().center().x(), 24) << span.left() << "-" << span.right();
            }
        }
    }
}

// A dialog's tick option answers a click on its sentence as on its box, and
// while disabled answers neither and dims the sentence; a long sentence wraps
// within the dialog's width rather than widening it.
TEST(TickOptionView, TheSentenceTicksTheBoxAndADisabledOptionAnswersNothing) {
    Still still;
    TickOption option(u"Move the original to the Trash once the archive is checked, after every file matched"_s);
    option.resize(260, option.heightForWidth(260));
    option.show();
    QApplication::processEvents();
    int changes = 0;
    QObject::connect(&option, &TickOption::toggled, [&](bool) { ++changes; });
    QTest::mouseClick(option.label(), Qt::LeftButton);
    EXPECT_TRUE(option.isChecked());
    QTest::mouseClick(option.box(), Qt::LeftButton);
    EXPECT_FALSE(option.isChecked());
    EXPECT_EQ(changes, 2);
    EXPECT_GT(option.label()->height(), option.label()->fontMetrics().height() * 3 / 2);  // wrapped
    EXPECT_LE(option.label()->geometry().right(), option.width());

    option.setEnabled(false);
    EXPECT_EQ(option.label()->ink(), Ink::text3);
    QTest::mouseClick(option.label(), Qt::LeftButton);
    QTest::mouseClick(option.box(), Qt::LeftButton);
    EXPECT_FALSE(option.isChecked());
    EXPECT_EQ(changes, 2);
    option.setEnabled(true);
    EXPECT_EQ(option.label()->ink(), Ink::text);
}

}  // namespace
