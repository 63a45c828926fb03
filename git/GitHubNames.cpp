/*
 * Decides whether text names a GitHub repository, and builds page and clone addresses only from
 * text that does. isFullName is the gate the other public functions pass through. page and
 * cloneAddress also need an https origin, which httpsHost takes apart, while fromRemote compares
 * against a bare host. Text that fails a check gives none, and there is no shared state or network
 * access.
 */
#include "git/GitHubNames.h"

#include <algorithm>
#include <cctype>

namespace GitHubNames {

namespace {

// The cast is needed because std::isalnum is undefined for a negative char, which a non-ASCII byte
// is where char is signed.
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "https://host" split into its host; none for anything else.
std::optional<std::string_view> httpsHost(std::string_view origin) {
    constexpr std::string_view scheme = "https://";
    if (origin.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view host = origin.substr(scheme.size());
    // An "@" would bring in credentials, and a slash, "?" or "#" would start another part of the
    // address. A port passes and stays part of the host.
    if (host.empty() || host.find_first_of("/@?#\\ \t\r\n") != std::string_view::npos) return std::nullopt;
    return host;
}

}  // namespace

bool isFullName(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    const auto owner = text.substr(0, slash);
    // A second slash lands in the name and fails its character test, so "o/n/x" is refused.
    const auto name = text.substr(slash + 1);
    if (owner.empty() || owner.size() > 39 || owner.front() == '-' || owner.back() == '-') return false;
    if (!std::all_of(owner.begin(), owner.end(), [](char c) { return isAlnum(c) || c == '-'; })) return false;
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '.' || c == '-' || c == '_'; });
}

std::optional<std::string> fromRemote(std::string_view remote, std::string_view host) {
    if (host.empty()) return std::nullopt;
    std::string_view rest = remote;
    // A URL's scheme, then a user part ("git@"), lead to the host.
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest = rest.substr(scheme + 3);
    // The "@" counts only before the first "/" or ":", so one later in the path is left alone.
    // With "user:secret@host" the colon comes first, nothing is cut, and "user" then fails the
    // host comparison.
    if (const auto at = rest.find('@'); at != std::string_view::npos && at < rest.find_first_of("/:")) rest = rest.substr(at + 1);
    const auto end = rest.find_first_of("/:");
    if (end == std::string_view::npos || !equalIgnoringCase(rest.substr(0, end), host)) return std::nullopt;
    rest = rest.substr(end + 1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Comes after the slashes are trimmed, so "o/n.git/" also ends up as "o/n".
    if (endsWith(rest, ".git")) rest.remove_suffix(4);
    if (!isFullName(rest)) return std::nullopt;
    return std::string(rest);
}

std::optional<std::string> page(std::string_view web, std::string_view fullName, std::string_view tail) {
    if (!httpsHost(web) || !isFullName(fullName)) return std::nullopt;
    // The tail is added as given, without a check of its own.
    return std::string(web) + "/" + std::string(fullName) + std::string(tail);
}

std::optional<std::string> cloneAddress(std::string_view address, std::string_view web) {
    const auto host = httpsHost(web);
    if (!host) return std::nullopt;
    // The closing slash makes the host match in full; without it, a longer host beginning with the
    // same letters would pass the prefix test.
    const std::string origin = "https://" + std::string(*host) + "/";
    if (address.substr(0, origin.size()) != origin) return std::nullopt;
    std::string_view path = address.substr(origin.size());
    if (path.find_first_of("?#@ \t\r\n'\"\\`$;&|<>") != std::string_view::npos) return std::nullopt;
    std::string_view name = path;
    if (endsWith(name, ".git")) name.remove_suffix(4);
    if (!isFullName(name)) return std::nullopt;
    // Returns the address as it came, ".git" included; the shortened name served only the check.
    return std::string(address);
}

}  // namespace GitHubNames
