#pragma once
// The app's links read from their raw text: scheme and host keep their
// letter case (the family compares them exactly), query items are decoded.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace family {

struct Link {
    std::string scheme;
    std::string host;  // empty without "//"
    std::vector<std::pair<std::string, std::optional<std::string>>> query;  // value absent without "="

    // The first item of that name; nothing when there is none. An item with
    // no "=" gives an item without a value.
    std::optional<std::optional<std::string>> item(std::string_view name) const;

    // Nothing when the text is no URL: no scheme, or blanks or control
    // characters in it.
    static std::optional<Link> parse(std::string_view text);
};

// Percent-encoding of a query value (unreserved characters kept).
std::string queryEscaped(std::string_view text);

}  // namespace family
