/*
 * Remembers measured folder sizes so that an unchanged folder need not be measured again. A call
 * to size first asks cached, which loads the stored entries on first use and compares the
 * remembered stamp with a fresh one; on a miss the folder is measured and the map updated. One
 * mutex guards that map, and save writes it out.
 */
#include "projects/SizeCache.h"

#include "platform/Files.h"
#include "projects/Bytes.h"
#include "projects/detail/CacheFile.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace SizeCache {
namespace {

std::mutex lock;
// Absent differs from empty: save writes nothing while this is absent, so a run without lookups
// leaves the stored file as it was.
std::optional<std::map<std::string, Entry>> entries;  // absent until loaded

constexpr const char* fileName = "Sizes.json";

double seconds(const struct timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One malformed value gives nothing instead of throwing. The size must be an integer, while the
// stamp may be any JSON number.
std::optional<Entry> decodeEntry(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto size = value.find("size"), stamp = value.find("stamp");
    if (size == value.end() || stamp == value.end()) return std::nullopt;
    if (!size->is_number_integer() || !stamp->is_number()) return std::nullopt;
    return Entry{size->get<std::int64_t>(), stamp->get<double>()};
}

}  // namespace

std::string key(const std::string& folder) { return platform::files::standardize(folder); }

double stamp(const std::string& folder) {
    struct stat info;
    double newest = ::stat(folder.c_str(), &info) == 0 ? seconds(info.st_mtim) : 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return newest;
    DIR* dir = ::fdopendir(fd);
    // On success the directory stream owns fd and closedir closes it; only on failure must it be
    // closed here.
    if (!dir) {
        ::close(fd);
        return newest;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // Some file systems report no entry type, so unknown ones go on to fstatat, which settles
        // it. With the folder at 100 and sub-folders at 180 and 250, the stamp is 250.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        struct stat child;
        if (::fstatat(::dirfd(dir), name, &child, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(child.st_mode)) newest = std::max(newest, seconds(child.st_mtim));
    }
    ::closedir(dir);
    return newest;
}

// The lock guards only the map: reading folders under it would make the
// scan's parallel readers wait on one another's file-system calls.
std::optional<std::int64_t> cached(const std::string& folder) {
    const std::string k = key(folder);
    Entry entry;
    {
        std::lock_guard guard(lock);
        if (!entries) entries = projects::detail::loadCache<Entry>(fileName, decodeEntry);
        const auto it = entries->find(k);
        if (it == entries->end()) return std::nullopt;
        // Copied out because another thread may change the map once the lock is released.
        entry = it->second;
    }
    if (entry.stamp != stamp(folder)) return std::nullopt;
    return entry.size;
}

std::int64_t size(const std::string& folder) {
    if (const auto hit = cached(folder)) return *hit;
    const std::int64_t measured = Bytes::size(folder);
    const double now = stamp(folder);
    std::lock_guard guard(lock);
    // A reset on another thread may have dropped the map since the lookup; the size is then
    // returned without being remembered. If two threads miss on the same folder, both measure it
    // and the later write stands.
    if (entries) (*entries)[key(folder)] = Entry{measured, now};
    return measured;
}

void save() {
    std::lock_guard guard(lock);
    if (!entries) return;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [folder, entry] : *entries)
        json[folder] = {{"size", entry.size}, {"stamp", entry.stamp}};
    projects::detail::writeCacheObject(fileName, json);
}

void reset() {
    std::lock_guard guard(lock);
    entries.reset();
}

}  // namespace SizeCache
