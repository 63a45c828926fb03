#pragma once
// What the Settings page shows, as one plain value read at each rebuild:
// from the live account, GitHub and settings sync, or from the demo's fixed
// preview. The cards draw the account, GitHub and sync from this value alone,
// so a preview and the live page are the same drawing; only `live` says
// whether the page may act.

#include "git/GitHub.h"
#include "sync/AppDocuments.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the "Your other computers" card shows.
struct OtherComputers {
    bool paused = false;          // the account and the vault's account differ
    bool connected = false;       // the vault is connected
    bool hasDestination = false;  // the vault app is on this computer
    std::string line;             // the one-line sync status
    std::vector<std::string> missingFolders;            // synced, not on this computer
    std::vector<ZoruSync::GitProject> missingProjects;  // kept on another computer
};

// The status line when sync has no words of its own yet: the vault app is
// missing, or not connected; otherwise `status`.
std::string otherComputersLine(bool hasDestination, bool connected, const std::string& status);

// Sync as a page shows it when nothing reports on it: the vault app missing.
OtherComputers noOtherComputers();

// What the "On this computer" card shows: this computer's own settings, the
// same under a preview.
struct ThisComputerSettings {
    bool showsInTray = false;
    bool checksWeekly = false;
    bool opensAtLogin = false;
    std::string language = "auto";  // the stored choice: "auto", "en" or "ar"
};

struct SettingsState {
    // False for a preview: the page then offers nothing that would reach the
    // user's vault or clone into their folders.
    bool live = true;
    bool signedIn = false;
    std::optional<std::string> email;
    bool gitHubConnected = false;
    std::optional<std::string> gitHubLogin;
    OtherComputers others;
    ThisComputerSettings thisComputer;
};

// Where a live page reads from; an empty source reads as nothing there.
struct SettingsSources {
    std::function<bool()> signedIn;
    std::function<std::optional<std::string>()> email;
    std::function<bool()> gitHubConnected;
    std::function<std::optional<std::string>()> gitHubLogin;
    std::function<OtherComputers()> others;
    std::function<ThisComputerSettings()> thisComputer;

    SettingsState read() const;
};

// A fixed state shown instead of the live account, GitHub and sync state
// (the demo's pictures). Signed in as `email`. This computer's own settings
// are not part of it: whoever shows a preview reads them live.
struct SettingsPreview {
    std::string email;
    std::optional<std::string> gitHub;  // connected as this login; none: not connected
    std::optional<GitHub::DeviceCode> code;  // a sign-in under way: its code shown
    std::optional<std::vector<GitHub::Repo>> chosen;
    std::optional<OtherComputers> others;  // none: the vault app missing

    SettingsState state() const;
};
