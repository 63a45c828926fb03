#include "app/UpdateController.h"

#include "language/AppConfig.h"
#include "ui/window/Background.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

int messageBox(const update::Alert& alert) {
    QMessageBox box;
    box.setWindowTitle(q(std::string(AppConfig::appName)));
    box.setText(q(alert.title));
    box.setInformativeText(q(alert.text));
    std::vector<QPushButton*> buttons;
    for (const auto& title : alert.buttons) {
        buttons.push_back(box.addButton(q(title), buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    }
    return -1;
}

QDialog* makeProgressWindow() {
    auto* window = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(q(std::string(AppConfig::appName)));
    window->setFixedSize(340, 96);
    auto* row = new QHBoxLayout(window);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    auto* spinner = new QProgressBar(window);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(28);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QLabel(q(update::installingTitle()), window);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(q(update::installingText()), window);
    text->setWordWrap(true);
    QFont small = text->font();
    small.setPixelSize(12);
    text->setFont(small);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title);
    column->addWidget(text);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    return window;
}

}  // namespace

UpdateController::UpdateController(platform::Defaults& standard, update::AppVersion app, update::Installation where,
                                   QObject* parent)
    : QObject(parent),
      checks_(standard, std::move(app), [] { return platform::Clock::now(); }),
      where_(std::move(where)) {
    showAlert = messageBox;
    relaunch = [](const std::string& executable, const std::vector<std::string>& arguments) {
        (void)update::relaunch(executable, arguments);
    };
}

UpdateController::~UpdateController() {
    if (progress_) progress_->close();
}

void UpdateController::start() {
    check(false);
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(update::checkInterval));
    connect(timer_, &QTimer::timeout, this, [this] { check(false); });
    timer_->start();
}

int UpdateController::alert(const update::Alert& alert) {
    return showAlert ? showAlert(alert) : -1;
}

void UpdateController::check(bool saying) {
    auto url = checks_.begin(saying);
    if (!url) return;
    Background::run(
        this, [url = *url] { return update::fetchFeed(url); },
        [this, saying](std::optional<update::Feed> feed) {
            auto outcome = checks_.finish(feed, saying);
            if (outcome.answer == update::UpdateChecks::Answer::offer) {
                offer(*outcome.alert, *outcome.feed, saying);
            } else if (outcome.alert) {
                alert(*outcome.alert);
            }
            checks_.end();
            emit checkEnded();
        });
}

void UpdateController::offer(const update::Alert& offered, const update::Feed& feed, bool asked) {
    // A silent check does not put an alert over another program: it waits
    // until the user comes back, and offers the first feed it found.
    if (!asked && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        if (waitingForActive_) return;
        waitingForActive_ = true;
        auto* connection = new QMetaObject::Connection;
        *connection = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                              [this, offered, feed, connection](Qt::ApplicationState state) {
                                  if (state != Qt::ApplicationActive) return;
                                  disconnect(*connection);
                                  delete connection;
                                  waitingForActive_ = false;
                                  offer(offered, feed, false);
                              });
        return;
    }
    if (alert(offered) != 0) return;
    install(feed);
}

void UpdateController::install(const update::Feed& feed) {
    checks_.setInstalling(true);
    progress_ = makeProgressWindow();
    progress_->show();
    progress_->raise();
    Background::run(
        this, [feed, where = where_] { return update::downloadAndInstall(feed, where); },
        [this](std::optional<update::Failure> failure) {
            if (progress_) progress_->close();
            checks_.setInstalling(false);
            if (!failure) {
                if (beforeRelaunch) beforeRelaunch();
                std::vector<std::string> arguments;
                const QStringList given = QCoreApplication::arguments();
                for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(given[i].toStdString());
                relaunch(where_.installFolder + "/bin/" + where_.program, arguments);
                return;
            }
            std::string text = update::failureText(*failure);
            alert({update::failureTitle(), text, {update::okTitle()}});
            emit installFailed(q(text));
        });
}
