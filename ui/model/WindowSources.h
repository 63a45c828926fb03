#pragma once
// Where the main window's facts come from, decided once by app/ and handed to
// the window when it is made: this computer's, or demo mode's sandbox with its
// fixed answers (and tests' own). The window never asks which it has. The
// functions run on workers unless said otherwise.

#include "cleanup/Cleaner.h"
#include "cleanup/Docker.h"
#include "git/GitHub.h"
#include "git/OstrelGit.h"
#include "language/ZoruSync.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "projects/Scan.h"
#include "ui/views/rules/StorageFacts.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class VaultDestination;
namespace ZoruSync {
class AppSync;
}

// The user's added project folders, in stored order, under this key of the
// preferences.
inline constexpr const char* extraFoldersKey = "extraFolders";

struct WindowSources {
    // The GitHub account's client and the versions tool, both made from the
    // run's bundle of services.
    WindowSources(GitHub::Client github, OstrelGit::Tool versions)
        : github(std::move(github)), versions(std::move(versions)) {}
    GitHub::Client github;
    OstrelGit::Tool versions;

    // The folders a scan looks in, asked on the GUI thread at every scan (the
    // user's added folders change).
    std::function<std::vector<std::string>()> roots;
    // Xcode's shared build folder, asked on the GUI thread when it is read.
    std::function<std::string()> derivedData;
    // The download and tool caches are looked for too.
    bool toolCaches = true;
    // Reads each found folder during a scan; empty: the scan's own.
    Scan::Reader scanReader;
    // Scans and measuring leave their marks: the space history, the last
    // scan's date and the projects noted for settings sync.
    bool keepsRecords = true;

    // Docker's unused images and build cache (none: unknown) and clearing
    // them (true: cleared).
    std::function<std::optional<Docker::Leftovers>(std::stop_token)> docker;
    std::function<bool()> clearDocker;

    // Starts the window's own children: zip and unzip for archives and moves
    // to the vault. Never null.
    std::shared_ptr<platform::ProcessRunner> processes;
    // The app's general defaults store: the added folders, the last scan,
    // bytes freed, the window's frame. Never null.
    std::shared_ptr<platform::Defaults> defaults;
    // Where removed items go (and the journal recognises them). Never null.
    std::shared_ptr<Trasher> trash;

    // Which programs have files open, for the free-up check; empty: nothing
    // holds the folders.
    std::function<std::vector<Cleaner::Usage>()> openFiles;
    // Why a clutter folder is safe to move, as the free-up list says it.
    std::function<std::string(const Clutter&)> reason;

    // A folder offered as a place for archives and back-ups, besides the
    // usual ones.
    std::optional<std::string> savedFolder;
    // Answers "Choose a Folder…" of the archive and back-up places, on the
    // GUI thread; empty: the folder dialog.
    std::function<std::optional<std::string>()> chooseFolder;
    // A fixed GitHub list; none: the account's, asked of GitHub.
    std::optional<std::vector<GitHub::Repo>> gitHubRepos;
    // Fixed GitHub and Docker figures of the storage page; empty: the
    // account's, asked of GitHub.
    std::function<void(StorageFacts&)> storageFigures;

    // The vault the free-up list moves folders into and the app's settings
    // sync, both made by app/ and outliving the window; none in demo mode or
    // without the vault app. `openVaultLink` opens the vault app's connect
    // link, on the GUI thread.
    VaultDestination* vault = nullptr;
    std::function<void(const std::string&)> openVaultLink;
    ZoruSync::AppSync* sync = nullptr;
    // What the window tells settings sync when synced data changes or a scan
    // is applied, on the GUI thread; empty (demo mode, no engine): nothing.
    ZoruSync::Notes syncNotes;

    // A line along the window's foot, under everything (the demo says how to
    // leave it); empty: none.
    std::string notice;

    // The sources are still being made: the window counts as busy and scans
    // nothing until it is told they are ready.
    bool preparing = false;

    // This computer's: the usual folders and the user's added ones, the
    // system's Docker, lsof and GitHub account, every child started through
    // `services`' runner, its defaults store and its Trash.
    static WindowSources system(const platform::Services& services);
};
