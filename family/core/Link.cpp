#include "family/core/Link.h"

#include <cctype>

namespace family {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);  // "+" stays: query items are not form fields
    }
    return out;
}

}  // namespace

std::optional<std::optional<std::string>> Link::item(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<Link> Link::parse(std::string_view text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    Link link;
    link.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    std::string_view queryText;
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        queryText = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        link.host = std::string(rest.substr(0, rest.find('/')));
    }
    while (!queryText.empty()) {
        auto amp = queryText.find('&');
        std::string_view piece = queryText.substr(0, amp);
        queryText = amp == std::string_view::npos ? std::string_view{} : queryText.substr(amp + 1);
        if (piece.empty()) continue;
        auto equals = piece.find('=');
        if (equals == std::string_view::npos) link.query.emplace_back(decoded(piece), std::nullopt);
        else link.query.emplace_back(decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1)));
    }
    return link;
}

std::string queryEscaped(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

}  // namespace family
