// Keeping the result current between scans: sizes of the folders the scan
// left unmeasured, one after another on the thread pool, and re-reading the
// projects an action changed. Both merge on the GUI thread.

#include "ui/window/MainWindowController.h"

#include "cleanup/SpaceHistory.h"
#include "language/AppConfig.h"
#include "language/ZoruSync.h"
#include "projects/SizeCache.h"
#include "ui/kit/OTTurns.h"
#include "ui/window/Background.h"
#include "ui/window/state/Measuring.h"

#include <QThreadPool>

void MainWindowController::measureLater() {
    if (measuring) return;
    const auto folders = Measuring::foldersToMeasure(result);
    if (folders.empty()) return;
    measuring = true;
    refreshSummary(false);
    QPointer<MainWindowController> self(this);
    const std::stop_token stop = stopToken();
    QThreadPool::globalInstance()->start([self, folders, stop] {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // Stopped: what was measured is merged already; the rest waits
            // for the window to be shown again, and the cache file is not
            // written from here.
            if (stop.stop_requested()) {
                Background::post(self.data(), [self] {
                    self->measuring = false;
                    if (self->window_->isVisible()) self->measureLater();
                });
                return;
            }
            const std::int64_t size = SizeCache::size(folders[i]);
            const bool last = i + 1 == folders.size();
            const std::string folder = folders[i];
            Background::post(self.data(), [self, folder, size, last] {
                if (!self) return;
                Measuring::mergeSize(self->result, folder, size);
                self->catalogStale_ = true;
                const auto now = platform::Clock::now();
                if (last) {
                    self->measuring = false;
                    SizeCache::save();
                    if (!self->demoDerivedData) {
                        SpaceHistory::record(self->result.clutterSize());
                        ZoruSync::changed();
                    }
                    self->measureLater();
                }
                if (Measuring::refreshes(last, self->lastMeasureShown_, now)) {
                    self->lastMeasureShown_ = now;
                    // On a turn of its own, as the window's other long pieces.
                    OTTurns::later(self.data(), [self] {
                        self->refreshSummary(false);
                        self->refreshList(false);
                        self->refreshUndo();
                    });
                }
            });
        }
    });
}

void MainWindowController::reread(const std::vector<std::string>& folders, bool gitChanged) {
    const std::string derived = demoDerivedData ? *demoDerivedData : AppConfig::derivedData();
    const auto old = result.projects;
    const std::string home = platform::places::home();
    QPointer<MainWindowController> self(this);
    Background::run(
        this, [folders, gitChanged, old, derived, home] { return Measuring::reread(folders, gitChanged, old, derived, home, platform::Clock::now()); },
        [self](Measuring::Reread fresh) {
            if (!self) return;
            Measuring::merge(self->result, fresh);
            self->catalogStale_ = true;
            for (const auto& p : fresh.projects) self->reports.erase(p.id());
            self->refreshSummary(true);
            self->refreshList(true);
            self->refreshUndo();
            self->measureLater();
        });
}
