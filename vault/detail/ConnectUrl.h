#pragma once
// The small part of URL syntax the vault handshake needs, read from raw text.
// Scheme and host are kept exactly as written (no lower-casing): the
// handshake compares them exactly.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ConnectUrl {

struct Parts {
    std::string scheme;
    std::string host;
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
};

// "scheme://host[/path][?query][#fragment]". Nothing when the text is not of
// that form or a query part holds a bad percent escape.
std::optional<Parts> parse(std::string_view url);

// The value of the first query item of that name (an item without "=" has an
// empty value).
std::optional<std::string> item(const Parts& parts, std::string_view name);

// "scheme://host?name=value&…", values percent-encoded wherever a query value
// needs it ("&", "=" apart, "+" too, so that no reader takes it for a blank).
std::string build(std::string_view scheme, std::string_view host,
                  const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace ConnectUrl
