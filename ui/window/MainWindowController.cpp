/*
 * Sets up the main window, keeps its frame between runs and joins the views to the flows that do
 * the work. The constructor makes the window and its views first, then the flows, which take
 * references to those views, the dialog host and the shared model. Flows reach back through the
 * callbacks of flowWindow, and the scan's runner through those of scanAround; both look up the
 * other flows only when called. Closing the window saves its frame, stops running work and tells
 * the shell; the destructor deletes the window while the flows still exist.
 */
#include "ui/window/MainWindowController.h"

#include "ui/dialogs/DialogHost.h"
#include "config/AppConfig.h"
#include "git/GitHub.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "platform/Places.h"
#include "ui/dialogs/Modal.h"
#include "ui/detail/DetailPanel.h"
#include "ui/kit/Kit.h"
#include "ui/versions/VersionsFlow.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/RestoreFlow.h"
#include "ui/window/SafekeepingFlow.h"
#include "ui/window/TidyFlow.h"
#include "ui/window/GitHubFlow.h"
#include "ui/window/TrashFlow.h"
#include "ui/window/StorageLoader.h"
#include "ui/window/ScanRunner.h"
#include "ui/window/PanePresenter.h"
#include "ui/views/Tips.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/window/NaturalOrder.h"
#include "ui/window/state/Measuring.h"
#include "sync/AppSync.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Where the window's frame is kept between runs (in the app's defaults store,
// so demo runs keep theirs apart).
constexpr const char* frameKey = "ZoruWindow";
constexpr QSize openingSize{1320, 860};
constexpr QSize smallest{1100, 720};

// Qt's geometry is raw bytes and the store takes a string here, hence the base64; restoreFrame
// undoes the same steps in reverse.
void saveFrame(platform::Defaults& store, const QWidget& window) {
    store.set(frameKey, window.saveGeometry().toBase64().toStdString());
}

// False when nothing is saved or Qt refuses the bytes; the constructor then falls back to the
// opening size.
bool restoreFrame(const platform::Defaults& store, QWidget& window) {
    auto saved = store.string(frameKey);
    if (!saved) return false;
    return window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)));
}

// Centred in the screen's free area and never larger than it (a 1280-wide
// screen cut a 1320-wide window's left edge off), nor smaller than the
// window's minimum; on a screen smaller still, its top left stays in view.
QRect firstFrame(const QRect& area) {
    // The minimum is applied last, so it wins over the screen: an area of 1280 x 775 gives 1280 x
    // 775, while 1024 x 700 gives 1100 x 720.
    const QSize size = openingSize.boundedTo(area.size()).expandedTo(smallest);
    QRect frame(QPoint(), size);
    frame.moveCenter(area.center());
    // Matters only when the frame is larger than the area: 1100 centred in a 1024-wide area
    // starting at 0 would begin at -38, and this moves it to 0, so the overhang falls on the
    // right.
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

// The top-level widget, there to catch the close event. It shares ownership of the store, so the
// frame can be saved for as long as the window exists.
class ZoruWindow final : public QWidget {
public:
    explicit ZoruWindow(std::shared_ptr<platform::Defaults> store) : store_(std::move(store)) {}
    std::function<void()> closed;

protected:
    void closeEvent(QCloseEvent* event) override {
        saveFrame(*store_, *this);
        QWidget::closeEvent(event);
        if (closed) closed();
    }

private:
    std::shared_ptr<platform::Defaults> store_;
};

}  // namespace

QSize MainWindowController::startSize() { return openingSize; }

MainWindowController::MainWindowController(WindowSources sources)
    : sources_(std::move(sources)), model_(platform::places::cacheHome(), naturalLess) {
    auto* window = new ZoruWindow(sources_.defaults);
    // The work is asked to stop before the shell hears of the closing, since the shell's hook may
    // go on to quit.
    window->closed = [this] {
        stopWork();
        if (onWindowClosed_) onWindowClosed_();
    };
    window_ = window;
    window_->setWindowTitle(text(std::string(AppConfig::appName)));
    window_->setMinimumSize(smallest);
    if (!restoreFrame(*sources_.defaults, *window_)) {
        // Stands alone only when there is no primary screen; otherwise firstFrame's geometry
        // replaces it on the next line.
        window_->resize(openingSize);
        if (auto* screen = QGuiApplication::primaryScreen()) window_->setGeometry(firstFrame(screen->availableGeometry()));
    }
    // Must come before the flows: it makes the dialog host, the top bar and the scan, storage and
    // Trash views that they are given by reference below.
    build();
    scan_ = std::make_unique<ScanRunner>(model_, sources_, flowWindow(), *topBar_, *scanPage_, scanAround());
    freeUp_ = std::make_unique<FreeUpFlow>(model_, *host_, sources_, flowWindow());
    safekeeping_ = std::make_unique<SafekeepingFlow>(model_, *host_, sources_, flowWindow());
    restore_ = std::make_unique<RestoreFlow>(*host_, sources_);
    tidy_ = std::make_unique<TidyFlow>(model_, *host_, sources_, flowWindow());
    gitHub_ = std::make_unique<GitHubFlow>(model_, *host_, sources_, flowWindow());
    trash_ = std::make_unique<TrashFlow>(*host_, sources_, flowWindow(), *topBar_, *trashView_);
    storage_ = std::make_unique<StorageLoader>(model_, sources_, flowWindow(), *storageView_);
    versions_ = std::make_unique<VersionsFlow>(
        model_, *host_, sources_, flowWindow(), [self = QPointer<MainWindowController>(this)](auto status, const Project& project, bool linkable) {
            if (self && self->detail_) self->detail_->showVersions(std::move(status), project, linkable);
        });
    // The presenter was made in buildContent, before any flow existed, so it gets them only now.
    pane_->reach({freeUp_.get(), safekeeping_.get(), tidy_.get(), versions_.get()});
    // Asks the runner afresh at each call. The presenter is declared after the runner and so
    // destroyed before it, which keeps this lookup valid.
    pane_->holdWhile([this] { return scan_->holdsPane(); });
    scan_->readDisk();
    if (sources_.sync) {
        QPointer<MainWindowController> self(this);
        syncWatch_ = platform::NotificationCenter::shared().observe(ZoruSync::changedNote, [self](const platform::Notification&) {
            Background::post(self.data(), [self] {
                if (!self) return;
                // Only the summary is marked, not the list. During a deferral or a running refresh
                // the flag is just left set, so refreshViews is not entered from here a second
                // time.
                self->summaryBehind_ = true;
                if (self->deferring_ == 0 && !self->refreshing_) self->refreshViews();
            });
        });
    }
    // The icon buttons, icons and dots say their names as tooltips, also in
    // rows, pages and dialogs made later.
    Tips::watch(window_);
}

MainWindowController::~MainWindowController() {
    // Zero means no observer was registered, as when the sources have no sync.
    if (syncWatch_) platform::NotificationCenter::shared().remove(syncWatch_);
    stopSource_.request_stop();
    // Done here rather than left to the members, so the widgets go while the model and the flows
    // their callbacks use are still alive.
    delete window_;
}

void MainWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
    scan_->windowShown();
}

ScanRunner::Around MainWindowController::scanAround() {
    ScanRunner::Around around;
    // The page numbers follow the order in which buildContent adds them: 0 is the scanning page, 1
    // the dashboard with the detail pane.
    around.showScanning = [this](bool scanning) { pages_->setCurrentIndex(scanning ? 0 : 1); };
    around.report = [this](bool working, std::optional<std::string> text, std::optional<double> progress) {
        if (reportToBar_) reportToBar_(working, std::move(text), progress);
    };
    around.applying = [this] { versions_->forgetVaultProjects(); };
    around.paneFollows = [this] {
        pane_->show();
        Tips::fill(detail_);
    };
    around.applied = [this] { gitHub_->load(); };
    // A copy: the hook may replace itself (demo mode's one-time hook).
    around.scanned = [this] {
        if (auto hook = onScanned_) hook();
    };
    return around;
}

// A stop source cannot be reset once asked to stop, so it is replaced. Tokens already handed out
// stay stopped; without the new source, work started after the window is reopened would begin
// already stopped.
void MainWindowController::stopWork() {
    stopSource_.request_stop();
    stopSource_ = std::stop_source();
}

// Needs window_ to be set, as the widget is copied here. The callbacks hold a guarded pointer and
// do nothing once the controller is gone.
FlowWindow MainWindowController::flowWindow() {
    QPointer<MainWindowController> self(this);
    FlowWindow reach;
    reach.widget = window_;
    // Fetched at each call rather than stored, so work begun after stopWork gets the new source's
    // token. Without a controller the token is empty and never asks to stop.
    reach.stop = [self] { return self ? self->stopToken() : std::stop_token(); };
    reach.reread = [self](const std::vector<std::string>& folders, bool gitChanged) {
        if (self) self->scan_->reread(folders, gitChanged);
    };
    reach.rescan = [self] {
        if (self) self->scan_->start();
    };
    reach.changeLater = [self](const std::function<void()>& change) {
        if (self) self->changeLater(change);
    };
    reach.showPlace = [self](Sidebar::Section section) {
        if (self) self->showSection(section);
    };
    reach.openSettings = [self] {
        if (self && self->openSettings_) self->openSettings_();
    };
    reach.trashed = [self](const TrashBatch& batch) {
        if (self) self->applyTrashed(batch);
    };
    reach.undo = [self] {
        if (self) self->trash_->undo();
    };
    reach.refreshUndo = [self] {
        if (self) self->trash_->refreshUndo();
    };
    reach.readDisk = [self] {
        if (self) self->scan_->readDisk();
    };
    reach.whenScanned = [self](std::function<void()> work) {
        if (self) self->scan_->whenScanned(std::move(work));
    };
    reach.trashEmptied = [self] {
        if (!self) return;
        self->trash_->refreshUndo();
        self->trash_->load();
        self->scan_->readDisk();
    };
    return reach;
}

void MainWindowController::applyTrashed(const TrashBatch& batch) {
    // A project's size less what went is only a guess until measured: the
    // folder's recorded size may be stale or counted differently, and a
    // project read "Zero KB" while its folder still held megabytes.
    std::vector<std::string> touched;
    // Owners are looked up before the model changes, while projects about to go can still be
    // found. Their urls are kept rather than their indexes, which may shift once the model drops a
    // project.
    for (const auto& entry : batch.entries)
        if (const auto index = Measuring::owner(entry.original, model_.result().projects))
            touched.push_back(model_.result().projects[*index].url);
    model_.applyTrashed(batch);
    // A project that went with the batch is not read again as a new one.
    std::erase_if(touched, [this](const std::string& url) { return !Measuring::owner(url, model_.result().projects); });
    if (!touched.empty()) scan_->reread(touched, false);
    // The disk and Undo are refreshed even when no project was touched, as the batch may hold
    // folders that belong to none.
    scan_->readDisk();
    trash_->refreshUndo();
}

void MainWindowController::setMenuBar(QMenuBar* menuBar) { rootColumn_->setMenuBar(menuBar); }

bool MainWindowController::isBusy() const { return scan_->isScanning() || host_->modal() != nullptr; }

void MainWindowController::build() {
    OTWindow::style(window_);
    root_ = new QWidget(window_);
    QPointer<MainWindowController> self(this);
    host_ = std::make_unique<DialogHost>(root_, [self](std::optional<std::string> busyWith) {
        // A moved-from optional still holds a value, so the first argument is right whichever of
        // the two is evaluated first.
        if (self && self->reportToBar_) self->reportToBar_(busyWith.has_value(), std::move(busyWith), std::nullopt);
    });
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root_);
    rootColumn_ = new QVBoxLayout(root_);
    rootColumn_->setContentsMargins(0, 0, 0, 0);
    rootColumn_->setSpacing(0);
    // The top bar comes before the content, because buildContent sets its search hook and ends
    // with a first refresh that uses it. That refresh also runs before any flow exists.
    buildTopBar(rootColumn_);
    buildContent(rootColumn_);
    if (!sources_.notice.empty()) buildNotice(rootColumn_);
}

void MainWindowController::buildNotice(QVBoxLayout* column) {
    column->addWidget(UI::hairline());
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("notice"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 5, 16, 6);
    row->setSpacing(6);
    row->addWidget(UI::symbol(QStringLiteral("info.circle"), Ink::text3, 12), 0, Qt::AlignTop);
    auto* line = UI::label(sources_.notice, OTType::small(), Ink::text3);
    line->setWordWrap(true);
    row->addWidget(line, 1);
    notice_ = line;
    column->addWidget(strip);
}

// The flows do not exist yet when these hooks are set; each hook finds its flow through the
// controller when pressed.
void MainWindowController::buildTopBar(QVBoxLayout* column) {
    topBar_ = new TopBar;
    QPointer<MainWindowController> self(this);
    topBar_->onAddFolder = [self] {
        if (self) self->scan_->chooseFolders();
    };
    topBar_->onRescan = [self] {
        if (self) self->scan_->start();
    };
    topBar_->onUndo = [self] {
        if (self) self->trash_->undo();
    };
    topBar_->onBackUp = [self] {
        if (self) self->safekeeping_->backUpAll();
    };
    topBar_->onFree = [self] {
        if (self) self->freeUp_->freeAll();
    };
    column->addWidget(topBar_);
}

void MainWindowController::focusSearch() { topBar_->focusSearch(); }
