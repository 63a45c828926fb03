/*
 * Turns raw values into text for messages: control characters become visible escapes, byte counts
 * get decimal units, and counts get a matching noun.
 */
#include "versions/store/Words.h"

#include "platform/FileErrors.h"

#include <cstdio>
#include <iterator>

namespace Words {

namespace {

std::string escaped(std::string_view text, bool lineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up pass through instead of comparing as negative and
        // being escaped.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 || (c == '\n' && !lineFeeds)) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char octal[8];
            // Always three octal digits, so a digit that follows in the text can't be taken as
            // part of the escape: byte 27 gives \033.
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        }
    }
    return out;
}

}  // namespace

std::string shown(std::string_view text) { return escaped(text, false); }

std::string shownLine(std::string_view text) { return escaped(text, true); }

std::string bytes(std::int64_t count) {
    if (count == 1) return "1 byte";
    if (count < 1000) return std::to_string(count) + " bytes";
    static constexpr const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(count) / 1000.0;
    std::size_t unit = 0;
    // Stops at the last unit, so larger values stay in GB. 3,140,000 becomes 3140.0 KB, then 3.14,
    // shown as "3.1 MB".
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    // Zero and negative counts take `many`.
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string reason(int code) { return platform::englishReason(code); }

}  // namespace Words
