/*
 * Looks for the vault app's desktop entry in each application folder in order and, when none holds
 * it, asks findExecutable for the program.
 */
#include "platform/VaultApp.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Process.h"

#include <cstdlib>
#include <sys/stat.h>
#include <string_view>

namespace platform::vaultapp {

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders{files::join(places::dataHome(), "applications")};
    for (const auto& dir : environment().dataDirs) folders.push_back(files::join(dir, "applications"));
    return folders;
}

namespace {
// Desktop entries are often links into a package's own folder: follow them.
bool isFileOrLinkToFile(const std::string& path) {
    // stat() reports on a link's target, so a dangling link or a folder of that name does not
    // count as the entry.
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
