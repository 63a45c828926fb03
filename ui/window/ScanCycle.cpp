// The scan cycle: what is scanned, progress on the scanning page, the
// shortest time the page stays up, and what applying a result does. The scan
// runs on the thread pool; steps and the result come back as queued calls
// guarded by the controller's lifetime.

#include "ui/window/MainWindowController.h"

#include "ui/dialogs/FolderChooser.h"
#include "ui/versions/VersionsFlow.h"
#include "ui/window/ScanPage.h"

#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "language/ZoruSync.h"
#include "ui/detail/DetailPanel.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/Tips.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/window/NaturalOrder.h"
#include "ui/window/state/ScanCycle.h"

#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>

std::vector<std::string> MainWindowController::extraFolders() const {
    return sources_.defaults->stringArray(extraFoldersKey).value_or(std::vector<std::string>{});
}

void MainWindowController::setExtraFolders(const std::vector<std::string>& folders) {
    sources_.defaults->set(extraFoldersKey, folders);
    ZoruSync::changed();
}

void MainWindowController::addFolders(const std::vector<std::string>& chosen) {
    setExtraFolders(ScanCycle::added(extraFolders(), chosen));
    if (isScanning_) {
        afterScan_.add([this] { startScan(); });
    } else {
        startScan();
    }
}

void MainWindowController::addFolderPressed() {
    if (!window_) return;
    QPointer<MainWindowController> self(this);
    FolderChooser::choose(window_,
                          {qs(L::t("Choose the folders where you keep code. They're only read.",
                                   "اختر المجلدات التي تحفظ فيها شيفرتك. تُقرأ فقط.")),
                           qs(L::t("Add", "أضف")), true},
                          [self](std::vector<std::string> chosen) {
                              if (self && !chosen.empty()) self->addFolders(chosen);
                          });
}

void MainWindowController::startScan() {
    if (isScanning_) return;
    isScanning_ = true;
    const auto started = std::chrono::steady_clock::now();
    topBar_->setScanning(true, ScanCycle::looking());
    const std::vector<std::string> roots = sources_.roots();
    const std::string derived = sources_.derivedData();
    const bool toolCaches = sources_.toolCaches;
    const auto start = ScanCycle::starting(roots);
    scanPage_->show(start.count, start.name, start.fraction);
    showScanning(true);
    if (reportToBar_) reportToBar_(true, ScanCycle::looking(), std::nullopt);
    QPointer<MainWindowController> self(this);
    const Scan::Reader read = sources_.scanReader;
    const std::stop_token stop = stopToken();
    Scan::StepCallback step = [self](const Scan::Step& s) {
        Background::post(self.data(), [self, s] {
            if (!self) return;
            const auto shown = ScanCycle::progress(s);
            self->scanPage_->show(shown.count, shown.name, shown.fraction);
            if (const auto* r = std::get_if<Scan::Reading>(&s); r && self->reportToBar_)
                self->reportToBar_(true, ScanCycle::checking(r->of), shown.fraction);
        });
    };
    const std::string caches = cachesFolder();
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
                scanStopped();
                return;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            auto held = std::make_shared<Scanned>(std::move(scanned));
            QTimer::singleShot(ScanCycle::applyDelay(elapsed), this, [this, held] {
                applyScan(std::move(held->result), std::move(held->catalog));
            });
        });
}

// Applying a result changes most of the window. Its parts go in on separate
// turns of the event loop, so the window keeps drawing between them: the
// dashboard is filled while the scanning page still covers it (changes to
// hidden views lay nothing out), the detail pane takes its width before the
// dashboard is uncovered (so the dashboard is laid out once, at its final
// width), then the rest. The scan counts as running until the last part is in.
void MainWindowController::applyScan(Scan::Outcome scanned, std::shared_ptr<const ProjectList::Catalog> catalog) {
    versions_->forgetVaultProjects();
    holdDetail_ = true;
    // The summary and the list take it on the first two turns; the catalog
    // came made with the result, so neither makes it again.
    changeLater([&] { model_.applyScan(std::move(scanned), std::move(catalog), platform::Clock::now()); });
    const std::function<void()> steps[] = {
        [this] {
            holdDetail_ = false;
            showDetail();
            if (detail_) Tips::fill(detail_);
        },
        [this] { showScanning(false); },
        [this] { scanApplied(); },
    };
    for (const auto& step : steps) OTTurns::later(this, step);
}

void MainWindowController::scanApplied() {
    isScanning_ = false;
    topBar_->setScanning(false, ScanCycle::lookAgain());
    if (reportToBar_) reportToBar_(false, ScanCycle::checked(static_cast<int>(model_.result().projects.size())), std::nullopt);
    refreshUndo();
    measureLater();
    loadDocker();
    loadGitHub();
    if (sources_.keepsRecords) {
        Preferences::setLastScan(*sources_.defaults, platform::Clock::now());
        if (!model_.measuring()) {
            SpaceHistory::record(model_.result().clutterSize());
            ZoruSync::changed();
        }
        std::vector<std::string> folders;
        folders.reserve(model_.result().projects.size());
        for (const auto& p : model_.result().projects) folders.push_back(p.url);
        ZoruSync::noteProjects(folders);
    }
    readDiskFigures();
    // A copy: the hook may replace itself (demo mode's one-time hook).
    if (auto hook = onScanned_) hook();
    afterScan_.runAll();
}

// Nothing of a stopped scan is shown: the window keeps what it showed before
// and scans again when it is shown again (at once when it already is).
void MainWindowController::scanStopped() {
    isScanning_ = false;
    topBar_->setScanning(false, ScanCycle::lookAgain());
    if (reportToBar_) reportToBar_(false, std::nullopt, std::nullopt);
    if (model_.lastLooked()) showScanning(false);
    if (window_->isVisible()) startScan();
    else scanStopped_ = true;
}

void MainWindowController::showScanning(bool scanning) {
    pages_->setCurrentIndex(scanning ? 0 : 1);
}

void MainWindowController::rescanPressed() { startScan(); }

void MainWindowController::sourcesReady() {
    if (!sources_.preparing) return;
    sources_.preparing = false;
    isScanning_ = false;
    startScan();
}

void MainWindowController::load(Scan::Outcome scanned) {
    model_.load(std::move(scanned));
    refreshUndo();
    showScanning(false);
}
