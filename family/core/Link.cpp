/*
 * Splits a link into scheme, host and decoded query items, and escapes text for use in a query.
 */
#include "family/core/Link.h"

#include "platform/Text.h"

#include <cctype>

namespace family {

namespace {

// A piece that does not decode (a stray "%") is kept as it was written.
std::string decoded(std::string_view text) { return platform::text::percentDecode(text).value_or(std::string(text)); }

}  // namespace

// The outer optional says whether the item exists, the inner one whether it had an "=". With
// repeated names the first wins.
std::optional<std::optional<std::string>> Link::item(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<Link> Link::parse(std::string_view text) {
    // Refuses spaces and control characters anywhere; bytes above 0x7f pass.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    Link link;
    link.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut first, so a "?" after "#" starts no query.
    auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    std::string_view queryText;
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        queryText = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Without a "/" find gives npos and the whole rest becomes the host.
        link.host = std::string(rest.substr(0, rest.find('/')));
    }
    while (!queryText.empty()) {
        auto amp = queryText.find('&');
        std::string_view piece = queryText.substr(0, amp);
        queryText = amp == std::string_view::npos ? std::string_view{} : queryText.substr(amp + 1);
        if (piece.empty()) continue;
        // Split before decoding, so an escaped "&" or "=" stays inside its value. Only the first
        // "=" divides: "a=b=c" gives "a" and "b=c".
        auto equals = piece.find('=');
        if (equals == std::string_view::npos) link.query.emplace_back(decoded(piece), std::nullopt);
        else link.query.emplace_back(decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1)));
    }
    return link;
}

std::string queryEscaped(std::string_view text) { return platform::text::percentEncode(text, "-_.~"); }

}  // namespace family
