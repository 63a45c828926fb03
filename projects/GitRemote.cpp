// The display form of a remote address.
#include "projects/GitCheck.h"

#include "projects/detail/Text.h"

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

// Host and path of "scheme://authority/path?query#fragment"; nothing when the
// text has no scheme or no host.
std::optional<std::string> hostAndPath(std::string_view text) {
    const std::size_t scheme = schemeLength(text);
    if (!scheme) return std::nullopt;
    std::string_view rest = text.substr(scheme + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string host = hostOf(rest.substr(0, authorityEnd));
    if (host.empty()) return std::nullopt;
    if (authorityEnd == std::string_view::npos) return host;
    rest.remove_prefix(authorityEnd);
    return host + std::string(rest.substr(0, rest.find_first_of("?#")));
}

std::string scpForm(const std::string& text) {
    const std::size_t at = text.find('@');
    if (at == std::string::npos) return text;
    const std::size_t colon = text.find(':', at + 1);
    if (colon == std::string::npos) return text;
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
