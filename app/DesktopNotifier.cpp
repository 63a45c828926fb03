/*
 * Sends a notice to the desktop's notification service over the session bus and remembers the
 * number it gets back, so a later notice with the same id can take its place. post() returns at
 * once and the answer is handled when it arrives. On an error the text goes to the tray icon's
 * balloon instead.
 */
#include "app/DesktopNotifier.h"

#include "config/AppConfig.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent, QString service) : QObject(parent), service_(std::move(service)) {}

void DesktopNotifier::post(const shell::WeeklyNotice& notice) {
    QString id = QString::fromStdString(notice.id);
    QString title = QString::fromStdString(notice.title);
    QString body = QString::fromStdString(notice.body);
    auto message = QDBusMessage::createMethodCall(service_, kPath, kInterface, QStringLiteral("Notify"));
    auto known = desktopIDs_.find(notice.id);
    // Zero asks for a new notification; a stored number, say 7, asks the service to replace
    // notification 7.
    uint replaces = known == desktopIDs_.end() ? 0 : known->second;
    message << QString::fromUtf8(AppConfig::appName.data(), static_cast<qsizetype>(AppConfig::appName.size()))
            << replaces << QStringLiteral("ostrel-zoru") << title << body << QStringList() << QVariantMap()
            << -1;
    // Asked without waiting: a desktop that is slow to answer never holds
    // the window up.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id, title, body, key = notice.id] {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError()) {
            desktopIDs_[key] = reply.value();
            emit posted(id, reply.value());
            return;
        }
        // A tray deleted meanwhile tests as null here. With no balloon either, the notice is
        // dropped and posted isn't emitted.
        if (fallback_ && QSystemTrayIcon::supportsMessages()) {
            fallback_->showMessage(title, body);
            emit posted(id, 0);
        }
    });
}
