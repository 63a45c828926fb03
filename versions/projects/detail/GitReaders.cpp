/*
 * Turns the output of git's log and cat-file commands into commits, their changes and the bytes of
 * objects. The two readers take bytes in blocks cut anywhere, keep the unfinished part between
 * calls, and need a finish once the output ends. The log reader steps through NUL-ended tokens,
 * each deciding what the next may be, and adds to the last commit in its list. The batch reader
 * matches answers to the asked names purely by order and hands the bytes on to its sink as they
 * come, without gathering an object whole. Commit objects are instead parsed in one go from their
 * full text.
 */
#include "versions/projects/detail/GitReaders.h"

#include "platform/Text.h"
#include "versions/store/Failure.h"

#include <algorithm>

namespace Migrate::detail {
namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

// The lengths are those of SHA-1 and SHA-256 in hex; capital letters don't pass.
bool isHash(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Empty text passes, so a caller that needs a number checks for that itself.
bool isDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// "a  b" cut at spaces gives "a" and "b", or "a", "" and "b" with keepEmpty. Empty text gives one
// empty part with keepEmpty, else none.
std::vector<std::string> split(std::string_view text, char at, bool keepEmpty) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(at, start);
        std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keepEmpty || !part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// The result is a view into the same bytes, so they must outlive it.
std::string_view trimmed(std::string_view text, std::string_view what) {
    while (!text.empty() && what.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && what.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// ---- git log ------------------------------------------------------------

void LogReader::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\0', start)) != std::string::npos; start = end + 1)
        token(std::string_view(pending_).substr(start, end - start));
    // Tokens are views into this buffer, so it is cut only after the last was handled. "ab", NUL,
    // "c" gives "ab" and keeps "c" for the next block.
    pending_.erase(0, start);
}

void LogReader::finish() {
    if (!trimmed(pending_).empty()) token(pending_);
    pending_.clear();
}

void LogReader::token(std::string_view raw) {
    if (damaged_) return;
    switch (expect_) {
    case Expect::parents:
        // A first commit has an empty parents token, which adds nothing but still moves the state
        // on.
        for (auto& parent : split(trimmed(raw), ' ', false)) out_.back().parents.push_back(parent);
        expect_ = Expect::metaOrHash;
        return;
    case Expect::path:
        // In ":100644 100755 aaa bbb M" fields 1, 3 and 4 are the new mode, the new id and the
        // status. With fewer than five fields the path is still used up, so the next token isn't
        // taken for it.
        if (meta_.size() >= 5) {
            std::string path = Model::composed(platform::text::repairUTF8(raw));
            out_.back().changes.push_back(Change{meta_[1], meta_[3], meta_[4], std::move(path)});
        }
        expect_ = Expect::metaOrHash;
        return;
    case Expect::metaOrHash: {
        std::string_view text = trimmed(raw);
        // A change belongs to the commit before it; with none yet, the token falls through, fails
        // as a hash and marks the log damaged.
        if (!text.empty() && text.front() == ':' && !out_.empty()) {
            meta_ = split(text.substr(1), ' ', false);
            expect_ = Expect::path;
            return;
        }
        if (text.empty()) return;
        if (!isHash(text)) {
            damaged_ = true;
            return;
        }
        out_.push_back(Commit{std::string(text), {}, {}});
        expect_ = Expect::parents;
        return;
    }
    }
}

// ---- Commit objects -----------------------------------------------------

// "author Name <email> 1700000000 +0200" and the message after the headers.
Said readCommitObject(std::string_view object) {
    Said said;
    std::size_t bodyAt = object.find("\n\n");
    std::string_view headers = object.substr(0, bodyAt);
    if (bodyAt != std::string_view::npos) {
        std::string message = platform::text::repairUTF8(object.substr(bodyAt + 2));
        said.message = std::string(trimmed(message, "\r\n"));
    }
    for (const auto& line : split(headers, '\n', false)) {
        if (line.rfind("author ", 0) != 0) continue;
        std::string_view rest = std::string_view(line).substr(7);
        // First "<" and last ">", so brackets inside the address stay part of it. Without such a
        // pair only the message is kept.
        std::size_t open = rest.find('<'), close = rest.rfind('>');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
        said.author.name = platform::text::repairUTF8(trimmed(rest.substr(0, open), " "));
        said.author.email = platform::text::repairUTF8(rest.substr(open + 1, close - open - 1));
        auto when = split(trimmed(rest.substr(close + 1)), ' ', false);
        // Up to 15 digits fit a double exactly. A time with a minus sign is left unset, and the
        // zone after it isn't used.
        if (!when.empty() && !when[0].empty() && when[0].size() <= 15 &&
            std::all_of(when[0].begin(), when[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
            said.time = std::stod(when[0]) - Model::referenceToUnix;
        break;
    }
    return said;
}

// ---- git cat-file --batch ----------------------------------------------

void BatchReader::feed(std::string_view bytes) {
    while (!error_ && !bytes.empty()) {
        // left_ holds the state: unset while a header is awaited, above zero inside an object,
        // zero when only its closing line feed is due. After "x blob 3" it goes from 3 to 0, then
        // is unset; an empty object starts at 0.
        if (!left_) {
            const std::size_t end = bytes.find('\n');
            line_.append(bytes.substr(0, end));
            if (end == std::string_view::npos) {
                // No header line is longer than a hash, a type and a size.
                if (line_.size() > 1024) error_ = failure("git stopped answering.");
                return;
            }
            bytes.remove_prefix(end + 1);
            const bool read = header(line_);
            line_.clear();
            if (!read) return;
            continue;
        }
        if (*left_ > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(*left_, bytes.size()));
            if (auto taken = sink_.bytes(bytes.substr(0, n)); !taken) error_ = taken.error();
            *left_ -= n;
            bytes.remove_prefix(n);
            continue;
        }
        // The line feed after the object's bytes.
        bytes.remove_prefix(1);
        left_.reset();
        ++next_;
        if (auto ended = sink_.end(); !ended) error_ = ended.error();
    }
}

bool BatchReader::header(std::string_view line) {
    auto fields = split(platform::text::repairUTF8(line), ' ', false);
    // An answer such as "x missing" has two fields and fails here, as does one more answer than
    // was asked for. The limit of 15 digits keeps stoull from overflowing.
    if (next_ >= asked_.size() || fields.size() != 3 || fields[2].empty() || fields[2].size() > 15 ||
        !isDigits(fields[2])) {
        error_ = failure("git couldn't find " + (next_ < asked_.size() ? asked_[next_] : fields.empty() ? std::string()
                                                                                                        : fields[0]) +
                         ".");
        return false;
    }
    left_ = std::stoull(fields[2]);
    if (auto begun = sink_.begin(asked_[next_], *left_); !begun) {
        error_ = begun.error();
        return false;
    }
    return true;
}

platform::Status BatchReader::finish() {
    if (error_) return *error_;
    // next_ moves on only past an object's closing line feed, so one cut short counts as
    // unanswered.
    if (next_ < asked_.size()) return failure("git stopped answering.");
    return {};
}

}  // namespace Migrate::detail
