#pragma once
// Absolute addresses as the HTTP client reads them, and the proxy the
// environment names for one. Internal to the platform layer (and its tests):
// callers outside go through Http.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http::detail {

struct Url {
    std::string scheme;     // lower case: "http", "https", or another one that is never secure
    bool hasLogin = false;  // an "@" closed a login part, even an empty one
    std::string login;      // as written, escapes kept: "user:pw"
    // As written, except numbers that name an IPv4 address ("127.1",
    // "0x7f.0.0.1") are spelt out and an IPv6 address keeps its shorter
    // form; IPv6 addresses keep their brackets. Empty only for schemes other
    // than http and https ("file:///x").
    std::string host;
    std::string port;   // decimal, no leading zeros; "" when none was written
    std::string path;   // starts with "/", dot segments resolved
    std::string query;  // without its "?"; "" for none (an empty one is none)

    std::uint16_t portNumber() const;  // the written port, else the scheme's own
    std::string bareHost() const;      // host without IPv6 brackets or a trailing dot
    bool hostIsAddress() const;        // an IPv4 or IPv6 address, not a name
    // "host[:port]" with the port left out when it is the scheme's own, as
    // the Host header has it.
    std::string hostHeader() const;
    std::string target() const;  // path and query: what follows the method on the request line
    std::string text() const;    // the whole address again, fragment left out
};

// Only "scheme://authority[path][?query][#fragment]" with nothing below a
// space or DEL anywhere: bytes that could end a request line or a header
// are refused rather than escaped.
std::optional<Url> parseUrl(std::string_view text);

// 127.0.0.0/8, [::1] or "localhost", as Url::host holds them.
bool isLoopbackHost(std::string_view host);

// The proxy the environment names for an exchange with `url`, as written
// there ("http://proxy:3128", "proxy:3128"); empty for none. `variable`
// reads the environment (getenv in the client, a table in tests).
// http asks http_proxy only in lower case, since a server's CGI can set
// HTTP_PROXY from a request header; https asks https_proxy, then
// HTTPS_PROXY; either falls back to all_proxy, then ALL_PROXY. Hosts that
// no_proxy (or NO_PROXY) lists, and this computer always, are reached
// directly.
std::string proxyFor(const Url& url, const std::function<const char*(const char*)>& variable);

// Whether a no_proxy list (names, ".suffix" forms, IP addresses with an
// optional /bits, "*", separated by commas or blanks) covers `host`.
bool noProxyCovers(std::string_view list, const Url& url);

// "%41" → "A"; nullopt when an escape is broken.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace platform::http::detail
