#pragma once
// The readers of what git says while a history comes in, apart from the
// import so that each can be fed any bytes (the fuzz targets do): the NUL
// separated `git log -z --raw` tokens, a commit object's author, time and
// message, and the answers of one `git cat-file --batch`.

#include "platform/Result.h"
#include "versions/projects/Migrate.h"
#include "versions/store/Model.h"
#include "versions/store/Version.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Migrate::detail {

// The pieces between the separators, empty ones only when `keepEmpty`.
std::vector<std::string> split(std::string_view text, char at, bool keepEmpty);
// Without the given characters at either end.
std::string_view trimmed(std::string_view text, std::string_view what = " \t\r\n");

// The tokens of `git log -z --raw --format=%H%x00%P`, read in order: a
// commit's hash, its parents, then (meta, path) pairs. A path is taken by
// position only, so no byte inside it is ever read as structure. Anything
// out of that order (a hash that isn't one) marks the reading damaged.
class LogReader {
public:
    explicit LogReader(std::vector<Commit>& out) : out_(out) {}

    void feed(std::string_view bytes);
    // After git ended: the last token, when it wasn't ended.
    void finish();
    bool damaged() const { return damaged_; }

private:
    void token(std::string_view raw);

    enum class Expect { metaOrHash, parents, path };
    std::vector<Commit>& out_;
    std::string pending_;
    Expect expect_ = Expect::metaOrHash;
    std::vector<std::string> meta_;
    bool damaged_ = false;
};

// What a commit object says of itself.
struct Said {
    Author author;
    Model::Time time = -Model::referenceToUnix;  // 1970-01-01 when the author line doesn't read
    std::string message;
};

// "author Name <email> 1700000000 +0200" and the message after the headers.
Said readCommitObject(std::string_view object);

// The answers of one `git cat-file --batch`, in the order asked: each a
// header line "<sha> <type> <size>", that many bytes and a line feed. Each
// object goes to the sink as it arrives, in pieces of whatever size git
// wrote, so no object is ever held whole here: begin, its bytes, end.
class BatchReader {
public:
    struct Sink {
        std::function<platform::Status(const std::string& sha, std::uint64_t size)> begin;
        std::function<platform::Status(std::string_view bytes)> bytes;
        std::function<platform::Status()> end;
    };
    BatchReader(std::vector<std::string> asked, Sink sink) : asked_(std::move(asked)), sink_(std::move(sink)) {}

    void feed(std::string_view bytes);
    // After git ended: every answer must have come. Fails with "git stopped
    // answering.", "git couldn't find <sha>." or the sink's first failure.
    platform::Status finish();

private:
    bool header(std::string_view line);

    std::vector<std::string> asked_;
    Sink sink_;
    std::string line_;                   // a header line not yet ended
    std::optional<std::uint64_t> left_;  // bytes of the current object still to come
    std::size_t next_ = 0;
    std::optional<platform::Error> error_;
};

}  // namespace Migrate::detail
