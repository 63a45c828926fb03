// The readers of git's answers while a history comes in.

#include "versions/projects/detail/GitReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Migrate::detail::BatchReader;

struct Seen {
    std::vector<std::string> begun;
    std::vector<std::size_t> pieces;  // the size of every piece handed over
    std::vector<std::string> whole;   // what each object added up to
};

BatchReader::Sink recording(Seen& seen) {
    return {[&](const std::string& sha, std::uint64_t) -> platform::Status {
                seen.begun.push_back(sha);
                seen.whole.emplace_back();
                return {};
            },
            [&](std::string_view bytes) -> platform::Status {
                seen.pieces.push_back(bytes.size());
                seen.whole.back().append(bytes);
                return {};
            },
            []() -> platform::Status { return {}; }};
}

// A large content reaches the store in the pieces git wrote it in: the reader
// never holds an object whole, so an import's memory doesn't grow with the
// largest file of the history.
TEST(GitBatchReader, HandsEachObjectOnInThePiecesGitWroteWithoutHoldingItWhole) {
    const std::string a(40, 'a'), b(40, 'b');
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 1000);
    const std::string answer = a + " blob " + std::to_string(big.size()) + "\n" + big + "\n" + b + " commit 3\nabc\n";
    Seen seen;
    BatchReader reader({a, b}, recording(seen));
    constexpr std::size_t piece = 65536;
    for (std::size_t at = 0; at < answer.size(); at += piece) reader.feed(std::string_view(answer).substr(at, piece));
    ASSERT_TRUE(reader.finish());
    EXPECT_EQ(seen.begun, (std::vector<std::string>{a, b}));
    ASSERT_EQ(seen.whole.size(), 2u);
    EXPECT_TRUE(seen.whole[0] == big);
    EXPECT_EQ(seen.whole[1], "abc");
    for (std::size_t size : seen.pieces) EXPECT_LE(size, piece);
}

TEST(GitBatchReader, AMissingObjectOrAnAnswerCutShortFails) {
    const std::string a(40, 'a'), b(40, 'b');
    struct Row {
        const char* name;
        std::string answer;
        const char* failure;
    } rows[] = {
        {"missing", a + " missing\n", "git couldn't find aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa."},
        {"a size that is no number", a + " blob 1x\nx\n", "git couldn't find aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa."},
        {"cut short", a + " blob 10\nabc", "git stopped answering."},
        {"the second never came", a + " blob 1\nx\n", "git stopped answering."},
        {"a header without end", std::string(2000, 'x'), "git stopped answering."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Seen seen;
        BatchReader reader({a, b}, recording(seen));
        reader.feed(row.answer);
        auto done = reader.finish();
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().message, row.failure);
    }
}

}  // namespace
