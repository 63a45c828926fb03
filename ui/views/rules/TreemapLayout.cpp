/*
 * Carries the treemap from project sizes to tiles, texts and colours. `items` sorts and folds the
 * projects, `place` gives each item a rectangle through `layout` and the recursive `split`, and
 * `tile` shrinks that rectangle to what is drawn. Rectangles match items by index, so both lists
 * must keep their order. `underLabel` and `labelInk` then choose a text colour from what lies
 * beneath the label. Only `entrance` changes state, and that state belongs to the caller.
 */
#include "ui/views/rules/TreemapLayout.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace TreemapLayout {

std::vector<Item> items(const std::vector<Source>& sources, int shown) {
    std::vector<Source> kept;
    for (const auto& s : sources) {
        if (s.size > 0) kept.push_back(s);
    }
    // Largest first is what `split` relies on to put the biggest item at the start of the bounds.
    // Equal sizes keep the order they came in, so their tiles don't swap places.
    std::stable_sort(kept.begin(), kept.end(), [](const Source& a, const Source& b) { return a.size > b.size; });
    // A negative `shown` counts as 0; converted to size_t directly it would become a huge number
    // and nothing would fold.
    const std::size_t own = std::min(kept.size(), static_cast<std::size_t>(std::max(shown, 0)));
    std::vector<Item> out;
    // Holds `free` within 0..size. Only sources above 0 bytes get this far, so the upper bound is
    // not below the lower one, which std::clamp requires.
    auto clamped = [](const Source& s) { return std::clamp<std::int64_t>(s.free, 0, s.size); };
    for (std::size_t i = 0; i < own; ++i) out.push_back({kept[i].name, kept[i].size, clamped(kept[i])});
    const std::size_t rest = kept.size() - own;
    if (rest == 0) return out;
    Item folded;
    folded.name = rest == 1 ? kept[own].name
                            : L::count(static_cast<std::int64_t>(rest), "smaller project", "smaller projects", "مشروع أصغر",
                                       "مشروعان أصغر", "مشاريع أصغر", "مشروعًا أصغر");
    for (std::size_t i = own; i < kept.size(); ++i) {
        folded.size += kept[i].size;
        folded.free += clamped(kept[i]);
    }
    // The folded item goes last even when its sum is larger than the items before it, so the list
    // isn't strictly sorted by size.
    out.push_back(folded);
    return out;
}

namespace {

// Counting at least 1 keeps the total in `split` above 0, so its division holds even for items of
// 0 bytes.
double weight(const Item& item) { return static_cast<double>(std::max<std::int64_t>(item.size, 1)); }

// Divides `r` among the items from..to, `to` excluded, and writes each rectangle at its item's own
// index. `out` must already have one entry per item.
void split(const std::vector<Item>& items, std::size_t from, std::size_t to, Geometry::Rect r, std::vector<Geometry::Rect>& out) {
    if (from >= to) return;
    if (to - from == 1) {
        out[from] = r;
        return;
    }
    double total = 0;
    for (std::size_t i = from; i < to; ++i) total += weight(items[i]);
    double running = 0;
    // The first group takes items while its sum stays under half. Weights 4, 3, 2, 1 have a half
    // of 5: 4 is taken, 7 would pass it, so 4 stands against 3, 2, 1 and gets 0.4 of the
    // rectangle.
    std::size_t cut = from;
    while (cut < to && running + weight(items[cut]) < total / 2) running += weight(items[cut++]);
    // Leaves at least one item on either side. For 6, 3, 1 the loop takes nothing, and without
    // this the second call would get the same range again and not end.
    cut = std::clamp(cut, from + 1, to - 1);
    // Summed anew because the clamp may have moved `cut` away from where `running` stopped.
    double first = 0;
    for (std::size_t i = from; i < cut; ++i) first += weight(items[i]);
    const double f = first / total;
    Geometry::Rect a, b;
    if (r.w >= r.h) {
        a = {r.x, r.y, r.w * f, r.h};
        b = {r.x + r.w * f, r.y, r.w * (1 - f), r.h};
    } else {
        a = {r.x, r.y, r.w, r.h * f};
        b = {r.x, r.y + r.h * f, r.w, r.h * (1 - f)};
    }
    split(items, from, cut, a, out);
    split(items, cut, to, b, out);
}

}  // namespace

std::vector<Geometry::Rect> layout(const std::vector<Item>& items, Geometry::Rect bounds) {
    std::vector<Geometry::Rect> out(items.size());
    split(items, 0, items.size(), bounds, out);
    return out;
}

std::vector<Geometry::Rect> place(const std::vector<Item>& items, Geometry::Rect bounds, bool rtl) {
    auto rects = layout(items, bounds);
    if (rtl) {
        // Mirroring happens after the layout, so both directions share the same sizes and cuts.
        for (auto& r : rects) r = Geometry::mirrored(r, bounds);
    }
    return rects;
}

std::optional<Geometry::Rect> tile(Geometry::Rect itemRect) {
    const Geometry::Rect t = itemRect.inset(2);
    // Written as a negation so that a NaN size gives no tile either.
    if (!(t.w > 2 && t.h > 2)) return std::nullopt;
    return t;
}

double freeShare(const Item& item) {
    return item.size < 1 ? 0.0 : static_cast<double>(item.free) / static_cast<double>(item.size);
}

bool labelFits(double tileWidth, double tileHeight, double labelHeight, double widestWord) {
    const double w = tileWidth - 20;
    const double h = tileHeight - 16;
    // The 30 is exclusive: a tile 50 wide leaves 30 and gets no label, one 51 wide can have it.
    return w > 30 && h >= labelHeight && w >= widestWord;
}

// For a part 100 wide and 50 high, 200 / 12 is 16.67, so 16 + 4 = 20 stripes.
int stripeCount(double w, double h) { return static_cast<int>(std::floor((2 * h + w) / 12)) + 4; }

std::string secondLine(const Item& item) {
    const L::Value size = L::word(Bytes::text(item.size));
    if (item.free < item.size)
        return L::format("{size} · {free} to free", "{size} • {free} يمكن إفراغها",
                         {{"size", size}, {"free", L::word(Bytes::text(item.free))}});
    return L::format("{size}, all safe to free", "{size}، كله يمكن إفراغه بأمان", {{"size", size}});
}

std::string tooltip(const Item& item) {
    return L::format("{name}: {size} · {free} to free", "{name}: {size} • {free} يمكن إفراغها",
                     {{"name", L::name(item.name)},
                      {"size", L::word(Bytes::text(item.size))},
                      {"free", L::word(Bytes::text(item.free))}});
}

std::string sentence(const Item& item) {
    return L::format("{name}: {size}, {free} can be freed", "{name}: {size}، يمكن إفراغ {free}",
                     {{"name", L::name(item.name)},
                      {"size", L::word(Bytes::text(item.size))},
                      {"free", L::word(Bytes::text(item.free))}});
}

std::string accessibility(const std::vector<Item>& items) {
    if (items.empty()) return L::t("No projects yet", "لا مشاريع بعد");
    // Sums the items given, so a folded item brings in the projects it stands for.
    std::int64_t total = 0, free = 0;
    for (const auto& i : items) {
        total += i.size;
        free += i.free;
    }
    std::string out = L::format("{free} of {total} can be freed. ", "يمكن إفراغ {free} من {total}. ",
                                {{"free", L::word(Bytes::text(free))}, {"total", L::word(Bytes::text(total))}});
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ". ";
        out += sentence(items[i]);
    }
    return out;
}

std::optional<int> hit(const std::vector<Geometry::Rect>& tiles, Geometry::Point point) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // The index returned is the item's only if the caller passes one tile per item, in item
        // order.
        if (tiles[i].contains(point)) return static_cast<int>(i);
    }
    return std::nullopt;
}

double contrast(Rgb a, Rgb b) {
    // Undoes the sRGB curve, since luminance is a weighted sum of linear light, not of the stored
    // components.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. White on black
    // gives 1.05 / 0.05 = 21; the 0.05 also keeps the divisor above 0.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb towardsWhite(Rgb c, double amount) {
    // Moves each component the given part of its way to 1: 0.5 with 0.18 becomes 0.59. An amount
    // of 0 changes nothing, 1 gives white.
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount};
}

namespace {
Rgb scaled(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }
}  // namespace

Rgb washTop(Rgb data) { return scaled(data, 0.74); }
Rgb washBottom(Rgb data) { return scaled(data, 0.78); }
Rgb keptTop(Rgb grey) { return towardsWhite(grey, 0.18); }

Rgb underLabel(const Item& item, double tileHeight, double labelTop, Rgb data, Rgb grey) {
    // The kept part is the top of the tile. In a tile 100 high with a free share of 0.9 it ends at
    // 10, so a label starting at 12 lies on the free wash.
    const double keptHeight = tileHeight * (1 - freeShare(item));
    // The bottom of the wash is its lighter end (0.78 against 0.74), and a stripe lightens it
    // further. An ink chosen for this lightest spot meets a darker ground elsewhere in the wash.
    if (keptHeight <= labelTop) return towardsWhite(washBottom(data), stripeLight);
    return keptTop(grey);
}

Rgb labelInk(Rgb background) {
    const Rgb white{1, 1, 1};
    const Rgb dark{0x1D / 255.0, 0x1D / 255.0, 0x1F / 255.0};
    // Equal contrast goes to white.
    return contrast(white, background) >= contrast(dark, background) ? white : dark;
}

bool entrance(bool animated, bool empty, bool& played) {
    // Worked out before `played` changes, or the first non-empty show would already count as
    // played.
    const bool animate = animated && !played;
    // An empty show leaves the entrance for later, while a non-empty one uses it up even when it
    // didn't ask for animation.
    if (!empty) played = true;
    return animate && !empty;
}

}  // namespace TreemapLayout
