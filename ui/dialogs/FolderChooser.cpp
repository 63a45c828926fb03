#include "ui/dialogs/FolderChooser.h"

#include "ui/kit/OTWindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString chooserInterface = u"org.freedesktop.portal.FileChooser"_s;
const QString requestInterface = u"org.freedesktop.portal.Request"_s;

// Waits for the portal's answer on the request's object and hands it on once.
class Answer final : public QObject {
    Q_OBJECT
public:
    Answer(FolderChooser::Done done, std::function<void()> fallback)
        : done_(std::move(done)), fallback_(std::move(fallback)) {}

    void listen(const QString& path) {
        if (path == path_) return;
        auto bus = QDBusConnection::sessionBus();
        if (!path_.isEmpty())
            bus.disconnect(QString(), path_, requestInterface, u"Response"_s, this, SLOT(response(uint, QVariantMap)));
        path_ = path;
        bus.connect(QString(), path_, requestInterface, u"Response"_s, this, SLOT(response(uint, QVariantMap)));
    }
    // The portal refused the call itself: the app's own chooser asks instead.
    void failed() {
        if (finished_) return;
        finished_ = true;
        if (fallback_) fallback_();
        deleteLater();
    }

public Q_SLOTS:
    void response(uint code, const QVariantMap& results) {
        if (finished_) return;
        finished_ = true;
        std::vector<std::string> folders;
        // 0: chosen; 1: cancelled; 2: ended some other way.
        if (code == 0)
            for (const QString& uri : results.value(u"uris"_s).toStringList()) {
                const QUrl url(uri);
                if (url.isLocalFile()) folders.push_back(url.toLocalFile().toStdString());
            }
        if (done_) done_(std::move(folders));
        deleteLater();
    }

private:
    FolderChooser::Done done_;
    std::function<void()> fallback_;
    QString path_;
    bool finished_ = false;
};

// The chooser in the app's look, for a desktop without the portal.
void ownChooser(QPointer<QWidget> window, const FolderChooser::Ask& ask, FolderChooser::Done done) {
    auto* panel = new QFileDialog(window, ask.title, QDir::homePath());
    // Qt's own widgets rather than a platform dialog: they take the app's look.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, ask.accept);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(u"folderChooser.own"_s);
    // The guidance under the chooser's own rows: a window title is no place
    // for a sentence.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()); grid && !ask.guidance.isEmpty()) {
        auto* line = new QLabel(ask.guidance);
        line->setObjectName(u"folderChooser.guidance"_s);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    }
    OTWindow::style(panel);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(panel, &QFileDialog::filesSelected, panel, [done, answered](const QStringList& files) {
        *answered = true;
        std::vector<std::string> chosen;
        for (const auto& f : files) chosen.push_back(f.toStdString());
        done(std::move(chosen));
    });
    QObject::connect(panel, &QFileDialog::finished, panel, [done, answered](int) {
        if (!*answered) done({});
        *answered = true;
    });
    panel->open();
}

}  // namespace

namespace FolderChooser {

namespace {
QString& serviceName() {
    static QString name;
    return name;
}
}  // namespace

QString portalService() { return serviceName().isEmpty() ? u"org.freedesktop.portal.Desktop"_s : serviceName(); }
void setPortalServiceForTesting(const QString& name) { serviceName() = name; }

bool portalAvailable() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = portalService();
    if (bus.interface()->isServiceRegistered(name)) return true;
    const QDBusReply<QStringList> startable = bus.interface()->call(u"ListActivatableNames"_s);
    return startable.isValid() && startable.value().contains(name);
}

void choose(QWidget* window, const Ask& ask, Done done) {
    QPointer<QWidget> owner(window);
    if (!portalAvailable()) {
        // Later, as the portal answers later: callers see one order either way.
        QTimer::singleShot(0, [owner, ask, done] { ownChooser(owner, ask, done); });
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    auto* answer = new Answer(done, [owner, ask, done] { ownChooser(owner, ask, done); });
    // The request's object path is known before the call from the token, so
    // the answer is listened for before it can come.
    const QString token = u"ostrel%1"_s.arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    answer->listen(u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(sender, token));

    QVariantMap options{{u"handle_token"_s, token},
                        {u"accept_label"_s, ask.accept},
                        {u"multiple"_s, ask.multiple},
                        {u"directory"_s, true},
                        {u"modal"_s, true},
                        {u"current_folder"_s, QByteArray(QDir::homePath().toUtf8() + '\0')}};
    // The parent window's X11 id, so the desktop puts the chooser over it.
    QString parent;
    if (QGuiApplication::platformName() == u"xcb"_s && owner && owner->window() && owner->window()->windowHandle())
        parent = u"x11:%1"_s.arg(owner->window()->winId(), 0, 16);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService(), portalPath, chooserInterface,
                                                       u"OpenFile"_s);
    call << parent << ask.title << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), answer);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, answer, [answer, watcher] {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError()) return answer->failed();
        // An older portal picks its own path: listen there instead.
        answer->listen(reply.value().path());
    });
}

}  // namespace FolderChooser

#include "FolderChooser.moc"
