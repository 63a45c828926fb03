#pragma once
// Screen columns that the family's apps claim, and keeping windows out of
// them. Claims live in the shared suite "com.ostrel.shared" ("bar.on",
// "bar.width", "bar.column", "space.<id>"); a claim counts only while its app
// runs (owns its bus name "com.ostrel.<id>" on the session bus). This app
// never writes a claim: it only stays out of the others'.
//
// Everything here is arithmetic on plain rectangles in screen pixels, y down
// (Qt's screens). The widget side that follows windows is OTRoomKeeper.

#include "platform/Services.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace family {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool intersects(const Rect& other) const;
    bool contains(const Rect& other) const;
    Rect inset(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    // Origin rounded down, far edges rounded up (whole pixels that cover it).
    Rect integral() const;
    bool operator==(const Rect&) const = default;
};

struct Size {
    double width = 0, height = 0;
};

struct OTRoom {
    // The width claimed at each edge of one screen.
    struct Taken {
        double left = 0, right = 0;
        bool operator==(const Taken&) const = default;
    };
    using Running = std::function<bool(const std::string& id)>;

    static constexpr const char* suiteName = platform::familySuiteName;
    static constexpr const char* changed = "com.ostrel.spaceChanged";
    static constexpr const char* barChanged = "com.ostrel.bar.changed";

    // The bar's extra column, from the suite's values (a JSON object).
    static bool columnOpen(const nlohmann::json& values);
    static double columnWidth(const nlohmann::json& values);  // 420 when none is given

    // Claims at the left and right edge of one screen. `own` is never counted;
    // without a screen id every entry counts whatever screen it names.
    static Taken taken(const nlohmann::json& values, const std::optional<std::string>& own,
                       const std::optional<std::string>& screenID, bool isBarScreen, const Running& isRunning);

    // The free part of a visible frame: left served first, both together
    // never more than half the width.
    static Rect free(const Rect& visible, const Taken& taken);

    // A frame moved the least distance into `area`, shrunk only when larger
    // than it and never below `minSize`. Half a pixel of overhang is left alone.
    static Rect fit(const Rect& frame, const Rect& area, Size minSize = {});
    // A window's first frame: its saved one when usable, else centred.
    static Rect startFrame(const std::optional<Rect>& saved, Size size, const Rect& area, Size minSize = {});
    // A one-off panel's frame pushed inside the free area with an 8-pixel
    // margin. A frame bigger than the free area less the margins is made
    // smaller, so it never reaches into a claimed column or off the screen.
    static Rect clamp(const Rect& frame, const Rect& free);
    // Differ by less than one pixel in origin and size.
    static bool closeEnough(const Rect& a, const Rect& b);

    // Whether the family app "com.ostrel.<id>" runs: it owns that name on the
    // session bus. False without a session bus.
    static bool isRunning(const std::string& id);

    // An entry stored as a JSON object or as text holding one; else nothing.
    static std::optional<nlohmann::json> entry(const nlohmann::json* value);
    // A number, or text that reads whole as a decimal number; else nothing.
    static std::optional<double> number(const nlohmann::json* value);
};

// This app's own layer over OTRoom: its own id "zoru" built in.
struct Room {
    static constexpr const char* ownID = "zoru";
    // `values` absent: those of the shared suite.
    static OTRoom::Taken taken(const std::optional<std::string>& screenID, const OTRoom::Running& isRunning,
                               const std::optional<nlohmann::json>& values);
    // Like OTRoom::free but with no side capped.
    static Rect free(const Rect& visible, const OTRoom::Taken& taken);
    // A horizontal fit only, made integral.
    static Rect place(const Rect& frame, const Rect& area, double minWidth);
};

}  // namespace family
