// A server's answer as the HTTP client reads it: status line, headers, and a
// body told by its length, in chunks or by the end of the stream, under a
// download limit.
#include "FuzzSupport.h"

#include "platform/detail/HttpAnswer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace http = platform::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const auto input = fuzz::text(data, size);
    // The writer ends when all is written or the reader has gone.
    std::thread server([&] {
        std::string_view left = input;
        while (!left.empty()) {
            const ssize_t sent = ::send(ends[1], left.data(), left.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            left.remove_prefix(std::size_t(sent));
        }
        ::shutdown(ends[1], SHUT_WR);
    });
    http::Request request;
    request.downloadLimit = 1000;
    request.idle = std::chrono::seconds(5);
    const auto answer = http::detail::answerFrom(ends[0], request);
    ::close(ends[0]);
    server.join();
    ::close(ends[1]);
    if (const auto* response = std::get_if<http::Response>(&answer)) {
        fuzz::require(response->status >= 200 && response->status <= 999, "a final status has three digits");
        fuzz::require(response->body.size() <= 1000, "a body never passes the limit");
        fuzz::require(response->body.size() <= size, "a body is made of what arrived");
    } else {
        const auto& none = std::get<http::NoAnswer>(answer);
        fuzz::require(!none.stopped, "nothing asked for a stop");
        fuzz::require(none.overLimit == (none.code == http::NoAnswerCode::overLimit), "over the limit is told once");
        fuzz::require(none.code != http::NoAnswerCode::timedOut, "a closed stream never waits for the idle time");
    }
    return 0;
}
