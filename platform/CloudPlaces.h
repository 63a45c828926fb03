#pragma once
// Where cloud drives keep the user's files on this desktop. The cloud-drive
// finder is written against a Mac home folder's layout; this is the one place
// that says what each of those places is here:
//
//   Mac place (relative to home)                   here
//   Library/Mobile Documents/com~apple~CloudDocs   no counterpart: kept as written, so not found
//   Library/Mobile Documents                       no counterpart: kept as written
//   Library/CloudStorage                           no counterpart: kept as written (no desktop
//                                                  file-provider folder exists on Linux)
//   Dropbox                                        ~/Dropbox (the Dropbox client's own default)
//   Google Drive                                   ~/Google Drive (third-party sync clients)
//   OneDrive                                       ~/OneDrive (the OneDrive client's default)
//
// A place kept as written is looked for under home like any other, so a
// folder that happens to exist there is still found; on an ordinary desktop
// it is simply absent.

#include <string>
#include <string_view>

namespace platform::cloudplaces {

inline constexpr std::string_view iCloudDrive = "Library/Mobile Documents/com~apple~CloudDocs";
inline constexpr std::string_view mobileDocuments = "Library/Mobile Documents";
inline constexpr std::string_view cloudStorage = "Library/CloudStorage";
inline constexpr std::string_view dropbox = "Dropbox";
inline constexpr std::string_view googleDrive = "Google Drive";
inline constexpr std::string_view oneDrive = "OneDrive";

// The absolute place of one of the places above for the user whose home is
// `home`. Any other relative place is taken as written.
std::string locate(std::string_view macPlace, const std::string& home);

// Whether the place has a real counterpart on this desktop (false: kept as
// written only so that the finder's order and rules stay the same).
bool hasCounterpart(std::string_view macPlace);

}  // namespace platform::cloudplaces
