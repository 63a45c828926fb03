#pragma once
// One running app per user: the first start listens on a local socket that
// only this user can reach; a later start hands its arguments (a link, or
// nothing: "show yourself") to the first and exits. Demo runs use a socket of
// their own, so a demo never lands in the real app or the other way round.
// A peer is heard, and arguments are handed over, only when the kernel says
// the other side runs as this user.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the socket's file name in the user's runtime folder.
    explicit SingleInstance(QString name);
    ~SingleInstance() override;

    // The socket path: $XDG_RUNTIME_DIR + name; without a runtime folder,
    // the temporary folder's "ostrel-zoru-<uid>" (made 0700, used only when
    // it is this user's own folder) + name. Empty when there is no such
    // folder: the app then runs on its own, forwarding and hearing nothing.
    QString path() const { return path_; }

    // True when another instance took `arguments`; false when none answers.
    bool forward(const QStringList& arguments, int timeoutMs = 3000) const;
    // Starts listening; false when the socket cannot be made.
    bool listen();
    // Stops listening and removes the socket, so a program that takes this
    // process's place can listen on it.
    void close();

    // Called on the GUI thread with each later start's arguments.
    std::function<void(const QStringList&)> onArguments;

private:
    void accept();

    QString path_;
    QString ownFolder_;  // the folder made in the temporary folder, if that is where the socket lies
    QLocalServer* server_ = nullptr;
};

// The socket name for this run.
QString instanceName(bool demo);
