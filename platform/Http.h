#pragma once
// One HTTP exchange through libcurl, for the vault clients of the app and of
// the command-line tools. Bodies either sit in memory (small JSON) or stream
// from and to open files; the idle time-out is the only time limit.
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

// The request got no answer: curl's code and its own text.
// A stopped exchange is one too, told apart by `stopped`: the caller's own
// wish, not a network failure.
struct NoAnswer {
    long long code = 0;
    std::string text;
    bool stopped = false;
    bool overLimit = false;  // the body went past the request's downloadLimit
};

std::variant<Response, NoAnswer> perform(const Request& request);

enum class AddressCheck { ok, invalid, insecure };
// An absolute address; https anywhere, http only to this computer.
AddressCheck checkAddress(std::string_view url);
// The address with one more path component ("a/b" appended to ".../x" gives
// ".../x/a/b"), its query kept; empty when the address does not parse.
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
