/*
 * Works out how much width other running apps claim at the left and right edge of a screen, and
 * places window rectangles in what is left. Claims come from a JSON object whose entries may be
 * objects, numbers or text, so tolerant readers turn each into a value or nothing. The claimed
 * widths are summed per edge, taken off the visible frame, and the resulting area is handed to the
 * functions that move or shrink a frame. Nothing is stored between calls; only the running test
 * and the fallback to the shared suite reach outside the arguments.
 */
#include "family/core/Room.h"

#include "family/core/Bus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace family {

// Strict comparisons: rectangles that only share an edge do not intersect, and one with no width
// or height intersects nothing.
bool Rect::intersects(const Rect& o) const {
    return width > 0 && height > 0 && o.width > 0 && o.height > 0 && minX() < o.maxX() && o.minX() < maxX() &&
           minY() < o.maxY() && o.minY() < maxY();
}

bool Rect::contains(const Rect& o) const {
    return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
}

// The width is taken from the rounded edges, not rounded by itself: x 10.6 and width 5.6 end at
// 16.2, giving 10 to 17, width 7. Rounding the width alone to 6 would stop at 16 and leave part
// uncovered.
Rect Rect::integral() const {
    double left = std::floor(minX()), top = std::floor(minY());
    return {left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top};
}

std::optional<nlohmann::json> OTRoom::entry(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_object()) return *value;
    if (!value->is_string()) return std::nullopt;
    // The false argument turns exceptions off, so malformed text comes back as a discarded value
    // and ends as nothing.
    auto parsed = nlohmann::json::parse(value->get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<double> OTRoom::number(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // strtod skips leading blanks by itself, so text that starts with one is refused before the
    // call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    double read = std::strtod(text.c_str(), &end);
    // Text with anything after the number, such as "60px", leaves `end` short of the text's end
    // and is refused; so are infinities and NaN.
    if (end != text.c_str() + text.size() || !std::isfinite(read)) return std::nullopt;
    return read;
}

namespace {

const nlohmann::json* find(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A flag stored the way the family stores booleans: a number (or JSON
// boolean), non-zero meaning on. Text never counts.
bool storedFlag(const nlohmann::json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return false;
}

// Puts a screen id into the decimal text that screen ids are compared in: "2", 2 and 2.0 all give
// "2". The 1e15 bound keeps the cast within long long. Other kinds of value give empty text.
std::string screenText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        return value.dump();
    }
    return {};
}

}  // namespace

bool OTRoom::columnOpen(const nlohmann::json& values) {
    auto column = entry(find(values, "bar.column"));
    if (!column) return false;
    auto width = number(find(*column, "width"));
    if (!width || *width <= 0) return false;
    const auto* open = find(*column, "open");
    // A column with a positive width and no "open" entry counts as open.
    if (!open) return true;
    if (open->is_boolean() || open->is_number()) return storedFlag(open);
    if (open->is_string()) return *open == "1" || *open == "true";
    return false;
}

double OTRoom::columnWidth(const nlohmann::json& values) {
    auto column = entry(find(values, "bar.column"));
    if (!column) return 420;
    auto width = number(find(*column, "width"));
    return width && *width > 0 ? *width : 420;
}

OTRoom::Taken OTRoom::taken(const nlohmann::json& values, const std::optional<std::string>& own,
                            const std::optional<std::string>& screenID, bool isBarScreen, const Running& isRunning) {
    Taken result;
    bool barCounted = false;
    if (isBarScreen && isRunning("bar") && storedFlag(find(values, "bar.on"))) {
        auto width = number(find(values, "bar.width"));
        if (width && *width > 0) {
            // A bar 60 wide with an open column of 420 takes 480 at the right edge; with the
            // column closed it takes 60.
            result.right = *width + (columnOpen(values) ? columnWidth(values) : 0);
            barCounted = true;
        }
    }
    if (!values.is_object()) return result;
    for (const auto& [key, value] : values.items()) {
        if (key.rfind("space.", 0) != 0) continue;
        std::string id = key.substr(6);
        if (own && id == *own) continue;
        // The bar may also have a "space.bar" entry. It is skipped once the bar's width was added
        // above, which would count it twice, and on screens other than the bar's.
        if (id == "bar" && (barCounted || !isBarScreen)) continue;
        if (!isRunning(id)) continue;
        auto claim = entry(&value);
        if (!claim) continue;
        auto width = number(find(*claim, "width"));
        // A width that is zero, negative, or 2000 and more drops the whole claim instead of being
        // capped.
        if (!width || !(*width > 0 && *width < 2000)) continue;
        const auto* screen = find(*claim, "screen");
        // A claim is left out only when both screens are known and differ; one that names no
        // screen counts on every screen.
        if (screen && screenID && screenText(*screen) != *screenID) continue;
        const auto* edge = find(*claim, "edge");
        if (!edge || !edge->is_string()) continue;
        if (*edge == "left") result.left += *width;
        else if (*edge == "right") result.right += *width;
    }
    return result;
}

Rect OTRoom::free(const Rect& visible, const Taken& taken) {
    double w = visible.width;
    double left = std::min(0.5 * w, taken.left);
    // The right side gets what the left leaves of the half. With a width of 1000, claims of 300
    // and 400 become 300 and 200, leaving 500 free; a left claim of 600 is cut to 500 and the
    // right gets nothing.
    double right = std::min(0.5 * w - left, taken.right);
    return {visible.minX() + left, visible.minY(), w - left - std::max(right, 0.0), visible.height};
}

Rect OTRoom::fit(const Rect& frame, const Rect& area, Size minSize) {
    if (area.inset(-0.5, -0.5).contains(frame)) return frame;
    double w = std::min(frame.width, std::max(area.width, minSize.width));
    double h = std::min(frame.height, std::max(area.height, minSize.height));
    // The left and top edges are applied last, so they win when `minSize` makes the frame larger
    // than the area and it overhangs at the right or bottom.
    double x = std::max(area.minX(), std::min(area.maxX() - w, frame.minX()));
    double y = std::max(area.minY(), std::min(area.maxY() - h, frame.minY()));
    return {x, y, w, h};
}

Rect OTRoom::startFrame(const std::optional<Rect>& saved, Size size, const Rect& area, Size minSize) {
    // A saved frame is used if any part of it overlaps the area; one that lies wholly outside, as
    // after a screen was removed, is replaced by the centred frame.
    if (saved && saved->width > 0 && saved->height > 0 && saved->intersects(area)) return fit(*saved, area, minSize);
    Rect centred{area.midX() - 0.5 * size.width, area.midY() - 0.5 * size.height, size.width, size.height};
    return fit(centred, area, minSize).integral();
}

Rect OTRoom::clamp(const Rect& frame, const Rect& free) {
    constexpr double margin = 8;
    // The margin is given up before the free area is: a free area narrower
    // than 16 pixels still takes the frame, edge to edge.
    double marginX = free.width > 2 * margin ? margin : 0;
    // For a free height of 1000, a frame 200 high at y 990 moves to 792, which leaves 8 pixels
    // below it.
    double marginY = free.height > 2 * margin ? margin : 0;
    double w = std::min(frame.width, free.width - 2 * marginX);
    double h = std::min(frame.height, free.height - 2 * marginY);
    double x = std::max(free.minX() + marginX, std::min(free.maxX() - w - marginX, frame.minX()));
    double y = std::max(free.minY() + marginY, std::min(free.maxY() - h - marginY, frame.minY()));
    return {x, y, w, h};
}

bool OTRoom::closeEnough(const Rect& a, const Rect& b) {
    return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.width - b.width) < 1 &&
           std::fabs(a.height - b.height) < 1;
}

bool OTRoom::isRunning(const std::string& id) {
    return bus::nameHasOwner("com.ostrel." + id);
}

OTRoom::Taken Room::taken(const std::optional<std::string>& screenID, const OTRoom::Running& isRunning,
                          const std::optional<nlohmann::json>& values) {
    nlohmann::json read = values ? *values : bus::sharedSuite();
    return OTRoom::taken(read, std::string(ownID), screenID, true, isRunning);
}

Rect Room::free(const Rect& visible, const OTRoom::Taken& taken) {
    // The full left claim moves the origin even when both claims exceed the width; only the
    // resulting width is held at zero.
    return {visible.minX() + taken.left, visible.minY(), std::max(visible.width - taken.left - taken.right, 0.0),
            visible.height};
}

Rect Room::place(const Rect& frame, const Rect& area, double minWidth) {
    double w = std::min(frame.width, std::max(area.width, minWidth));
    double x = frame.minX();
    // Only an overrun on the right moves the frame: in an area from 0 to 1000, a frame 300 wide at
    // 900 goes to 700. The vertical position changes by rounding alone.
    if (frame.minX() + w > area.maxX()) x = std::max(area.maxX() - w, area.minX());
    return Rect{x, frame.minY(), w, frame.height}.integral();
}

}  // namespace family
