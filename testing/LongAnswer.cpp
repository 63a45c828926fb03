/*
 * Streams a JSON object of a chosen size, working out each stretch of bytes from its offset alone.
 * sendLongAnswer() gives httplib a provider that captures only the total, and httplib calls it
 * with rising offsets until the body is complete.
 */
#include "testing/LongAnswer.h"

#include <httplib.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace testing_support {

namespace {

constexpr std::string_view head = "{\"pad\":\"";
constexpr std::string_view tail = "\"}";
constexpr std::uint64_t pieceSize = 1 << 20;

// The answer's bytes from `offset`, `length` of them.
std::string piece(std::uint64_t total, std::uint64_t offset, std::uint64_t length) {
    std::string out(length, 'x');
    // Both loops count in offsets of the whole answer and clip to this piece, so a head or tail
    // split between two pieces still joins up. For a total of 12, the head fills 0 to 7, the x's 8
    // and 9, and the tail 10 and 11.
    for (std::uint64_t at = offset; at < offset + length && at < head.size(); ++at) out[at - offset] = head[at];
    const std::uint64_t tailStart = total - tail.size();
    for (std::uint64_t at = std::max(offset, tailStart); at < offset + length; ++at)
        out[at - offset] = tail[at - tailStart];
    return out;
}

}  // namespace

void sendLongAnswer(httplib::Response& res, LongAnswer answer) {
    // The minimum also keeps total - tail.size() in piece() from wrapping below zero.
    const std::uint64_t total = std::max<std::uint64_t>(answer.bytes, head.size() + tail.size());
    res.status = 200;
    if (answer.declared) {
        res.set_content_provider(total, "application/json",
                                 [total](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // The length offered can be all that remains, so it is capped
                                     // at 1 MiB; httplib asks again from the new offset.
                                     const auto text = piece(total, offset, std::min<std::uint64_t>(length, pieceSize));
                                     return sink.write(text.data(), text.size());
                                 });
        return;
    }
    res.set_chunked_content_provider("application/json", [total](size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
            // With no declared length, this call is what ends the body.
            sink.done();
            return true;
        }
        const auto text = piece(total, offset, std::min<std::uint64_t>(total - offset, pieceSize));
        return sink.write(text.data(), text.size());
    });
}

std::vector<LongAnswerCase> answersAround(std::uint64_t limit) {
    // These cases are marked as taken, so the limit has to be at least 4 MiB.
    constexpr std::uint64_t longOne = 4u << 20;
    return {
        {"a long answer with its length", {longOne, true}, true},
        {"a long answer sent without one", {longOne, false}, true},
        {"past the limit, with its length", {limit + 1, true}, false},
        {"past the limit, sent without one", {limit + 1, false}, false},
    };
}

}  // namespace testing_support
