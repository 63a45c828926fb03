#pragma once
// Installing an offered update: download the feed's archive, prove it (its
// SHA-256 against the feed, then the maker's Ed25519 signature), unpack it
// with `unzip` in a private 0700 staging folder, put the new install folder
// in place of the running one, and start the new program in this process
// (exec). The install folder on disk changes only after both proofs have
// passed and the unpacked tree has been checked; every failure leaves the
// running version as it was and removes the staging folder, and so does a
// successful install.
//
// An install folder is the folder holding bin/<program> that the install
// step made for the app alone (<prefix>/lib/ostrel-zoru; <prefix>/bin holds
// links into it). The install step writes `manifest` into it, the list of
// everything it put there, and `version.json`, the build's version and
// build number. Only such a folder is ever replaced: one without its list,
// one holding anything the list does not name, and one that is or holds a
// place of the user's (home, the XDG data, config, state and cache homes)
// or of the system (/, /usr, /usr/local, ...) is refused. The folder it
// replaces is kept beside it as <folder>.previous (an earlier one goes to
// the Trash), never deleted.
//
// Everything here blocks; the app runs it off the GUI thread.

#include "app/shell/UpdateFeed.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// What went wrong, one kind per failure sentence of the dialog.
enum class FailureKind { download, mismatch, replace, notSigned, notNewer };

struct Failure {
    FailureKind kind = FailureKind::download;
    std::string detail;  // the system's reason, for `replace`
};

// The sentence shown under "The update didn't install".
std::string failureText(const Failure& failure);
std::string failureTitle();

struct Installation {
    std::string installFolder;
    std::string program = "ostrel-zoru";   // bin/<program> marks the install folder
    std::string makerKey;                  // 32 raw bytes
    platform::ProcessRunner* runner = &platform::systemRunner();  // runs unzip
    // The running build: an archive whose own version file names a build
    // that is not greater is refused, whatever the feed says.
    std::string version;
    std::string build = "0";
    // The user's places, which an install folder may never be or hold; its
    // data home also finds the Trash.
    platform::Environment places = platform::environment();
};

// The two files the install step writes into the install folder.
inline constexpr std::string_view manifestName = "manifest";
inline constexpr std::string_view versionFileName = "version.json";

// A version file: {"version": "1.4", "build": "57"} (the build a text or a
// whole number). Nothing when it is not one.
struct BuildVersion {
    std::string version;
    std::string build;
};
std::optional<BuildVersion> decodeVersionFile(std::string_view text);

// The archive streamed into a new file at `path` (never over another, and
// never held whole in memory). Only https addresses, or local ones
// (isLocal), are fetched; an answer other than 200, no answer, more than
// `limit` bytes or a write that failed is a download failure, and what was
// written stays for the caller to remove.
inline constexpr std::uint64_t archiveLimit = std::uint64_t{1} << 30;
platform::Status download(const Feed& feed, const std::string& path, std::stop_token stop = {},
                          std::uint64_t limit = archiveLimit);
// Installs an archive at hand; nothing when the new version is in place.
std::optional<Failure> install(const Feed& feed, std::string_view archive, const Installation& where);
// Downloads the archive into a private folder, proves it there (its digest
// and signature are checked on the very file that is unpacked) and installs it.
std::optional<Failure> downloadAndInstall(const Feed& feed, const Installation& where, std::stop_token stop = {});

// Nothing when every entry of the zip archive is a plain file or folder
// whose name stays inside the folder it is unpacked into (no "..", no
// leading "/", no "\\"); else the failure: an archive that does not read
// as a zip is not the maker's (notSigned), an unsafe entry is refused with
// its name (replace). Read from the central directory, which unzip follows.
std::optional<Failure> unsafeEntry(std::string_view zip);

// The install folder of a program at `executable` (<folder>/bin/<program>).
std::string installFolderOf(const std::string& executable);
// Why `folder` is not the app's own to replace (see above), as the end of
// "Couldn't replace the app: ..."; nothing when it is.
std::optional<std::string> notOwnFolder(const std::string& folder, const std::string& program,
                                        const platform::Environment& places);
// Why this user cannot replace the install folder (not its own, or a folder
// it may not change); nothing when an update can be installed.
std::optional<std::string> cannotReplace(const Installation& where);
// Removes the half-made copies beside an own install folder that an update
// cut short left (<folder>.update-XXXXXX). The kept previous install stays.
void sweepLeftovers(const std::string& folder);
std::string previousFolderOf(const std::string& folder);

// Starts the program at `executable` in this process with the arguments
// (argv[0] is the executable itself). Returns only when exec failed, with
// its errno; descriptors opened without close-on-exec stay open in the new
// program, so the caller closes what the new instance must own (its single
// instance socket) first.
int relaunch(const std::string& executable, const std::vector<std::string>& arguments);

}  // namespace update
