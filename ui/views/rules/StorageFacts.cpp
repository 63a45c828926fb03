/*
 * Measures what takes up space on this computer and returns it as one value. The shorter `local`
 * reads the real disk and the vault app's presence, then hands over to the longer one. That one
 * adds up the Trash, the projects, the archives in each cloud drive and Docker's folders.
 */
#include "ui/views/rules/StorageFacts.h"

#include "cleanup/Journal.h"
#include "platform/VaultApp.h"
#include "projects/Bytes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

const std::vector<std::string>& StorageFacts::dockerDisks() {
    static const std::vector<std::string> disks{".colima/_lima/_disks", ".docker/desktop/vms"};
    return disks;
}

StorageFacts::Disk StorageFacts::startupDisk() {
    struct statvfs vfs {};
    if (::statvfs("/", &vfs) != 0) return {};
    // Block counts are in units of f_frsize: 1,000 blocks of 4,096 bytes make 4,096,000. Both
    // sides are widened to 64 bits before they are multiplied.
    const auto unit = static_cast<std::int64_t>(vfs.f_frsize);
    // Available to an ordinary user: what the Mac calls available for important use.
    return {static_cast<std::int64_t>(vfs.f_blocks) * unit, static_cast<std::int64_t>(vfs.f_bavail) * unit};
}

StorageFacts StorageFacts::local(const std::vector<Project>& projects, const std::string& home, const Trasher& trash) {
    return local(projects, home, trash, startupDisk(), platform::vaultapp::isInstalled());
}

StorageFacts StorageFacts::local(const std::vector<Project>& projects, const std::string& home, const Trasher& trash,
                                 Disk disk, bool vaultInstalled) {
    StorageFacts f;
    f.diskTotal = disk.total;
    f.diskFree = disk.free;
    for (const auto& held : Journal::stillInTrash(trash)) f.inTrash += held.entry.size;
    for (const auto& p : projects) {
        f.projects += p.size;
        f.gitHistory += p.gitSize;
    }
    for (const auto& drive : CloudDrives::find(home)) {
        const std::string folder = drive.url + "/" + archivesFolder;
        // A drive without the folder stays in the list with 0, so it still gets its card.
        f.drives.push_back({drive, exists(folder) ? Bytes::size(folder) : 0});
    }
    for (const auto& relative : dockerDisks()) {
        const std::string folder = home + "/" + relative;
        if (exists(folder)) f.docker += Bytes::allocated(folder);
    }
    f.vaultInstalled = vaultInstalled;
    return f;
}
