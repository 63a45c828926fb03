/*
 * Carries Qt's screens and rectangles into OTRoom's arithmetic in doubles and brings the results
 * back as whole pixels. The free area is worked out from the claims, the caller's own id, the
 * screen's id and whether it is the primary screen; clamp then fits a frame into such an area.
 */
#include "ui/kit/OTRoomScreens.h"

#include "family/core/Room.h"
#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QScreen>

namespace family {

namespace {

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }
QRect toQRect(const Rect& r) { return QRect(qRound(r.x), qRound(r.y), qRound(r.width), qRound(r.height)); }

}  // namespace

OTRoomScreens::Claims OTRoomScreens::Claims::family(std::shared_ptr<const platform::Defaults> suite) {
    if (!suite) return {};
    // The closure shares ownership of the suite, so the claims stay usable after the caller lets
    // go of it.
    auto values = [suite = std::move(suite)]() -> nlohmann::json {
        try {
            return suite->snapshot();
        } catch (...) {
            return nlohmann::json::object();
        }
    };
    return {std::move(values), OTRoom::isRunning};
}

std::optional<std::string> OTRoomScreens::screenID(const QScreen* screen) {
    const auto screens = QGuiApplication::screens();
    auto index = screens.indexOf(const_cast<QScreen*>(screen));
    if (index < 0) return std::nullopt;
    return std::to_string(index + 1);
}

QRect OTRoomScreens::free(const QScreen* screen, const Claims& claims, const std::optional<std::string>& own) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect(0, 0, 1024, 768);
    const bool isBarScreen = screen == QGuiApplication::primaryScreen();
    const auto taken = claims.values && claims.isRunning
                           ? OTRoom::taken(claims.values(), own, screenID(screen), isBarScreen, claims.isRunning)
                           : OTRoom::Taken{};
    // Qt's screens are y down like the arithmetic, and "left" is the screen's left.
    return toQRect(OTRoom::free(toRect(screen->availableGeometry()), taken));
}

QRect OTRoomScreens::clamp(const QRect& frame, const QRect& free) {
    return toQRect(OTRoom::clamp(toRect(frame), toRect(free)));
}

}  // namespace family
