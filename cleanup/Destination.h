#pragma once
// Places where the app saves what it makes for safe keeping (archives, git
// backups): an ordinary folder on this computer, or a folder inside a cloud
// drive whose own app carries the files off the computer. Where the cloud
// drives live on this desktop is settled in platform/CloudPlaces.h.

#include "platform/Places.h"
#include "platform/Result.h"

#include <optional>
#include <string>
#include <vector>

struct Destination {
    enum class Kind { folder, cloudFolder };

    std::string name;    // what the place is called in the interface
    Kind kind = Kind::folder;
    std::string folder;  // where archives are written; need not exist yet

    bool operator==(const Destination&) const = default;

    bool leavesThisComputer() const { return kind == Kind::cloudFolder; }
    // "icloud" for every cloud folder, "menubar.dock.rectangle" for the place
    // named like the Desktop in the interface language, else "folder".
    std::string symbol() const;

    // A folder the user chose; `name` defaults to its last path component. It
    // is a cloud folder when it lies inside a file-provider drive. (Named
    // forFolder because `folder` is the field.)
    static Destination forFolder(const std::string& folder,
                                 const std::optional<std::string>& name = std::nullopt);

    // Every cloud drive's "Ostrel Zoru archives" folder, then the Documents
    // archive folder, then the Desktop.
    static std::vector<Destination> usual(const std::string& home = platform::places::home());

    // Creates `folder` with its parents (an existing folder is fine) and
    // returns it; the file system's error otherwise.
    platform::Result<std::string> prepare() const;
};

namespace CloudDrives {

struct Drive {
    std::string name;
    std::string url;     // the folder the user's files live in
    std::string symbol;
    bool operator==(const Drive&) const = default;
};

// iCloud Drive, then the entries of Library/CloudStorage in name order, then
// the older home-folder drives whose name is not taken yet.
std::vector<Drive> find(const std::string& home = platform::places::home());

// One entry of Library/CloudStorage: "Provider-Account". Every name gives a
// drive; an entry of nothing but "-" is listed under its own name.
std::optional<Drive> drive(const std::string& name, const std::string& url);

// Inside the Mobile Documents or CloudStorage folder (not the folder itself).
// The older home-folder drives do not count.
bool isInDrive(const std::string& url, const std::string& home = platform::places::home());

}  // namespace CloudDrives
