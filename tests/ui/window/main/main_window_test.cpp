// The main window on the demo sandbox, in this process: scan, headline,
// stat cards, rows, a filter and the search, checked against the sandbox's
// known projects.

#include "ui/window/MainWindowController.h"
#include "testing/qt/DemoWindow.h"
#include "tests/ui/window/ReadingFaults.h"

#include "app/shell/DemoProjects.h"
#include "app/shell/FamilyServices.h"
#include "family/core/BarLink.h"
#include "platform/Notifications.h"
#include "testing/BarEmulator.h"
#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "language/PathText.h"
#include "language/ZoruSync.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/Bytes.h"
#include "projects/SizeCache.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTWindow.h"
#include "ui/kit/OTMainMenu.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/Labels.h"
#include "ui/views/Sidebar.h"
#include "ui/views/StatView.h"
#include "ui/views/Storage.h"
#include "ui/views/DashboardView.h"
#include "ui/views/Glass.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Tips.h"
#include "ui/views/TopBar.h"
#include "ui/views/Treemap.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/model/ProjectList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using testing_support::readingFaults;

namespace {

class MainWindowOnTheDemo : public ::testing::Test, protected testing_support::DemoWindow {
protected:
    void SetUp() override { makeSandbox(); }
    void TearDown() override { leaveSandbox(); }

    // The sources as demo mode sets them up.
    WindowSources demoSources() const {
        WindowSources s = testing_support::sandboxSources(*sandbox, true);
        testing_support::fixedDocker(s, Docker::Leftovers{1'830'000'000, 640'000'000});
        return s;
    }

    // Scans the sandbox with a controller made on demoSources().
    void scan(MainWindowController& main) {
        bool scanned = false;
        main.setOnScanned([&] { scanned = true; });
        main.scan().start();
        EXPECT_TRUE(main.scanningShown());
        QElapsedTimer t;
        t.start();
        while (!scanned && t.elapsed() < 120'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(scanned);
        EXPECT_GE(t.elapsed(), 1300);  // the scanning page stays up for 1.4 s however fast the scan
        EXPECT_FALSE(main.scanningShown());
        // Folders the scan left unmeasured are measured after it, and each
        // merged size reaches the views a turn later: the figures are
        // compared once both have settled.
        while ((main.model().measuring() || OTTurns::waiting() > 0) && t.elapsed() < 120'000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(main.model().measuring());
    }

    std::vector<std::string> names(const MainWindowController& main) {
        std::vector<std::string> out;
        for (const auto& p : main.listedProjects()) out.push_back(p.name());
        return out;
    }
};

TEST_F(MainWindowOnTheDemo, ShowsTheSandboxesProjectsFiguresAndRows) {
    MainWindowController main(demoSources());
    main.window()->resize(1320, 860);
    scan(main);
    const auto all = main.everything();
    ASSERT_EQ(main.model().result().projects.size(), 9u);
    ASSERT_EQ(all.size(), 10u);  // the projects and the Xcode build data
    // The headline: the bytes that can be freed, and what they are part of.
    EXPECT_DOUBLE_EQ(main.dashboard()->heroNumber()->value(), static_cast<double>(main.model().result().clutterSize()));
    EXPECT_GT(main.model().result().clutterSize(), 10'000'000'000);
    EXPECT_TRUE(main.dashboard()->heroOfText().contains(u" in 10 projects. "_s)) << main.dashboard()->heroOfText().toStdString();
    // Stat cards: rebuildable folders, not pushed, no remote, duplicates.
    auto stats = main.dashboard()->statViews();
    int clutterFolders = 0;
    for (const auto& p : all) clutterFolders += static_cast<int>(p.clutter.size());
    EXPECT_EQ(stats[0]->value(), clutterFolders);
    const auto notPushed = std::count_if(main.model().result().projects.begin(), main.model().result().projects.end(), [](const Project& p) { return p.notSaved() > 0; });
    EXPECT_EQ(stats[1]->value(), static_cast<double>(notPushed));
    EXPECT_GT(notPushed, 0);
    // One row per entry, most to free first.
    ASSERT_EQ(main.listedIDs().size(), 10u);
    std::int64_t previous = INT64_MAX;
    for (const auto& p : main.listedProjects()) {
        const std::int64_t c = p.clutterSize();
        EXPECT_LE(c, previous);
        previous = c;
    }
    EXPECT_EQ(main.listedIDs().front(), main.model().selected());  // the first row is selected
    EXPECT_FALSE(main.dashboard()->treemap()->items().empty());
    EXPECT_EQ(main.dashboard()->treemap()->items().size(), 7u);  // six largest and the rest folded
}

// Settings sync learns the project folders of every scan the window applies,
// in the scan's order; the demo's made-up projects never reach it.
TEST_F(MainWindowOnTheDemo, AnAppliedScanTellsSyncItsProjectFoldersExceptInTheDemo) {
    std::vector<std::vector<std::string>> noted;
    const ZoruSync::Notes recorder{{}, [&](const std::vector<std::string>& folders) { noted.push_back(folders); }};
    {
        WindowSources sources = demoSources();
        sources.syncNotes = recorder;
        MainWindowController demo(std::move(sources));
        scan(demo);
    }
    EXPECT_TRUE(noted.empty());
    WindowSources sources = testing_support::sandboxSources(*sandbox, false);
    sources.syncNotes = recorder;
    MainWindowController main(std::move(sources));
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    main.scan().start();
    QElapsedTimer t;
    t.start();
    while (!scanned && t.elapsed() < 120'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(scanned);
    ASSERT_EQ(noted.size(), 1u);
    std::vector<std::string> expected;
    for (const auto& p : main.model().result().projects) expected.push_back(p.url);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(noted[0], expected);
}

TEST_F(MainWindowOnTheDemo, TheMenuBarAppSeesTheScansProgressAndHowManyProjectsWereChecked) {
    testing_support::TempDir folder("oz-bar-status-");
    testing_support::BarEmulator bar(folder.path() + "/bar/sso.sock");
    if (!bar.watchStatus(folder.path())) GTEST_SKIP() << "no session bus";

    // The window's reports go through the family's link as the app sends them.
    shell::ShellServices services;
    shell::FamilyHost host;
    host.clock = platform::Clock::now;
    host.secrets = platform::SecretStore::memory();
    host.familySuite = std::make_shared<platform::Defaults>("com.ostrel.shared", folder.path());
    host.tellFamily = [](const std::string& note, const std::string& app) { (void)platform::distributed::post(note, app); };
    shell::addFamily(services, host);
    MainWindowController main(demoSources());
    main.setReportToBar([&](bool working, std::optional<std::string> text, std::optional<double> progress) {
        services.reportToBar(working ? shell::BarState::working : shell::BarState::idle, std::move(text), progress);
    });
    scan(main);
    const std::string checked = std::to_string(main.model().result().projects.size()) + " projects checked";
    ASSERT_TRUE(waitFor([&] {
        auto seen = bar.statuses();
        return !seen.empty() && seen.back().value("text", "") == checked;
    }, 10'000)) << "the last line the bar shows: " << (bar.statuses().empty() ? "none" : bar.statuses().back().dump());

    const auto seen = bar.statuses();
    EXPECT_EQ(seen.front()["state"], "working");
    EXPECT_EQ(seen.front()["text"], "Looking for projects");
    EXPECT_FALSE(seen.front().contains("progress"));
    const auto reading = std::find_if(seen.begin(), seen.end(), [](const nlohmann::json& e) { return e.contains("progress"); });
    ASSERT_NE(reading, seen.end()) << "no progress reached the bar";
    EXPECT_EQ((*reading)["state"], "working");
    EXPECT_EQ((*reading)["text"].get<std::string>().rfind("Checking ", 0), 0u);
    EXPECT_GT((*reading)["progress"].get<double>(), 0.4);
    EXPECT_LE((*reading)["progress"].get<double>(), 1.0);
    EXPECT_EQ(seen.back()["state"], "idle");
    EXPECT_FALSE(seen.back().contains("progress"));
}

TEST_F(MainWindowOnTheDemo, FiltersAndSearchNarrowTheList) {
    MainWindowController main(demoSources());
    main.window()->resize(1320, 860);
    scan(main);
    main.setFilter(ProjectList::Filter::notPushed);
    const auto pushedNames = names(main);
    ASSERT_FALSE(pushedNames.empty());
    for (const auto& p : main.listedProjects()) EXPECT_GT(p.notSaved(), 0);
    EXPECT_NE(std::find(pushedNames.begin(), pushedNames.end(), "storefront-web"), pushedNames.end());

    main.setFilter(std::nullopt);
    main.topBar()->searchField()->setText(u"  STORE "_s);  // blanks and case aside
    const auto found = names(main);
    ASSERT_FALSE(found.empty());
    for (const auto& n : found) EXPECT_NE(n.find("store"), std::string::npos) << n;
    EXPECT_LT(found.size(), 10u);

    main.topBar()->searchField()->setText(u"zzz"_s);
    EXPECT_TRUE(main.listedIDs().empty());
    EXPECT_TRUE(main.emptyTitle().startsWith(u"No matches"_s)) << main.emptyTitle().toStdString();
    EXPECT_TRUE(main.emptyTitle().contains(u"\u201Czzz\u201D"_s));
    EXPECT_EQ(main.model().selected(), std::nullopt);

    main.topBar()->searchField()->clear();
    main.showSection(Sidebar::Section::storage);
    EXPECT_TRUE(main.listedIDs().empty());
    EXPECT_TRUE(main.emptyTitle().isEmpty());  // a page, not an empty list
}

TEST_F(MainWindowOnTheDemo, TheTopBarIsADragBarInThePanelColourAroundTheKitsStrip) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    OT::setLook(main.window(), OT::Look::light);
    main.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.window()));
    auto* bar = main.window()->findChild<DragBar*>(u"topBar"_s);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->findChild<OTToolbar*>(), nullptr);
    // A point of the bar that no control covers: between the app's name and the search field.
    std::optional<QPoint> empty;
    for (int x = bar->width() / 4; x < bar->width() && !empty; x += 4) {
        QWidget* at = bar->childAt(x, bar->height() / 2);
        if (!at || dynamic_cast<OTToolbar*>(at)) empty = QPoint(x, bar->height() / 2);
    }
    ASSERT_TRUE(empty);
    const QImage shown = bar->grab().toImage();
    const QPoint at = *empty * shown.devicePixelRatio();
    EXPECT_EQ(shown.pixelColor(at).rgb(), OT::panel().pick(false).rgb());
}

TEST_F(MainWindowOnTheDemo, SelectingAProjectGivesEveryButtonOfTheDetailPaneATooltipAtOnce) {
    MainWindowController main(demoSources());
    main.showWindow();
    scan(main);
    ASSERT_FALSE(main.listedProjects().empty());
    main.select(main.listedProjects().front().id());
    ASSERT_FALSE(main.detail()->isHidden());
    QStringList unnamed;
    for (QAbstractButton* b : Tips::missing(main.detail()))
        unnamed << QString::fromLatin1(b->metaObject()->className()) + u" "_s + b->text() + u" "_s + b->accessibleName();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();
}

TEST_F(MainWindowOnTheDemo, ADialogStandsOnGlassAndItsButtonsSayTheirTitlesAtOnce) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.showWindow();
    auto* move = new OTButton(u"Move to Trash…"_s, OTButton::Kind::primary);
    auto* body = new DialogBody;
    body->set({new QLabel(u"Folders"_s), Dialog::buttons({move})});
    EXPECT_EQ(move->toolTip(), u"Move to Trash"_s);
    Modal* modal = main.dialogs().present(body);
    ASSERT_NE(modal, nullptr);
    auto* glass = modal->card()->findChild<GlassView*>();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->radius(), OTRadius::dialog);
    EXPECT_TRUE(glass->isAncestorOf(body));
    modal->closeModal();
}

// Closing the window while a scan reads its first folder stops the scan:
// nothing of it is shown or saved (the size cache file keeps what it held),
// and showing the window again scans anew and shows that scan.
TEST_F(MainWindowOnTheDemo, ClosingTheWindowStopsTheScanAndNothingOfItIsKept) {
    const std::string sizes = platform::places::supportFolder() + "/Sizes.json";
    ASSERT_TRUE(platform::files::makeFolders(platform::places::supportFolder()).ok());
    ASSERT_TRUE(platform::files::writeAtomically(sizes, "{}").ok());
    SizeCache::reset();

    WindowSources sources = testing_support::sandboxSources(*sandbox, true);
    testing_support::fixedDocker(sources, Docker::Leftovers{0, 0});
    // The reads wait for the window to close, so the stop lands mid-scan;
    // each one measures first, so the size cache has something to save.
    std::atomic<bool> reading{false}, closed{false};
    sources.scanReader = [&](const std::string& folder) {
        reading = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!closed && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        (void)SizeCache::size(folder);
        return Scan::readOne(folder, platform::Clock::now());
    };
    MainWindowController main(std::move(sources));
    int scans = 0;
    main.setOnScanned([&] { ++scans; });
    main.showWindow();
    main.scan().start();
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));

    main.window()->close();
    closed = true;
    ASSERT_TRUE(waitFor([&] { return !main.scan().isScanning(); }));
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();

    EXPECT_EQ(scans, 0);
    EXPECT_TRUE(main.model().result().projects.empty());
    EXPECT_FALSE(main.model().lastLooked().has_value());
    EXPECT_EQ(platform::files::readFile(sizes).valueOr(""), "{}");

    main.showWindow();
    EXPECT_TRUE(main.scan().isScanning());
    ASSERT_TRUE(waitFor([&] { return scans == 1; }));
    EXPECT_EQ(main.model().result().projects.size(), 9u);
    EXPECT_NE(platform::files::readFile(sizes).valueOr("{}"), "{}");
}

// While the first scan looks, the window says that and nothing else: the
// looking page with its orb, a free-up button without a figure, no count
// beside any sidebar row, and a disk card still finding what can be freed;
// the tray hears of no figure. The figures come with the scan's answer.
TEST_F(MainWindowOnTheDemo, UntilTheFirstScanAnswersNoFigureReadsAsZero) {
    WindowSources sources = demoSources();
    std::atomic<bool> reading{false}, answer{false};
    sources.scanReader = [&](const std::string& folder) {
        reading = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answer && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Scan::readOne(folder, platform::Clock::now());
    };
    MainWindowController main(std::move(sources));
    std::vector<std::int64_t> told;
    main.setOnSummary([&](std::int64_t free, int) { told.push_back(free); });
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    main.window()->resize(1320, 860);
    main.showWindow();
    main.scan().start();
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));
    // What the window read meanwhile (the disk, the Trash) is in.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500 || OTTurns::waiting() > 0) QApplication::processEvents(QEventLoop::AllEvents, 20);

    OTButton* freeUp = nullptr;
    for (auto* b : main.topBar()->findChildren<OTButton*>())
        if (b->kind() == OTButton::Kind::primary) freeUp = b;
    ASSERT_NE(freeUp, nullptr);
    auto sidebarCounts = [&] {
        QStringList counts;
        for (int i = 0; i <= static_cast<int>(Sidebar::Section::trash); ++i) {
            const auto* item = main.sidebar()->item(static_cast<Sidebar::Section>(i));
            if (item->isVisibleTo(main.window()) && !item->countText().isEmpty()) counts << item->countText();
        }
        return counts.join(u","_s).toStdString();
    };
    auto diskCard = [&] {
        QStringList texts;
        for (auto* label : main.sidebar()->disk()->findChildren<QLabel*>()) texts << label->text();
        return texts.join(u" | "_s).toStdString();
    };

    EXPECT_TRUE(main.scanningShown());
    std::vector<QWidget*> orbs;
    for (QWidget* w : main.window()->findChildren<QWidget*>())
        if (dynamic_cast<OTOrbLoader*>(w) && w->isVisibleTo(main.window()) && !w->size().isEmpty()) orbs.push_back(w);
    EXPECT_EQ(orbs.size(), 1u);
    EXPECT_EQ(freeUp->text().toStdString(), "Free up");
    EXPECT_FALSE(freeUp->isEnabled());
    EXPECT_EQ(sidebarCounts(), "");
    EXPECT_NE(diskCard().find("Finding what can be freed"), std::string::npos) << diskCard();
    EXPECT_EQ(diskCard().find("Nothing to free"), std::string::npos) << diskCard();
    EXPECT_TRUE(told.empty());

    answer = true;
    ASSERT_TRUE(waitFor([&] { return scanned; }));
    QApplication::processEvents();
    const std::int64_t free = main.model().result().clutterSize();
    ASSERT_GT(free, 0);
    EXPECT_EQ(freeUp->text().toStdString(), "Free up " + Bytes::text(free));
    EXPECT_TRUE(freeUp->isEnabled());
    EXPECT_EQ(main.sidebar()->item(Sidebar::Section::overview)->countText().toStdString(), "10");
    EXPECT_NE(diskCard().find(Bytes::text(free) + " to free"), std::string::npos) << diskCard();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), free);
}

// Choosing a folder in the sidebar shows the overview limited to it: from a
// filtered place, or from a folder's list scrolled down, the headline comes
// back and the list starts at its top.
TEST_F(MainWindowOnTheDemo, ChoosingASidebarFolderShowsTheOverviewOfItFromTheTop) {
    MainWindowController main(demoSources());
    main.window()->resize(1100, 720);
    main.showWindow();
    scan(main);
    const auto folders = ProjectList::folderCounts(main.model().result().projects, platform::places::home());
    ASSERT_FALSE(folders.empty());
    // The folder with the most projects: its list is longer than its room.
    const std::string folder = std::max_element(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
    SidebarItem* folderRow = main.sidebar()->folderItem(folder);
    ASSERT_NE(folderRow, nullptr);
    QWidget* headline = main.dashboard()->heroNumber();
    QScrollBar* scroll = main.rowList()->verticalScrollBar();

    struct Place {
        const char* name;
        SidebarItem* row;
        bool headline;
    };
    const Place places[] = {
        {"not pushed", main.sidebar()->item(Sidebar::Section::notPushed), false},
        {"clutter", main.sidebar()->item(Sidebar::Section::spaceToFree), false},
        {"the folder itself, scrolled down", folderRow, true},
    };
    for (const Place& from : places) {
        SCOPED_TRACE(from.name);
        from.row->onSelect();
        QApplication::processEvents();
        EXPECT_EQ(headline->isVisibleTo(main.window()), from.headline);
        if (from.row == folderRow) {
            // Its last project chosen, far down the list.
            main.select(main.listedIDs().back());
            QApplication::processEvents();
            ASSERT_GT(scroll->value(), 0);
        }
        scroll->setValue(scroll->maximum());

        folderRow->onSelect();
        QApplication::processEvents();
        EXPECT_EQ(main.model().folderFilter(), folder);
        EXPECT_EQ(main.model().section(), Sidebar::Section::overview);
        EXPECT_TRUE(headline->isVisibleTo(main.window()));
        EXPECT_EQ(scroll->value(), 0);
        EXPECT_TRUE(folderRow->isSelected());
        EXPECT_FALSE(main.sidebar()->item(Sidebar::Section::overview)->isSelected());
    }
}

// --- The window at its smallest, as a demanding user reads it ---

// The dashboard's figures keep each caption on one line (in Arabic they
// wrapped to three at the smallest window) and the numbers of a row line up.
QStringList figureFaults(MainWindowController& main) {
    QStringList faults;
    std::map<int, int> numberTopOfRow;
    for (StatView* figure : main.dashboard()->statViews()) {
        if (!figure->isVisibleTo(main.window())) continue;
        const InkLabel* caption = figure->caption();
        if (UI::laidOutHeight(*caption, caption->width()) > UI::laidOutHeight(*caption, QWIDGETSIZE_MAX))
            faults << u"wraps: \u201C"_s + caption->text() + u"\u201D"_s;
        const QPoint at = figure->mapTo(main.window(), QPoint(0, 0));
        const int numberTop = figure->number()->mapTo(main.window(), QPoint(0, 0)).y();
        const auto [row, added] = numberTopOfRow.emplace(at.y(), numberTop);
        if (!added && row->second != numberTop) faults << u"out of line: \u201C"_s + caption->text() + u"\u201D"_s;
    }
    return faults;
}

// The disk card at the sidebar's foot keeps its whole height: in Arabic the
// sidebar's rows are taller, and they squeezed its lines over each other.
QStringList diskCardFaults(MainWindowController& main) {
    const DiskCard* disk = main.sidebar()->disk();
    const int wanted = disk->hasHeightForWidth() ? disk->heightForWidth(disk->width()) : disk->sizeHint().height();
    if (disk->height() < wanted) return {u"disk card squeezed to %1 of %2 pixels"_s.arg(disk->height()).arg(wanted)};
    if (!main.sidebar()->rect().contains(QRect(disk->mapTo(main.sidebar(), QPoint(0, 0)), disk->size())))
        return {u"disk card past the sidebar's edge"_s};
    return {};
}

// The detail pane's scroll bar, where one is drawn, is drawn in the look.
QStringList scrollBarFaults(MainWindowController& main, bool dark) {
    const QScrollBar* bar = main.detail()->scroll()->verticalScrollBar();
    if (!bar->isVisibleTo(main.window()) || bar->visibleRegion().isEmpty()) return {};
    const QImage drawn = main.window()->grab(QRect(bar->mapTo(main.window(), QPoint(0, 0)), bar->size())).toImage();
    double lightness = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) lightness += drawn.pixelColor(x, y).lightness();
    lightness /= std::max(1, drawn.width() * drawn.height());
    if (dark ? lightness > 110 : lightness < 150)
        return {u"the detail pane's scroll bar has a lightness of %1 in the %2 look"_s.arg(lightness).arg(dark ? u"dark"_s : u"light"_s)};
    return {};
}

// The list's rows drawn whole, none of their height cut by the list's edges.
int wholeRows(MainWindowController& main) {
    int whole = 0;
    for (const auto& [key, row] : main.rows())
        if (row->isVisibleTo(main.window()) && row->visibleRegion() == QRegion(row->rect())) ++whole;
    return whole;
}

// The desktop's look changes while the app runs: the palette the window
// guesses the look from turns dark (or light).
void desktopTurns(bool dark) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x22) : QColor(0xF4, 0xF4, 0xF5));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(0x18, 0x18, 0x1A) : Qt::white);
    QApplication::setPalette(palette);
    QApplication::processEvents();
}

// The smallest window in one language, in both looks (the second reached
// by the desktop switching while the window is up), on the overview with a
// project's page beside the list: no text is cut without its whole in a
// tooltip, and no two labels are drawn over each other.
void checkTheSmallestWindow(bool arabic, const std::function<WindowSources()>& sources,
                            const std::function<void(MainWindowController&)>& scan) {
    const QPalette before = QApplication::palette();
    for (bool startDark : {false, true}) {
        SCOPED_TRACE(startDark ? "dark then light" : "light then dark");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        OT::apply(OT::Look::system);
        desktopTurns(startDark);
        {
            MainWindowController main(sources());
            main.window()->resize(1100, 720);
            main.showWindow();
            scan(main);
            ASSERT_EQ(main.window()->size(), QSize(1100, 720));
            main.select(main.listedProjects().at(1).id());
            QApplication::processEvents();
            EXPECT_TRUE(readingFaults(main.window()).isEmpty()) << readingFaults(main.window()).join(u"\n"_s).toStdString();
            EXPECT_TRUE(figureFaults(main).isEmpty()) << figureFaults(main).join(u"\n"_s).toStdString();
            EXPECT_TRUE(diskCardFaults(main).isEmpty()) << diskCardFaults(main).join(u"\n"_s).toStdString();
            EXPECT_TRUE(scrollBarFaults(main, startDark).isEmpty()) << scrollBarFaults(main, startDark).join(u"\n"_s).toStdString();
            // The headline, the treemap and the figures leave the list room
            // for a few projects at a glance, also in Arabic, whose lines
            // are drawn taller.
            EXPECT_GE(wholeRows(main), 3);
            desktopTurns(!startDark);
            QApplication::processEvents();
            EXPECT_TRUE(readingFaults(main.window()).isEmpty()) << readingFaults(main.window()).join(u"\n"_s).toStdString();
            EXPECT_TRUE(scrollBarFaults(main, !startDark).isEmpty()) << scrollBarFaults(main, !startDark).join(u"\n"_s).toStdString();
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    QApplication::setPalette(before);
    OT::apply(OT::Look::light);
}

TEST_F(MainWindowOnTheDemo, AtItsSmallestTheWindowCutsNoTextAndOverlapsNoLabels) {
    checkTheSmallestWindow(false, [this] { return demoSources(); }, [this](MainWindowController& m) { scan(m); });
}

TEST_F(MainWindowOnTheDemo, AtItsSmallestTheArabicWindowCutsNoTextAndOverlapsNoLabels) {
    checkTheSmallestWindow(true, [this] { return demoSources(); }, [this](MainWindowController& m) { scan(m); });
}

// After the desktop's look changes under a running window, every list row is
// drawn in the new look: its fill is dark in the dark look and light in the
// light one, selected or not.
TEST_F(MainWindowOnTheDemo, EveryListRowTakesTheNewLookWhenTheDesktopSwitches) {
    const QPalette before = QApplication::palette();
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        OT::apply(OT::Look::system);
        desktopTurns(false);
        MainWindowController main(demoSources());
        main.window()->resize(1320, 860);
        main.showWindow();
        scan(main);
        for (bool dark : {true, false}) {
            desktopTurns(dark);
            const auto rows = main.rows();
            ASSERT_FALSE(rows.empty());
            for (const auto& [key, row] : rows) {
                if (!row->isVisibleTo(main.window()) || row->visibleRegion().isEmpty()) continue;
                // The top edge of the row holds no text: only its fill.
                const QImage drawn = main.window()->grab(QRect(row->mapTo(main.window(), QPoint(0, 0)), row->size())).toImage();
                const QColor fill = drawn.pixelColor(drawn.width() / 2, 2);
                EXPECT_TRUE(dark ? fill.lightness() < 100 : fill.lightness() > 160)
                    << key << (dark ? " in the dark look" : " in the light look") << ": fill " << fill.name().toStdString();
            }
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    QApplication::setPalette(before);
    OT::apply(OT::Look::light);
}

// An empty list shows the kit's placeholder in the middle of the list's room:
// its title and message centred, wrapped within the room rather than cut,
// and, when no project was found at all, the button that adds a folder.
// The Storage and Trash places have nothing to select: the detail pane gives
// them its room rather than standing beside them as an empty column, and
// comes back, at its width, with the overview.
TEST_F(MainWindowOnTheDemo, TheStorageAndTrashPlacesTakeTheDetailPanesRoom) {
    const struct {
        const char* name;
        Sidebar::Section section;
        std::function<QWidget*(MainWindowController&)> page;
    } places[] = {
        {"storage", Sidebar::Section::storage, [](MainWindowController& m) -> QWidget* { return m.storageView(); }},
        {"trash", Sidebar::Section::trash, [](MainWindowController& m) -> QWidget* { return m.trashView(); }},
    };
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(demoSources());
        main.window()->resize(1100, 720);
        main.showWindow();
        scan(main);
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.name) + (arabic ? " in Arabic" : " in English"));
            main.select(main.listedProjects().at(0).id());
            QTest::qWait(50);
            const int paneWidth = main.detail()->width();
            main.showSection(place.section);
            QTest::qWait(50);
            EXPECT_FALSE(main.detail()->isVisibleTo(main.window()));
            // The page's far edge (its right, or its left in Arabic) is near the window's.
            QWidget* page = place.page(main);
            const QRect where(page->mapTo(main.window(), QPoint(0, 0)), page->size());
            const int gap = arabic ? where.left() : main.window()->width() - 1 - where.right();
            EXPECT_LT(gap, 60) << where.left() << "-" << where.right();
            main.showSection(Sidebar::Section::overview);
            QTest::qWait(50);
            EXPECT_TRUE(main.detail()->isVisibleTo(main.window()));
            EXPECT_EQ(main.detail()->width(), paneWidth);
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Every storage card is whole on its page: where the page is taller than
// the window it scrolls to each card's end, and no card is laid out shorter
// than its contents (the vault card was cut at the smallest window, and in
// Arabic at the opening size, under the "more below" cue).
TEST_F(MainWindowOnTheDemo, EveryStorageCardCanBeReadWhole) {
    const struct {
        const char* name;
        bool arabic;
        QSize size;
    } cases[] = {{"English, smallest", false, {1100, 720}},
                 {"Arabic, smallest", true, {1100, 720}},
                 {"Arabic, opening size", true, MainWindowController::startSize()},
                 {"English, widest", false, {1600, 1000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::ScopedLanguageForTesting language(c.arabic);
        QApplication::setLayoutDirection(c.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(demoSources());
        main.window()->resize(c.size);
        main.showWindow();
        scan(main);
        main.showSection(Sidebar::Section::storage);
        QTest::qWait(50);
        QAbstractScrollArea* area = nullptr;
        for (QWidget* w = main.storageView(); w && !area; w = w->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(w);
        ASSERT_NE(area, nullptr);
        ASSERT_GE(main.storageView()->cards().size(), 3u);
        const QStringList faults = testing_support::hiddenBeyondScrolling(area);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
        for (auto* card : main.storageView()->cards())
            EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->accessibleName().toStdString();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(MainWindowOnTheDemo, AnEmptyListShowsItsPlaceholderInTheMiddleOfTheList) {
    testing_support::TempDir nothing;
    struct Case {
        const char* name;
        bool noProjects;
        std::function<void(MainWindowController&)> narrow;
        QString englishTitle, arabicTitle;
        bool addFolder;
    };
    const std::vector<Case> cases = {
        {"no projects found", true, [](MainWindowController&) {}, u"No projects yet"_s, u"لا مشاريع بعد"_s, true},
        {"a search with no match", false,
         [](MainWindowController& m) { m.topBar()->searchField()->setText(u"a search that matches no project at all"_s); },
         u"No matches"_s, u"لا نتائج"_s, false},
        {"a folder without projects", false, [&](MainWindowController& m) { m.showFolder(nothing.path()); },
         u"Nothing here"_s, u"لا شيء هنا"_s, false},
    };
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (arabic ? " in Arabic" : " in English"));
            WindowSources sources = demoSources();
            if (c.noProjects) {
                sources.roots = [folder = nothing.path()] { return std::vector<std::string>{folder}; };
                sources.derivedData = [] { return std::string(); };
            }
            MainWindowController main(std::move(sources));
            main.window()->resize(1100, 720);
            main.showWindow();
            scan(main);
            c.narrow(main);
            QTest::qWait(50);
            ASSERT_TRUE(main.listedIDs().empty());
            OTEmptyState* empty = main.emptyState();
            ASSERT_NE(empty, nullptr);
            ASSERT_TRUE(empty->isVisibleTo(main.window()));
            EXPECT_EQ(empty->heading()->text(), arabic ? c.arabicTitle : c.englishTitle);
            EXPECT_FALSE(empty->body()->text().isEmpty());
            // In the middle of the list's room, its lines centred on that middle.
            const QWidget* room = empty->parentWidget();
            const QPoint middle = room->mapTo(main.window(), room->rect().center());
            for (const QWidget* part : {static_cast<const QWidget*>(empty->tile()), static_cast<const QWidget*>(empty->heading()),
                                        static_cast<const QWidget*>(empty->body())}) {
                const QPoint centre = part->mapTo(main.window(), part->rect().center());
                EXPECT_NEAR(centre.x(), middle.x(), 2);
            }
            const QPoint stateCentre = empty->mapTo(main.window(), empty->rect().center());
            EXPECT_NEAR(stateCentre.y(), middle.y(), 2);
            EXPECT_TRUE(empty->heading()->alignment() & Qt::AlignHCenter);
            EXPECT_TRUE(empty->body()->alignment() & Qt::AlignHCenter);
            EXPECT_TRUE(readingFaults(main.window()).isEmpty()) << readingFaults(main.window()).join(u"\n"_s).toStdString();
            auto* add = dynamic_cast<OTButton*>(empty->action());
            ASSERT_EQ(add != nullptr, c.addFolder);
            if (add) {
                EXPECT_EQ(add->text(), arabic ? u"أضف مجلدًا…"_s : u"Add folder…"_s);
                QTest::mouseClick(add, Qt::LeftButton);
                QApplication::processEvents();
                auto* chooser = main.window()->findChild<QFileDialog*>();
                ASSERT_NE(chooser, nullptr);  // the same chooser as the top bar's button
                EXPECT_TRUE(chooser->isVisible());
                chooser->reject();
            }
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

}  // namespace
