#include "projects/LargeFileCache.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "projects/GitCheck.h"
#include "projects/detail/CacheFile.h"
#include "projects/detail/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace GitCheck {
namespace {

// One line of "type size rest": the path and size of a large blob.
std::optional<GitReport::LargeFile> largeBlob(std::string_view line) {
    auto skipSpaces = [&] { while (!line.empty() && line.front() == ' ') line.remove_prefix(1); };
    auto word = [&] {
        skipSpaces();
        const std::size_t end = line.find(' ');
        std::string_view piece = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        return piece;
    };
    const std::string_view type = word();
    const std::string_view size = word();
    // The path is the rest after the one space that ends the size: a path
    // may itself begin with a space.
    if (!line.empty()) line.remove_prefix(1);
    if (type != "blob" || size.empty() || line.empty()) return std::nullopt;
    const auto bytes = projects::detail::parseInteger(size);
    if (!bytes || *bytes < largeFile) return std::nullopt;
    return GitReport::LargeFile{platform::text::repairUTF8(line), *bytes};
}

// Whether the history holds no blob of the large size: git's own filter
// leaves such blobs out of a walk of every object and names each it left
// out with a "~", so one child without the sizes' lookup tells. A walk that
// fails says nothing.
bool surelyNoLargeBlob(const std::string& folder) {
    platform::ProcessRequest lister = platform::git::request(
        platform::git::Mode::read,
        {"rev-list", "--objects", "--all", "--no-object-names", "--filter=blob:limit=" + std::to_string(largeFile),
         "--filter-print-omitted"},
        folder);
    lister.timeout = std::chrono::milliseconds(0);
    bool omitted = false;
    bool lineStart = true;
    auto look = [&](std::string_view chunk) {
        for (const char c : chunk) {
            if (lineStart && c == '~') omitted = true;
            lineStart = c == '\n';
        }
    };
    lister.onOutput = look;
    const platform::ProcessOutput out = platform::git::runner().run(lister);
    if (!out.output.empty()) look(out.output);
    return out.succeeded() && !omitted;
}

}  // namespace

std::vector<GitReport::LargeFile> largeFiles(const std::string& folder, int limit) {
    using platform::git::Mode;
    if (surelyNoLargeBlob(folder)) return {};
    platform::ProcessRequest lister = platform::git::request(Mode::read, {"rev-list", "--objects", "--all"}, folder);
    platform::ProcessRequest sizer = platform::git::request(
        Mode::read, {"cat-file", "--batch-check=%(objecttype) %(objectsize) %(rest)"}, folder);
    // A long history takes long to walk, and a walk cut short would miss files.
    lister.timeout = sizer.timeout = std::chrono::milliseconds(0);
    // Lines are taken as they arrive: a history with millions of objects never
    // has to fit in memory, only the line being read does.
    std::map<std::string, std::int64_t> largest;
    std::string partial;
    auto takeLines = [&](std::string_view chunk) {
        partial.append(chunk);
        std::string_view rest = partial;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(end + 1)) {
            if (auto blob = largeBlob(rest.substr(0, end))) {
                auto& size = largest[blob->path];
                size = std::max(size, blob->size);
            }
        }
        partial.erase(0, partial.size() - rest.size());
    };
    sizer.onOutput = takeLines;
    const platform::ProcessOutput out = platform::git::runner().pipe(lister, sizer);
    // A runner that does not stream hands everything over at the end.
    if (!out.output.empty()) takeLines(out.output);
    // A final piece without a line feed is left out: it may be cut short.
    std::vector<GitReport::LargeFile> files;
    for (auto& [path, size] : largest) files.push_back({path, size});
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.size > b.size; });
    if (limit < 0) limit = 0;
    if (files.size() > static_cast<std::size_t>(limit)) files.resize(static_cast<std::size_t>(limit));
    return files;
}

}  // namespace GitCheck

namespace LargeFileCache {
namespace {

constexpr int kept = 5;

std::mutex lock;
std::optional<std::map<std::string, Entry>> entries;  // absent until loaded

constexpr const char* fileName = "LargeFiles.json";

std::optional<Entry> decodeEntry(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto refs = value.find("refs"), files = value.find("files"), sizes = value.find("sizes");
    if (refs == value.end() || files == value.end() || sizes == value.end()) return std::nullopt;
    if (!refs->is_number_unsigned() || !files->is_array() || !sizes->is_array()) return std::nullopt;
    Entry entry;
    entry.refs = refs->get<std::uint64_t>();
    for (const auto& f : *files) {
        if (!f.is_string()) return std::nullopt;
        entry.files.push_back(f.get<std::string>());
    }
    for (const auto& s : *sizes) {
        if (!s.is_number_integer()) return std::nullopt;
        entry.sizes.push_back(s.get<std::int64_t>());
    }
    return entry;
}

std::optional<Entry> lookup(const std::string& key) {
    std::lock_guard guard(lock);
    if (!entries) entries = projects::detail::loadCache<Entry>(fileName, decodeEntry);
    const auto it = entries->find(key);
    if (it == entries->end()) return std::nullopt;
    return it->second;
}

void store(const std::string& key, Entry entry) {
    std::lock_guard guard(lock);
    if (entries) (*entries)[key] = std::move(entry);
}

}  // namespace

std::uint64_t fingerprintOf(std::string_view refs) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : refs) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<std::uint64_t> fingerprint(const std::string& repository) {
    const auto out = platform::git::read({"for-each-ref", "--format=%(objectname) %(refname)"}, repository);
    if (!out.ok()) return std::nullopt;
    return fingerprintOf(out.text);
}

std::vector<GitReport::LargeFile> files(const std::string& repository) {
    return files(repository, fingerprint(repository));
}

std::vector<GitReport::LargeFile> files(const std::string& repository, std::optional<std::uint64_t> refs) {
    const std::string key = platform::files::standardize(repository);
    if (!refs) return GitCheck::largeFiles(repository, kept);
    if (const auto entry = lookup(key);
        entry && entry->refs == *refs && entry->files.size() == entry->sizes.size()) {
        std::vector<GitReport::LargeFile> cached;
        for (std::size_t i = 0; i < entry->files.size(); ++i)
            cached.push_back({entry->files[i], entry->sizes[i]});
        return cached;
    }
    auto found = GitCheck::largeFiles(repository, kept);
    Entry entry{*refs, {}, {}};
    for (const auto& file : found) {
        entry.files.push_back(file.path);
        entry.sizes.push_back(file.size);
    }
    store(key, std::move(entry));
    return found;
}

void save() {
    std::lock_guard guard(lock);
    if (!entries) return;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, entry] : *entries)
        json[key] = {{"refs", entry.refs}, {"files", entry.files}, {"sizes", entry.sizes}};
    projects::detail::writeCacheObject(fileName, json);
}

void reset() {
    std::lock_guard guard(lock);
    entries.reset();
}

}  // namespace LargeFileCache
