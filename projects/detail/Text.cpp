/*
 * Converts a whole text to a double, refusing partial and out-of-range numbers.
 */
#include "projects/detail/Text.h"

#include <cerrno>
#include <cstdlib>

namespace projects::detail {

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Keeps out forms `strtod` accepts, such as leading blanks, "inf" and "0x1".
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // "1e" stops early; "1e999" overflows.
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace projects::detail
