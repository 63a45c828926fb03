// The display form of a remote address.
#include "projects/GitCheck.h"

#include "platform/Text.h"
#include "projects/detail/Text.h"

#include <algorithm>
#include <cctype>

namespace GitCheck {
namespace {

// "scheme://" at the start, with a scheme as RFC 3986 spells it; the length
// of the scheme, or 0.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    std::size_t i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) break;
        ++i;
    }
    return text.substr(i, 3) == "://" ? i : 0;
}

// The host of an authority: after the last "@" (so no user name or password
// survives, even an ill-formed one holding "@" itself), without a port.
std::string hostOf(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        return std::string(authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URL part as people read it: "%20" shows as a space (project names with
// spaces are common in hosted addresses). Left as written when the escapes do
// not decode to UTF-8 text.
std::string percentDecoded(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        const int high = part[i] == '%' && i + 2 < part.size() ? hexValue(part[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(part[i + 2]) : -1;
        if (low < 0) {
            out += part[i];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!platform::text::isValidUTF8(out)) return std::string(part);
    return out;
}

// Where the user name and password of "scheme://..." end: the last "@" of
// the authority, or, when the authority reads "name:word" with no "@" and
// "@" follows further on (a password holding "/"), the last "@" before the
// query. Nothing when there is no "@" to cut at.
std::optional<std::size_t> userInfoEnd(std::string_view rest) {
    const std::string_view beforeQuery = rest.substr(0, rest.find_first_of("?#"));
    const std::string_view authority = beforeQuery.substr(0, beforeQuery.find('/'));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) return at;
    const std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos || authority[0] == '[') return std::nullopt;
    const std::string_view port = authority.substr(colon + 1);
    const bool isPort = std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::size_t later = beforeQuery.rfind('@');
    if (isPort || later == std::string_view::npos) return std::nullopt;
    return later;
}

// Host and path of "scheme://authority/path?query#fragment", unescaped;
// nothing when the text has no scheme. An address with a scheme never shows
// anything before its host, even when no host follows.
std::optional<std::string> hostAndPath(std::string_view text) {
    const std::size_t scheme = schemeLength(text);
    if (!scheme) return std::nullopt;
    std::string_view rest = text.substr(scheme + 3);
    if (const auto at = userInfoEnd(rest)) rest.remove_prefix(*at + 1);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string host = hostOf(rest.substr(0, authorityEnd));
    if (authorityEnd == std::string_view::npos) return percentDecoded(host);
    rest.remove_prefix(authorityEnd);
    return percentDecoded(host) + percentDecoded(rest.substr(0, rest.find_first_of("?#")));
}

// "user@host:path" as "host/path". The user part ends at the last "@"
// before the first "/" (a user name or password may hold "@"), else at the
// first "@". With no ":" after it only what follows the "@" is shown. Local
// paths are shown as written.
std::string scpForm(const std::string& text) {
    if (text.empty() || text[0] == '/' || text[0] == '.' || text[0] == '~') return text;
    std::size_t at = text.substr(0, text.find('/')).rfind('@');
    if (at == std::string::npos) at = text.find('@');
    if (at == std::string::npos) return text;
    const std::size_t colon = text.find(':', at + 1);
    if (colon == std::string::npos) return text.substr(at + 1);
    return text.substr(at + 1, colon - at - 1) + "/" + text.substr(colon + 1);
}

}  // namespace

std::string displayRemote(std::string_view address) {
    const std::string text = projects::detail::trimmed(address);
    std::string result;
    if (auto url = hostAndPath(text)) result = *url;
    else result = scpForm(text);
    if (result.size() >= 4 && result.compare(result.size() - 4, 4, ".git") == 0)
        result.resize(result.size() - 4);
    return result;
}

}  // namespace GitCheck
