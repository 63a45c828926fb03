#pragma once
// The app's background settings: whether the menu-bar item shows, whether the
// weekly check runs, and when the last scan finished. They live in the app's
// general defaults store, which the caller hands in: the bundle's (the
// standard one; demo mode's suite). Writing either switch posts
// "ostrelZoruPreferencesChanged" on the in-process notification center, on
// the writing thread, every time.

#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <chrono>
#include <optional>
#include <string>

namespace Preferences {

inline constexpr const char* menuBarKey = "menuBar";
inline constexpr const char* checkWeeklyKey = "checkWeekly";
inline constexpr const char* lastScanKey = "lastScan";
inline constexpr const char* changed = "ostrelZoruPreferencesChanged";

// A check is due this long after the last scan.
inline constexpr std::chrono::seconds checkInterval{604800};

// Absent, or not a boolean (a stored 0 or 1 counts as one): true.
bool showsInMenuBar(const platform::Defaults& store);
void setShowsInMenuBar(platform::Defaults& store, bool on);
bool checksWeekly(const platform::Defaults& store);
void setChecksWeekly(platform::Defaults& store, bool on);

// Stored as ISO 8601 text; anything else reads as nothing. Writing nothing
// removes the key. No notification.
std::optional<platform::TimePoint> lastScan(const platform::Defaults& store);
void setLastScan(platform::Defaults& store, std::optional<platform::TimePoint> when);

// True without a last scan, else when at least a week has passed (a last
// scan in the future: false).
bool isDue(platform::TimePoint now, std::optional<platform::TimePoint> last);
bool isDue(std::optional<platform::TimePoint> last);  // now

}  // namespace Preferences

// Whether a run has a vault destination: only outside demo mode, and only
// when the vault app is installed (platform/VaultApp.h). The app's start
// decides it once, from its own launch flags, and makes the destination then;
// the vault client owns the destination itself.
namespace VaultMove {
bool hasDestination(bool demo, bool vaultAppInstalled);
}  // namespace VaultMove
