// The scan: runs on the thread pool and is applied on the GUI thread. The
// scanning page, the shortest time shown, added folders and the progress
// lines come with the scan cycle's own screen.

#include "ui/window/MainWindowController.h"

#include "language/AppConfig.h"
#include "ui/window/Background.h"

void MainWindowController::startScan() {
    if (isScanning) return;
    isScanning = true;
    const bool demo = demoRoots.has_value();
    std::vector<std::string> roots = demo ? *demoRoots : AppConfig::usualFolders();
    std::optional<std::string> derived = demoDerivedData ? demoDerivedData : AppConfig::derivedData();
    background::run(
        this, [roots, derived, demo] { return Scan::run(roots, derived, /*caches=*/!demo); },
        [this](Scan::Result scanned) {
            result = std::move(scanned);
            isScanning = false;
            refreshContent();
            // A copy: the hook may replace itself (demo mode's one-time hook).
            if (auto hook = onScanned) hook();
            runAfterScan();
        });
}

void MainWindowController::runAfterScan() {
    auto waiting = std::move(afterScan_);
    afterScan_.clear();
    for (auto& callback : waiting) callback();
}

void MainWindowController::rescanPressed() { startScan(); }
