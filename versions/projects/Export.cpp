// Versions out to git.

#include "versions/projects/Export.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Interrupt.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Export {
namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

std::string_view streamMode(Entry::Mode mode) {
    switch (mode) {
    case Entry::Mode::exec: return "100755";
    case Entry::Mode::link: return "120000";
    case Entry::Mode::file: break;
    }
    return "100644";
}

// The stream, handed to git as it is made, a megabyte or so at a time. Once
// git takes no more (it ended, or a stop was asked) the rest is dropped
// unwritten and cut() says so.
class Stream {
public:
    explicit Stream(const platform::InputWriter& write) : write_(write) { buffer_.reserve(kPiece); }
    void text(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kPiece) flush();
        if (bytes.size() >= kPiece) send(bytes);
        else buffer_.append(bytes);
    }
    void line(std::string_view bytes) {
        text(bytes);
        text("\n");
    }
    // Whether all of it reached git.
    bool finish() {
        flush();
        return !cut_;
    }
    bool cut() const { return cut_; }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    void flush() {
        send(buffer_);
        buffer_.clear();
    }
    void send(std::string_view bytes) {
        if (!cut_ && !bytes.empty() && !write_(bytes)) cut_ = true;
    }
    const platform::InputWriter& write_;
    std::string buffer_;
    bool cut_ = false;
};

platform::Status writeBlob(Stream& stream, const Entry& entry, std::size_t mark, const ChunkStore& store) {
    stream.line("blob");
    stream.line("mark :" + std::to_string(mark));
    stream.line("data " + std::to_string(entry.size));
    std::int64_t written = 0;
    for (const std::string& id : entry.chunks) {
        auto piece = store.get(id);
        if (!piece) return piece.error();
        stream.text(std::string_view(reinterpret_cast<const char*>(piece->data()), piece->size()));
        written += std::int64_t(piece->size());
    }
    if (written != entry.size)
        return failure("The pieces of " + entry.path + " don't add up to its size, so it can't be exported.");
    stream.text("\n");
    return {};
}

std::string person(const Author& author, Model::Time time) {
    const std::string name = identity(author.name);
    const long long seconds = std::llround(std::floor(time + Model::referenceToUnix));
    return (name.empty() ? "" : name + " ") + "<" + identity(author.email) + "> " + std::to_string(seconds) + " +0000";
}

// The commit starts from its first parent's tree (fast-import's "from"), so
// only what the version changed is written: a long history costs its changes,
// not its versions times its files. A version without parents starts empty.
platform::Status writeCommit(Stream& stream, const Version& version, std::size_t mark,
                             const std::unordered_map<std::string, std::size_t>& commitMarks,
                             const std::unordered_map<std::string, std::size_t>& blobMarks) {
    if (version.parents.empty()) stream.line("reset refs/ostrel/export");
    stream.line("commit refs/ostrel/export");
    stream.line("mark :" + std::to_string(mark));
    stream.line("author " + person(version.author, version.time));
    stream.line("committer " + person(version.author, version.time));
    stream.line("data " + std::to_string(version.message.size()));
    stream.line(version.message);
    for (std::size_t i = 0; i < version.parents.size(); ++i) {
        auto parent = commitMarks.find(version.parents[i]);
        if (parent == commitMarks.end()) {
            // The first parent is always written before its child.
            if (i == 0) return failure("Version " + version.parents[i].substr(0, 10) + " isn't in this project.");
            continue;
        }
        stream.line((i == 0 ? "from :" : "merge :") + std::to_string(parent->second));
    }
    for (const auto& path : version.delta.removed) stream.line("D " + Export::quoted(path));
    for (const Entry& entry : version.delta.changed) {
        auto blob = blobMarks.find(entry.id);
        if (blob == blobMarks.end())
            return failure("The content of " + entry.path + " isn't in any version's changes, so it can't be exported.");
        stream.line("M " + std::string(streamMode(entry.mode)) + " :" + std::to_string(blob->second) + " " +
                    Export::quoted(entry.path));
    }
    stream.line("");
    return {};
}

// git's own ref-name rules (`git check-ref-format`), checked here rather
// than by a git per name.
bool gitAllows(const std::string& ref) { return Refs::allowedName(ref); }

// fast-import's marks file (--export-marks): mark -> object id, for the
// marks in `wanted` only (a few refs among every object of the history).
std::map<std::size_t, std::string> readMarks(const std::string& path, const std::set<std::size_t>& wanted) {
    std::map<std::size_t, std::string> marks;
    auto text = platform::files::readFile(path);
    if (!text) return marks;
    std::string_view rest = *text;
    while (!rest.empty() && marks.size() < wanted.size()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto blank = line.find(' ');
        if (line.size() < 2 || line.front() != ':' || blank == std::string_view::npos) continue;
        std::size_t mark = 0;
        const char* first = line.data() + 1;
        const char* last = line.data() + blank;
        if (auto [at, error] = std::from_chars(first, last, mark); error != std::errc() || at != last) continue;
        if (wanted.count(mark)) marks[mark] = line.substr(blank + 1);
    }
    return marks;
}

bool isObjectId(std::string_view id) {
    return id.size() == 40 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}


// The empty bare repository fast-import fills, laid out here instead of by
// `git init`: a process fewer on the way to the import, and none of init's
// templates (hooks, description) that nothing here reads. Format version 0
// means SHA-1 object ids whatever the user's defaults, which the bundle's
// header is written for. HEAD names `headRef` from the start, so no git has
// to move it.
platform::Status layOutRepository(const std::string& repository, const std::string& headRef) {
    for (const char* folder : {"objects/pack", "objects/info", "refs/heads", "refs/tags"})
        if (auto made = platform::files::makeFolders(platform::files::join(repository, folder)); !made) return made;
    // Not flushed: the repository is thrown away once the bundle is out of it.
    if (auto wrote = platform::files::replaceUnsynced(platform::files::join(repository, "config"),
                                                      "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = true\n");
        !wrote)
        return wrote;
    return platform::files::replaceUnsynced(platform::files::join(repository, "HEAD"), "ref: " + headRef + "\n");
}

// What `git bundle create --all` would write, made without it: the repository
// holds exactly the pack fast-import wrote, every object of the history and
// no other, so the bundle is git's header naming the refs and the commits
// they point at, then that pack as it is. Building the pack again (git
// bundle create) cost about as much as the whole import. Nothing when the
// repository is not as this expects (several packs, or object ids that are
// not SHA-1, which take another header): git then writes the bundle.
struct OwnBundle {
    std::string header;
    std::string pack;
};

std::optional<OwnBundle> ownBundle(const std::string& repository, const std::string& marksPath,
                                   const std::vector<std::pair<std::string, std::size_t>>& refs,
                                   const std::optional<std::size_t>& headMark) {
    const std::string packs = platform::files::join(repository, "objects/pack");
    std::vector<std::string> found;
    for (const auto& name : platform::files::names(packs))
        if (name.size() > 5 && name.substr(name.size() - 5) == ".pack") found.push_back(name);
    if (found.size() != 1 || refs.empty()) return std::nullopt;
    std::set<std::size_t> wanted;
    for (const auto& [ref, mark] : refs) wanted.insert(mark);
    if (headMark) wanted.insert(*headMark);
    const auto marks = readMarks(marksPath, wanted);
    OwnBundle out{"# v2 git bundle\n", platform::files::join(packs, found.front())};
    auto named = [&](std::size_t mark, const std::string& ref) {
        auto id = marks.find(mark);
        if (id == marks.end() || !isObjectId(id->second)) return false;
        out.header += id->second + " " + ref + "\n";
        return true;
    };
    for (const auto& [ref, mark] : refs)
        if (!named(mark, ref)) return std::nullopt;
    if (headMark && !named(*headMark, "HEAD")) return std::nullopt;
    out.header += "\n";
    return out;
}

// Writes the bundle through a temporary file that is flushed to disk and
// renamed to `file` once whole: a crash or a failure never leaves a torn
// bundle under the name, and one that was there before stays until then.
// `copied` is called once the pack has been read, before the flush.
platform::Status writeOwnBundle(const OwnBundle& bundle, const std::string& file, const std::function<void()>& copied) {
    const platform::Fd pack(::open(bundle.pack.c_str(), O_RDONLY | O_CLOEXEC));
    if (!pack.valid()) return platform::fileError(platform::FileStep::read, bundle.pack, errno);
    auto out = platform::files::AtomicFile::createLikeNewFile(file);
    if (!out) return out.error();
    if (auto wrote = out->append(bundle.header); !wrote) return wrote;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(pack.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::fileError(platform::FileStep::read, bundle.pack, errno);
        if (n == 0) break;
        if (auto wrote = out->append({buffer.data(), static_cast<std::size_t>(n)}); !wrote) return wrote;
    }
    copied();
    return out->commit();
}

}  // namespace

std::string identity(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '\0' && c != '<' && c != '>') out.push_back(c);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

std::string quoted(std::string_view path) {
    if ((path.empty() || path.front() != '"') && path.find('\n') == std::string_view::npos) return std::string(path);
    std::string out = "\"";
    for (char c : path) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out.push_back(c);
    }
    return out + "\"";
}

std::vector<const Version*> topological(const versions::Project& project) {
    std::vector<const Version*> byTime;
    for (const auto& [id, version] : project.versions) byTime.push_back(&version);
    std::stable_sort(byTime.begin(), byTime.end(), [](const Version* a, const Version* b) { return a->time < b->time; });
    std::vector<const Version*> order;
    order.reserve(byTime.size());
    std::unordered_set<const Version*> visited;
    visited.reserve(byTime.size());
    // Iterative, so a long history cannot exhaust the stack.
    for (const Version* start : byTime) {
        if (!visited.insert(start).second) continue;
        std::vector<std::pair<const Version*, std::size_t>> path{{start, 0}};
        while (!path.empty()) {
            auto& [version, next] = path.back();
            if (next < version->parents.size()) {
                const std::string& parent = version->parents[next++];
                auto found = project.versions.find(parent);
                if (found != project.versions.end() && visited.insert(&found->second).second)
                    path.emplace_back(&found->second, 0);
                continue;
            }
            order.push_back(version);
            path.pop_back();
        }
    }
    return order;
}

platform::Result<Written> bundle(const versions::Project& project, const std::string& file, const ProgressText& progress,
                                 std::stop_token stop) {
    if (project.versions.empty())
        return failure(project.repo.name + " has no versions yet, so there's nothing to export.");
    if (stop.stop_requested()) return platform::stoppedError();
    const std::string repository = platform::files::join(Work::folder(), "export.git");
    // The private repository goes however the export ends.
    struct Scratch {
        const std::string& repository;
        // Removing it while the bundle is flushed takes it off the export's
        // way; it is gone before the export returns either way.
        std::thread remover;
        void removeMeanwhile() {
            if (remover.joinable()) return;
            try {
                remover = std::thread([this] { (void)platform::files::removeTree(repository); });
            } catch (const std::system_error&) {  // no thread to be had: removed at the end
            }
        }
        ~Scratch() {
            if (remover.joinable()) remover.join();
            else (void)platform::files::removeTree(repository);
        }
    } scratch{repository, {}};
    std::optional<std::string> headBranch;
    if (const auto& head = project.names.head; head && gitAllows("refs/heads/" + *head) && project.names.branches.count(*head))
        headBranch = *head;
    // Without a head branch HEAD names the ref the commits are made on, which
    // the stream deletes at its end: HEAD is then unborn and left out of the
    // bundle, however git writes it.
    if (auto made = layOutRepository(repository, headBranch ? "refs/heads/" + *headBranch : "refs/ostrel/export"); !made)
        return made.error();

    // Worked out once fast-import has been started (reading every version
    // is most of it), so that git's own start-up overlaps it.
    std::vector<const Version*> order;
    Written written;
    // The refs the stream makes and the marks of their commits; HEAD's, when
    // it names one of them.
    std::vector<std::pair<std::string, std::size_t>> refs;
    std::optional<std::size_t> headMark;
    // Made while git reads it: git builds its objects while the next are read
    // from the store, and no copy of the stream is written anywhere.
    auto writeStream = [&](Stream& stream) -> platform::Status {
        std::size_t nextMark = 1;
        std::unordered_map<std::string, std::size_t> blobMarks, commitMarks;
        blobMarks.reserve(order.size());
        commitMarks.reserve(order.size());
        for (const Version* version : order)
            for (const Entry& entry : version->delta.changed)
                if (!blobMarks.count(entry.id)) {
                    if (stream.cut()) return {};
                    blobMarks[entry.id] = nextMark;
                    if (auto wrote = writeBlob(stream, entry, nextMark++, project.store); !wrote) return wrote;
                }
        for (const Version* version : order) {
            if (stream.cut()) return {};
            const std::size_t mark = nextMark++;
            commitMarks[version->id] = mark;
            if (auto wrote = writeCommit(stream, *version, mark, commitMarks, blobMarks); !wrote) return wrote;
        }
        auto resetTo = [&](const std::string& kind, const std::string& ref, const std::string& name, const std::string& id) {
            auto mark = commitMarks.find(id);
            if (mark == commitMarks.end()) return;
            if (!gitAllows(ref + name)) {
                written.leftOut.push_back(kind + " " + name);
                return;
            }
            stream.line("reset " + ref + name);
            stream.line("from :" + std::to_string(mark->second));
            stream.line("");
            refs.emplace_back(ref + name, mark->second);
            if (ref == "refs/heads/" && headBranch && name == *headBranch) headMark = mark->second;
        };
        for (const auto& [name, id] : project.names.branches) resetTo("branch", "refs/heads/", name, id);
        for (const auto& [name, id] : project.names.tags) resetTo("tag", "refs/tags/", name, id);
        // Reset to nothing, the ref the commits were made on is never written.
        stream.line("reset refs/ostrel/export");
        stream.line("");
        return {};
    };

    if (progress)
        progress("Writing " + Words::counted(static_cast<std::int64_t>(project.versions.size()), "version", "versions") +
                 " for git");
    if (stop.stop_requested()) return platform::stoppedError();
    Git::Options inRepository;
    inRepository.stop = stop;
    inRepository.env = {{"GIT_DIR", repository}};
    inRepository.quiet = true;
    Git::Options feed = inRepository;
    feed.env["GLIBC_TUNABLES"] = Git::keptHeap();
    std::optional<platform::Error> unmade;  // the stream's own failure
    bool whole = false;
    feed.stdinStream = [&](const platform::InputWriter& write) {
        order = topological(project);
        Stream stream(write);
        if (auto wrote = writeStream(stream); !wrote) {
            unmade = wrote.error();
            return false;
        }
        whole = stream.finish();
        return whole;
    };
    const std::string marks = platform::files::join(repository, "ostrel-marks");
    // The repository is thrown away once the bundle (flushed itself) is
    // copied out of it, so git's flushes of its pack and index buy nothing
    // here. A git older than the setting ignores it.
    auto imported = Git::run({"-c", "core.fsync=none", "fast-import", "--quiet", "--export-marks=" + marks}, feed);
    if (unmade) return *unmade;
    const bool stopAsked = stop.stop_requested() || Interrupt::stopToken().stop_requested();
    if (!imported && (!imported.wasStopped() || stopAsked)) return imported.error();
    // A git that stopped reading before the end imported only part of it,
    // whether it ended of itself or was ended for it.
    if (!imported || imported->status != 0 || !whole) return failure("git fast-import --quiet failed.");

    // The last point a stop is taken before anything at `file` changes.
    if (stop.stop_requested()) return platform::stoppedError();
    if (platform::files::exists(file))
        if (auto moved = versions::Project::trash(file); !moved) return moved.error();
    if (auto own = ownBundle(repository, marks, refs, headMark)) {
        if (auto wrote = writeOwnBundle(*own, file, [&] { scratch.removeMeanwhile(); }); !wrote) return wrote.error();
        return written;
    }
    Git::Options loud = inRepository;
    loud.quiet = false;
    auto made = Git::must({"bundle", "create", "--quiet", file, "--all"}, loud);
    if (made.wasStopped()) {
        // git writes the bundle under "<file>.lock" and renames it at the
        // end; a killed git leaves that behind, and a git that got as far as
        // the rename leaves a bundle the caller was told is not there.
        ::unlink((file + ".lock").c_str());
        ::unlink(file.c_str());
    }
    if (!made) return made.error();
    return written;
}

}  // namespace Export
