#include "ui/window/MainWindowController.h"

#include "config/AppConfig.h"
#include "git/GitHub.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "platform/Places.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Kit.h"
#include "ui/views/Tips.h"
#include "ui/views/TopBar.h"
#include "ui/kit/Background.h"
#include "ui/window/NaturalOrder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Where the window's frame is kept between runs (in the app's defaults store,
// so demo runs keep theirs apart).
constexpr const char* frameKey = "ZoruWindow";
constexpr QSize openingSize{1320, 860};
constexpr QSize smallest{1100, 720};

void saveFrame(platform::Defaults& store, const QWidget& window) {
    store.set(frameKey, window.saveGeometry().toBase64().toStdString());
}

bool restoreFrame(const platform::Defaults& store, QWidget& window) {
    auto saved = store.string(frameKey);
    if (!saved) return false;
    return window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)));
}

// Centred in the screen's free area and never larger than it (a 1280-wide
// screen cut a 1320-wide window's left edge off), nor smaller than the
// window's minimum; on a screen smaller still, its top left stays in view.
QRect firstFrame(const QRect& area) {
    const QSize size = openingSize.boundedTo(area.size()).expandedTo(smallest);
    QRect frame(QPoint(), size);
    frame.moveCenter(area.center());
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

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
    // Busy until the sources are made: nothing is scanned meanwhile.
    isScanning_ = sources_.preparing;
    auto* window = new ZoruWindow(sources_.defaults);
    window->closed = [this] {
        stopWork();
        if (onWindowClosed_) onWindowClosed_();
    };
    window_ = window;
    window_->setWindowTitle(text(std::string(AppConfig::appName)));
    window_->setMinimumSize(smallest);
    if (!restoreFrame(*sources_.defaults, *window_)) {
        window_->resize(openingSize);
        if (auto* screen = QGuiApplication::primaryScreen()) window_->setGeometry(firstFrame(screen->availableGeometry()));
    }
    build();
    readDiskFigures();
    // The icon buttons, icons and dots say their names as tooltips, also in
    // rows, pages and dialogs made later.
    Tips::watch(window_);
    // GitHub posts from whichever thread ended its work; the load starts here.
    QPointer<MainWindowController> self(this);
    gitHubWatch_ = platform::NotificationCenter::shared().observe(GitHub::changed, [self](const platform::Notification&) {
        Background::post(self.data(), [self] { self->loadGitHub(); });
    });
}

MainWindowController::~MainWindowController() {
    stopSource_.request_stop();
    platform::NotificationCenter::shared().remove(gitHubWatch_);
    delete window_;
}

void MainWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (scanStopped_) {
        scanStopped_ = false;
        startScan();
    } else if (!isScanning_) {
        measureLater();  // sizes left unmeasured when the window closed
    }
}

void MainWindowController::stopWork() {
    stopSource_.request_stop();
    stopSource_ = std::stop_source();
}

void MainWindowController::setMenuBar(QMenuBar* menuBar) { rootColumn_->setMenuBar(menuBar); }

bool MainWindowController::isBusy() const { return isScanning_ || modal_ != nullptr; }

void MainWindowController::build() {
    OTWindow::style(window_);
    root_ = new QWidget(window_);
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root_);
    rootColumn_ = new QVBoxLayout(root_);
    rootColumn_->setContentsMargins(0, 0, 0, 0);
    rootColumn_->setSpacing(0);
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

void MainWindowController::buildTopBar(QVBoxLayout* column) {
    topBar_ = new TopBar;
    QPointer<MainWindowController> self(this);
    topBar_->onAddFolder = [self] {
        if (self) self->addFolderPressed();
    };
    topBar_->onRescan = [self] {
        if (self) self->rescanPressed();
    };
    topBar_->onUndo = [self] {
        if (self) self->undoPressed();
    };
    topBar_->onBackUp = [self] {
        if (self) self->backUpAllPressed();
    };
    topBar_->onFree = [self] {
        if (self) self->freeAllPressed();
    };
    column->addWidget(topBar_);
}

void MainWindowController::focusSearch() { topBar_->focusSearch(); }
