#pragma once
// Moving a file's contents to or from an address a service signed for one
// transfer, streamed between the file and the network so that no file is
// held in memory. The vault service hands out such addresses to both of its
// clients (the app's and the tools'); each words the failures in its own
// sentences through Words, and keeps its own time-out and folder.
//
// A signed address carries its own authority, so nothing of the caller's
// goes there (no token): an upload sends exactly the method and headers its
// description names, a download is a plain GET. Addresses must pass
// http::checkAddress (https, or plain http to this computer); redirects are
// not followed. The idle time-out is the only time limit: a transfer that
// keeps moving is never cut off. A transfer ended through its stop token is
// a stopped result (Result::wasStopped()), never one of the caller's
// failures.

#include "platform/Http.h"
#include "platform/Result.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform::transfer {

// The caller's sentences for the ways a transfer fails.
struct Words {
    // Nothing was sent: the address is none to use (`insecure`: plain http
    // away from this computer), or the upload's description could not be
    // sent as it is (a method or header that would break the request apart).
    std::function<Error(http::AddressCheck why)> unusable;
    // The exchange got no answer: the client's reason, or the idle time-out, or a
    // body past its limit.
    std::function<Error(const http::NoAnswer& noAnswer)> noAnswer;
    // The other side answered with a status other than 200.
    std::function<Error()> unfinished;
    // A stream being sent failed to read (upload from a stream only; a file
    // named by its path fails with the file error for that path).
    std::function<Error()> unreadable;
};

struct Exchange {
    std::chrono::seconds idle{60};
    std::stop_token stop;
    // As http::Request's: told once when nothing has moved for quietAfter.
    std::chrono::seconds quietAfter{0};
    std::function<void()> onQuiet = nullptr;
};

// The most of an upload's answer that is read: only its status matters, and
// a server must not fill the memory with the rest.
inline constexpr std::uint64_t maxUploadAnswerBytes = 1u << 20;

// The most of an action's answer (a JSON object held whole, then parsed) that
// either client of the vault service reads. Far above the largest listing or
// history the service hands out in practice (a repository's every change
// record, some hundred thousand versions), yet a bound: a service that keeps
// sending is cut off there, and its answer is a bad one.
inline constexpr std::uint64_t maxActionAnswerBytes = 256ull << 20;

// Sends `size` bytes of `source` as the whole body of the request the
// description `target` gives: "url" (required), "method" (default "PUT")
// and "headers" (an object of strings; any value that is not a string drops
// them all). Nothing else is added.
Status upload(std::FILE* source, std::uint64_t size, const nlohmann::json& target, const Words& words,
              Exchange exchange);
// The same with the whole file at `file`; a file that cannot be opened or
// read is a file error for that path, and nothing is sent.
Status upload(const std::string& file, const nlohmann::json& target, const Words& words, Exchange exchange);

// Fetches `address` into a new file at `path`, created here (exclusively,
// readable only by this user: temporary folders are shared) and returns
// `path`. With a limit, a body longer than that many bytes fails the
// download. A failed or stopped download leaves no file behind.
Result<std::string> download(std::string_view address, std::string path, std::uint64_t limit, const Words& words,
                             Exchange exchange);

}  // namespace platform::transfer
