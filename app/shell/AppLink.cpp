/*
 * Splits a link's raw text into scheme, host and decoded query, and turns it into calls on the
 * window side. openLink parses first and drops text that is not a URL, then tries the kinds of
 * link in turn and stops at the first that matches. The reply handlers get the raw text, not the
 * parsed parts, and nothing is remembered between calls.
 */
#include "app/shell/AppLink.h"

#include "language/L.h"
#include "platform/Text.h"

namespace shell {

namespace {

bool isSchemeStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
bool hasBlankOrControl(std::string_view text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return true;
    return false;
}

// Text that percentDecode gives no result for is kept as written, so one bad escape does not cost
// the whole link.
std::string decoded(std::string_view text) {
    auto plain = platform::text::percentDecode(text);
    return plain ? *plain : std::string(text);
}

// Splitting comes before decoding, so an encoded '&' or '=' stays inside its item. Only the first
// '=' of a piece splits it: "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y).
std::vector<std::pair<std::string, std::string>> queryItems(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> items;
    while (!query.empty()) {
        auto amp = query.find('&');
        auto piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (piece.empty()) continue;
        auto eq = piece.find('=');
        if (eq == std::string_view::npos) items.emplace_back(decoded(piece), std::string());
        else items.emplace_back(decoded(piece.substr(0, eq)), decoded(piece.substr(eq + 1)));
    }
    return items;
}

// The host of an authority: without user information and port.
std::optional<std::string> hostOf(std::string_view authority) {
    // The last '@' ends the user information, so an earlier one cannot leak into the host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed address has colons of its own, so it is not cut at the first one.
    if (!authority.starts_with('[')) {
        if (auto colon = authority.find(':'); colon != std::string_view::npos)
            authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    return decoded(authority);
}

}  // namespace

std::optional<std::string> LinkParts::item(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<LinkParts> parseLink(std::string_view text) {
    // The empty check has to come first: front() on an empty view is undefined.
    if (text.empty() || hasBlankOrControl(text) || !isSchemeStart(text.front())) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    for (char c : text.substr(0, colon))
        if (!isSchemeChar(c)) return std::nullopt;

    LinkParts link;
    link.scheme = std::string(text.substr(0, colon));
    auto rest = text.substr(colon + 1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without a '/', find gives npos and substr takes all that is left.
        link.host = hostOf(rest.substr(0, rest.find('/')));
    }
    link.query = queryItems(query);
    return link;
}

std::optional<BarRequest> barRequest(const LinkParts& link) {
    if (link.scheme != appScheme || !link.host) return std::nullopt;
    if (*link.host == "check") return BarRequest::check;
    if (*link.host == "backup") return BarRequest::backup;
    return std::nullopt;
}

bool isQuiet(const LinkParts& link) {
    for (const auto& [key, value] : link.query)
        if (key == "quiet" && value == "1") return true;
    return false;
}

std::string signedInText(const std::optional<std::string>& email) {
    if (email) return L::format("Signed in as {email}", "تم تسجيل الدخول باسم {email}", {{"email", L::name(*email)}});
    return L::t("Signed in as your Ostrel Account", "تم تسجيل الدخول باسم حسابك في Ostrel");
}

void openLink(std::string_view text, const ShellServices& services, LinkTarget& target,
              platform::TimePoint now) {
    auto link = parseLink(text);
    if (!link) return;

    // The vault handler sees each parsed link before the other kinds do; when none is set, the
    // link simply moves on.
    if (services.handleVaultReply && services.handleVaultReply(text)) {
        target.vaultConnected();
        return;
    }
    if (auto request = barRequest(*link)) {
        target.showMainWindow();
        if (*request == BarRequest::backup) target.backUpUnpushed();
        else target.startScan();
        return;
    }
    if (link->host == "signed-in") {
        // An unset handler counts as a refusal, and a refused reply changes nothing on screen.
        bool accepted = services.handleSignInReply && services.handleSignInReply(text, now);
        if (!accepted) return;
        auto email = services.accountEmail ? services.accountEmail() : std::nullopt;
        bool quiet = isQuiet(*link);
        // A quiet reply leaves Settings closed, so its toast must not be placed over that window.
        if (!quiet) target.openSettings();
        target.toast(signedInText(email), !quiet);
        return;
    }
    target.showMainWindow();
}

}  // namespace shell
