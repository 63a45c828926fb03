/*
 * Cuts text into lines, trimming each piece before the emptiness test so that a line of blanks is
 * dropped too.
 */
#include "git/detail/Text.h"

namespace GitActions::detail {

std::vector<std::string> blankTrimmedLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const auto& piece : platform::text::split(text, '\n')) {
        const auto line = trimBlanks(piece);
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

}  // namespace GitActions::detail
