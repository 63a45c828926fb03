#include "projects/detail/SizeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>
#include <vector>

namespace projects::detail {
namespace {

// Folders deeper than this are not opened through their parent's descriptor
// but queued by path and walked after the descriptors above them are closed,
// so a pathological tree cannot exhaust the process's descriptors.
constexpr int maxOpenDepth = 128;
constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

class Walker {
public:
    explicit Walker(Measure measure) : measure_(measure) {}

    std::int64_t run(const std::string& start) {
        queue_.push_back(start);
        while (!queue_.empty()) {
            path_ = std::move(queue_.back());
            queue_.pop_back();
            const int fd = ::open(path_.c_str(), openFlags);
            if (fd >= 0) walk(fd, 0);
        }
        return total_;
    }

private:
    void add(const struct stat& info) {
        // A file with several names inside the folder takes its space once,
        // and moving the folder frees it once (cargo links its outputs).
        if (info.st_nlink > 1 && !linked_.insert({info.st_dev, info.st_ino}).second) return;
        total_ += measure_ == Measure::logical ? static_cast<std::int64_t>(info.st_size)
                                               : static_cast<std::int64_t>(info.st_blocks) * 512;
    }

    // Takes ownership of `fd`.
    void walk(int fd, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* entry = ::readdir(dir)) visit(::dirfd(dir), entry, depth);
        ::closedir(dir);
    }

    void visit(int parent, const dirent* entry, int depth) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return;
        const unsigned char type = entry->d_type;
        if (type == DT_DIR) return descend(parent, name, depth);
        if (type != DT_REG && type != DT_UNKNOWN) return;  // links, devices, sockets, fifos
        struct stat info;
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (S_ISREG(info.st_mode)) add(info);
        else if (S_ISDIR(info.st_mode)) descend(parent, name, depth);
    }

    void descend(int parent, const char* name, int depth) {
        const std::size_t mark = path_.size();
        path_.push_back('/');
        path_.append(name);
        if (depth + 1 >= maxOpenDepth) {
            queue_.push_back(path_);
        } else {
            const int fd = ::openat(parent, name, openFlags);
            if (fd >= 0) walk(fd, depth + 1);
        }
        path_.resize(mark);
    }

    Measure measure_;
    std::int64_t total_ = 0;
    std::string path_;                 // the folder being walked
    std::vector<std::string> queue_;   // folders still to walk, by path
    std::set<std::pair<dev_t, ino_t>> linked_;  // files with more than one name, counted already
};

}  // namespace

std::int64_t sumBelow(const std::string& path, Measure measure) {
    return Walker(measure).run(path);
}

}  // namespace projects::detail
