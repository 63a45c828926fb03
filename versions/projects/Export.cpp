// Versions out to git.

#include "versions/projects/Export.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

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

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The stream file, written through one buffered handle; the first failing
// write is remembered and reported at the end.
class Stream {
public:
    static platform::Result<Stream> open(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) return platform::fileError(platform::FileStep::write, path, errno);
        return Stream(file, path);
    }
    void text(std::string_view bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) failed_ = true;
    }
    void line(std::string_view bytes) {
        text(bytes);
        text("\n");
    }
    platform::Status close() {
        bool closed = std::fclose(file_.release()) == 0;
        if (failed_ || !closed) return platform::fail("Couldn't write " + path_ + ".", errno);
        return {};
    }

private:
    Stream(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    std::unique_ptr<std::FILE, FileClose> file_;
    std::string path_;
    bool failed_ = false;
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
                             const std::map<std::string, std::size_t>& commitMarks,
                             const std::map<std::string, std::size_t>& blobMarks) {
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

bool gitAllows(const std::string& ref) {
    Git::Options quiet;
    quiet.quiet = true;
    auto checked = Git::run({"check-ref-format", ref}, quiet);
    return checked && checked->status == 0;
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
    std::set<std::string> visited;
    // Iterative, so a long history cannot exhaust the stack.
    for (const Version* start : byTime) {
        if (visited.count(start->id)) continue;
        std::vector<std::pair<const Version*, std::size_t>> path{{start, 0}};
        visited.insert(start->id);
        while (!path.empty()) {
            auto& [version, next] = path.back();
            if (next < version->parents.size()) {
                const std::string& parent = version->parents[next++];
                auto found = project.versions.find(parent);
                if (found != project.versions.end() && visited.insert(parent).second)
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
    const std::string streamPath = platform::files::join(Work::folder(), "export.stream");
    // The private repository and the stream go however the export ends.
    struct Scratch {
        const std::string& repository;
        const std::string& stream;
        ~Scratch() {
            ::unlink(stream.c_str());
            (void)platform::files::removeTree(repository);
        }
    } scratch{repository, streamPath};
    Git::Options plain;
    plain.stop = stop;
    if (auto made = Git::must({"init", "-q", "--bare", repository}, plain); !made) return made.error();
    auto opened = Stream::open(streamPath);
    if (!opened) return opened.error();
    Stream& stream = *opened;

    const std::vector<const Version*> order = topological(project);
    std::size_t nextMark = 1;
    std::map<std::string, std::size_t> blobMarks, commitMarks;
    for (const Version* version : order)
        for (const Entry& entry : version->delta.changed)
            if (!blobMarks.count(entry.id)) {
                blobMarks[entry.id] = nextMark;
                if (auto wrote = writeBlob(stream, entry, nextMark++, project.store); !wrote) return wrote.error();
            }

    for (const Version* version : order) {
        const std::size_t mark = nextMark++;
        commitMarks[version->id] = mark;
        if (auto wrote = writeCommit(stream, *version, mark, commitMarks, blobMarks); !wrote) return wrote.error();
    }

    Written written;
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
    };
    for (const auto& [name, id] : project.names.branches) resetTo("branch", "refs/heads/", name, id);
    for (const auto& [name, id] : project.names.tags) resetTo("tag", "refs/tags/", name, id);
    stream.line("reset refs/ostrel/export");
    stream.line("from :" + std::to_string(nextMark - 1));
    stream.line("");
    if (auto closed = stream.close(); !closed) return closed.error();

    if (progress) progress("Writing " + Words::counted(static_cast<std::int64_t>(order.size()), "version", "versions") + " for git");
    if (stop.stop_requested()) return platform::stoppedError();
    Git::Options inRepository = plain;
    inRepository.env = {{"GIT_DIR", repository}};
    inRepository.quiet = true;
    Git::Options feed = inRepository;
    feed.stdinFile = streamPath;
    feed.env["GLIBC_TUNABLES"] = Git::keptHeap();
    if (auto imported = Git::must({"fast-import", "--quiet"}, feed); !imported) return imported.error();
    (void)Git::run({"update-ref", "-d", "refs/ostrel/export"}, inRepository);
    if (const auto& head = project.names.head; head && gitAllows("refs/heads/" + *head) && project.names.branches.count(*head))
        (void)Git::run({"symbolic-ref", "HEAD", "refs/heads/" + *head}, inRepository);

    // The last point a stop is taken before anything at `file` changes.
    if (stop.stop_requested()) return platform::stoppedError();
    if (platform::files::exists(file))
        if (auto moved = versions::Project::trash(file); !moved) return moved.error();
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
