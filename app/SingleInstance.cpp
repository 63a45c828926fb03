#include "app/SingleInstance.h"

#include "platform/Places.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The peer's user from the kernel; a socket we cannot ask is refused.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t size = sizeof cred;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == ::getuid();
}

// The folder the socket lives in. The runtime folder is this user's alone;
// without one, the shared temporary folder is, where another user could
// make the socket first and be handed every link: there a folder of this
// user's own, 0700, is used, and nothing when what stands there isn't one
// (a link, another owner).
QString socketFolder(bool* own) {
    const std::string runtime = platform::places::runtimeDir();
    *own = false;
    if (runtime != platform::places::tempDir()) return QString::fromStdString(runtime);
    const std::string folder = runtime + "/ostrel-zoru-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return {};
    *own = true;
    return QString::fromStdString(folder);
}

}  // namespace

QString instanceName(bool demo) {
    return QStringLiteral("ostrel-zoru-%1%2").arg(::getuid()).arg(demo ? QStringLiteral("-demo") : QString());
}

SingleInstance::SingleInstance(QString name) {
    bool own = false;
    const QString folder = socketFolder(&own);
    if (!folder.isEmpty()) path_ = folder + QLatin1Char('/') + name;
    if (own) ownFolder_ = folder;
}

SingleInstance::~SingleInstance() {
    // The socket goes with the server; the private folder made for it in
    // the shared temporary folder goes too once nothing else is in it (rmdir
    // leaves a folder another run's socket still lies in).
    close();
    if (!ownFolder_.isEmpty()) ::rmdir(ownFolder_.toLocal8Bit().constData());
}

bool SingleInstance::forward(const QStringList& arguments, int timeoutMs) const {
    if (path_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The links go to this user's own app only.
    if (!peerIsThisUser(socket)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (path_.isEmpty()) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket file left by a run that ended without closing it: nobody
        // answered forward(), so it is stale.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::close() {
    if (server_) server_->close();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            QDataStream in(socket->readAll());
            QStringList arguments;
            in >> arguments;
            if (in.status() == QDataStream::Ok && onArguments) onArguments(arguments);
        });
    }
}
