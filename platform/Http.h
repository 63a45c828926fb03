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
    // exchange has no answer: a server cannot fill the disk with more than
    // the record it signed for says.
    std::uint64_t downloadLimit = 0;
    std::chrono::seconds idle{30};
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
};

std::variant<Response, NoAnswer> perform(const Request& request);

enum class AddressCheck { ok, invalid, insecure };
// An absolute address; https anywhere, http only to this computer.
AddressCheck checkAddress(std::string_view url);
// The address with one more path component ("a/b" appended to ".../x" gives
// ".../x/a/b"), its query kept; empty when the address does not parse.
std::string appendingPath(std::string_view url, std::string_view component);

// The no-answer for an address refused before anything was sent.
NoAnswer insecureRefusal();

}  // namespace platform::http
