/*
 * Holds the small calculations behind several views: font steps, bar and sparkline shapes, disk
 * card texts, tag rows, toast times, counting figures, grids and list columns. The functions keep
 * no state and draw nothing; they take sizes, values and a direction, and return numbers,
 * rectangles or text. Horizontal shapes are worked out left to right, then flipped or anchored at
 * the other edge for right-to-left. Text is measured through ICU in user-visible characters, not
 * bytes.
 */
#include "ui/views/rules/ViewRules.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Needs at least one candidate. The comparison is strict, so on a tie the one listed first wins,
// which makes the order of the callers' lists matter.
template <typename T>
T nearest(const std::vector<T>& candidates, double size) {
    T best = candidates.front();
    for (T c : candidates) {
        if (std::abs(c - size) < std::abs(best - size)) best = c;
    }
    return best;
}

// Length of the first grapheme cluster of `text`, in UTF-16 units.
int32_t firstCluster(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the first code point stands in for the cluster, so a surrogate pair
    // still isn't cut in half.
    if (U_FAILURE(status)) return text.moveIndex32(0, 1);
    it->setText(text);
    it->first();
    const int32_t end = it->next();
    // Empty text has no boundary after the first, so the length, 0, is returned in place of DONE.
    return end == icu::BreakIterator::DONE ? text.length() : end;
}

std::size_t graphemes(std::string_view text) {
    const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Falls back to code points, which can count higher: a letter with a separate accent is two of
    // them but one cluster.
    if (U_FAILURE(status)) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t n = 0;
    // `first` stands at boundary 0, and each `next` that succeeds has passed one cluster, so the
    // number of steps is the count.
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++n;
    return n;
}

}  // namespace

namespace UIScale {

// 12 is as far from 11 as from 13 and gives 11.
double onScale(double size) { return nearest<double>({11, 13, 14, 15, 17}, size); }

// The list runs downwards, so a tie goes to the larger step: 42 gives 46.
int displayStep(double size) { return nearest<int>({46, 38, 30, 24}, size); }

double displayFontSize(double size) {
    switch (displayStep(size)) {
        case 46: return 28;
        case 38: return 22;
        case 30: return 20;
        // `displayStep` returns one of its four candidates, so only 24 is left here.
        default: return 17;
    }
}

}  // namespace UIScale

std::string capitalizedFirst(std::string_view text) {
    if (text.empty()) return {};
    const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Taking a whole cluster keeps a letter and its combining marks together.
    const int32_t end = firstCluster(u);
    icu::UnicodeString head(u, 0, end);
    // The root locale makes "i" an "I" whatever language the system uses; Turkish rules would give
    // a dotted capital. The result may be longer than the original ("ß" becomes "SS"), so the
    // remainder is cut from `u` at `end`, not from `head`.
    head.toUpper(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    icu::UnicodeString(u, end).toUTF8String(out);
    return out;
}

namespace ShareGeometry {

Geometry::Rect fill(double share, Geometry::Rect bounds, bool rtl) {
    // The negated test also catches NaN, which would fail a plain `share <= 0`.
    if (!(share > 0)) return {bounds.x, bounds.y, 0, bounds.h};
    double w = share < 1 ? bounds.w * share : bounds.w;
    // A share above 0 is at least as wide as the bar is high: 0.01 of a bar 200 by 8 would be 2
    // and becomes 8.
    w = std::max(w, bounds.h);
    const double x = rtl ? bounds.maxX() - w : bounds.x;
    return {x, bounds.y, w, bounds.h};
}

}  // namespace ShareGeometry

namespace SpaceBarGeometry {

std::vector<Part> parts(const std::vector<SpaceShare>& shares, Geometry::Rect bounds, bool rtl) {
    double total = 0;
    for (const auto& s : shares) total += static_cast<double>(std::max<std::int64_t>(s.bytes, 0));
    std::vector<Part> out;
    // Returning here keeps the division by `total` below from meeting 0.
    if (total <= 0) return out;
    double cursor = bounds.x;
    for (const auto& s : shares) {
        if (s.bytes <= 0) continue;
        const double w = static_cast<double>(s.bytes) * bounds.w / total;
        Geometry::Rect r{cursor, bounds.y, w, bounds.h};
        // `cursor` still runs left to right and only the rectangle is flipped. In bounds from 10
        // to 110, a first share 30 wide gets x = 10 + (110 - 10) - 30 = 80 and ends at the right
        // edge.
        if (rtl) r.x = bounds.x + (bounds.maxX() - cursor) - w;
        out.push_back({r, s.ink});
        cursor += w;
    }
    return out;
}

std::string accessibility(const std::vector<SpaceShare>& shares) {
    const std::string sep = L::t(", ", "، ");
    std::string out;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (i) out += sep;
        out += shares[i].name + " " + Bytes::text(shares[i].bytes);
    }
    return out;
}

}  // namespace SpaceBarGeometry

namespace DiskCardRules {

Shown shown(std::int64_t total, std::int64_t freeBytes, std::optional<std::int64_t> known) {
    const std::int64_t used = std::max<std::int64_t>(total - freeBytes, 0);
    const std::int64_t toFree = known.value_or(0);
    Shown s;
    // "Used" leaves out what can be freed, so the two shares add up to `used`: 300 used with 40 to
    // free gives 260 and 40. If 350 were to be freed, they would be 0 and 300.
    s.shares = {
        {L::t("Used", "مستخدم"), std::max<std::int64_t>(used - toFree, 0), Ink::text3},
        {L::t("To free", "يمكن إفراغه"), std::min(used, toFree), Ink::accent},
        {L::t("Free", "متاح"), freeBytes, Ink::clear},
    };
    s.used = L::format("Used {size}", "مستخدم {size}", {{"size", L::word(Bytes::text(used))}});
    // No value means the search is still running; a known 0 means it found nothing. `toFree` is 0
    // in both cases, so `known` has to be checked first.
    if (!known) {
        s.free = L::t("Finding what can be freed", "جارٍ البحث عمّا يمكن إفراغه");
    } else if (toFree <= 0) {
        s.free = L::t("Nothing to free", "لا شيء لإفراغه");
    } else {
        s.free = L::format("{size} to free", "{size} يمكن إفراغها", {{"size", L::word(Bytes::text(toFree))}});
    }
    s.accessibility = L::format("This computer. {used}. {free}.", "هذا الحاسوب. {used}. {free}.",
                                {{"used", L::word(s.used)}, {"free", L::word(s.free)}});
    return s;
}

}  // namespace DiskCardRules

namespace SparklineGeometry {

std::vector<Geometry::Point> points(const std::vector<std::int64_t>& values, double width, double height) {
    // One value has no line to draw, and the step below would divide by 0.
    if (values.size() < 2) return {};
    const std::int64_t peak = *std::max_element(values.begin(), values.end());
    if (peak < 1) return {};
    const double step = (width - 4) / static_cast<double>(values.size() - 1);
    std::vector<Geometry::Point> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Keeps 2 points clear at each edge and turns y around, as it grows downwards. Values 0,
        // 5, 10 in 100 by 20 give x of 2, 50, 98 and y of 18, 10, 2.
        const double up = static_cast<double>(values[i]) * (height - 4) / static_cast<double>(peak) + 2;
        out.push_back({static_cast<double>(i) * step + 2, height - up});
    }
    return out;
}

}  // namespace SparklineGeometry

namespace TagFlowRules {

std::vector<std::string> pills(const std::vector<std::string>& tags, int limit) {
    // Must come before the casts below, where a negative limit would turn into a huge size_t and
    // the "+<n>" pill would be lost.
    limit = std::max(limit, 0);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tags.size() && i < static_cast<std::size_t>(limit); ++i) out.push_back(tags[i]);
    if (tags.size() > static_cast<std::size_t>(limit)) out.push_back("+" + L::n(static_cast<std::int64_t>(tags.size()) - limit));
    return out;
}

std::vector<std::vector<int>> rows(const std::vector<double>& pillWidths, double width, double gap) {
    std::vector<std::vector<int>> out;
    std::vector<int> row;
    double rowWidth = 0;
    for (int i = 0; i < static_cast<int>(pillWidths.size()); ++i) {
        const double w = pillWidths[static_cast<std::size_t>(i)];
        // The same wrapping rule as TagRows::rows, with int indexes. The check for an empty row
        // lets a pill wider than `width` have a row to itself without an empty one before it.
        if (!row.empty() && rowWidth + gap + w > width) {
            out.push_back(row);
            row.clear();
            rowWidth = 0;
        }
        rowWidth = row.empty() ? w : rowWidth + gap + w;
        row.push_back(i);
    }
    if (!row.empty()) out.push_back(row);
    return out;
}

}  // namespace TagFlowRules

namespace ToastRules {

double seconds(std::string_view text, bool inWindow) {
    // Eighteen characters a second, with a floor. 36 characters take 2 seconds, which a toast in
    // the window raises to 2.2; the floors stop mattering from 40 characters in the window and 33
    // elsewhere.
    return std::max(static_cast<double>(graphemes(text)) / 18.0, inWindow ? 2.2 : 1.8);
}

bool isWarning(std::string_view symbol) { return symbol.find("exclamation") != std::string_view::npos; }

}  // namespace ToastRules

namespace Counting {

double valueAt(double start, double target, double elapsed) {
    const double t = std::clamp(elapsed / duration, 0.0, 1.0);
    // Fast at first, slow at the end: halfway through the time, 1 - 0.5³ = 0.875 of the distance
    // is done.
    const double eased = 1 - std::pow(1 - t, 3);
    // The end returns `target` itself, so no rounding error is left in the final figure.
    return t >= 1 ? target : start + (target - start) * eased;
}

std::string plain(double value) {
    // Converting NaN or infinity to an integer is undefined, so they are caught first.
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long long>(std::round(value)));
}

}  // namespace Counting

namespace GridRows {

std::vector<int> columnWidths(const std::vector<int>& widths, int perRow) {
    // At least one column, or the modulo below would divide by 0. Widths 10, 30, 20 with two per
    // row give columns of 20 and 30.
    std::vector<int> columns(static_cast<std::size_t>(std::max(perRow, 1)), 0);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        int& column = columns[i % columns.size()];
        column = std::max(column, widths[i]);
    }
    return columns;
}

int perRow(const std::vector<int>& widths, int spacing, int width) {
    const int count = static_cast<int>(widths.size());
    // Tries the fewest rows first, so the first fit has the most items per row. With no items or
    // one the loop doesn't run and the answer is 1.
    for (int rows = 1; rows < count; ++rows) {
        // Rounds up so that no item is left over: 7 items in 2 rows need 4 per row.
        const int per = (count + rows - 1) / rows;
        const auto columns = columnWidths(widths, per);
        int needed = spacing * (per - 1);
        for (int c : columns) needed += c;
        if (needed <= width) return per;
    }
    return 1;
}

}  // namespace GridRows

namespace ListColumns {

// Lays out the name and five cells, six rectangles with the name first. The cells are set from the
// trailing edge inwards at fixed widths, and the name takes what remains.
std::vector<Geometry::Rect> columns(double rowWidth, double rowHeight, bool rtl) {
    std::vector<Geometry::Rect> cells(5);
    const double* wide = rtl ? arabicWidths : widths;
    double trailing = rowWidth - inset;
    for (int i = 4; i >= 0; --i) {
        // In a narrow row this cell gets no width but keeps its place, so callers' indexes hold.
        // `trailing` isn't moved, so the column's width and gap both go to the name.
        if (i == 3 && rowWidth < narrowRow) {
            cells[3] = {trailing, 0, 0, rowHeight};
            continue;
        }
        cells[static_cast<std::size_t>(i)] = {trailing - wide[i], 0, wide[i], rowHeight};
        trailing -= wide[i] + gap;
    }
    const double nameEnd = cells[0].x - gap;
    // When the cells use up the row, the name's width stops at 0 and doesn't go negative.
    std::vector<Geometry::Rect> out{{inset, 0, std::max(0.0, nameEnd - inset), rowHeight}};
    out.insert(out.end(), cells.begin(), cells.end());
    if (rtl) {
        const Geometry::Rect bounds{0, 0, rowWidth, rowHeight};
        // Flipping the finished rectangles, name included, lets everything above be worked out for
        // left-to-right alone.
        for (auto& r : out) r = Geometry::mirrored(r, bounds);
    }
    return out;
}

}  // namespace ListColumns
