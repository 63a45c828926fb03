#include "ui/window/MainWindowController.h"

#include "git/GitHub.h"
#include "language/AppConfig.h"
#include "platform/Notifications.h"
#include "language/L.h"
#include "ui/detail/Modal.h"
#include "ui/kit/Kit.h"
#include "ui/views/Tips.h"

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
QString tr2(std::string_view en, std::string_view ar) { return text(L::t(en, ar)); }

// Where the window's frame is kept between runs (in the app's defaults store,
// so demo runs keep theirs apart).
constexpr const char* frameKey = "ZoruWindow";
constexpr QSize startSize{1320, 860};
constexpr QSize smallest{1100, 720};

void saveFrame(const QWidget& window) {
    AppDefaults::store().set(frameKey, window.saveGeometry().toBase64().toStdString());
}

bool restoreFrame(QWidget& window) {
    auto saved = AppDefaults::store().string(frameKey);
    if (!saved) return false;
    return window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)));
}

class ZoruWindow final : public QWidget {
public:
    std::function<void()> closed;

protected:
    void closeEvent(QCloseEvent* event) override {
        saveFrame(*this);
        QWidget::closeEvent(event);
        if (closed) closed();
    }
};

}  // namespace

MainWindowController::MainWindowController() {
    auto* window = new ZoruWindow;
    window->closed = [this] {
        stopWork();
        if (onWindowClosed) onWindowClosed();
    };
    window_ = window;
    window_->setWindowTitle(text(std::string(AppConfig::appName)));
    window_->setMinimumSize(smallest);
    if (!restoreFrame(*window_)) {
        window_->resize(startSize);
        if (auto* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            window_->move(area.center() - QPoint(startSize.width() / 2, startSize.height() / 2));
        }
    }
    build();
    // The icon buttons, icons and dots say their names as tooltips, also in
    // rows, pages and dialogs made later.
    Tips::watch(window_);
    // GitHub posts from whichever thread ended its work; the load starts here.
    QPointer<MainWindowController> self(this);
    gitHubWatch_ = platform::NotificationCenter::shared().observe(GitHub::changed, [self](const platform::Notification&) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) self->loadGitHub();
            },
            Qt::QueuedConnection);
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
    } else if (!isScanning) {
        measureLater();  // sizes left unmeasured when the window closed
    }
}

void MainWindowController::stopWork() {
    stopSource_.request_stop();
    stopSource_ = std::stop_source();
}

void MainWindowController::setMenuBar(QMenuBar* menuBar) { rootColumn_->setMenuBar(menuBar); }

bool MainWindowController::isBusy() const { return isScanning || modal_ != nullptr; }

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
}

void MainWindowController::buildTopBar(QVBoxLayout* column) {
    using namespace OTSymbol::literals;
    auto* header = new OTAppHeader(text(std::string(AppConfig::appName)));
    header->setToolTip(text(std::string(AppConfig::appName)));

    auto* search = new OTField(tr2("Search projects", "ابحث في المشاريع"));
    search->setToolTip(tr2("Search projects by name", "ابحث في المشاريع بالاسم"));
    search->setClearButtonEnabled(true);
    search->setFont(OTType::body());
    search->setFixedWidth(220);
    searchField_ = search;

    addFolderButton_ = new OTIconButton(u"folder.badge.plus"_sym, tr2("Add a folder to look in", "أضف مجلدًا للبحث فيه"), 30);
    rescanButton_ = new OTIconButton(u"arrow.clockwise"_sym, tr2("Look for projects again", "ابحث عن المشاريع مجددًا"), 30);
    undoButton_ = new OTIconButton(u"arrow.uturn.backward"_sym, tr2("Undo", "تراجع"), 30);
    for (OTIconButton* b : {addFolderButton_, rescanButton_, undoButton_}) b->setToolTip(b->accessibleName());
    connect(addFolderButton_, &QAbstractButton::clicked, this, &MainWindowController::addFolderPressed);
    connect(rescanButton_, &QAbstractButton::clicked, this, &MainWindowController::rescanPressed);
    connect(undoButton_, &QAbstractButton::clicked, this, &MainWindowController::undoPressed);
    // The three icon buttons sit closer together than the rest of the row.
    auto* icons = new QWidget;
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(static_cast<int>(OTSpace::xs));
    for (OTIconButton* b : {addFolderButton_, rescanButton_, undoButton_}) iconRow->addWidget(b);

    auto* hairline = new OTDivider(true);
    hairline->setFixedHeight(18);

    backUpButton_ = new OTButton(tr2("Back up Git history", "انسخ سجل Git احتياطيًا"), OTButton::Kind::quiet,
                                 OTButton::Size::regular, u"archivebox"_sym);
    backUpButton_->setToolTip(tr2("Save every branch and tag of each repository as a checked bundle",
                                  "احفظ كل فرع ووسم من كل مستودع في حزمة مفحوصة"));
    freeButton_ = new OTButton(tr2("Free up", "أفرغ"), OTButton::Kind::primary, OTButton::Size::regular,
                               u"sparkles"_sym);
    freeButton_->setToolTip(tr2("Move every rebuildable folder to the Trash, with Undo",
                                "انقل كل مجلد يمكن بناؤه مجددًا إلى سلة المهملات، مع التراجع"));
    connect(backUpButton_, &QAbstractButton::clicked, this, &MainWindowController::backUpAllPressed);
    connect(freeButton_, &QAbstractButton::clicked, this, &MainWindowController::freeAllPressed);

    // The desktop draws the window's own buttons in its title bar, above.
    auto* strip = new OTToolbar({header}, {search, icons, hairline, backUpButton_, freeButton_}, false);
    // The window moves by this bar (the strip moves it too) and by the
    // desktop's title bar, never by its background.
    auto* bar = new DragBar(OT::panel());
    bar->setObjectName(QStringLiteral("topBar"));
    auto* inBar = new QVBoxLayout(bar);
    inBar->setContentsMargins(0, 0, 0, 0);
    inBar->addWidget(strip);
    column->addWidget(bar);
}

void MainWindowController::focusSearch() {
    searchField_->setFocus(Qt::ShortcutFocusReason);
    searchField_->selectAll();
}
