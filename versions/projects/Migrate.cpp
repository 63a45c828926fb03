// A git history into versions.

#include "versions/projects/Migrate.h"

#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/GitRunner.h"
#include "platform/Text.h"
#include "versions/store/Words.h"
#include "versions/projects/detail/GitReaders.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Migrate {
namespace {

using detail::BatchReader;
using detail::LogReader;
using detail::Said;
using detail::split;
using detail::trimmed;

// Reads a git repository's branches, tags and commits and sends them to a project as versions.
// Commits are listed parents first; then a single cat-file run answers for the commit objects and
// after them for each distinct blob, whose bytes go into the piece store as they arrive. Last,
// each commit's manifest is built on its first parent's, and the delta between them becomes the
// version. Versions and names are sent together at the end, so a failure before that sends none of
// them.
platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

Git::Options inFolder(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    return options;
}

// The repository is the user's, or one cloned from anywhere: reading it runs
// none of the programs its configuration names (a file-system monitor, hooks,
// helpers), as every read of the app's doesn't.
std::vector<std::string> reading(std::vector<std::string> args) {
    const auto& safety = platform::git::safety(platform::git::Mode::read).arguments;
    // These go in front of the subcommand, where git looks for options that apply to the whole
    // run.
    args.insert(args.begin(), safety.begin(), safety.end());
    return args;
}

std::string nameOf(const std::string& folder) { return platform::files::lastComponent(folder); }

// git in the folder, its standard output handed over as it arrives and its
// standard error dropped.
platform::Result<Git::Output> gitStreaming(const std::string& folder, std::vector<std::string> args,
                                           std::string input, std::function<void(std::string_view)> onOutput) {
    Git::Options options = inFolder(folder);
    options.quiet = true;
    options.stdinData = std::move(input);
    options.onOutput = std::move(onOutput);
    return Git::run(reading(std::move(args)), options);
}

// What an Entry needs to know of a file: the SHA-256 of the whole, its size, and the ids of its
// pieces in file order. The id isn't git's blob id; history keeps the map from one to the other.
struct Content {
    std::string id;
    std::int64_t size = 0;
    std::vector<std::string> pieces;
};

// One content from git, in the pieces it arrives in, into the piece store by
// the scan's rule (pieces of Model::chunkSize, so equal files give equal
// entries): at most one piece is held at a time, whatever the file's size.
class ContentWriter {
public:
    explicit ContentWriter(const ChunkStore& chunks) : chunks_(chunks) {}

    // One writer serves all contents in turn, so everything left from the last one is reset here,
    // including the content_ that end() moved out.
    void begin(std::uint64_t size) {
        whole_ = platform::Sha256();
        content_ = Content{{}, std::int64_t(size), {}};
        piece_.clear();
    }
    platform::Status add(std::string_view bytes) {
        whole_.update(bytes);
        while (!bytes.empty()) {
            // Never zero, since a full piece is stored at once. If a piece could hold 10 bytes and
            // had 8, an arriving 5 would be split: 2 fill the piece, which is stored, and 3 start
            // the next.
            const std::size_t room = std::size_t(Model::chunkSize) - piece_.size();
            piece_.append(bytes.substr(0, room));
            // remove_prefix may not go past the end of the view, hence the smaller of the two;
            // substr stops there by itself.
            bytes.remove_prefix(std::min(room, bytes.size()));
            if (piece_.size() == std::size_t(Model::chunkSize))
                if (auto put = putPiece(); !put) return put;
        }
        return {};
    }
    // Stores the last, shorter piece if there is one. An empty content ends with no pieces and the
    // hash of no bytes; a size that is an exact multiple of a piece leaves nothing over.
    platform::Result<Content> end() {
        if (!piece_.empty())
            if (auto put = putPiece(); !put) return put.error();
        content_.id = whole_.finishHex();
        return std::move(content_);
    }

private:
    // The id comes from the piece's own bytes, so equal pieces get equal ids. It joins the list
    // only after the store has taken the piece.
    platform::Status putPiece() {
        std::string id = Model::sha256(std::string_view(piece_));
        if (auto put = chunks_.put(id, VaultCrypto::viewOf(piece_)); !put) return put;
        content_.pieces.push_back(std::move(id));
        piece_.clear();
        return {};
    }

    // Held by reference, so the store has to outlive the writer; history passes the project's own.
    const ChunkStore& chunks_;
    platform::Sha256 whole_;
    Content content_;
    std::string piece_;
};

// 100755 is git's mode for an executable file and 120000 for a symbolic link. Any other mode, such
// as the usual 100644, becomes a plain file.
Entry::Mode modeOf(const std::string& gitMode) {
    if (gitMode == "100755") return Entry::Mode::exec;
    if (gitMode == "120000") return Entry::Mode::link;
    return Entry::Mode::file;
}

// Git gives mode 160000 to an entry that names a commit of another repository, so there is no blob
// to ask this one for.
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

// The repository's own current branch comes first, if it was brought in: refs/heads/feature/x
// gives "feature/x". Then main, then the first branch by name. With no branches, as when only tags
// exist, there is no head.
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

// Maps full ref names to commit ids. An annotated tag is followed to its commit; one on a tree or
// blob is left out, as it has no version to stand for.
platform::Result<std::map<std::string, std::string>> commitRefs(const std::string& folder) {
    auto listed = Git::must(reading({"for-each-ref",
                                     "--format=%(objecttype) %(objectname) %(*objecttype) %(*objectname) %(refname)",
                                     "refs/heads", "refs/tags"}),
                            inFolder(folder));
    if (!listed) return listed.error();
    std::map<std::string, std::string> refs;
    for (const auto& line : split(*listed, '\n', false)) {
        // Empty fields have to be kept: a branch or lightweight tag has nothing in the two starred
        // places, yet its line must still split into five.
        auto fields = split(trimmed(line, "\r"), ' ', true);
        if (fields.size() != 5) continue;
        if (fields[0] == "commit") refs[fields[4]] = fields[1];
        else if (fields[0] == "tag" && fields[2] == "commit") refs[fields[4]] = fields[3];
    }
    return refs;
}

// Lists what the tips reach, each commit after its parents. With no tips git isn't run and the
// list is empty.
platform::Result<std::vector<Commit>> commits(const std::string& folder, const std::vector<std::string>& tips) {
    std::vector<Commit> list;
    if (tips.empty()) return list;
    std::string input;
    // The tips go in through standard input, so a repository with very many refs doesn't run into
    // the limit on argument length.
    for (const auto& tip : tips) input += tip + "\n";
    LogReader reader(list);
    // history depends on these options. --topo-order with --reverse puts parents first;
    // --diff-merges=first-parent gives a merge's changes against the same parent its manifest
    // starts from; --root makes a first commit list all its files. --no-renames turns a move into
    // a removal and an addition, and --no-abbrev gives whole ids to use as keys.
    auto ran = gitStreaming(folder,
                            {"log", "--reverse", "--topo-order", "--no-renames", "--no-abbrev", "--raw", "-z",
                             "--diff-merges=first-parent", "--root", "--format=%H%x00%P", "--stdin"},
                            std::move(input), [&](std::string_view bytes) { reader.feed(bytes); });
    // Called even if git failed. After that, a run that didn't start, a non-zero status or a
    // damaged reading each discards the list, so a partial history isn't returned.
    reader.finish();
    if (!ran || ran->status != 0 || reader.damaged())
        return failure("git couldn't read the history of " + nameOf(folder) + ".");
    return list;
}

// Pieces are stored while the contents are read, well before anything is sent; a later failure
// leaves those pieces in the store, with no version or name sent for them.
platform::Result<Report> history(const std::string& folder, versions::Project& project, const ProgressText& progress) {
    if (progress) progress("Reading the git history");
    auto refs = commitRefs(folder);
    if (!refs) return refs.error();
    std::vector<std::string> tips;
    // Several branches and tags may sit on one commit; it's asked for once.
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
    // The border between the two kinds of answer. With 3 commits and 5 contents, answers 0 to 2
    // are commit objects and 3 to 7 are contents.
    const std::size_t commitCount = asked.size();
    for (auto& blob : blobsOf(*list)) asked.push_back(std::move(blob));
    // Commit objects are small and read whole; contents go straight into
    // the piece store as git writes them.
    std::size_t answered = 0;
    std::string sha, commitObject;
    ContentWriter writer(project.store);
    BatchReader batch(asked, BatchReader::Sink{
        [&](const std::string& asked, std::uint64_t size) -> platform::Status {
            // Kept because the two callbacks that follow aren't told which object they are working
            // on.
            sha = asked;
            commitObject.clear();
            if (answered >= commitCount) writer.begin(size);
            return {};
        },
        [&](std::string_view bytes) -> platform::Status {
            if (answered < commitCount) {
                commitObject.append(bytes);
                return {};
            }
            return writer.add(bytes);
        },
        [&]() -> platform::Status {
            // The count goes up only when an object is complete, so its start, bytes and end are
            // all judged by the same number. The comparison uses the value from before the
            // increment.
            if (answered++ < commitCount) {
                said[sha] = detail::readCommitObject(commitObject);
                return {};
            }
            auto stored = writer.end();
            if (!stored) return stored.error();
            // Counts distinct contents, not paths: a file that stands unchanged in ten folders
            // adds one here, and its size once to bytes.
            ++report.files;
            report.bytes += stored->size;
            contents[sha] = std::move(*stored);
            return {};
        }});
    std::string input;
    // Written in the order of `asked`, since cat-file answers in the order of its input and the
    // counting above relies on that.
    for (const auto& sha : asked) input += sha + "\n";
    (void)gitStreaming(folder, {"cat-file", "--batch"}, std::move(input),
                       [&](std::string_view bytes) { batch.feed(bytes); });
    // The result of the git run itself is dropped, so this is the check that stands before the
    // rest. said.at and contents.at below would throw for an object that wasn't answered.
    if (auto done = batch.finish(); !done) return done.error();

    // How many children of each commit are still to come, which tells how long its manifest is
    // needed. A commit with two children starts at 2 and its manifest is let go after the second,
    // so memory doesn't hold one for every commit.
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
        // Only the first parent counts here, because the log lists a merge's changes against that
        // one.
        if (!commit.parents.empty())
            if (auto found = kept.find(commit.parents.front()); found != kept.end()) base = found->second;
        Manifest now = base;
        for (const Change& change : commit.changes) {
            // Asked first, so a removal never looks for a content. Erasing a path that isn't there
            // does nothing, which is the case for a submodule that was never entered.
            if (isRemoval(change)) {
                now.entries.erase(change.path);
            } else if (isSubmodule(change)) {
                // Reported once per path, however many commits move the submodule on.
                if (skipped.insert(change.path).second) report.skipped.push_back(change.path);
            } else {
                const Content& content = contents.at(change.blob);
                now.entries.insert_or_assign(
                    change.path, Entry(change.path, modeOf(change.mode), content.size, content.id, content.pieces));
            }
        }
        std::vector<std::string> parents;
        // All parents are taken over, so a merge stays a merge even though its delta is against
        // the first. Their version ids are already known, as parents come earlier in the list.
        for (const auto& parent : commit.parents)
            if (auto found = versionOf.find(parent); found != versionOf.end()) parents.push_back(found->second);
        const Said& about = said.at(commit.sha);
        // The commit's git id stays with the version under "git".
        Version version(now.treeID(), parents, about.author, about.time, about.message, now.delta(base),
                        std::map<std::string, std::string>{{"git", commit.sha}});
        // The id is read before the version is moved into the list.
        versionOf[commit.sha] = version.id;
        made.push_back(std::move(version));

        // Comes after the delta, which needed the parent's manifest as its base.
        for (const auto& parent : commit.parents)
            if (--children[parent] == 0) kept.erase(parent);
        // A commit without children, such as a branch's last, is not kept at all.
        if (children[commit.sha] > 0) kept[commit.sha] = std::move(now);
        // Reports at every fiftieth commit: i of 49 gives "Reading version 50 of" the total.
        if (progress && i % 50 == 49)
            progress("Reading version " + std::to_string(i + 1) + " of " + std::to_string(list->size()));
    }
    report.versions = std::int64_t(made.size());

    Names names;
    for (const auto& [ref, commit] : *refs) {
        auto version = versionOf.find(commit);
        if (version == versionOf.end()) continue;
        // The listing asked for heads and tags only, so what isn't a branch is a tag. The prefixes
        // are 11 and 10 characters long: refs/tags/v1.0 becomes "v1.0".
        if (ref.rfind("refs/heads/", 0) == 0) {
            names.branches[ref.substr(11)] = version->second;
            ++report.branches;
        } else {
            names.tags[ref.substr(10)] = version->second;
            ++report.tags;
        }
    }
    // Runs after the loop, since it picks only among branches that were given a version.
    names.head = chooseHead(folder, names);
    if (progress)
        progress(Words::counted(report.versions, "version", "versions") + ", " + Words::counted(report.files, "file", "files") +
                 ", " + Words::bytes(report.bytes));
    if (auto sent = project.send(made, names, progress); !sent) return sent.error();
    return report;
}

}  // namespace Migrate
