#pragma once
// The numbers behind the storage page and the sidebar's disk card. `local`
// reads the disk and walks folders: call it off the GUI thread and hand the
// value back. The GitHub numbers and Docker's unused bytes are filled in by
// the main window from what it already knows.

#include "cleanup/Destination.h"
#include "cleanup/Journal.h"
#include "git/GitHubRepo.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StorageFacts {
    struct Drive {
        CloudDrives::Drive drive;
        std::int64_t archives = 0;  // bytes of the app's archives folder in it
        bool operator==(const Drive&) const = default;
    };

    std::int64_t diskTotal = 0;
    std::int64_t diskFree = 0;
    std::int64_t inTrash = 0;
    std::int64_t projects = 0;
    std::int64_t gitHistory = 0;
    std::optional<GitHub::Account> gitHub;
    int gitHubRepos = 0;
    std::int64_t gitHubSize = 0;
    std::vector<Drive> drives;
    std::int64_t docker = 0;
    std::int64_t dockerUnused = 0;
    bool vaultInstalled = false;

    bool operator==(const StorageFacts&) const = default;

    // The archives folder inside every cloud drive.
    static constexpr const char* archivesFolder = "Ostrel Zoru archives";
    // Docker's disk images under home: Colima's, then Docker Desktop's. The
    // desktop app keeps its machine in ~/.docker/desktop/vms on Linux (the
    // Mac's Library/Containers/com.docker.docker/Data/vms).
    static const std::vector<std::string>& dockerDisks();

    // Total and available bytes of the volume holding "/"; (0, 0) when they
    // can't be read. Cheap; any thread.
    struct Disk {
        std::int64_t total = 0;
        std::int64_t free = 0;
    };
    static Disk startupDisk();

    // Everything measurable on this computer; never fails (unreadable things
    // count 0 or absent). What is in the Trash is what `trash` still holds of
    // the journal's items. Slow: not on the GUI thread.
    static StorageFacts local(const std::vector<Project>& projects, const std::string& home, const Trasher& trash);
    // The same with the disk figures and the vault app's presence given, for
    // callers (tests) that must not depend on this machine.
    static StorageFacts local(const std::vector<Project>& projects, const std::string& home, const Trasher& trash,
                              Disk disk, bool vaultInstalled);
};
