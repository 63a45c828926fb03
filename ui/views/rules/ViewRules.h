#pragma once
// Small rules of the app's views that need no toolkit: font steps, the
// first-letter capital, bar and chart geometry, toast time and the counting
// number's easing. The widgets call these and only paint.

#include "ui/views/rules/Geometry.h"
#include "ui/views/rules/Ink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UIScale {
// The kit text size nearest to `size` among 11, 13, 14, 15 and 17; a tie keeps
// the smaller (earlier) one.
double onScale(double size);
// The display step nearest to `size` among 46, 38, 30, 24 (a tie keeps the
// larger), and the font size the kit gives that step (28, 22, 20, 17).
int displayStep(double size);
double displayFontSize(double size);
}  // namespace UIScale

// The first user-perceived letter upper-cased by the full Unicode mapping
// (which may give more than one letter), the rest unchanged.
std::string capitalizedFirst(std::string_view text);

namespace ShareGeometry {
// The filled part of a thin rounded bar: `share` of the width (all of it from
// 1 up), never narrower than the bar is high; grows from the right in
// right-to-left. Nothing (zero width) when share is not above 0.
Geometry::Rect fill(double share, Geometry::Rect bounds, bool rtl);
}  // namespace ShareGeometry

// One coloured part of a space bar.
struct SpaceShare {
    std::string name;
    std::int64_t bytes = 0;
    Ink ink = Ink::accent;
    bool operator==(const SpaceShare&) const = default;
};

namespace SpaceBarGeometry {
struct Part {
    Geometry::Rect rect;
    Ink ink;
    bool operator==(const Part&) const = default;
};
// One full-height rectangle per share above 0 bytes, in proportion to the
// total; the first share starts at the left (at the right in right-to-left).
std::vector<Part> parts(const std::vector<SpaceShare>& shares, Geometry::Rect bounds, bool rtl);
// "name size" of every share (zero ones too), joined by ", " or the Arabic comma.
std::string accessibility(const std::vector<SpaceShare>& shares);
}  // namespace SpaceBarGeometry

namespace DiskCardRules {
struct Shown {
    std::vector<SpaceShare> shares;  // used, to free, free
    std::string used;                // "Used <size>"
    std::string free;                // "<size> to free", "Nothing to free", or still being found
    std::string accessibility;
};
// `toFree` none: no scan has answered yet, so what can be freed is not known
// (the card says it is being found, not that there is nothing).
Shown shown(std::int64_t total, std::int64_t freeBytes, std::optional<std::int64_t> toFree);
}  // namespace DiskCardRules

namespace SparklineGeometry {
// The line's points, y-down: nothing with fewer than two values or a peak
// below 1; larger values sit higher, 2 points inside every edge.
std::vector<Geometry::Point> points(const std::vector<std::int64_t>& values, double width, double height);
}  // namespace SparklineGeometry

namespace TagFlowRules {
// The pills' texts: the first `limit` tags, then "+<n>" for the rest.
std::vector<std::string> pills(const std::vector<std::string>& tags, int limit);
// Pill indexes grouped into rows no wider than `width` (a single wider pill
// gets its own row); pills are `gap` apart.
std::vector<std::vector<int>> rows(const std::vector<double>& pillWidths, double width, double gap);
}  // namespace TagFlowRules

namespace ToastRules {
// How long a message stays: its user-perceived characters at 18 a second,
// at least 2.2 s inside a window and 1.8 s as a floating panel.
double seconds(std::string_view text, bool inWindow);
// Warnings are told by their symbol's name.
bool isWarning(std::string_view symbol);
}  // namespace ToastRules

namespace Counting {
inline constexpr double duration = 0.9;  // seconds
// The number shown `elapsed` seconds into a count (cubic ease-out).
double valueAt(double start, double target, double elapsed);
// A whole number, halves away from zero, in plain digits.
std::string plain(double value);
}  // namespace Counting

namespace GridRows {
// How many figures go in one row, when each wants `widths[i]` (the
// dashboard's numbers to keep their captions on one line): all in one row
// when they fit, else as few rows as give each its width, lined up in
// columns as wide as their widest; 1 when even two side by side have less
// room. Rows are filled in order, the last may be short.
int perRow(const std::vector<int>& widths, int spacing, int width);
// The widths of the columns for `perRow` figures a row.
std::vector<int> columnWidths(const std::vector<int>& widths, int perRow);
}  // namespace GridRows

namespace ListColumns {
inline constexpr double widths[5] = {62, 70, 100, 84, 56};
// Arabic spells the units out ("٣٫٣٧ غيغابايت"), which does not fit the
// figure columns above on one line: they widen, the name column gives way.
inline constexpr double arabicWidths[5] = {82, 86, 100, 84, 56};
inline constexpr double gap = 8;
inline constexpr double inset = 14;
// Below this row width the "Last touched" column gives its room to the
// names (at the window's smallest they shrank to three letters); its cell
// then gets no width and is not shown.
inline constexpr double narrowRow = 700;
// The column cells' rectangles' x and width across a row `rowWidth` wide,
// plus the name column as the first entry (from the leading inset to the first
// column less the gap); mirrored in right-to-left, where the Arabic widths hold.
// A column given no room has a width of 0.
std::vector<Geometry::Rect> columns(double rowWidth, double rowHeight, bool rtl);
}  // namespace ListColumns
