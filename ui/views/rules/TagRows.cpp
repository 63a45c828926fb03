/*
 * Picks the tags to show and breaks them into rows; the two functions share no state, and the
 * caller measures the widths in between.
 */
#include "ui/views/rules/TagRows.h"

#include "language/L.h"

namespace TagRows {

std::vector<Tag> shown(const std::vector<std::string>& tags, std::size_t limit) {
    std::vector<Tag> out;
    for (std::size_t i = 0; i < tags.size() && i < limit; ++i) out.push_back({tags[i], false});
    // Five tags with a limit of 3 end in "+2"; a limit of 0 leaves just "+5".
    if (tags.size() > limit) out.push_back({"+" + L::n(static_cast<std::int64_t>(tags.size() - limit)), true});
    return out;
}

std::vector<std::vector<std::size_t>> rows(const std::vector<double>& widths, double width, double spacing) {
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> row;
    double used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // With width 100 and spacing 10, tags of 40, 40 and 40 fill 40, then 90; the third would
        // need 140 and wraps.
        if (!row.empty() && used + spacing + widths[i] > width) {
            out.push_back(std::move(row));
            // A moved-from vector has unspecified contents, so it is cleared before reuse.
            row.clear();
            used = 0;
        }
        used += (row.empty() ? 0 : spacing) + widths[i];
        row.push_back(i);
    }
    if (!row.empty()) out.push_back(std::move(row));
    return out;
}

}  // namespace TagRows
