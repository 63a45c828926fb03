#pragma once
// Plain rectangles for layout rules that must be testable without a toolkit.
// Coordinates run top-down (y grows downwards), as the widgets paint.

namespace Geometry {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double maxX() const { return x + w; }
    double maxY() const { return y + h; }
    bool contains(Point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Rect inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    bool operator==(const Rect&) const = default;
};

// The rectangle seen in a mirror standing on `bounds`' vertical centre line:
// right-to-left layouts paint in left-to-right coordinates and mirror here.
inline Rect mirrored(Rect r, Rect bounds) { return {bounds.maxX() - (r.maxX() - bounds.x), r.y, r.w, r.h}; }

// The smallest rectangle holding both.
inline Rect united(Rect a, Rect b) {
    const double x = a.x < b.x ? a.x : b.x, y = a.y < b.y ? a.y : b.y;
    const double right = a.maxX() > b.maxX() ? a.maxX() : b.maxX();
    const double bottom = a.maxY() > b.maxY() ? a.maxY() : b.maxY();
    return {x, y, right - x, bottom - y};
}

}  // namespace Geometry
