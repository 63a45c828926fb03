// What git says while a history comes in: the first byte picks the reader
// (the log's tokens, one commit object, or the batch answers for three asked
// objects), the rest is git's output, fed in pieces of varying size.
#include "FuzzSupport.h"

#include "versions/projects/detail/GitReaders.h"

#include <cmath>

namespace reader = Migrate::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto input = fuzz::text(data + 1, size - 1);
    // The last piece is whatever is left, since substr clips n: 8 bytes arrive as 1, 2, 3 and 2,
    // then `at` is 10 and the loop ends. An empty input feeds nothing.
    const auto pieces = [&](auto&& feed) {
        // Pieces of 1, 2, 3, ... bytes, so every boundary falls somewhere.
        std::size_t at = 0;
        for (std::size_t n = 1; at < input.size(); ++n) {
            feed(input.substr(at, n));
            at += n;
        }
    };
    // The remainder picks the reader, so no first byte is wasted: 6 gives the log, 7 the commit
    // object, 8 the batch.
    switch (data[0] % 3) {
    case 0: {
        std::vector<Migrate::Commit> commits;
        // The reader is handed this vector to fill, so the hashes are looked at only once finish()
        // has been called.
        reader::LogReader log(commits);
        pieces([&](std::string_view bytes) { log.feed(bytes); });
        log.finish();
        for (const auto& commit : commits)
            fuzz::require(commit.sha.size() == 40 || commit.sha.size() == 64, "a commit is named by its hash");
        break;
    }
    case 1: {
        const auto said = reader::readCommitObject(input);
        // Rejects infinities as well as NaN, whatever digits the input holds.
        fuzz::require(std::isfinite(said.time), "a commit's time is a number");
        break;
    }
    default: {
        // Shared by the three callbacks below. `begun` and `ended` are equal exactly when no
        // object is open; `announced` and `given` describe the current object and are set anew
        // when one begins.
        std::uint64_t announced = 0, given = 0;
        std::size_t begun = 0, ended = 0;
        reader::BatchReader batch({std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')},
                                  reader::BatchReader::Sink{
                                      [&](const std::string&, std::uint64_t size) -> platform::Status {
                                          fuzz::require(begun == ended, "objects don't overlap");
                                          ++begun;
                                          announced = size;
                                          given = 0;
                                          return {};
                                      },
                                      [&](std::string_view bytes) -> platform::Status {
                                          given += bytes.size();
                                          // Checked at each piece, so an excess shows at once; the
                                          // end callback catches a shortfall. With 5 announced,
                                          // pieces of 2 and 3 pass, while a lone 2 fails there.
                                          fuzz::require(given <= announced, "no more bytes than git announced");
                                          return {};
                                      },
                                      [&]() -> platform::Status {
                                          fuzz::require(given == announced, "an object ends whole");
                                          ++ended;
                                          return {};
                                      }});
        pieces([&](std::string_view bytes) { batch.feed(bytes); });
        // Input that makes finish() fail is no finding. Only a success promises that all three
        // asked objects were ended.
        if (batch.finish()) fuzz::require(ended == 3, "a finished batch answered every object");
        break;
    }
    }
    return 0;
}
