#pragma once
// The scan's life in the window: what is scanned (with the folders the user
// added), its progress on the scanning page and the top bar, the shortest
// time the page stays up, a result applied over separate turns, a scan
// stopped by the window closing started again when the window shows, and
// keeping the result current between scans: the sizes the scan left
// unmeasured, the projects an action changed read again, the space figures
// and Docker's leftovers. It reports to the model; what else the window does
// around a scan it is told through `Around`. GUI thread only: the work runs
// on the thread pool and comes back through Background::run, guarded by the
// runner's lifetime.

#include "projects/Scan.h"
#include "ui/dialogs/FlowWindow.h"
#include "ui/model/ProjectList.h"
#include "ui/model/ScanCycle.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class ScanPage;
class TopBar;
class WindowModel;
struct WindowSources;

class ScanRunner : public QObject {
    Q_OBJECT
public:
    // What the window does around a scan.
    struct Around {
        // The scanning page over the dashboard (true), or the dashboard.
        std::function<void(bool)> showScanning;
        // Tells the menu-bar app: working or idle, a line, how far (0 to 1).
        std::function<void(bool, std::optional<std::string>, std::optional<double>)> report;
        // A result is about to go in.
        std::function<void()> applying;
        // The result is in the model: the detail pane follows it (its turn
        // comes before the dashboard is uncovered).
        std::function<void()> paneFollows;
        // A result is in and the scan counts as done: what else follows it
        // (the GitHub rows load again).
        std::function<void()> applied;
        // After every applied scan, last before the work that waited for it.
        std::function<void()> scanned;
    };
    // `sources` is the window's (its "preparing" flag is cleared here);
    // `topBar` and `page` outlive the runner.
    ScanRunner(WindowModel& model, WindowSources& sources, FlowWindow window, TopBar& topBar, ScanPage& page,
               Around around);

    // A scan runs (or the sources are still being made).
    bool isScanning() const { return isScanning_; }
    // The detail pane waits while a result goes in.
    bool holdsPane() const { return holdPane_; }

    void start();
    // Sources that were still being made are ready: the first scan starts.
    void sourcesReady();
    // The window was shown: a stopped scan starts again, sizes left
    // unmeasured when the window closed are measured.
    void windowShown();
    // The folder chooser; the chosen folders are added and scanned.
    void chooseFolders();
    // Runs `work` once a scan's result is in: at once when one is and no
    // scan runs, else after the next scan (started when none runs).
    void whenScanned(std::function<void()> work);
    // A result made elsewhere (a benchmark, a test), shown at once.
    void load(Scan::Outcome scanned);
    // The folders read again (and their git state when the flag says so).
    void reread(const std::vector<std::string>& folders, bool gitChanged);
    // The space history and the Trash count, read on a worker.
    void readDisk();

private:
    void addFolders(const std::vector<std::string>& chosen);
    void apply(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog);
    void applied();  // the last part of applying a result
    void stopped();
    void measureLater();
    void measureNext(std::shared_ptr<const std::vector<std::string>> folders, std::size_t from, std::stop_token stop);
    void finishMeasuring();
    void loadDocker();

    WindowModel& model_;
    WindowSources& sources_;
    FlowWindow window_;
    TopBar* topBar_;
    ScanPage* page_;
    Around around_;
    bool isScanning_ = false;
    // A scan was stopped by the window closing: showing it again scans anew.
    bool wasStopped_ = false;
    bool holdPane_ = false;
    ScanCycle::AfterScan afterScan_;
};
