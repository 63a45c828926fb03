/*
 * Splits a handshake address into scheme, host and decoded query items, and writes such an address
 * from its parts. parse gives up on the whole text at the first fault, so a caller gets either a
 * complete Parts or nothing; item then looks values up in it. build checks neither scheme nor host
 * and encodes only the names and values.
 */
#include "vault/detail/ConnectUrl.h"

#include "platform/Text.h"

namespace ConnectUrl {
namespace {

bool isSchemeChar(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::optional<std::string> decode(std::string_view text) { return platform::text::percentDecode(text); }

// "#" is left out of the list too: parse cuts the text there, so a bare one in a value would lose
// the rest of the query.
std::string encode(std::string_view text) { return platform::text::percentEncode(text, "-._~!$'()*,;:@/?"); }

bool hasBadCharacter(std::string_view text) {
    // Non-ASCII bytes are refused along with blanks and control bytes, so such text must come
    // percent-encoded.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f) return true;
    return false;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> items;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        // Without the npos case, npos + 1 would wrap to 0 and the last piece would be read again
        // forever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty()) continue;
        // Only the first "=" splits: "a=b=c" gives "a" and "b=c".
        std::size_t eq = piece.find('=');
        auto name = decode(piece.substr(0, eq));
        auto value = decode(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        items.emplace_back(std::move(*name), std::move(*value));
    }
    return items;
}

}  // namespace

std::optional<Parts> parse(std::string_view url) {
    if (hasBadCharacter(url)) return std::nullopt;
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
    Parts parts;
    parts.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    // The fragment goes first, so that a "?" or "/" inside it isn't taken for a query or the end
    // of the host.
    std::size_t hash = rest.find('#');
    rest = rest.substr(0, hash);
    std::size_t hostEnd = rest.find_first_of("/?");
    parts.host = std::string(rest.substr(0, hostEnd));
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        auto query = parseQuery(rest.substr(question + 1));
        if (!query) return std::nullopt;
        parts.query = std::move(*query);
    }
    return parts;
}

std::optional<std::string> item(const Parts& parts, std::string_view name) {
    for (const auto& [key, value] : parts.query)
        if (key == name) return value;
    return std::nullopt;
}

std::string build(std::string_view scheme, std::string_view host,
                  const std::vector<std::pair<std::string, std::string>>& query) {
    std::string out = std::string(scheme) + "://" + std::string(host);
    char separator = '?';
    for (const auto& [name, value] : query) {
        out += separator;
        out += encode(name) + "=" + encode(value);
        separator = '&';
    }
    return out;
}

}  // namespace ConnectUrl
