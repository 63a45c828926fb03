// The main window on a generated home of 300 projects, offscreen: the time
// from a finished scan result to the list drawn, a filter keystroke, a scroll
// frame of the list, the longest stall of the GUI thread during a scan and
// while its result goes in, the longest stall while another project is
// selected and its pane is built, drawn and filled in with its report, and
// what painting the whole window costs.
// Prints one "summary:" line.

#include "ui/window/MainWindowController.h"
#include "ui/detail/DetailPanel.h"
#include "ui/views/RowList.h"
#include "ui/views/TopBar.h"

#include "testing/TempDir.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTType.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void settle(double forMs) {
    QElapsedTimer t;
    t.start();
    while (ms(t) < forMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counts the paints of one widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// One turn of the event loop, in which the window paints what the change
// made dirty, as it would on screen. (A grab() here would paint the whole
// window again, its unchanged parts too, which no frame after a keystroke
// does: it is timed apart, below.) Should nothing of the list have been
// painted, the grab is done after all, so the time never leaves it out.
void drawn(QWidget* window, QWidget* list) {
    Paints paints(list);
    QApplication::processEvents();
    if (paints.count == 0) window->grab();
}

void generate(const std::string& root, int n) {
    for (int i = 0; i < n; ++i) {
        const std::string p = root + "/project-" + std::to_string(i);
        std::filesystem::create_directories(p + "/node_modules/dep");
        std::ofstream(p + "/package.json") << "{}\n";
        std::ofstream(p + "/node_modules/dep/index.js") << std::string(static_cast<std::size_t>(1000 + i), 'x');
        std::ofstream(p + "/index.js") << "x\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OTType::pinFonts();
    OTMotion::setStillForTesting(true);
    testing_support::FakeHome home;
    const std::string root = home.path() + "/Developer";
    const int projects = 300;
    generate(root, projects);

    WindowSources sources = WindowSources::system(platform::inPlace());
    sources.roots = [root] { return std::vector<std::string>{root}; };
    sources.derivedData = [derived = home.path() + "/DerivedData"] { return derived; };
    MainWindowController main(std::move(sources));
    main.window()->resize(1320, 860);
    main.window()->show();
    // The window's first frame is drawn before the scan starts: it is not the scan's.
    settle(300);

    // One scan to warm the size cache, timing the GUI thread's longest gap
    // meanwhile, and on for a moment after it is applied, so the frames that
    // first show the result count too.
    double longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, ms(gap));
        gap.restart();
    });
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    probe.start();
    main.scan().start();
    while (!scanned) QApplication::processEvents(QEventLoop::AllEvents, 5);
    settle(300);
    probe.stop();
    const double scanLongest = longest;

    // The list drawn from a result with a warm cache: load it and paint.
    Scan::Outcome warm = Scan::run({.roots = {root}, .toolCaches = false, .home = home.path()});
    QElapsedTimer t;
    t.start();
    main.scan().load(warm);
    drawn(main.window(), main.rowList()->viewport());
    const double listMs = ms(t);
    settle(100);

    t.restart();
    main.window()->grab();
    const double grabMs = ms(t);

    t.restart();
    main.topBar()->searchField()->setText(QStringLiteral("project-1"));
    drawn(main.window(), main.rowList()->viewport());
    const double filterMs = ms(t);
    main.topBar()->searchField()->clear();
    QApplication::processEvents();

    double scrollMs = 0;
    if (auto* scroll = main.rowList()) {
        const int frames = 30;
        t.restart();
        for (int i = 0; i < frames; ++i) {
            scroll->verticalScrollBar()->setValue(i * 50);
            scroll->viewport()->grab();
        }
        scrollMs = ms(t) / frames;
    }
    // Selecting other projects, one after another as a user reads down the
    // list: each click rebuilds the pane, and again when the project's report
    // arrives from its worker. Timed by the same probe, from the click until
    // the report's page has been drawn: each click's longest stall, and of
    // those the median (one click's stall on a shared machine is as much the
    // other processes' as this one's) and the worst.
    std::vector<double> selectStalls;
    double selectWhole = 0;
    const auto listed = main.listedProjects();
    const std::size_t picks = std::min<std::size_t>(10, listed.size() > 0 ? listed.size() - 1 : 0);
    for (std::size_t i = 1; i <= picks; ++i) {
        if (listed[i].isXcodeCache) continue;  // never reported on
        const std::string id = listed[i].id();
        longest = 0;
        probe.start();
        gap.restart();
        t.restart();
        // From inside the event loop, as a click arrives: a page dropped by a
        // call from outside any loop would never be deleted.
        QTimer::singleShot(0, &main, [&main, id] { main.select(id); });
        DetailPanel* pane = main.detail();
        while (!(pane->project() && pane->project()->id() == id && pane->report))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        settle(100);
        probe.stop();
        selectWhole = std::max(selectWhole, ms(t) - 100);
        selectStalls.push_back(longest);
    }

    std::sort(selectStalls.begin(), selectStalls.end());
    const double selectMedian = selectStalls.empty() ? 0 : selectStalls[selectStalls.size() / 2];
    const double selectWorst = selectStalls.empty() ? 0 : selectStalls.back();

    std::printf("list drawn from a warm result: %.1f ms\nfilter keystroke: %.1f ms\nscroll frame: %.2f ms\n"
                "longest GUI stall during the scan: %.1f ms\nwhole window drawn again (grab): %.1f ms\n", listMs,
                filterMs, scrollMs, scanLongest, grabMs);
    std::printf("selecting a project: longest GUI stall %.1f ms (median of the clicks), %.1f ms (worst), report's page whole within %.1f ms\n",
                selectMedian, selectWorst, selectWhole);
    std::printf("summary: list_ms=%.1f filter_ms=%.1f longest_stall_ms=%.1f projects=%d select_ms=%.1f\n", listMs,
                filterMs, scanLongest, static_cast<int>(main.model().result().projects.size()), selectMedian);
    return 0;
}
