#pragma once
// What the app knows about itself and the places it works in, and what it
// keeps in its general defaults store: this computer's running total of bytes
// freed and the last archive destination.

#include "language/ZoruSync.h"
#include "platform/Defaults.h"
#include "platform/Places.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace AppConfig {

inline constexpr std::string_view appName = "Ostrel Zoru";
inline constexpr std::string_view bundleID = "com.ostrel.zoru";
inline constexpr std::string_view appleTeamID = "Q7KX3WM5TN";
inline constexpr std::string_view serverAppTag = "zoru";
inline constexpr std::string_view githubAppSlug = "ostrel-code";

// Settings with built-in defaults: the standard defaults' "website" and
// "githubClientID" when they hold a text, else the built-in value. The web
// site receives the account's sign-in, so a stored address counts only when
// it is https (or plain http to this computer, for the local emulators).
inline constexpr std::string_view websiteKey = "website";
inline constexpr std::string_view githubClientIDKey = "githubClientID";
inline constexpr std::string_view builtInWebsite = "https://ostrel.com";
inline constexpr std::string_view builtInGithubClientID = "Iv1.7a3c9e2f5b8d4a61";
// Each takes the app's general store from the caller.
std::string website(const platform::Defaults& standard);  // an https origin without a trailing slash
std::string githubClientID(const platform::Defaults& standard);
// The web site's host name, as the sign-in view's tips name it.
std::string websiteDomain(const platform::Defaults& standard);

// Home folders that are never projects, compared exactly (case-sensitive).
const std::set<std::string>& homeSkipped();

// The app's folder of data files, as the installed environment has it (demo
// mode moves it into its sandbox). Not created here.
std::string supportFolder();

// The folders where projects usually live that exist, in a fixed order.
std::vector<std::string> usualFolders(const std::string& home = platform::places::home());
// The home folder's own project folders that are not under a usual folder,
// in name order. Hidden folders, links and the skipped names never count.
std::vector<std::string> homeProjects(const std::string& home = platform::places::home());
// The shared Xcode build folder; need not exist.
std::string derivedData(const std::string& home = platform::places::home());

enum class Appearance { light, dark };
// "--light" wins over "--dark", then the standard defaults' "appearance";
// nothing: follow the desktop.
std::optional<Appearance> chosenAppearance(const std::vector<std::string>& arguments,
                                           const platform::Defaults& standard);

}  // namespace AppConfig

namespace AppDefaults {

inline constexpr const char* bytesFreedKey = "bytesFreed";
inline constexpr const char* lastDestinationKey = "lastDestination";

// Each takes the app's general store from the caller: the bundle's defaults
// (the standard defaults, or the demo suite in demo mode).

// Bytes freed on this computer over the life of the app (0 when missing).
std::int64_t freed(const platform::Defaults& store);
// Adds to the total, then tells settings sync through `sync` (the caller's,
// handed down from app/). Call on the main thread.
void noteFreed(platform::Defaults& store, std::int64_t bytes, const ZoruSync::Notes& sync);
// The same for the Trash batch `batch` (its id), which is remembered with its
// bytes so that putting its items back can take them off again.
void noteFreed(platform::Defaults& store, std::int64_t bytes, const std::string& batch, const ZoruSync::Notes& sync);
// Items of `batch` holding `bytes` came back from the Trash: the total loses
// what that batch added and has not given back yet, never more, and never
// goes below zero, and sync is told. A batch that was never counted (an
// archive's original) changes nothing and tells nobody.
void noteBack(platform::Defaults& store, const std::string& batch, std::int64_t bytes, const ZoruSync::Notes& sync);

// The folder chosen last as an archive destination. A folder whose path is
// not UTF-8 cannot be stored in the settings file and is refused.
std::optional<std::string> lastDestination(const platform::Defaults& store);
platform::Status setLastDestination(platform::Defaults& store, const std::string& folder);

}  // namespace AppDefaults
