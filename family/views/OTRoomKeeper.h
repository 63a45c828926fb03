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
// Screens: a screen's id is its place in the desktop's list of screens,
// counted from 1, as decimal text; the bar's screen is the primary one.
// GUI thread only.

#include "family/core/Room.h"

#include <QRect>

#include <functional>
#include <optional>
#include <string>

class QScreen;
class QWidget;

namespace family {

struct OTRoomScreens {
    // Replaceable (tests): the shared suite's values and the running test.
    static std::function<nlohmann::json()> values;
    static std::function<bool(const std::string& id)> isRunning;

    static std::optional<std::string> screenID(const QScreen* screen);
    // The free part of a screen (the primary one when none is given) for an
    // app's own id; the primary screen's available area when there is no screen.
    static QRect free(const QScreen* screen, const std::optional<std::string>& own = std::nullopt);
    // A one-off panel's frame kept on the free part of the screen it is on.
    static QRect clamp(const QRect& frame, const QScreen* screen);
};

struct OTRoomKeeper {
    static void keep(QWidget* window, const std::optional<std::string>& own);
    static void refit(QWidget* window);
    static void remember(QWidget* window);
    static void forget(QWidget* window);
    static QRect zoomFrame(QWidget* window);
    // Every followed window fitted again (a claim changed).
    static void roomChanged();
    static bool isFollowing(const QWidget* window);
    static std::optional<QRect> wish(const QWidget* window);
};

// This app's own layer: its id "zoru" built in.
struct AppRoom {
    static void manage(QWidget* window) { OTRoomKeeper::keep(window, std::string(Room::ownID)); }
    static void remember(QWidget* window) {
        OTRoomKeeper::remember(window);
        OTRoomKeeper::refit(window);
    }
    static QRect zoomFrame(QWidget* window) { return OTRoomKeeper::zoomFrame(window); }
};

}  // namespace family
