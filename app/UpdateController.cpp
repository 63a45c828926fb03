#include "app/UpdateController.h"

#include "config/AppConfig.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTAlert.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"
#include "ui/kit/Background.h"
#include "ui/views/Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QTimer>

#include <chrono>

namespace {

int alertBox(const update::Alert& alert) {
    auto box = UpdateController::makeAlertBox(alert);
    int answer = box->exec();
    return answer >= OTAlert::firstButton && answer < OTAlert::firstButton + box->buttonCount()
               ? answer - OTAlert::firstButton
               : -1;
}

}  // namespace

std::unique_ptr<OTAlert::Dialog> UpdateController::makeAlertBox(const update::Alert& alert) {
    auto box = std::make_unique<OTAlert::Dialog>(qs(alert.title), qs(alert.text), OTAlert::Style::informational);
    box->setWindowTitle(qs(std::string(AppConfig::appName)));
    for (const auto& title : alert.buttons) box->addButton(qs(title));
    return box;
}

namespace {

// The window of a running update: a small spinning orb beside what is
// happening, on the kit's panel colour in either look.
class ProgressWindow final : public QDialog {
public:
    ProgressWindow() {
        setFixedWidth(340);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 16, 20, 16);
        row->setSpacing(12);
        auto* orb = new OTOrbLoader(28, OTOrbLoader::Mode::spin);
        orb->setFixedSize(28, 28);
        row->addWidget(orb, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(OTLabel(qs(update::installingTitle()), OTType::system(13, QFont::Bold), OT::text(), 1));
        texts->addWidget(OTLabel(qs(update::installingText()), OTType::system(12), OT::text2(), 0));
        row->addLayout(texts, 1);
        setAccessibleName(qs(update::installingTitle()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), OT::panel().in(this));
    }
    bool event(QEvent* e) override {
        if (OT::isAppearanceChange(e)) update();
        const bool handled = QDialog::event(e);
        // As tall as the wrapped line is at the window's width.
        if ((e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) && layout()) {
            const int tall = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                           : layout()->totalSizeHint().height();
            if (tall > 0 && (minimumHeight() != tall || maximumHeight() != tall)) setFixedHeight(tall);
        }
        return handled;
    }
};

}  // namespace

QDialog* UpdateController::makeProgressWindow() {
    auto* window = new ProgressWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(qs(std::string(AppConfig::appName)));
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    return window;
}

UpdateController::UpdateController(platform::Defaults& standard, update::AppVersion app, update::Installation where,
                                   QObject* parent)
    : QObject(parent),
      standard_(standard),
      app_(app),
      checks_(standard, std::move(app), [] { return platform::Clock::now(); }),
      where_(std::move(where)) {
    // What the update's own version file must exceed.
    where_.version = app_.version;
    where_.build = app_.build;
    showAlert = alertBox;
    relaunch = [](const std::string& executable, const std::vector<std::string>& arguments) {
        (void)update::relaunch(executable, arguments);
        // Back here only when the new program could not start: the new
        // version is in place and this one has let its work go, so it quits
        // and the next start is the new version.
        QCoreApplication::quit();
    };
}

UpdateController::~UpdateController() {
    if (progress_) progress_->close();
}

void UpdateController::start() {
    // Copies an update cut short by a crash left beside the install.
    Background::run(
        this,
        [where = where_] {
            bool own = !update::cannotReplace(where);
            if (own) update::sweepLeftovers(where.installFolder);
            return own;
        },
        [](bool) {});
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
    // Where this copy cannot replace itself, the offer says how to get the
    // new version instead of downloading one that would fail to install.
    if (auto reason = update::cannotReplace(where_)) {
        alert(update::manualUpdate(feed, app_, *reason, AppConfig::website(standard_)));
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
            emit installFailed(qs(text));
        });
}
