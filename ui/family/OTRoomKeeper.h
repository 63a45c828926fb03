#pragma once
// Windows kept out of the screen columns that the family's other apps claim
// (the arithmetic is family::OTRoom). A window handed to `keep` is followed:
// when a column opens, closes or changes (the family's "com.ostrel.spaceChanged"
// and "com.ostrel.bar.changed" notifications, or the desktop's screens), it is
// moved or shrunk into the free part of its screen, and it grows back to the
// frame the user last chose (its wish) when room returns. A move or resize by
// the user becomes the new wish and is fitted 0.15 s later, unless the mouse
// button is still down (a drag in progress). A full-screen window is left alone.
//
// The free part of a screen is OTRoomScreens', with the claims the window's
// owner hands to `keep` (the family's, read from the run's shared suite).
// GUI thread only.

#include "family/core/Room.h"
#include "ui/kit/OTRoomScreens.h"

#include <QRect>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace family {

struct OTRoomKeeper {
    static void keep(QWidget* window, const std::optional<std::string>& own, OTRoomScreens::Claims claims);
    static void refit(QWidget* window);
    static void remember(QWidget* window);
    static void forget(QWidget* window);
    // The free part of a followed window's screen; a window not followed
    // has no claims handed for it: its screen's whole available area.
    static QRect zoomFrame(QWidget* window);
    // Every followed window fitted again (a claim changed).
    static void roomChanged();
    static bool isFollowing(const QWidget* window);
    static std::optional<QRect> wish(const QWidget* window);
};

// This app's own layer: its id "zoru" built in.
struct AppRoom {
    static void manage(QWidget* window, OTRoomScreens::Claims claims) {
        OTRoomKeeper::keep(window, std::string(Room::ownID), std::move(claims));
    }
    static void remember(QWidget* window) {
        OTRoomKeeper::remember(window);
        OTRoomKeeper::refit(window);
    }
    static QRect zoomFrame(QWidget* window) { return OTRoomKeeper::zoomFrame(window); }
};

}  // namespace family
