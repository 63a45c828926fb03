// Keeping the result current between scans: sizes of the folders the scan
// left unmeasured, in batches on the thread pool, and re-reading the
// projects an action changed. Both merge on the GUI thread.

#include "ui/window/MainWindowController.h"

#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "language/ZoruSync.h"
#include "projects/SizeCache.h"
#include "ui/kit/Background.h"
#include "ui/window/state/Measuring.h"

#include <chrono>
#include <memory>


void MainWindowController::measureLater() {
    if (model_.measuring()) return;
    auto folders = Measuring::foldersToMeasure(model_.result());
    if (folders.empty()) return;
    model_.setMeasuring(true);
    // One token for the whole round: a window closed between two batches
    // stops the rest.
    measureNext(std::make_shared<const std::vector<std::string>>(std::move(folders)), 0, stopToken());
}

// On workers, one batch after another: each batch measures folders for up
// to the refresh interval, so the figures grow on screen while it goes on,
// and is merged on the GUI thread before the next one starts.
void MainWindowController::measureNext(std::shared_ptr<const std::vector<std::string>> folders, std::size_t from,
                                       std::stop_token stop) {
    struct Batch {
        std::vector<std::int64_t> sizes;  // of folders from `from` on
        bool stopped = false;
    };
    Background::run(
        this,
        [folders, from, stop] {
            Batch batch;
            const auto started = std::chrono::steady_clock::now();
            for (std::size_t i = from; i < folders->size(); ++i) {
                // Stopped: what was measured is merged; the rest waits for the
                // window to be shown again, and the cache file is not written
                // from here.
                if (stop.stop_requested()) {
                    batch.stopped = true;
                    break;
                }
                batch.sizes.push_back(SizeCache::size((*folders)[i]));
                if (std::chrono::steady_clock::now() - started >= Measuring::refreshEvery) break;
            }
            return batch;
        },
        [this, folders, from, stop](Batch batch) {
            std::vector<std::pair<std::string, std::int64_t>> sizes;
            for (std::size_t k = 0; k < batch.sizes.size(); ++k) sizes.emplace_back((*folders)[from + k], batch.sizes[k]);
            // Each batch is a refresh interval long: its sizes show as it is merged.
            changeLater([&] { model_.mergeSizes(sizes); });
            if (batch.stopped) {
                model_.setMeasuring(false);
                if (window_->isVisible()) measureLater();
                return;
            }
            const std::size_t next = from + batch.sizes.size();
            if (next >= folders->size()) {
                finishMeasuring();
                return;
            }
            measureNext(folders, next, stop);
        });
}

// The size cache and the day's figure are files synced to disk, which on a
// busy disk can hold a thread for a tenth of a second or more: they are
// written on a worker, and measuring ends once they are.
void MainWindowController::finishMeasuring() {
    const bool records = sources_.keepsRecords;
    const auto clutter = model_.result().clutterSize();
    Background::run(
        this,
        [records, clutter] {
            SizeCache::save();
            if (records) SpaceHistory::record(clutter);
            return records;
        },
        [this](bool records) {
            changeLater([this] { model_.setMeasuring(false); });
            if (records) {
                ZoruSync::changed();
                readDiskFigures();
            }
            measureLater();
        });
}

void MainWindowController::reread(const std::vector<std::string>& folders, bool gitChanged) {
    const std::string derived = sources_.derivedData();
    const auto old = model_.result().projects;
    const std::string home = platform::places::home();
    Background::run(
        this, [folders, gitChanged, old, derived, home] { return Measuring::reread(folders, gitChanged, old, derived, home, platform::Clock::now()); },
        [this](Measuring::Reread fresh) {
            changeLater([&] { model_.merge(fresh); });
            measureLater();
        });
}
