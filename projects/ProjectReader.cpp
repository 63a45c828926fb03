#include "projects/ProjectReader.h"

#include "platform/DateRange.h"
#include "platform/Files.h"
#include "projects/Bytes.h"
#include "projects/SizeCache.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectReader {

namespace files = platform::files;

namespace {

// The entry names of an open folder, hidden ones included. Takes ownership of
// nothing: the caller keeps `fd` open.
std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    int own = ::dup(fd);
    if (own < 0) return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    // Directory order depends on the file system's hashing; sorted names make
    // the order clutter is met in, and so the result, the same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

int openFolder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

platform::TimePoint modified(const struct stat& info) {
    return platform::fromUnixTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// One depth-first enumeration of the project. Each folder is listed once and
// its names serve as the siblings of its sub-folders, so no parent is listed
// twice. Clutter, ".git" folders and worktree checkouts end their branch of
// the walk; links are never followed.
class Enumeration {
public:
    explicit Enumeration(Project& project) : project_(project) {}

    void folder(int fd, const std::string& path, const std::vector<std::string>& names) {
        std::optional<std::set<std::string>> siblings;
        for (const auto& name : names) {
            struct stat info;
            if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISDIR(info.st_mode)) {
                file(info, name);
                continue;
            }
            if (!siblings) siblings.emplace(names.begin(), names.end());
            child(fd, files::join(path, name), name, *siblings);
        }
    }

private:
    void file(const struct stat& info, std::string_view name) {
        if (!S_ISREG(info.st_mode)) return;
        project_.size += info.st_size;
        // Finder's view settings change whenever a window opens; they say
        // nothing about when the work was last touched.
        if (name == ".DS_Store") return;
        auto when = modified(info);
        if (!project_.newestSource || when > *project_.newestSource) project_.newestSource = when;
    }

    void child(int parent, const std::string& path, const std::string& name,
               const std::set<std::string>& siblings) {
        const bool isGit = name == ".git";
        const auto found = isGit ? std::nullopt : Clutter::kindOf(path, siblings);
        const bool isClutter = found.has_value();
        const Clutter::Kind kind = found.value_or(Clutter::Kind{});
        if ((isGit || isClutter) && Clutter::isWorktree(path)) {
            project_.worktrees.push_back(path);
            return;
        }
        if (isGit) {
            auto size = SizeCache::size(path);
            project_.gitSize += size;
            project_.size += size;
            return;
        }
        if (isClutter) {
            auto size = SizeCache::size(path);
            auto rebuild = Clutter::rebuildFor(kind, path, siblings);
            project_.clutter.push_back(Clutter{path, kind, size, rebuild.command, rebuild.note});
            project_.size += size;
            return;
        }
        int fd = openFolder(parent, name.c_str());
        if (fd < 0) return;  // unreadable: counts as empty
        auto names = namesIn(fd);
        if (contains(names, ".git") && Clutter::isWorktree(path)) {
            project_.worktrees.push_back(path);
        } else {
            folder(fd, path, names);
        }
        ::close(fd);
    }

    Project& project_;
};

}  // namespace

Project read(const std::string& folder) {
    std::string url = files::standardize(folder);
    int fd = ::open(url.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names = fd >= 0 ? namesIn(fd) : std::vector<std::string>{};
    Project project;
    project.url = url;
    project.kinds = ProjectKind::kinds(std::set<std::string>(names.begin(), names.end()));
    if (project.kinds == std::vector<ProjectKind>{ProjectKind::git}) {
        if (auto language = ProjectKind::language(url)) project.kinds = {*language, ProjectKind::git};
    }
    project.hasGit = contains(names, ".git");
    if (fd < 0) return project;
    Enumeration(project).folder(fd, url, names);
    ::close(fd);
    std::stable_sort(project.clutter.begin(), project.clutter.end(),
                     [](const Clutter& a, const Clutter& b) { return a.size > b.size; });
    return project;
}

std::optional<Clutter> derivedData(const std::string& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    auto size = Bytes::size(folder);
    if (size <= 0) return std::nullopt;
    auto rebuild = Clutter::rebuildFor(Clutter::Kind::derivedData, folder, {});
    return Clutter{folder, Clutter::Kind::derivedData, size, rebuild.command, rebuild.note};
}

}  // namespace ProjectReader
