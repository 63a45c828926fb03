#pragma once
// The free part of a screen: its available area less the screen columns that
// the family's other apps claim (family::OTRoom reads the claims from the
// shared suite). Panels that place themselves (popovers, toasts without a
// window, the connect sheet) and followed windows ask here, with the claims
// their owner hands in.
//
// A screen's id is its place in the desktop's list of screens, counted from
// 1, as decimal text; the bar's screen is the primary one. GUI thread only.

#include <nlohmann/json.hpp>

#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScreen;

namespace platform {
class Defaults;
}

namespace family {

struct OTRoomScreens {
    // Where the columns are read: the shared suite's values, and whether the
    // app claiming one still runs. Either missing: nothing is claimed.
    struct Claims {
        std::function<nlohmann::json()> values;
        std::function<bool(const std::string& id)> isRunning;
        // The family's: the shared suite `suite` (the run's, from its
        // services) read afresh at every ask, empty when it cannot be read;
        // and the app's bus name on the session bus. No suite: no claims.
        static Claims family(std::shared_ptr<const platform::Defaults> suite);
    };

    static std::optional<std::string> screenID(const QScreen* screen);
    // The free part of a screen (the primary one when none is given) for an
    // app's own id; a 1024 x 768 room when the desktop reports no screen.
    static QRect free(const QScreen* screen, const Claims& claims, const std::optional<std::string>& own = std::nullopt);
    // `frame` kept on `free` with an 8-pixel margin, made smaller when it is
    // bigger than that, so it never reaches into a column or off the screen.
    static QRect clamp(const QRect& frame, const QRect& free);
};

}  // namespace family
