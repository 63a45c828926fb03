#pragma once
// The rules of a flow of name tags: which tags show (a "+<n>" tag stands for
// those past the limit) and how tags of given widths fill rows of a width.

#include <cstddef>
#include <string>
#include <vector>

namespace TagRows {

struct Tag {
    std::string text;
    bool quiet = false;  // the "+<n>" tag
    bool operator==(const Tag&) const = default;
};

// The first `limit` tags, then "+<n>" for the n left out.
std::vector<Tag> shown(const std::vector<std::string>& tags, std::size_t limit);

// Indexes of the widths, row by row, left to right: a tag that would make a
// non-empty row wider than `width` opens the next row; a tag wider than
// `width` on its own still gets a row.
std::vector<std::vector<std::size_t>> rows(const std::vector<double>& widths, double width, double spacing);

}  // namespace TagRows
