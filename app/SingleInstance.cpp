#include "app/SingleInstance.h"

#include "platform/Places.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The peer's user from the kernel; a socket we cannot ask is refused.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t size = sizeof cred;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == ::getuid();
}

}  // namespace

QString instanceName(bool demo) {
    return QStringLiteral("ostrel-zoru-%1%2").arg(::getuid()).arg(demo ? QStringLiteral("-demo") : QString());
}

SingleInstance::SingleInstance(QString name)
    : path_(QString::fromStdString(platform::places::runtimeDir()) + QLatin1Char('/') + name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const QStringList& arguments, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return false;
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
