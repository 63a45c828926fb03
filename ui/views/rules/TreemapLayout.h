#pragma once
// The treemap's rules, apart from painting: which tiles exist, where they go,
// what they say and whether their label fits. The widget only paints the
// tiles these rules give and hit-tests the pointer against them.

#include "ui/views/rules/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TreemapLayout {

// One project as the main window hands it in.
struct Source {
    std::string name;
    std::int64_t size = 0;
    std::int64_t free = 0;
};

struct Item {
    std::string name;
    std::int64_t size = 0;  // above 0 for every item made by `items`
    std::int64_t free = 0;  // 0 <= free <= size
    bool operator==(const Item&) const = default;
};

// Sources above 0 bytes, largest first (stable); the first `shown` become
// items, the rest fold into one more ("<n> smaller projects", or the one
// remaining project's own name).
std::vector<Item> items(const std::vector<Source>& sources, int shown = 6);

// One rectangle per item in item order: a recursive split in two by weight
// (size, at least 1), cut side by side when the rectangle is at least as
// wide as high, else top and bottom.
std::vector<Geometry::Rect> layout(const std::vector<Item>& items, Geometry::Rect bounds);

// `layout`, mirrored for right-to-left so the largest tile sits top right.
std::vector<Geometry::Rect> place(const std::vector<Item>& items, Geometry::Rect bounds, bool rtl);

// The tile drawn for an item's rectangle: 2 points inside it; nothing when
// that leaves no more than 2 points either way.
std::optional<Geometry::Rect> tile(Geometry::Rect itemRect);

// The part of a tile's height that can be freed (0 when size < 1).
double freeShare(const Item& item);

// The label is shown only when the tile leaves more than 30 points of width
// (tile width less 20), room for its measured height (tile height less 16),
// and room for the widest word of the name.
bool labelFits(double tileWidth, double tileHeight, double labelHeight, double widestWord);

// Stripes needed to cover a free part w by h: whole part of (2h + w) / 12, plus 4.
int stripeCount(double w, double h);
inline constexpr double stripeStep = 16.970562748477143;  // 12 * sqrt(2)

// "<size> · <free> to free", or "<size>, all safe to free" when free == size.
std::string secondLine(const Item& item);
// "<name>: <size> · <free> to free" (the tooltip).
std::string tooltip(const Item& item);
// "<name>: <size>, <free> can be freed" (the hover sentence).
std::string sentence(const Item& item);
// "<free> of <total> can be freed. " and every item's sentence, or
// "No projects yet" without items.
std::string accessibility(const std::vector<Item>& items);

// The first tile holding the point (the gaps between tiles hold none).
std::optional<int> hit(const std::vector<Geometry::Rect>& tiles, Geometry::Point point);

// Whether a show plays the entrance: at most once in the view's life, on the
// first non-empty list, and only when that show asks for it. `played` is
// updated.
bool entrance(bool animated, bool empty, bool& played);

// --- The tiles' colours, so that their labels can be read ---
// sRGB components between 0 and 1.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrast(Rgb a, Rgb b);
Rgb towardsWhite(Rgb c, double amount);
// The free part's wash, from its top to its bottom: the data colour
// darkened so that white reads on it through the stripes' light.
Rgb washTop(Rgb data);
Rgb washBottom(Rgb data);
// How much a stripe lightens what is under it.
inline constexpr double stripeLight = 36.0 / 255.0;
// The kept part: the grey, lighter at the top.
Rgb keptTop(Rgb grey);
// What lies under a tile's label: the free wash with a stripe over it when
// the free part reaches up to the label, else the kept grey at its top.
Rgb underLabel(const Item& item, double tileHeight, double labelTop, Rgb data, Rgb grey);
// White, or the near-black of the text, whichever reads better on `background`.
Rgb labelInk(Rgb background);

}  // namespace TreemapLayout
