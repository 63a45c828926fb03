#include "platform/VaultApp.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Process.h"

#include <cstdlib>
#include <sys/stat.h>
#include <string_view>

namespace platform::vaultapp {

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders{files::join(places::dataHome(), "applications")};
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = value && *value ? value : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        // Relative entries are invalid by the base-directory rules.
        if (!dir.empty() && dir.front() == '/') folders.push_back(files::join(dir, "applications"));
    }
    return folders;
}

namespace {
// Desktop entries are often links into a package's own folder: follow them.
bool isFileOrLinkToFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

bool isInstalled() {
    for (const auto& folder : applicationFolders())
        if (isFileOrLinkToFile(files::join(folder, desktopEntry))) return true;
    return findExecutable(program).has_value();
}

}  // namespace platform::vaultapp
