/*
 * Works out where a finished archive can be saved and creates the chosen folder. usual asks
 * CloudDrives::find for the cloud drives under the home folder, gives each an archives subfolder,
 * then adds Documents and the Desktop. find in turn passes each entry of the cloud storage folder
 * to drive, which derives a shown name, path and symbol from the entry's name. Listing places
 * creates nothing; the folder is made only in prepare.
 */
#include "cleanup/Destination.h"

#include "cleanup/detail/Text.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/CloudPlaces.h"
#include "platform/Files.h"

#include <algorithm>
#include <string_view>
#include <sys/stat.h>

namespace files = platform::files;
namespace cloud = platform::cloudplaces;

namespace {

std::string archivesFolderName() { return std::string(AppConfig::appName) + " archives"; }

std::string desktopWord() { return L::t("Desktop", "سطح المكتب"); }

// As the file manager asks: a link counts by what it points to (a Dropbox
// folder is often a link onto another disk), and a link to nothing is absent.
bool present(const std::string& path) {
    struct stat info {};
    // Any failure of stat, such as a parent folder that may not be searched, also counts as
    // absent.
    return ::stat(path.c_str(), &info) == 0;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string Destination::symbol() const {
    // The kind is tested first, so a cloud folder that happens to be called Desktop still gets the
    // cloud symbol.
    if (kind == Kind::cloudFolder) return "icloud";
    if (name == desktopWord()) return "menubar.dock.rectangle";
    return "folder";
}

Destination Destination::forFolder(const std::string& folder, const std::optional<std::string>& name) {
    // The kind follows from the path alone; a name passed in changes only what is shown.
    Kind kind = CloudDrives::isInDrive(folder) ? Kind::cloudFolder : Kind::folder;
    return Destination{name.value_or(files::lastComponent(folder)), kind, folder};
}

std::vector<Destination> Destination::usual(const std::string& home) {
    std::vector<Destination> places;
    for (const auto& drive : CloudDrives::find(home))
        places.push_back({drive.name, Kind::cloudFolder, files::join(drive.url, archivesFolderName())});
    places.push_back({L::t("Documents", "المستندات"), Kind::folder,
                      files::join(files::join(home, "Documents"), archivesFolderName())});
    // Unlike the other places, the Desktop takes the zip directly, without an archives subfolder.
    places.push_back({desktopWord(), Kind::folder, files::join(home, "Desktop")});
    return places;
}

platform::Result<std::string> Destination::prepare() const {
    if (auto made = files::makeFolders(folder); !made) return made.error();
    return folder;
}

namespace CloudDrives {
namespace {

struct HomeDrive {
    std::string_view place;
    std::string_view name;
};
constexpr HomeDrive homeDrives[] = {
    {cloud::dropbox, "Dropbox"},
    {cloud::googleDrive, "Google Drive"},
    {cloud::oneDrive, "OneDrive"},
};

// Skips leading "-", then splits at the next "-"; the rest is kept as written.
std::pair<std::string, std::string> providerAndAccount(const std::string& name) {
    // "OneDrive-Personal" gives "OneDrive" and "Personal"; "-Box-a-b" gives "Box" and "a-b". A
    // name of dashes alone gives two empty strings.
    std::size_t start = name.find_first_not_of('-');
    if (start == std::string::npos) return {"", ""};
    std::size_t dash = name.find('-', start);
    if (dash == std::string::npos) return {name.substr(start), ""};
    return {name.substr(start, dash - start), name.substr(dash + 1)};
}

std::string withAccount(const std::string& provider, const std::string& account) {
    // Case is ignored only for this test: "Personal" adds nothing, while "Work" gives "OneDrive
    // Work" as written.
    if (account.empty() || cleanup::detail::lowered(account) == "personal") return provider;
    return provider + " " + account;
}

std::vector<std::string> cloudStorageEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& n : cleanup::detail::names(folder))
        if (!n.empty() && n.front() != '.') names.push_back(n);
    // Sorted by byte value, so the drives' order does not depend on how the folder was listed.
    std::sort(names.begin(), names.end());
    return names;
}

bool hasDriveNamed(const std::vector<Drive>& drives, std::string_view name) {
    return std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.name == name; });
}

}  // namespace

std::optional<Drive> drive(const std::string& name, const std::string& url) {
    auto [first, account] = providerAndAccount(name);
    // With no provider to read, the entry keeps its full name instead of showing an empty one.
    if (first.empty()) return Drive{name, url, "cloud.fill"};
    const std::string provider = cleanup::detail::lowered(first);
    if (provider == "googledrive") {
        std::string inner = files::join(url, "My Drive");
        // Archives go inside "My Drive" when it exists, else to the top of the drive.
        return Drive{"Google Drive", present(inner) ? inner : url, "cloud.fill"};
    }
    if (provider == "onedrive") return Drive{withAccount("OneDrive", account), url, "cloud.fill"};
    if (provider == "dropbox") return Drive{withAccount("Dropbox", account), url, "shippingbox.fill"};
    if (provider == "box") return Drive{"Box", url, "shippingbox.fill"};
    return Drive{first, url, "cloud.fill"};
}

std::vector<Drive> find(const std::string& home) {
    std::vector<Drive> drives;
    std::string icloud = cloud::locate(cloud::iCloudDrive, home);
    if (present(icloud)) drives.push_back({"iCloud Drive", icloud, "icloud.fill"});

    std::string storage = cloud::locate(cloud::cloudStorage, home);
    for (const auto& name : cloudStorageEntries(storage))
        if (auto d = drive(name, files::join(storage, name))) drives.push_back(*d);

    // Must follow the cloud storage loop: names already found there are skipped, so
    // "OneDrive-Personal", shown as "OneDrive", keeps the home folder's OneDrive from being listed
    // again.
    for (const auto& old : homeDrives) {
        std::string folder = cloud::locate(old.place, home);
        if (present(folder) && !hasDriveNamed(drives, old.name))
            drives.push_back({std::string(old.name), folder, "cloud.fill"});
    }
    return drives;
}

bool isInDrive(const std::string& url, const std::string& home) {
    const std::string path = files::standardize(url);
    for (auto place : {cloud::mobileDocuments, cloud::cloudStorage}) {
        std::string root = files::standardize(cloud::locate(place, home));
        // The added "/" keeps a sibling whose name merely begins like the root from matching; the
        // root itself does not count as inside.
        if (startsWith(path, root + "/")) return true;
    }
    return false;
}

}  // namespace CloudDrives
