// A git history into versions.

#include "versions/projects/Migrate.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "tools/output/ToolOutput.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Migrate {
namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

Git::Options inFolder(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    return options;
}

std::string nameOf(const std::string& folder) { return platform::files::lastComponent(folder); }

bool isHash(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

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

std::string_view trimmed(std::string_view text, std::string_view what = " \t\r\n") {
    while (!text.empty() && what.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && what.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// git in the folder, its standard output handed over as it arrives and its
// standard error dropped.
platform::Result<Git::Output> gitStreaming(const std::string& folder, std::vector<std::string> args,
                                           std::string input, std::function<void(std::string_view)> onOutput) {
    Git::Options options = inFolder(folder);
    options.quiet = true;
    options.stdinData = std::move(input);
    options.onOutput = std::move(onOutput);
    return Git::run(args, options);
}

// The NUL-separated tokens of `git log -z --raw`, read in order: a commit's
// hash, its parents, then (meta, path) pairs. A path is taken by position
// only, so no byte inside it is ever read as structure.
class LogReader {
public:
    explicit LogReader(std::vector<Commit>& out) : out_(out) {}

    void feed(std::string_view bytes) {
        pending_.append(bytes);
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\0', start)) != std::string::npos; start = end + 1)
            token(std::string_view(pending_).substr(start, end - start));
        pending_.erase(0, start);
    }
    void finish() {
        if (!trimmed(pending_).empty()) token(pending_);
        pending_.clear();
    }
    bool damaged() const { return damaged_; }

private:
    void token(std::string_view raw) {
        if (damaged_) return;
        switch (expect_) {
        case Expect::parents:
            for (auto& parent : split(trimmed(raw), ' ', false)) out_.back().parents.push_back(parent);
            expect_ = Expect::metaOrHash;
            return;
        case Expect::path:
            if (meta_.size() >= 5) {
                std::string path = Model::composed(platform::text::repairUTF8(raw));
                out_.back().changes.push_back(Change{meta_[1], meta_[3], meta_[4], std::move(path)});
            }
            expect_ = Expect::metaOrHash;
            return;
        case Expect::metaOrHash: {
            std::string_view text = trimmed(raw);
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
        std::size_t open = rest.find('<'), close = rest.rfind('>');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
        said.author.name = platform::text::repairUTF8(trimmed(rest.substr(0, open), " "));
        said.author.email = platform::text::repairUTF8(rest.substr(open + 1, close - open - 1));
        auto when = split(trimmed(rest.substr(close + 1)), ' ', false);
        if (!when.empty() && !when[0].empty() && when[0].size() <= 15 &&
            std::all_of(when[0].begin(), when[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
            said.time = std::stod(when[0]) - Model::referenceToUnix;
        break;
    }
    return said;
}

struct Content {
    std::string id;
    std::int64_t size = 0;
    std::vector<std::string> pieces;
};

// The answers of one `git cat-file --batch`, in the order asked: each a
// header line "<sha> <type> <size>", that many bytes and a line feed.
class BatchReader {
public:
    BatchReader(std::vector<std::string> asked, std::function<platform::Status(const std::string&, std::string&&)> take)
        : asked_(std::move(asked)), take_(std::move(take)) {}

    void feed(std::string_view bytes) {
        if (error_) return;
        buffer_.append(bytes);
        while (!error_ && step()) {
        }
    }
    // After git ended: every answer must have come.
    platform::Status finish() {
        if (error_) return *error_;
        if (next_ < asked_.size()) return failure("git stopped answering.");
        return {};
    }

private:
    bool step() {
        if (!size_) {
            std::size_t end = buffer_.find('\n');
            if (end == std::string::npos) return false;
            auto fields = split(platform::text::repairUTF8(std::string_view(buffer_).substr(0, end)), ' ', false);
            buffer_.erase(0, end + 1);
            if (next_ >= asked_.size() || fields.size() != 3 || fields[2].empty() || fields[2].size() > 15 ||
                !std::all_of(fields[2].begin(), fields[2].end(), [](char c) { return c >= '0' && c <= '9'; })) {
                error_ = failure("git couldn't find " + (next_ < asked_.size() ? asked_[next_] : fields[0]) + ".");
                return false;
            }
            size_ = std::stoull(fields[2]);
        }
        if (buffer_.size() < *size_ + 1) return false;
        std::string content = buffer_.substr(0, *size_);
        buffer_.erase(0, *size_ + 1);
        size_.reset();
        if (auto taken = take_(asked_[next_++], std::move(content)); !taken) error_ = taken.error();
        return true;
    }

    std::vector<std::string> asked_;
    std::function<platform::Status(const std::string&, std::string&&)> take_;
    std::string buffer_;
    std::optional<std::size_t> size_;
    std::size_t next_ = 0;
    std::optional<platform::Error> error_;
};

// The scan's rule for pieces, so equal files give equal entries.
platform::Result<Content> store(const std::string& bytes, const ChunkStore& chunks) {
    Content content{Model::sha256(std::string_view(bytes)), std::int64_t(bytes.size()), {}};
    for (std::size_t at = 0; at < bytes.size(); at += std::size_t(Model::chunkSize)) {
        std::string_view piece = std::string_view(bytes).substr(at, std::size_t(Model::chunkSize));
        std::string id = Model::sha256(piece);
        if (auto put = chunks.put(id, VaultCrypto::viewOf(piece)); !put) return put.error();
        content.pieces.push_back(std::move(id));
    }
    return content;
}

Entry::Mode modeOf(const std::string& gitMode) {
    if (gitMode == "100755") return Entry::Mode::exec;
    if (gitMode == "120000") return Entry::Mode::link;
    return Entry::Mode::file;
}

bool isSubmodule(const Change& change) { return change.mode == "160000"; }
bool isRemoval(const Change& change) { return !change.status.empty() && change.status.front() == 'D'; }

// Every content the history needs, each once, in the order first met.
std::vector<std::string> blobsOf(const std::vector<Commit>& list) {
    std::vector<std::string> blobs;
    std::set<std::string> seen;
    for (const Commit& commit : list)
        for (const Change& change : commit.changes)
            if (!isRemoval(change) && !isSubmodule(change) && seen.insert(change.blob).second)
                blobs.push_back(change.blob);
    return blobs;
}

std::optional<std::string> chooseHead(const std::string& folder, const Names& names) {
    if (auto current = Git::head(folder); current && current->rfind("refs/heads/", 0) == 0) {
        std::string branch = current->substr(11);
        if (names.branches.count(branch)) return branch;
    }
    if (names.branches.count("main")) return std::string("main");
    if (!names.branches.empty()) return names.branches.begin()->first;
    return std::nullopt;
}

}  // namespace

platform::Result<std::map<std::string, std::string>> commitRefs(const std::string& folder) {
    auto listed = Git::must({"for-each-ref",
                             "--format=%(objecttype) %(objectname) %(*objecttype) %(*objectname) %(refname)",
                             "refs/heads", "refs/tags"},
                            inFolder(folder));
    if (!listed) return listed.error();
    std::map<std::string, std::string> refs;
    for (const auto& line : split(*listed, '\n', false)) {
        auto fields = split(trimmed(line, "\r"), ' ', true);
        if (fields.size() != 5) continue;
        if (fields[0] == "commit") refs[fields[4]] = fields[1];
        else if (fields[0] == "tag" && fields[2] == "commit") refs[fields[4]] = fields[3];
    }
    return refs;
}

platform::Result<std::vector<Commit>> commits(const std::string& folder, const std::vector<std::string>& tips) {
    std::vector<Commit> list;
    if (tips.empty()) return list;
    std::string input;
    for (const auto& tip : tips) input += tip + "\n";
    LogReader reader(list);
    auto ran = gitStreaming(folder,
                            {"log", "--reverse", "--topo-order", "--no-renames", "--no-abbrev", "--raw", "-z",
                             "--diff-merges=first-parent", "--root", "--format=%H%x00%P", "--stdin"},
                            std::move(input), [&](std::string_view bytes) { reader.feed(bytes); });
    reader.finish();
    if (!ran || ran->status != 0 || reader.damaged())
        return failure("git couldn't read the history of " + nameOf(folder) + ".");
    return list;
}

platform::Result<Report> history(const std::string& folder, Project& project, const ProgressText& progress) {
    if (progress) progress("Reading the git history");
    auto refs = commitRefs(folder);
    if (!refs) return refs.error();
    std::vector<std::string> tips;
    for (const auto& [ref, commit] : *refs)
        if (std::find(tips.begin(), tips.end(), commit) == tips.end()) tips.push_back(commit);
    auto list = commits(folder, tips);
    if (!list) return list.error();
    if (list->empty()) return failure(nameOf(folder) + " has no commits yet, so there's nothing to bring in.");

    // One reader for every commit object and every distinct content.
    Report report;
    std::map<std::string, Said> said;
    std::map<std::string, Content> contents;
    std::vector<std::string> asked;
    for (const Commit& commit : *list) asked.push_back(commit.sha);
    const std::size_t commitCount = asked.size();
    for (auto& blob : blobsOf(*list)) asked.push_back(std::move(blob));
    std::size_t answered = 0;
    BatchReader batch(asked, [&](const std::string& sha, std::string&& bytes) -> platform::Status {
        if (answered++ < commitCount) {
            said[sha] = readCommitObject(bytes);
            return {};
        }
        auto stored = store(bytes, project.store);
        if (!stored) return stored.error();
        ++report.files;
        report.bytes += stored->size;
        contents[sha] = std::move(*stored);
        return {};
    });
    std::string input;
    for (const auto& sha : asked) input += sha + "\n";
    (void)gitStreaming(folder, {"cat-file", "--batch"}, std::move(input),
                       [&](std::string_view bytes) { batch.feed(bytes); });
    if (auto done = batch.finish(); !done) return done.error();

    std::map<std::string, int> children;
    for (const Commit& commit : *list)
        for (const auto& parent : commit.parents) ++children[parent];
    std::map<std::string, Manifest> kept;
    std::map<std::string, std::string> versionOf;
    std::vector<Version> made;
    std::set<std::string> skipped;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Commit& commit = (*list)[i];
        Manifest base;
        if (!commit.parents.empty())
            if (auto found = kept.find(commit.parents.front()); found != kept.end()) base = found->second;
        Manifest now = base;
        for (const Change& change : commit.changes) {
            if (isRemoval(change)) {
                now.entries.erase(change.path);
            } else if (isSubmodule(change)) {
                if (skipped.insert(change.path).second) report.skipped.push_back(change.path);
            } else {
                const Content& content = contents.at(change.blob);
                now.entries.insert_or_assign(
                    change.path, Entry(change.path, modeOf(change.mode), content.size, content.id, content.pieces));
            }
        }
        std::vector<std::string> parents;
        for (const auto& parent : commit.parents)
            if (auto found = versionOf.find(parent); found != versionOf.end()) parents.push_back(found->second);
        const Said& about = said.at(commit.sha);
        Version version(now.treeID(), parents, about.author, about.time, about.message, now.delta(base),
                        std::map<std::string, std::string>{{"git", commit.sha}});
        versionOf[commit.sha] = version.id;
        made.push_back(std::move(version));

        for (const auto& parent : commit.parents)
            if (--children[parent] == 0) kept.erase(parent);
        if (children[commit.sha] > 0) kept[commit.sha] = std::move(now);
        if (progress && i % 50 == 49)
            progress("Reading version " + std::to_string(i + 1) + " of " + std::to_string(list->size()));
    }
    report.versions = std::int64_t(made.size());

    Names names;
    for (const auto& [ref, commit] : *refs) {
        auto version = versionOf.find(commit);
        if (version == versionOf.end()) continue;
        if (ref.rfind("refs/heads/", 0) == 0) {
            names.branches[ref.substr(11)] = version->second;
            ++report.branches;
        } else {
            names.tags[ref.substr(10)] = version->second;
            ++report.tags;
        }
    }
    names.head = chooseHead(folder, names);
    if (progress)
        progress(counted(report.versions, "version", "versions") + ", " + counted(report.files, "file", "files") +
                 ", " + words(report.bytes));
    if (auto sent = project.send(made, names, progress); !sent) return sent.error();
    return report;
}

}  // namespace Migrate
