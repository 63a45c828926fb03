#pragma once
// One HTTP/1.1 exchange over a socket of its own (TLS through OpenSSL for
// https), for the vault and GitHub clients of the app and of the
// command-line tools. Bodies either sit in memory (small JSON) or stream
// from and to open files; the idle time-out and a floor on the pace are the
// only time limits.
// Proxies are taken from the environment as command-line tools do
// (https_proxy, http_proxy, all_proxy, no_proxy; http:// proxies only) and
// this computer is never reached through one. Safe to call from many
// threads at once; SIGPIPE is never raised.
// Redirects are not followed: an answer that moves elsewhere is an answer
// other than 200, and a bearer token never travels to an address the client
// was not given. A stop asked through the request's token ends the exchange
// within about a second, wherever it is.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::http {

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                  // sent when uploadFrom is null and the method is not GET
    std::FILE* uploadFrom = nullptr;   // streamed as the whole body when set
    std::uint64_t uploadSize = 0;
    std::FILE* downloadTo = nullptr;   // the answer's body is streamed here when set
    // When set, a body longer than this many bytes is cut off and the
    // exchange has no answer (`overLimit`): a server cannot fill the disk
    // with more than the record it signed for says, nor the memory with an
    // answer held whole.
    std::uint64_t downloadLimit = 0;
    std::chrono::seconds idle{30};
    // The slowest pace an exchange may keep, in bytes a second either way,
    // averaged over each idle time: a server (or anything on the way) that
    // sends a byte now and then is never idle, yet would hold the exchange
    // for ever. Slower ends it as timed out; 0 sets no floor.
    std::uint64_t slowest = 1024;
    // Called once, on the exchange's thread, when nothing has moved either
    // way for `quietAfter` (when shorter than the idle time): the caller can
    // say it is still waiting long before the idle time-out gives up.
    std::chrono::seconds quietAfter{0};
    std::function<void()> onQuiet = nullptr;
    // Asked before or during the exchange: it ends with a stopped NoAnswer.
    // What was already streamed to downloadTo stays there for the caller.
    std::stop_token stop;
};

struct Response {
    long status = 0;
    std::string body;  // empty when downloadTo was set
};

// Why an exchange got no answer. The numbers never change: error texts
// quote them ("http 7, Couldn't connect to server ...").
struct NoAnswerCode {
    enum : long long {
        unsupportedScheme = 1,  // not http or https, or an http address refused as insecure
        badAddress = 3,         // the address (or the proxy's) does not parse
        proxyNotFound = 5,      // the proxy's name did not resolve
        hostNotFound = 6,
        couldNotConnect = 7,
        badAnswer = 8,       // not HTTP/1.x, broken headers or chunks
        cutShort = 18,       // the body ended before its length or its last chunk
        cannotWrite = 23,    // downloadTo refused a write
        cannotRead = 26,     // uploadFrom failed or ended before uploadSize
        timedOut = 28,       // nothing moved either way for the idle time, or too little
        tlsFailed = 35,      // the TLS handshake or set-up failed
        stopped = 42,        // the request's stop token
        badRequest = 43,     // a method or header that cannot be sent as it is
        emptyAnswer = 52,    // the server closed without a word
        sendFailed = 55,
        receiveFailed = 56,  // includes a TLS connection closed without its goodbye
        untrustedPeer = 60,  // the certificate does not chain to a trusted root or name the host
        overLimit = 63,      // the body went past downloadLimit
        proxyRefused = 97,   // the proxy answered a tunnel request with other than 2xx
    };
};

// The request got no answer: a NoAnswerCode and a plain English reason.
// A stopped exchange is one too, told apart by `stopped`: the caller's own
// wish, not a network failure.
struct NoAnswer {
    long long code = 0;
    std::string text;
    bool stopped = false;
    bool overLimit = false;  // the body went past the request's downloadLimit
};

// Redirects are answers (a 3xx status), never followed. A body cut short
// (fewer bytes than its Content-Length, a broken chunk, a TLS connection
// closed without its goodbye) is a NoAnswer, never a short Response. An
// answer is read strictly: a status line of HTTP/1.<digit>, field names
// right against their colon, Transfer-Encoding fields (all of them, as one
// list) ending in chunked once; a few interim (1xx) answers at most, all
// heads within one limit, and with a downloadLimit every byte read counts,
// framing included. A host's addresses are tried IPv6 and IPv4 in turn, a
// new attempt beside the others every quarter second, the first to connect
// kept; the idle time bounds them all. Certificate names match as browsers
// match them: a wildcard is a whole label, and a subject's common name is
// never read.
// The caller's headers go as given, an empty value as "Name:"; Host and
// "Accept: */*" are added unless the caller set them, a login in the
// address goes as Basic authorization unless the caller set one, and the
// body's own Content-Length is sent in place of any the caller gave (with
// Transfer-Encoding and Connection dropped too). No "Expect: 100-continue";
// one exchange per connection. A method or header holding what would split
// the request (a line break, a blank in a name) is refused unsent.
std::variant<Response, NoAnswer> perform(const Request& request);

enum class AddressCheck { ok, invalid, insecure };
// An absolute address; https anywhere, http only to this computer
// (127.0.0.0/8 however spelt, [::1], localhost); any other scheme is
// insecure. Invalid: no "scheme://host", a blank or control byte anywhere,
// a host with escapes or letters outside ASCII, a port past 65535.
AddressCheck checkAddress(std::string_view url);
// The address with one more path component ("a/b" appended to ".../x" gives
// ".../x/a/b"), its query kept, "." and ".." segments already resolved, a
// fragment left out; empty when the address does not parse.
std::string appendingPath(std::string_view url, std::string_view component);

// Whether `url` may be handed something meant for `base` (a token, a user's
// trust): it passes checkAddress, carries no login of its own, and names the
// base's host, letter case aside, with https unless both are on this
// computer (test servers listen on loopback ports of their own).
bool sameHost(std::string_view url, std::string_view base);
// "scheme://host[:port]" of an address, lower-cased; empty when it does not parse.
std::string origin(std::string_view url);

// The no-answer for an address refused before anything was sent.
NoAnswer insecureRefusal();

}  // namespace platform::http
