#pragma once
// The app's background settings: whether the menu-bar item shows, whether the
// weekly check runs, and when the last scan finished. They live in the
// installed services' defaults store (the standard one; demo mode's suite). Writing either switch posts "ostrelZoruPreferencesChanged" on the
// in-process notification center, on the writing thread, every time.

#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Preferences {

inline constexpr const char* menuBarKey = "menuBar";
inline constexpr const char* checkWeeklyKey = "checkWeekly";
inline constexpr const char* lastScanKey = "lastScan";
inline constexpr const char* changed = "ostrelZoruPreferencesChanged";

// A check is due this long after the last scan.
inline constexpr std::chrono::seconds checkInterval{604800};

platform::Defaults& defaults();

// Absent, or not a boolean (a stored 0 or 1 counts as one): true.
bool showsInMenuBar();
void setShowsInMenuBar(bool on);
bool checksWeekly();
void setChecksWeekly(bool on);

// Stored as ISO 8601 text; anything else reads as nothing. Writing nothing
// removes the key. No notification.
std::optional<platform::TimePoint> lastScan();
void setLastScan(std::optional<platform::TimePoint> when);

// True without a last scan, else when at least a week has passed (a last
// scan in the future: false).
bool isDue(platform::TimePoint now, std::optional<platform::TimePoint> last);
bool isDue(std::optional<platform::TimePoint> last);  // now

}  // namespace Preferences

// Whether a vault destination exists in this run. It is made once, on first
// use, and never changes afterwards: present when this is not a demo run
// ("--demo") and the vault app is installed (platform/VaultApp.h). The vault
// client owns the destination itself; this is the one fact the clean-up side
// needs of it.
namespace VaultMove {
bool hasDestination();
// The rule above, for a given command line and installation state.
bool destinationPossible(const std::vector<std::string>& arguments, bool vaultAppInstalled);
}  // namespace VaultMove

namespace VaultLink {
// Whether the vault app can take projects: the vault destination is present.
bool isAvailable();
}  // namespace VaultLink
