#include "ui/window/ScanRunner.h"

#include "cleanup/Journal.h"
#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Places.h"
#include "projects/SizeCache.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/kit/Background.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/Theme.h"
#include "ui/views/TopBar.h"
#include "ui/window/NaturalOrder.h"
#include "ui/window/ScanPage.h"
#include "ui/model/Measuring.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

ScanRunner::ScanRunner(WindowModel& model, WindowSources& sources, FlowWindow window, TopBar& topBar, ScanPage& page,
                       Around around)
    : model_(model), sources_(sources), window_(std::move(window)), topBar_(&topBar), page_(&page),
      around_(std::move(around)) {
    // Busy until the sources are made: nothing is scanned meanwhile.
    isScanning_ = sources_.preparing;
}

// The user's added project folders ("extraFolders") keep their stored order.
void ScanRunner::addFolders(const std::vector<std::string>& chosen) {
    const auto before = sources_.defaults->stringArray(extraFoldersKey).value_or(std::vector<std::string>{});
    sources_.defaults->set(extraFoldersKey, ScanCycle::added(before, chosen));
    sources_.syncNotes.changed();
    if (isScanning_) {
        afterScan_.add([this] { start(); });
    } else {
        start();
    }
}

void ScanRunner::chooseFolders() {
    if (!window_.widget) return;
    QPointer<ScanRunner> self(this);
    FolderChooser::choose(window_.widget,
                          {qs(L::t("Add Folders", "أضف مجلدات")), qs(L::t("Add", "أضف")), true,
                           qs(L::t("Choose the folders where you keep code. They're only read.",
                                   "اختر المجلدات التي تحفظ فيها شيفرتك. تُقرأ فقط."))},
                          [self](std::vector<std::string> chosen) {
                              if (self && !chosen.empty()) self->addFolders(chosen);
                          });
}

void ScanRunner::start() {
    if (isScanning_) return;
    isScanning_ = true;
    const auto started = std::chrono::steady_clock::now();
    topBar_->setScanning(true, ScanCycle::looking());
    const std::vector<std::string> roots = sources_.roots();
    const std::string derived = sources_.derivedData();
    const bool toolCaches = sources_.toolCaches;
    const auto first = ScanCycle::starting(roots);
    page_->show(first.count, first.name, first.fraction);
    around_.showScanning(true);
    if (around_.report) around_.report(true, ScanCycle::looking(), std::nullopt);
    QPointer<ScanRunner> self(this);
    const Scan::Reader read = sources_.scanReader;
    const std::stop_token stop = window_.stop();
    Scan::StepCallback step = [self](const Scan::Step& s) {
        Background::post(self.data(), [self, s] {
            if (!self) return;
            const auto shown = ScanCycle::progress(s);
            self->page_->show(shown.count, shown.name, shown.fraction);
            if (const auto* r = std::get_if<Scan::Reading>(&s); r && self->around_.report)
                self->around_.report(true, ScanCycle::checking(r->of), shown.fraction);
        });
    };
    const std::string caches = platform::places::cacheHome();
    // The list's entries are made ready here too, off the GUI thread: with
    // hundreds of projects, copying and collating them would hold the window.
    struct Scanned {
        Scan::Outcome result;
        std::shared_ptr<const ProjectList::Catalog> catalog;
    };
    Background::run(
        this,
        [roots, derived, toolCaches, step, read, stop, caches] {
            Scanned out;
            out.result = Scan::run({.roots = roots, .derivedData = derived, .toolCaches = toolCaches, .step = step, .read = read},
                                   stop);
            if (!out.result.wasStopped())
                out.catalog = std::make_shared<const ProjectList::Catalog>(ProjectList::catalog(out.result, caches, naturalLess));
            return out;
        },
        [this, started](Scanned scanned) {
            if (scanned.result.wasStopped()) {
                stopped();
                return;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            auto held = std::make_shared<Scanned>(std::move(scanned));
            QTimer::singleShot(ScanCycle::applyDelay(elapsed), this, [this, held] {
                apply(std::move(held->result), std::move(held->catalog));
            });
        });
}

// Applying a result changes most of the window. Its parts go in on separate
// turns of the event loop, so the window keeps drawing between them: the
// dashboard is filled while the scanning page still covers it (changes to
// hidden views lay nothing out), the detail pane takes its width before the
// dashboard is uncovered (so the dashboard is laid out once, at its final
// width), then the rest. The scan counts as running until the last part is in.
void ScanRunner::apply(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog) {
    if (around_.applying) around_.applying();
    holdPane_ = true;
    // The summary and the list take it on the first two turns; the catalog
    // came made with the result, so neither makes it again.
    window_.changeLater([&] { model_.applyScan(std::move(scanned), std::move(catalog), platform::Clock::now()); });
    const std::function<void()> steps[] = {
        [this] {
            holdPane_ = false;
            if (around_.paneFollows) around_.paneFollows();
        },
        [this] { around_.showScanning(false); },
        [this] { applied(); },
    };
    for (const auto& step : steps) OTTurns::later(this, step);
}

void ScanRunner::applied() {
    isScanning_ = false;
    topBar_->setScanning(false, ScanCycle::lookAgain());
    if (around_.report) around_.report(false, ScanCycle::checked(static_cast<int>(model_.result().projects.size())), std::nullopt);
    window_.refreshUndo();
    measureLater();
    loadDocker();
    if (around_.applied) around_.applied();
    if (sources_.keepsRecords) {
        Preferences::setLastScan(*sources_.defaults, platform::Clock::now());
        if (!model_.measuring()) {
            SpaceHistory::record(model_.result().clutterSize());
            sources_.syncNotes.changed();
        }
        std::vector<std::string> folders;
        folders.reserve(model_.result().projects.size());
        for (const auto& p : model_.result().projects) folders.push_back(p.url);
        sources_.syncNotes.noteProjects(folders);
    }
    readDisk();
    if (around_.scanned) around_.scanned();
    afterScan_.runAll();
}

// Nothing of a stopped scan is shown: the window keeps what it showed before
// and scans again when it is shown again (at once when it already is).
void ScanRunner::stopped() {
    isScanning_ = false;
    topBar_->setScanning(false, ScanCycle::lookAgain());
    if (around_.report) around_.report(false, std::nullopt, std::nullopt);
    if (model_.lastLooked()) around_.showScanning(false);
    if (window_.widget->isVisible()) start();
    else wasStopped_ = true;
}

void ScanRunner::sourcesReady() {
    if (!sources_.preparing) return;
    sources_.preparing = false;
    isScanning_ = false;
    start();
}

void ScanRunner::windowShown() {
    if (wasStopped_) {
        wasStopped_ = false;
        start();
    } else if (!isScanning_) {
        measureLater();  // sizes left unmeasured when the window closed
    }
}

void ScanRunner::whenScanned(std::function<void()> work) {
    const bool applied = !model_.result().projects.empty() || !model_.result().roots.empty();
    if (!isScanning_ && applied) return work();
    afterScan_.add(std::move(work));
    if (!isScanning_) start();
}

void ScanRunner::load(Scan::Outcome scanned) {
    model_.load(std::move(scanned));
    window_.refreshUndo();
    around_.showScanning(false);
}

void ScanRunner::measureLater() {
    if (model_.measuring()) return;
    auto folders = Measuring::foldersToMeasure(model_.result());
    if (folders.empty()) return;
    model_.setMeasuring(true);
    // One token for the whole round: a window closed between two batches
    // stops the rest.
    measureNext(std::make_shared<const std::vector<std::string>>(std::move(folders)), 0, window_.stop());
}

// On workers, one batch after another: each batch measures folders for up
// to the refresh interval, so the figures grow on screen while it goes on,
// and is merged on the GUI thread before the next one starts.
void ScanRunner::measureNext(std::shared_ptr<const std::vector<std::string>> folders, std::size_t from,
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
            window_.changeLater([&] { model_.mergeSizes(sizes); });
            if (batch.stopped) {
                model_.setMeasuring(false);
                if (window_.widget->isVisible()) measureLater();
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
void ScanRunner::finishMeasuring() {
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
            window_.changeLater([this] { model_.setMeasuring(false); });
            if (records) {
                sources_.syncNotes.changed();
                readDisk();
            }
            measureLater();
        });
}

void ScanRunner::reread(const std::vector<std::string>& folders, bool gitChanged) {
    const std::string derived = sources_.derivedData();
    const auto old = model_.result().projects;
    const std::string home = platform::places::home();
    Background::run(
        this, [folders, gitChanged, old, derived, home] { return Measuring::reread(folders, gitChanged, old, derived, home, platform::Clock::now()); },
        [this](Measuring::Reread fresh) {
            window_.changeLater([&] { model_.merge(fresh); });
            measureLater();
        });
}

void ScanRunner::loadDocker() {
    const std::stop_token stop = window_.stop();
    Background::run(
        this, [stop, leftovers = sources_.docker] { return leftovers(stop); },
        [this, stop](std::optional<Docker::Leftovers> answer) {
            // Cut off, the answer says nothing: the figures known stay.
            if (!answer && stop.stop_requested()) return;
            window_.changeLater([&] { model_.setDocker(answer); });
        });
}

void ScanRunner::readDisk() {
    const bool history = sources_.keepsRecords;
    Background::run(
        this,
        [history, trash = sources_.trash] {
            WindowModel::DiskFigures figures;
            if (history)
                for (const auto& point : SpaceHistory::load()) figures.history.push_back(point.safeToFree);
            figures.trashCount = static_cast<int>(Journal::stillInTrash(*trash).size());
            return figures;
        },
        [this](WindowModel::DiskFigures figures) { window_.changeLater([&] { model_.setDisk(std::move(figures)); }); });
}
