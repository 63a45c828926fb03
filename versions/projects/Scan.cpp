// Scanning the folder into a manifest, the scan index, and the manifest of a
// saved version.

#include "versions/projects/Project.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Ignore.h"
#include "versions/store/Model.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace versions {

namespace {

using nlohmann::json;

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

using Model::composed;

Model::Time modifiedOf(const struct stat& info) {
    return static_cast<double>(info.st_mtim.tv_sec) - Model::referenceToUnix +
           static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}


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
    std::int64_t size = 0;
    Model::Time modified = 0;
    Entry::Mode mode = Entry::Mode::file;
    std::optional<Project::IndexEntry> reused;
};

}  // namespace

std::map<std::string, Project::IndexEntry> Project::loadIndex() const {
    auto text = platform::files::readFile(folder + "/.ostrel/index.json");
    if (!text) return {};
    json index = json::parse(*text, nullptr, false);
    if (!index.is_object()) return {};
    std::map<std::string, IndexEntry> out;
    for (const auto& [path, row] : index.items()) {
        if (!row.is_object()) return {};
        auto size = row.find("size"), modified = row.find("modified"), id = row.find("id"), chunks = row.find("chunks");
        if (size == row.end() || !size->is_number_integer() || modified == row.end() || !modified->is_number() ||
            id == row.end() || !id->is_string() || chunks == row.end() || !chunks->is_array())
            return {};
        IndexEntry entry{size->get<std::int64_t>(), modified->get<double>(), id->get<std::string>(), {}};
        for (const auto& piece : *chunks) {
            if (!piece.is_string()) return {};
            entry.chunks.push_back(piece.get<std::string>());
        }
        out[path] = std::move(entry);
    }
    return out;
}

void Project::saveIndex(const std::map<std::string, IndexEntry>& index) const {
    (void)platform::files::makeFolders(folder + "/.ostrel");
    json out = json::object();
    for (const auto& [path, entry] : index)
        out[path] = {{"size", entry.size}, {"modified", entry.modified}, {"id", entry.id}, {"chunks", entry.chunks}};
    (void)platform::files::writeAtomically(folder + "/.ostrel/index.json",
                                           out.dump(-1, ' ', false, json::error_handler_t::replace));
}

platform::Result<Manifest> Project::scan(const std::function<void(std::int64_t)>& progress) {
    const Ignore ignore(folder);
    const auto oldIndex = loadIndex();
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
        FileItem file{key, item.path, std::int64_t(item.info.st_size), modifiedOf(item.info), Entry::Mode::file, {}};
        if (::faccessat(AT_FDCWD, item.path.c_str(), X_OK, AT_EACCESS) == 0) file.mode = Entry::Mode::exec;
        auto row = oldIndex.find(key);
        if (row != oldIndex.end() && row->second.size == file.size && row->second.modified == file.modified &&
            std::all_of(row->second.chunks.begin(), row->second.chunks.end(),
                        [&](const std::string& id) { return store.has(id); }))
            file.reused = row->second;
        files.push_back(std::move(file));
        return WalkAction::proceed;
    };
    if (!platform::files::isDirectory(folder)) return Manifest{};
    platform::files::walk(folder, visit);
    if (stopped) return *stopped;

    // Hashing is the one slow step; files are independent and the store
    // takes pieces from several threads, so they are read side by side. The
    // result is assembled in walk order, so nothing about it shows.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i].reused) pending.push_back(i);
    auto splits = platform::parallelMap<std::optional<platform::Result<Chunks::Split>>>(
        pending.size(), [&](std::size_t i) { return std::optional(Chunks::split(files[pending[i]].path, store)); },
        std::min(4u, platform::hardwareThreads()));
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto& split = *splits[i];
        if (!split) return split.error();
        FileItem& file = files[pending[i]];
        file.reused = IndexEntry{file.size, file.modified, split->id, split->chunks};
    }

    std::map<std::string, IndexEntry> newIndex;
    std::int64_t count = 0;
    for (const FileItem& file : files) {
        // The split's own count is what was read; the index keeps the size
        // the file system gave, so the next scan compares like with like.
        result.entries[file.key] = Entry(file.key, file.mode, file.size, file.reused->id, file.reused->chunks);
        newIndex[file.key] = *file.reused;
        if (++count % 200 == 0 && progress) progress(count);
    }
    for (std::size_t i = 0; i < pending.size(); ++i)
        result.entries[files[pending[i]].key].size = (*splits[i])->size;
    saveIndex(newIndex);
    return result;
}

platform::Result<Manifest> Project::manifest(const std::string& version) const {
    std::vector<const Version*> line;
    std::string id = version;
    for (;;) {
        auto found = versions.find(id);
        if (found == versions.end()) return failure("Version " + id.substr(0, 10) + " isn't in this project.");
        line.push_back(&found->second);
        if (found->second.parents.empty()) break;
        id = found->second.parents.front();
        if (line.size() > versions.size()) return failure("Version " + id.substr(0, 10) + " isn't in this project.");
    }
    Manifest out;
    for (auto it = line.rbegin(); it != line.rend(); ++it) out.apply((*it)->delta);
    return out;
}

}  // namespace versions
