#include "ui/kit/OTRoomScreens.h"

#include "family/core/Bus.h"
#include "family/core/Room.h"

#include <QGuiApplication>
#include <QScreen>

namespace family {

namespace {

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }
QRect toQRect(const Rect& r) { return QRect(qRound(r.x), qRound(r.y), qRound(r.width), qRound(r.height)); }

}  // namespace

OTRoomScreens::Claims OTRoomScreens::Claims::family() { return {bus::sharedSuite, OTRoom::isRunning}; }

std::optional<std::string> OTRoomScreens::screenID(const QScreen* screen) {
    const auto screens = QGuiApplication::screens();
    auto index = screens.indexOf(const_cast<QScreen*>(screen));
    if (index < 0) return std::nullopt;
    return std::to_string(index + 1);
}

QRect OTRoomScreens::free(const QScreen* screen, const std::optional<std::string>& own) {
    return free(screen, Claims::family(), own);
}

QRect OTRoomScreens::free(const QScreen* screen, const Claims& claims, const std::optional<std::string>& own) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect(0, 0, 1024, 768);
    const bool isBarScreen = screen == QGuiApplication::primaryScreen();
    auto taken = OTRoom::taken(claims.values(), own, screenID(screen), isBarScreen, claims.isRunning);
    // Qt's screens are y down like the arithmetic, and "left" is the screen's left.
    return toQRect(OTRoom::free(toRect(screen->availableGeometry()), taken));
}

QRect OTRoomScreens::clamp(const QRect& frame, const QRect& free) {
    return toQRect(OTRoom::clamp(toRect(frame), toRect(free)));
}

}  // namespace family
