// The main window on the demo sandbox, in this process: scan, headline,
// stat cards, rows, a filter and the search, checked against the sandbox's
// known projects.

#include "ui/window/MainWindowController.h"
#include "tests/window/SandboxSources.h"

#include "app/shell/DemoProjects.h"
#include "cleanup/Journal.h"
#include "cleanup/Preferences.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "language/PathText.h"
#include "language/ZoruSync.h"
#include "platform/Files.h"
#include "projects/SizeCache.h"
#include "platform/Places.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/Airy.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/DashboardView.h"
#include "ui/views/Treemap.h"
#include "ui/views/TopBar.h"
#include "ui/dialogs/Dialog.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMainMenu.h"
#include "ui/views/Glass.h"
#include "ui/views/Tips.h"
#include "ui/window/DialogBody.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class MainWindowOnTheDemo : public ::testing::Test {
protected:
    void SetUp() override {
        OTMotion::setStillForTesting(true);
        auto made = DemoProjects::makeBase();
        ASSERT_TRUE(made.ok());
        sandbox = std::make_unique<DemoProjects>(*made);
        ASSERT_TRUE(sandbox->make().ok());
        onSandbox = std::make_unique<testing_support::ScopedSandbox>(
            sandbox->home(), sandbox->support(), std::make_shared<FolderTrash>(sandbox->trash()));
    }
    void TearDown() override {
        onSandbox.reset();
        OTMotion::setStillForTesting(std::nullopt);
        if (sandbox) (void)platform::files::removeTree(sandbox->base());
    }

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
        main.startScan();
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

    testing_support::FakeHome home;
    std::unique_ptr<DemoProjects> sandbox;
    std::unique_ptr<testing_support::ScopedSandbox> onSandbox;
    L::ScopedLanguageForTesting en{false};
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
    ZoruSync::setNoteProjectsHook([&](const std::vector<std::string>& folders) { noted.push_back(folders); });
    {
        MainWindowController demo(demoSources());
        scan(demo);
    }
    EXPECT_TRUE(noted.empty());
    MainWindowController main(testing_support::sandboxSources(*sandbox, false));
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    main.startScan();
    QElapsedTimer t;
    t.start();
    while (!scanned && t.elapsed() < 120'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ZoruSync::setNoteProjectsHook(nullptr);
    ASSERT_TRUE(scanned);
    ASSERT_EQ(noted.size(), 1u);
    std::vector<std::string> expected;
    for (const auto& p : main.model().result().projects) expected.push_back(p.url);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(noted[0], expected);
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
    MainWindowController main(WindowSources::system());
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
    MainWindowController main(WindowSources::system());
    main.showWindow();
    auto* move = new OTButton(u"Move to Trash…"_s, OTButton::Kind::primary);
    auto* body = new DialogBody;
    body->set({new QLabel(u"Folders"_s), Dialog::buttons({move})});
    EXPECT_EQ(move->toolTip(), u"Move to Trash"_s);
    Modal* modal = main.present(body);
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
    main.startScan();
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 120'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));

    main.window()->close();
    closed = true;
    ASSERT_TRUE(waitFor([&] { return !main.isScanning(); }));
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();

    EXPECT_EQ(scans, 0);
    EXPECT_TRUE(main.model().result().projects.empty());
    EXPECT_FALSE(main.model().lastLooked().has_value());
    EXPECT_EQ(platform::files::readFile(sizes).valueOr(""), "{}");

    main.showWindow();
    EXPECT_TRUE(main.isScanning());
    ASSERT_TRUE(waitFor([&] { return scans == 1; }));
    EXPECT_EQ(main.model().result().projects.size(), 9u);
    EXPECT_NE(platform::files::readFile(sizes).valueOr("{}"), "{}");
}

}  // namespace
