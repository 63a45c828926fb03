#pragma once
// Notifications on the desktop through org.freedesktop.Notifications on the
// session bus. A notice with the same id as an earlier one replaces it (the
// weekly check keeps one notice, never a pile). Without the service the tray
// icon's own balloon shows it, when there is a tray. GUI thread only.

#include "app/shell/MenuBarModel.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <string>

#include <QSystemTrayIcon>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // `service`: the bus name of the desktop's notification service; tests
    // name a fake of their own, so tests running side by side never meet.
    explicit DesktopNotifier(QObject* parent = nullptr,
                             QString service = QStringLiteral("org.freedesktop.Notifications"));

    // The tray whose balloon stands in when the desktop has no service.
    void setFallback(QSystemTrayIcon* tray) { fallback_ = tray; }
    void post(const shell::WeeklyNotice& notice);

signals:
    // The desktop's id of a posted notice, or 0 when the balloon showed it.
    void posted(const QString& id, uint desktopID);

private:
    QString service_;
    QPointer<QSystemTrayIcon> fallback_;
    std::map<std::string, uint> desktopIDs_;
};
