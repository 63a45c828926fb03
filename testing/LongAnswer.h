#pragma once
// An answer of any length for the emulators, made piece by piece as it is
// sent so that the emulator never holds it: a JSON object {"pad":"xx…x"}
// exactly `bytes` long, to show what a client does with an answer far
// longer than any it expects.

#include <cstdint>
#include <vector>

namespace httplib {
struct Response;
}

namespace testing_support {

struct LongAnswer {
    std::uint64_t bytes = 0;  // at least the 10 of {"pad":""}
    // With a Content-Length; else chunked, its length told by nothing but
    // its end, as a service that keeps sending would.
    bool declared = true;
};

// Status 200 and the answer's body on `res`.
void sendLongAnswer(httplib::Response& res, LongAnswer answer);

// Answers either side of a client's limit on what it reads: two long ones it
// takes, and two a byte past the limit it refuses; each with its length
// declared and without.
struct LongAnswerCase {
    const char* name;
    LongAnswer answer;
    bool taken;
};
std::vector<LongAnswerCase> answersAround(std::uint64_t limit);

}  // namespace testing_support
