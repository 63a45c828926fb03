#include "ui/window/MainWindowController.h"

#include "git/GitHub.h"
#include "language/AppConfig.h"
#include "platform/Notifications.h"
#include "language/L.h"
#include "ui/detail/Modal.h"
#include "ui/kit/OTWindow.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
QString tr2(std::string_view en, std::string_view ar) { return text(L::t(en, ar)); }

// Where the window's frame is kept between runs (in the app's defaults store,
// so demo runs keep theirs apart).
constexpr const char* frameKey = "ZoruWindow";
constexpr QSize startSize{1320, 860};
constexpr QSize smallest{1100, 720};
constexpr int toolbarHeight = 46;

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

QToolButton* iconButton(const QString& label, const QString& glyph) {
    auto* button = new QToolButton;
    button->setText(glyph);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    button->setFixedSize(30, 30);
    return button;
}

}  // namespace

MainWindowController::MainWindowController() {
    auto* window = new ZoruWindow;
    window->closed = [this] {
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
    platform::NotificationCenter::shared().remove(gitHubWatch_);
    delete window_;
}

void MainWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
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
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(toolbarHeight);
    bar->setFrameShape(QFrame::NoFrame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(8);

    auto* header = new QLabel(text(std::string(AppConfig::appName)));
    header->setToolTip(header->text());
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    row->addWidget(header);
    row->addStretch(1);

    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(tr2("Search projects", "ابحث في المشاريع"));
    searchField_->setToolTip(tr2("Search projects by name", "ابحث في المشاريع بالاسم"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFixedWidth(220);
    row->addWidget(searchField_);

    addFolderButton_ = iconButton(tr2("Add a folder to look in", "أضف مجلدًا للبحث فيه"), QStringLiteral("+"));
    rescanButton_ = iconButton(tr2("Look for projects again", "ابحث عن المشاريع مجددًا"), QStringLiteral("↻"));
    undoButton_ = iconButton(tr2("Undo", "تراجع"), QStringLiteral("↶"));
    connect(addFolderButton_, &QToolButton::clicked, this, &MainWindowController::addFolderPressed);
    connect(rescanButton_, &QToolButton::clicked, this, &MainWindowController::rescanPressed);
    connect(undoButton_, &QToolButton::clicked, this, &MainWindowController::undoPressed);
    row->addWidget(addFolderButton_);
    row->addWidget(rescanButton_);
    row->addWidget(undoButton_);

    auto* hairline = new QFrame;
    hairline->setFrameShape(QFrame::VLine);
    hairline->setFixedHeight(18);
    row->addWidget(hairline);

    backUpButton_ = new QPushButton(tr2("Back up Git history", "انسخ سجل Git احتياطيًا"));
    backUpButton_->setToolTip(tr2("Save every branch and tag of each repository as a checked bundle",
                                  "احفظ كل فرع ووسم من كل مستودع في حزمة مفحوصة"));
    freeButton_ = new QPushButton(tr2("Free up", "أفرغ"));
    freeButton_->setToolTip(tr2("Move every rebuildable folder to the Trash, with Undo",
                                "انقل كل مجلد يمكن بناؤه مجددًا إلى سلة المهملات، مع التراجع"));
    freeButton_->setDefault(true);
    connect(backUpButton_, &QPushButton::clicked, this, &MainWindowController::backUpAllPressed);
    connect(freeButton_, &QPushButton::clicked, this, &MainWindowController::freeAllPressed);
    row->addWidget(backUpButton_);
    row->addWidget(freeButton_);

    column->addWidget(bar);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
}

void MainWindowController::focusSearch() {
    searchField_->setFocus(Qt::ShortcutFocusReason);
    searchField_->selectAll();
}
