#pragma once
// Whether the family's vault app is installed on this desktop: a desktop entry
// "ostrel-vault.desktop" in one of the XDG application folders, or a program
// "ostrel-vault" on PATH.

#include <string>
#include <vector>

namespace platform::vaultapp {

inline constexpr const char* desktopEntry = "ostrel-vault.desktop";
inline constexpr const char* program = "ostrel-vault";

// $XDG_DATA_HOME/applications, then "applications" in each absolute entry of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), in that order.
std::vector<std::string> applicationFolders();

// Looked up afresh on every call.
bool isInstalled();

}  // namespace platform::vaultapp
