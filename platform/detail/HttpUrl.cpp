/*
 * Reads an address into a Url and decides which proxy, if any, a request to it goes through.
 * parseUrl cuts the text into its parts and normalises numeric hosts, the port and dot segments,
 * and the Url methods rely on that form. proxyFor takes such a Url, asks noProxyCovers whether its
 * host is exempt, and returns the chosen variable's text unparsed. Text that does not parse gives
 * nullopt, and no state is kept between calls.
 */
#include "platform/detail/HttpUrl.h"

#include "platform/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace platform::http::detail {

namespace {

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that end a line, split a header or a request, or are no part of an
// address written by hand.
bool hasForbiddenByte(std::string_view text) {
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and fall under the
        // 0x20 limit. Such bytes pass here; isHostName refuses them in the host.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// Marks that have a meaning in an address, or none in a host name; a host
// holding one is a mistake or a trick. Escapes are refused too: a host is
// compared letter by letter with others, and "%2e" must not pass for ".".
bool isHostName(std::string_view host) {
    // An empty host passes, since parseHostAndPort decides whether one is allowed.
    constexpr std::string_view marks = "/:#?!@{}[]\\$'\"^`*<>=;,+&()%";
    for (char c : host) {
        if (static_cast<unsigned char>(c) >= 0x80 || marks.find(c) != std::string_view::npos) return false;
    }
    return true;
}

// One part of a numeric IPv4 host: decimal, 0x-hex or 0-octal, as the
// classic inet_aton spellings have it; nullopt when it is not a number.
std::optional<std::uint64_t> ipv4Part(std::string_view part) {
    if (part.empty() || !isDigit(part.front())) return std::nullopt;
    int base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
        if (part.empty()) return std::nullopt;
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = 0;
        if (isDigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) digit = std::tolower(c) - 'a' + 10;
        else return std::nullopt;
        // Catches 8 and 9 after a leading zero: "08" is no octal number, so a host holding it is
        // treated as a name.
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value is below 2^32 before the next multiplication and the
        // 64-bit sum cannot wrap, however long the part is.
        if (value > 0xffffffffu) return std::nullopt;
    }
    return value;
}

// "127.1", "0x7f.0.0.1", "2130706433" → "127.0.0.1": a host made of one to
// four numbers is an IPv4 address, the last number filling the bytes the
// others leave. Anything else is a name (nullopt).
std::optional<std::string> ipv4Spelt(std::string_view host) {
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        auto value = ipv4Part(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (!value) return std::nullopt;
        parts.push_back(*value);
        if (dot == std::string_view::npos) break;
        if (parts.size() == 4) return std::nullopt;
        start = dot + 1;
    }
    std::uint64_t address = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] > 0xff) return std::nullopt;
        address |= parts[i] << (8 * (3 - i));
    }
    const std::uint64_t last = parts.back();
    if (last >= (std::uint64_t(1) << (8 * (5 - parts.size())))) return std::nullopt;
    address |= last;
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

// "[...]" holding an IPv6 address, in its shorter spelling when inet_ntop
// has one ("[0:0:0:0:0:0:0:1]" → "[::1]"); nullopt otherwise. Zone ids
// ("%25eth0") are refused: nothing here talks to a link-local peer.
std::optional<std::string> ipv6Host(std::string_view bracketed) {
    const std::string inner(bracketed.substr(1, bracketed.size() - 2));
    in6_addr address{};
    if (inet_pton(AF_INET6, inner.c_str(), &address) != 1) return std::nullopt;
    char shorter[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, &address, shorter, sizeof shorter) && std::strlen(shorter) < inner.size())
        return "[" + std::string(shorter) + "]";
    return std::string(bracketed);
}

// RFC 3986's removal of "." and ".." segments from an absolute path.
std::string withoutDotSegments(std::string_view path) {
    // The path has to begin with "/", as segments are read from index 1; parseUrl passes no other.
    // ".." drops the last kept segment and does nothing at the root: "/a/b/../c" gives "/a/c" and
    // "/../a" gives "/a".
    std::vector<std::string_view> kept;
    bool endsInFolder = false;
    std::size_t start = 1;
    // With <=, a path ending in "/" yields one more, empty segment, which is kept and so preserves
    // the final slash: "/a/" stays "/a/".
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view segment = path.substr(start, slash - start);
        const bool last = slash == path.size();
        endsInFolder = false;
        if (segment == ".") {
            endsInFolder = last;
        } else if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            endsInFolder = last;
        } else {
            kept.push_back(segment);
        }
        start = slash + 1;
    }
    std::string out;
    for (std::string_view segment : kept) {
        out += '/';
        out += segment;
    }
    // A final "." or ".." names a folder, so "/a/b/.." becomes "/a/" and not "/a"; a path with
    // nothing left becomes "/".
    if (out.empty() || endsInFolder) out += '/';
    return out;
}

// On false, url may already hold the host, so the caller has to discard it. Brackets are handled
// first because an IPv6 address has colons of its own, which would otherwise be taken for the
// start of the port.
bool parseHostAndPort(std::string_view hostPort, bool hostNeeded, Url& url) {
    std::string_view portText;
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        auto host = ipv6Host(hostPort.substr(0, close + 1));
        if (!host) return false;
        url.host = *host;
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        if (!rest.empty()) portText = rest.substr(1);
    } else {
        const std::size_t colon = hostPort.find(':');
        const std::string_view host = hostPort.substr(0, colon);
        if (colon != std::string_view::npos) portText = hostPort.substr(colon + 1);
        if (!isHostName(host)) return false;
        auto spelt = ipv4Spelt(host);
        url.host = spelt ? *spelt : std::string(host);
    }
    if (url.host.empty() && hostNeeded) return false;
    if (portText.empty()) return true;
    std::uint32_t port = 0;
    for (char c : portText) {
        if (!isDigit(c)) return false;
        port = port * 10 + std::uint32_t(c - '0');
        if (port > 65535) return false;
    }
    // Writing the number back drops leading zeros: ":0080" becomes "80", which hostHeader can then
    // compare with the default port as text.
    url.port = std::to_string(port);
    return true;
}

// IPv4 is tried first and fills only the leading four of the 16 bytes, so families have to be
// compared before bytes. family is set only on success.
std::optional<std::array<unsigned char, 16>> addressBytes(std::string_view text, int& family) {
    std::array<unsigned char, 16> bytes{};
    const std::string copy(text);
    if (inet_pton(AF_INET, copy.c_str(), bytes.data()) == 1) {
        family = AF_INET;
        return bytes;
    }
    if (inet_pton(AF_INET6, copy.c_str(), bytes.data()) == 1) {
        family = AF_INET6;
        return bytes;
    }
    return std::nullopt;
}

bool sameLeadingBits(const std::array<unsigned char, 16>& a, const std::array<unsigned char, 16>& b, int bits) {
    for (int i = 0; bits > 0; ++i, bits -= 8) {
        const unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

// One no_proxy entry against an IP host: the same address, or within the
// entry's /bits.
bool entryCoversAddress(std::string_view entry, std::string_view host) {
    // -1 marks an entry with no slash, which then has to match in full width; "/0" is a real count
    // and covers the whole address family.
    int bits = -1;
    if (const std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
        const std::string_view count = entry.substr(slash + 1);
        if (count.empty() || count.size() > 3) return false;
        bits = 0;
        for (char c : count) {
            if (!isDigit(c)) return false;
            bits = bits * 10 + (c - '0');
        }
        entry = entry.substr(0, slash);
    }
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    int entryFamily = 0, hostFamily = 0;
    auto entryBytes = addressBytes(entry, entryFamily);
    auto hostBytes = addressBytes(host, hostFamily);
    if (!entryBytes || !hostBytes || entryFamily != hostFamily) return false;
    const int width = hostFamily == AF_INET ? 32 : 128;
    if (bits < 0) bits = width;
    if (bits > width) return false;
    return sameLeadingBits(*entryBytes, *hostBytes, bits);
}

// One no_proxy entry against a host name: the name itself or a name under
// it ("example.com" and ".example.com" both cover "git.example.com").
bool entryCoversName(std::string_view entry, std::string_view host) {
    // noProxyCovers passes a host without its final dot, so the entry has to drop its own as well.
    if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) return false;
    const std::string name = platform::text::lowerASCII(host);
    const std::string wanted = platform::text::lowerASCII(entry);
    if (name == wanted) return true;
    // The dot before the suffix is required: "example.com" covers "git.example.com" but not
    // "notexample.com".
    return name.size() > wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0 &&
           name[name.size() - wanted.size() - 1] == '.';
}

// A variable set to an empty string counts as unset, so an empty lower-case one does not hide its
// upper-case twin.
const char* firstSet(const std::function<const char*(const char*)>& variable, const char* lower, const char* upper) {
    const char* value = variable(lower);
    if ((!value || !*value) && upper) value = variable(upper);
    return value && *value ? value : nullptr;
}

}  // namespace

std::uint16_t Url::portNumber() const {
    if (!port.empty()) return static_cast<std::uint16_t>(std::stoul(port));
    return scheme == "https" ? 443 : 80;
}

std::string Url::bareHost() const {
    if (host.size() > 2 && host.front() == '[') return host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.') return host.substr(0, host.size() - 1);
    return host;
}

// Brackets are enough, since ipv6Host has checked what is between them. inet_pton takes just the
// four-number IPv4 form; shorter spellings count because parsing has already rewritten them.
bool Url::hostIsAddress() const {
    if (!host.empty() && host.front() == '[') return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

std::string Url::hostHeader() const {
    const bool ownPort = port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80");
    return ownPort ? host : host + ":" + port;
}

std::string Url::target() const { return query.empty() ? path : path + "?" + query; }

std::string Url::text() const {
    std::string out = scheme + "://";
    if (hasLogin) out += login + "@";
    out += host;
    if (!port.empty()) out += ":" + port;
    return out + target();
}

std::optional<Url> parseUrl(std::string_view text) {
    if (hasForbiddenByte(text)) return std::nullopt;
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    Url url;
    for (char c : text.substr(0, colon)) {
        if (!isSchemeChar(c)) return std::nullopt;
        url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (text.substr(colon + 1, 2) != "//") return std::nullopt;
    std::string_view rest = text.substr(colon + 3);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    // The login is looked for in the authority alone, so an "@" in the path or query stays there.
    // The cut is at the first "@"; a second one ends up in the host part and is refused there.
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        url.hasLogin = true;
        url.login = std::string(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    const bool web = url.scheme == "http" || url.scheme == "https";
    if (!parseHostAndPort(authority, web, url)) return std::nullopt;

    const std::size_t question = rest.find('?');
    const std::string_view path = rest.substr(0, question);
    if (question != std::string_view::npos) url.query = std::string(rest.substr(question + 1));
    url.path = path.empty() ? std::string("/") : withoutDotSegments(path);
    return url;
}

bool isLoopbackHost(std::string_view hostText) {
    const std::string host = platform::text::lowerASCII(hostText);
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        const std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

bool noProxyCovers(std::string_view list, const Url& url) {
    const std::string host = url.bareHost();
    const bool address = url.hostIsAddress();
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find_first_of(", \t", start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        if (address ? entryCoversAddress(entry, host) : entryCoversName(entry, host)) return true;
    }
    return false;
}

std::string proxyFor(const Url& url, const std::function<const char*(const char*)>& variable) {
    // This computer is never reached through a proxy: the local servers
    // (and the test emulators) are where they are.
    const std::string name = platform::text::lowerASCII(url.bareHost());
    // isLoopbackHost gets url.host because it needs the brackets; name has lost a final dot, so
    // "localhost." is caught as well.
    if (isLoopbackHost(url.host) || name == "localhost" || name.ends_with(".localhost")) return {};
    if (const char* list = firstSet(variable, "no_proxy", "NO_PROXY"); list && noProxyCovers(list, url)) return {};
    // HTTP_PROXY is not read: in a CGI program that variable holds the request's Proxy header. Any
    // scheme other than http uses the https variables.
    const char* proxy = url.scheme == "http" ? firstSet(variable, "http_proxy", nullptr)
                                             : firstSet(variable, "https_proxy", "HTTPS_PROXY");
    if (!proxy) proxy = firstSet(variable, "all_proxy", "ALL_PROXY");
    return proxy ? std::string(proxy) : std::string();
}

// An incomplete or non-hex escape such as "%4" or "%zz" gives nullopt. The text is decoded once
// and "+" is left alone: "%2541+" becomes "%41+". "%00" puts a zero byte into the result.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const char hex[3] = {text[i + 1], text[i + 2], 0};
        if (!std::isxdigit(static_cast<unsigned char>(hex[0])) || !std::isxdigit(static_cast<unsigned char>(hex[1])))
            return std::nullopt;
        out += static_cast<char>(std::strtol(hex, nullptr, 16));
        i += 2;
    }
    return out;
}

}  // namespace platform::http::detail
