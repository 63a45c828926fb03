#include "projects/ProjectFinder.h"

#include "language/ProjectKind.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/detail/NameText.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unordered_set>

namespace ProjectFinder {

namespace files = platform::files;

namespace {

bool isNeverOpened(std::string_view name) {
    return std::find(neverOpened.begin(), neverOpened.end(), name) != neverOpened.end();
}

// Linux has no package folders (bundles that look like files): every real
// folder is searched, whatever its name ends with.
bool mayEnter(const std::string& child) {
    struct stat info;
    if (::lstat(child.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode);  // lstat: a link is never a folder here
}

class Walk {
public:
    Walk(int depth, const std::string& home, const Found& found, const Stop& stop)
        : depth_(depth), found_(found), stop_(stop) {
        std::string library = files::join(home, "Library");
        libraryKeys_ = {files::standardize(library), files::resolved(library)};
    }

    void root(const std::string& folder) { look(folder, visitKey(folder), 0); }

    std::vector<std::string> result() && { return std::move(result_); }

private:
    bool underLibrary(const std::string& key) const {
        for (const auto& library : libraryKeys_) {
            if (key == library) return true;
            if (key.size() > library.size() && key.compare(0, library.size(), library) == 0 &&
                key[library.size()] == '/')
                return true;
        }
        return false;
    }

    // `key` is the folder's resolved path. Below a root nothing is a link
    // (links are never entered), so a child's key is its parent's key plus
    // its name, without asking the disk again.
    void look(const std::string& folder, const std::string& key, int level) {
        if (stop_ && stop_()) return;
        if (!seen_.insert(key).second) return;
        if (underLibrary(key)) return;
        // Hidden names count; a root that is a link to a folder is listed
        // through it; a folder that cannot be opened has no names.
        std::vector<std::string> names = files::names(folder);
        if (!ProjectKind::kinds(std::set<std::string>(names.begin(), names.end())).empty()) {
            result_.push_back(folder);
            if (found_) found_(folder);
            return;
        }
        if (level >= depth_) return;
        projects::detail::sortByScalars(names);
        for (const auto& name : names) {
            if (name.front() == '.' || isNeverOpened(name)) continue;
            std::string child = files::join(folder, name);
            if (!mayEnter(child)) continue;
            look(child, files::join(key, name), level + 1);
        }
    }

    int depth_;
    const Found& found_;
    const Stop& stop_;
    std::vector<std::string> libraryKeys_;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> result_;
};

}  // namespace

std::string visitKey(const std::string& folder) { return files::resolved(files::standardize(folder)); }

std::vector<std::string> find(const std::vector<std::string>& roots, int depth, const std::string& home,
                              const Found& found, const Stop& stop) {
    Walk walk(depth, home, found, stop);
    for (const auto& root : roots) walk.root(root);
    return std::move(walk).result();
}

}  // namespace ProjectFinder
