// Scanning the folder into a manifest, the scan index, and the manifest of a
// saved version.

#include "versions/projects/Project.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Ignore.h"
#include "versions/store/KeptManifests.h"
#include "versions/store/Interrupt.h"
#include "versions/store/Model.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace versions {

namespace {

using nlohmann::json;

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

using Model::composed;

Model::Time timeOf(const timespec& at) {
    return static_cast<double>(at.tv_sec) - Model::referenceToUnix + static_cast<double>(at.tv_nsec) / 1e9;
}

Model::Time modifiedOf(const struct stat& info) { return timeOf(info.st_mtim); }

std::int64_t nanos(const timespec& at) { return std::int64_t(at.tv_sec) * 1'000'000'000 + at.tv_nsec; }

// Whether two looks at a path saw the same file, unchanged.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
           a.st_size == b.st_size && nanos(a.st_mtim) == nanos(b.st_mtim) && nanos(a.st_ctim) == nanos(b.st_ctim);
}

// How many times a file that changes while it is read is read before it is
// given up on.
constexpr int kReads = 4;

// The folder part of a relative path as a sentence names it.
std::string folderNamed(const std::string& projectFolder, const std::string& relative) {
    auto slash = relative.rfind('/');
    if (slash == std::string::npos) return platform::files::lastComponent(projectFolder);
    return platform::text::repairUTF8(relative.substr(0, slash));
}

// A path as a terminal can show it and a shell can take it back: bytes that
// are no UTF-8 text, and control characters, written as \xHH.
std::string escaped(std::string_view raw) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < raw.size();) {
        auto scalar = platform::text::scalarAt(raw, at);
        if (scalar && scalar->value >= 0x20 && scalar->value != 0x7F && !(scalar->value >= 0x80 && scalar->value < 0xA0)) {
            out.append(raw.substr(at, scalar->length));
            at += scalar->length;
            continue;
        }
        std::size_t length = scalar ? scalar->length : 1;
        for (std::size_t i = 0; i < length; ++i) {
            auto byte = static_cast<unsigned char>(raw[at + i]);
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
        at += length;
    }
    return out;
}

// A regular file waiting for its entry: reused from the index or hashed.
struct FileItem {
    std::string key;   // NFC relative path
    std::string path;  // absolute, as found
    struct stat info;  // as the walk found it; once read, as it was read
    Entry::Mode mode = Entry::Mode::file;
    const Project::IndexEntry* candidate = nullptr;  // the old index's row, if it still vouches for the file
    std::optional<Project::IndexEntry> reused;
    bool changing = false;  // changed each time it was read
};

Project::IndexEntry rowOf(const struct stat& info, std::string id, std::vector<std::string> chunks) {
    return {std::int64_t(info.st_size), modifiedOf(info), nanos(info.st_ctim), std::uint64_t(info.st_ino),
            std::uint64_t(info.st_dev), std::move(id), std::move(chunks)};
}

// The index is read and written row by row, never as a tree of JSON values:
// with thousands of files, building that tree and taking it apart again took
// longer than the rest of a save after a small change.

void appendQuoted(std::string& out, std::string_view text) {
    static const char* const digits = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// {"<path>":{"size":…,"modified":…,"changed":…,"inode":…,"device":…,"id":"…",
// "chunks":["…",…]},…}; a date keeps all 17 digits, so it reads back as the
// very same number.
std::string indexText(const std::map<std::string, Project::IndexEntry>& index) {
    std::string out = "{";
    for (const auto& [path, entry] : index) {
        if (out.size() > 1) out += ',';
        appendQuoted(out, path);
        char modified[40];
        std::snprintf(modified, sizeof modified, "%.17g", entry.modified);
        out += ":{\"size\":" + std::to_string(entry.size) + ",\"modified\":" + modified +
               ",\"changed\":" + std::to_string(entry.changed) + ",\"inode\":" + std::to_string(entry.inode) +
               ",\"device\":" + std::to_string(entry.device) + ",\"id\":";
        appendQuoted(out, entry.id);
        out += ",\"chunks\":[";
        for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
            if (i) out += ',';
            appendQuoted(out, entry.chunks[i]);
        }
        out += "]}";
    }
    return out + "}";
}

// Rows straight from the parser's events. Anything but an object of rows
// that each have the seven fields of their types makes the whole index count
// as none (every file is read again; so does an index of an older shape);
// other fields are passed over.
class IndexReader final : public json::json_sax_t {
public:
    explicit IndexReader(std::map<std::string, Project::IndexEntry>& rows) : rows_(rows) {}

    // Whether the index's object was read to its end.
    bool whole() const { return ended_; }

    bool null() override { return passedOver(); }
    bool boolean(bool) override { return passedOver(); }
    bool number_integer(number_integer_t value) override {
        if (value < 0 && (inField("inode") || inField("device"))) return false;
        return number(value, static_cast<std::uint64_t>(value), static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (inField("inode") || inField("device")) return number(0, value, 0);
        if (value > static_cast<number_unsigned_t>(INT64_MAX)) return passedOver();
        return number(static_cast<std::int64_t>(value), value, static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t&) override {
        if (!inField("modified")) return passedOver();
        row_.modified = value;
        seen_ |= kModified;
        return true;
    }
    bool string(string_t& value) override {
        if (skipping_ == 0 && depth_ == 3) {
            row_.chunks.push_back(std::move(value));
            return true;
        }
        if (!inField("id")) return passedOver();
        row_.id = std::move(value);
        seen_ |= kID;
        return true;
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (skipping_ > 0 || inOtherField()) return skip(+1);
        if (depth_ > 1) return false;
        if (depth_ == 1) {
            row_ = {};
            seen_ = 0;
        }
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (skipping_ > 0) return true;
        (depth_ == 1 ? path_ : field_) = std::move(name);
        return true;
    }
    bool end_object() override {
        if (skipping_ > 0) return skip(-1);
        if (depth_ == 2) {
            if (seen_ != kAll) return false;
            rows_[path_] = std::move(row_);
        }
        if (depth_ == 1) ended_ = true;
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping_ > 0 || inOtherField()) return skip(+1);
        if (!inField("chunks")) return false;
        row_.chunks.clear();
        seen_ |= kChunks;
        ++depth_;
        return true;
    }
    bool end_array() override {
        if (skipping_ > 0) return skip(-1);
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    static constexpr unsigned kSize = 1, kModified = 2, kID = 4, kChunks = 8, kChanged = 16, kInode = 32,
                              kDevice = 64, kAll = 127;

    bool inField(std::string_view name) const { return skipping_ == 0 && depth_ == 2 && field_ == name; }
    bool inOtherField() const {
        return depth_ == 2 && field_ != "size" && field_ != "modified" && field_ != "id" && field_ != "chunks" &&
               field_ != "changed" && field_ != "inode" && field_ != "device";
    }
    // A value no field takes: fine inside a field passed over, else damage.
    bool passedOver() const { return skipping_ > 0 || inOtherField(); }
    bool number(std::int64_t whole, std::uint64_t asUnsigned, double asDate) {
        if (inField("size")) {
            row_.size = whole;
            seen_ |= kSize;
            return true;
        }
        if (inField("changed")) {
            row_.changed = whole;
            seen_ |= kChanged;
            return true;
        }
        if (inField("inode")) {
            row_.inode = asUnsigned;
            seen_ |= kInode;
            return true;
        }
        if (inField("device")) {
            row_.device = asUnsigned;
            seen_ |= kDevice;
            return true;
        }
        if (inField("modified")) {
            row_.modified = asDate;
            seen_ |= kModified;
            return true;
        }
        return passedOver();
    }
    bool skip(int step) {
        skipping_ += step;
        return true;
    }

    std::map<std::string, Project::IndexEntry>& rows_;
    int depth_ = 0;     // 1 in the index, 2 in a row, 3 in its pieces
    int skipping_ = 0;  // how deep inside a field passed over
    std::string path_, field_;
    Project::IndexEntry row_;
    unsigned seen_ = 0;
    bool ended_ = false;
};

}  // namespace

std::map<std::string, Project::IndexEntry> Project::loadIndex(const std::string& folder, std::int64_t& written) {
    const std::string path = folder + "/.ostrel/index.json";
    written = 0;
    // Its date is taken before its rows: an index replaced meanwhile can only
    // make the rows look newer than they are, never older.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    written = nanos(info.st_mtim);
    auto text = platform::files::readFile(path);
    if (!text) return {};
    std::map<std::string, IndexEntry> out;
    IndexReader reader(out);
    if (!json::sax_parse(*text, &reader) || !reader.whole()) return {};
    return out;
}

// The index only spares reading files again, so it is not synced to disk:
// after a crash it is the old one, or cut short and so counts as none, and
// either way no row can vouch for bytes that changed since it was written.
void Project::saveIndex(const std::string& folder, const std::map<std::string, IndexEntry>& index) {
    const std::string dir = folder + "/.ostrel";
    (void)platform::files::makeFolders(dir);
    (void)platform::files::replaceUnsynced(dir + "/index.json", indexText(index));
}

platform::Result<Manifest> Project::scan(const std::function<void(std::int64_t)>& progress,
                                         std::vector<std::string>* changing, ScanFor purpose) {
    return scanFolder(folder, store, afterRead, progress, changing, purpose);
}

platform::Result<Manifest> Project::scanFolder(const std::string& folder, const ChunkStore& store,
                                               const std::function<void(const std::string&)>& afterRead,
                                               const std::function<void(std::int64_t)>& progress,
                                               std::vector<std::string>* changing, ScanFor purpose) {
    // A row is trusted only for a file last changed before the index was
    // written and before this scan began: a change made in the same step of
    // the file system's clock keeps the times it was indexed with, so such
    // ("racy") files are read again, and the index is written again so that
    // the next scan can trust them.
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    const std::int64_t scanStart = nanos(started);
    const Ignore ignore(folder);
    std::int64_t indexWritten = 0;
    const auto oldIndex = loadIndex(folder, indexWritten);
    bool racy = false;
    const std::string root = folder + "/";
    Manifest result;
    std::vector<FileItem> files;
    std::map<std::string, std::string> seenNames;  // NFC relative path -> the path as found
    std::optional<platform::Error> stopped;

    auto visit = [&](const platform::files::WalkEntry& item) -> platform::files::WalkAction {
        using platform::files::WalkAction;
        if (item.path.compare(0, root.size(), root) != 0) return WalkAction::skipChildren;
        const std::string raw = item.path.substr(root.size());
        const mode_t kind = item.info.st_mode & S_IFMT;
        const bool isFolder = kind == S_IFDIR;
        if (kind != S_IFDIR && kind != S_IFLNK && kind != S_IFREG) return WalkAction::proceed;  // pipes, sockets, devices
        if (!platform::text::isValidUTF8(raw)) {
            if (ignore.ignores(platform::text::repairUTF8(raw), isFolder)) return WalkAction::skipChildren;
            stopped = failure("The name " + escaped(raw) +
                              " isn't UTF-8 text, so it can't be kept in a version. Rename it (its odd bytes are "
                              "shown as \\x and two digits), or leave it out with a line in .ostrelignore, and try "
                              "again.");
            return WalkAction::stop;
        }
        const std::string key = composed(raw);
        if (ignore.ignores(key, isFolder)) return WalkAction::skipChildren;
        auto [known, added] = seenNames.emplace(key, raw);
        if (!added && known->second != raw) {
            stopped = failure("Two names in " + folderNamed(folder, key) +
                              " differ only in how their letters are composed (" +
                              platform::files::lastComponent(key) + "). Rename one of them and try again.");
            return WalkAction::stop;
        }
        if (isFolder) return WalkAction::proceed;
        if (kind == S_IFLNK) {
            char target[PATH_MAX + 1];
            ssize_t length = ::readlink(item.path.c_str(), target, PATH_MAX);
            if (length < 0) {
                stopped = platform::fail("Couldn't read the link " + item.path + ": " + Words::reason(errno), errno);
                return WalkAction::stop;
            }
            const std::string text(target, static_cast<std::size_t>(length));
            const std::string id = Model::sha256(std::string_view(text));
            if (auto put = store.put(id, VaultCrypto::viewOf(text)); !put) {
                stopped = put.error();
                return WalkAction::stop;
            }
            result.entries[key] = Entry(key, Entry::Mode::link, std::int64_t(text.size()), id, {id});
            return WalkAction::proceed;
        }
        FileItem file{key, item.path, item.info, Entry::Mode::file, nullptr, {}, false};
        // Without any execute bit no one may run it (access lists included),
        // so only files with one are asked about.
        if ((item.info.st_mode & 0111) != 0 && ::faccessat(AT_FDCWD, item.path.c_str(), X_OK, AT_EACCESS) == 0)
            file.mode = Entry::Mode::exec;
        if (auto row = oldIndex.find(key); row != oldIndex.end()) {
            const IndexEntry& old = row->second;
            const IndexEntry now = rowOf(item.info, old.id, {});
            if (old.size == now.size && old.modified == now.modified && old.changed == now.changed &&
                old.inode == now.inode && old.device == now.device) {
                if (now.changed < indexWritten && nanos(item.info.st_mtim) < indexWritten)
                    file.candidate = &old;
                else
                    racy = true;
            }
        }
        files.push_back(std::move(file));
        return WalkAction::proceed;
    };
    if (!platform::files::isDirectory(folder)) return Manifest{};
    platform::files::walk(folder, visit);
    if (stopped) return *stopped;

    // Hashing is the one slow step; files are independent and the store
    // takes pieces from several threads, so they are read side by side. A
    // row is believed only while the store holds every piece it names; those
    // checks, one file system lookup each, run side by side too. The result
    // is assembled in walk order, so nothing about it shows.
    //
    // A file is looked at again after each read: if it is not the same file
    // with the same size and times, the read may hold old bytes and new, so it
    // is read again. One changed within the clock's last step may change
    // again without its times showing it, so it counts as read only when two
    // reads agree.
    //
    // Only the files that may need reading go to the threads: on an unchanged
    // folder scanned for comparing, none do, and no thread is started.
    std::vector<std::size_t> toRead;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (purpose == ScanFor::comparing && files[i].candidate) files[i].reused = *files[i].candidate;
        else toRead.push_back(i);
    }
    auto read = platform::parallelMap<std::optional<platform::Result<Chunks::Split>>>(
        toRead.size(),
        [&](std::size_t at) -> std::optional<platform::Result<Chunks::Split>> {
            if (Interrupt::stopToken().stop_requested()) return platform::Result<Chunks::Split>(platform::stoppedError());
            FileItem& file = files[toRead[at]];
            if (file.candidate && std::all_of(file.candidate->chunks.begin(), file.candidate->chunks.end(),
                                              [&](const std::string& id) { return store.has(id); })) {
                file.reused = *file.candidate;
                return std::nullopt;
            }
            struct stat before = file.info;
            std::optional<Chunks::Split> earlier;  // the last read of a file seen unchanged, but just changed
            for (int read = 0; read < kReads; ++read) {
                timespec began{};
                ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
                auto split = Chunks::split(file.path, store);
                if (!split) return split;
                if (afterRead) afterRead(file.path);
                struct stat after {};
                if (::lstat(file.path.c_str(), &after) != 0) after = {};
                const bool same = sameFile(before, after) && split->size == std::int64_t(after.st_size);
                if (same && (nanos(after.st_ctim) < nanos(began) ||
                             (earlier && earlier->id == split->id && earlier->chunks == split->chunks))) {
                    file.info = after;
                    return split;
                }
                earlier.reset();
                if (same) earlier = std::move(*split);
                before = after;
            }
            file.changing = true;
            return std::nullopt;
        },
        std::min(8u, platform::hardwareThreads()));
    for (std::size_t at = 0; at < toRead.size(); ++at) {
        if (!read[at]) continue;
        auto& split = *read[at];
        if (!split) return split.error();
        FileItem& file = files[toRead[at]];
        file.reused = rowOf(file.info, split->id, split->chunks);
    }
    for (const FileItem& file : files) {
        if (!file.changing) continue;
        if (!changing)
            return failure(escaped(file.key) + " kept changing while it was read. Try again when it's still.");
        changing->push_back(file.key);
    }

    std::map<std::string, IndexEntry> newIndex;
    std::int64_t count = 0;
    for (const FileItem& file : files) {
        if (file.changing) continue;
        result.entries[file.key] =
            Entry(file.key, file.mode, std::int64_t(file.info.st_size), file.reused->id, file.reused->chunks);
        IndexEntry& row = newIndex[file.key] = *file.reused;
        // Changed since this scan began, maybe after it was read: the row
        // keeps its pieces but can never match, so the next scan reads it.
        if (row.changed >= scanStart || nanos(file.info.st_mtim) >= scanStart) row.size = -1;
        if (++count % 200 == 0 && progress) progress(count);
    }
    if (racy || newIndex != oldIndex) saveIndex(folder, newIndex);
    return result;
}

platform::Result<Manifest> Project::manifest(const std::string& version) const {
    // Rebuilt from the nearest version of the line whose files this computer
    // keeps a good copy of (the version itself, most often), else from the
    // first version; the answer is kept for the next time.
    const KeptManifests kept(platform::files::join(cache, "manifests"));
    std::optional<std::set<std::string>> keptIDs;  // listed once, when the version itself has no copy
    std::vector<const Version*> line;
    std::string id = version;
    Manifest out;
    for (;;) {
        auto found = versions.find(id);
        if (found == versions.end()) return failure("Version " + id.substr(0, 10) + " isn't in this project.");
        if (!keptIDs || keptIDs->count(id)) {
            if (auto copy = kept.read(id, found->second.tree)) {
                out = std::move(*copy);
                break;
            }
        }
        if (!keptIDs) keptIDs = kept.ids();
        line.push_back(&found->second);
        if (found->second.parents.empty()) break;
        id = found->second.parents.front();
        // Only a cycle makes a line longer than the versions; asked once the
        // line is long, so that a short walk counts nothing.
        if (line.size() > 64 && line.size() > versions.size())
            return failure("Version " + id.substr(0, 10) + " isn't in this project.");
    }
    for (auto it = line.rbegin(); it != line.rend(); ++it) out.apply((*it)->delta);
    // A version whose deltas do not give its tree is kept as it is, never copied.
    if (!line.empty() && out.treeID() == line.front()->tree) kept.keep(version, out);
    return out;
}

}  // namespace versions
