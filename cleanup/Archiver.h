#pragma once
// Checked archives: a project folder becomes a zip file that is proved good
// before it is kept. zip builds the archive in a private work folder from a
// list of names on its standard input; unzip unpacks it again beside it; every
// file of the copy is compared with the project's by SHA-256, every symbolic
// link by its link text and every folder by its existence; only then is the
// zip copied under a free dated name into the destination, and that copy is
// hashed once more. On request the project folder then goes to the Trash as
// one journal batch, so Undo brings it back. Until that step the project
// folder is only read.
//
// A stop asked for between steps or files ends the run with a stopped outcome:
// the work folder and any copy begun in the destination are removed, and the
// project is not touched. A running zip or unzip is ended (as at a time-out).
//
// Clutter folders, linked worktree checkouts, ".DS_Store" files and (unless
// asked) secret-looking files stay out of the zip. Symbolic links inside the
// project are stored as links, never followed.

#include "cleanup/Destination.h"
#include "cleanup/Journal.h"
#include "platform/Ids.h"
#include "platform/Process.h"
#include "platform/Result.h"
#include "projects/Project.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Archiver {

struct Options {
    bool includeSecrets = false;  // secret-looking files go into the zip too
    // Set: after the saved zip is proved, the project goes to the Trash
    // through it. None: the project stays.
    std::shared_ptr<Trasher> trashOriginal{};
    std::stop_token stop{};       // asked between steps and files, and ends a running zip or unzip
};

// What goes into the zip. Paths are relative to the project folder, joined
// with "/", in the order the walk met them.
struct Contents {
    std::vector<std::string> folders;  // empty ones and ".git" with all below it included
    std::vector<std::string> files;    // regular files
    std::vector<std::string> links;    // symbolic links, stored as links
    std::vector<std::string> secrets;  // every secret-looking file found, in or not
    std::int64_t clutterSize = 0;      // bytes of clutter and worktree checkouts left out
    bool operator==(const Contents&) const = default;
};

struct Outcome {
    // The run was stopped: nothing was kept and nothing else below is set.
    // Neither a success to show nor an error.
    bool stopped = false;
    std::string zip{};             // where it was saved
    int fileCount = 0;             // regular files in the zip
    int checkedCount = 0;          // files plus links compared after unpacking
    std::int64_t zipSize = 0;
    std::int64_t leftOutClutter = 0;
    std::vector<std::string> leftOutSecrets{};  // empty when secrets were included
    std::optional<TrashBatch> trashed{};        // only with trashOriginal
};

// Called on the archiving thread with a text in the interface language and a
// fraction from 0 to 1.
using Progress = std::function<void(const std::string& text, double fraction)>;

// The whole run; a ChangeError with the user's sentence when it is refused or
// a check fails, the platform's error when a folder, launch or copy fails.
// `runner` starts zip and unzip.
platform::Result<Outcome> archive(const Project& project, const Destination& destination,
                                 platform::ProcessRunner& runner, const Options& options = {},
                                 const Progress& progress = {});

// Lists the folder (no link followed; unreadable entries skipped).
Contents contents(const std::string& folder, bool includeSecrets);

// Whether a file name (last path component) looks like it holds secrets.
bool isSecret(std::string_view name);

// Folder name + " " + yyyy-MM-dd (local day) + ".zip", made free in the
// destination folder (case-insensitively).
std::string zipName(const std::string& projectFolder, const std::string& destinationFolder,
                    platform::TimePoint date = platform::Clock::now());

// The relative paths whose copy does not match: files by digest, then links by
// link text, then folders by existence. Extra entries in the copy are not
// looked for. `progress` gets (done, of) after the first file, every 25th and
// the last. Once `stop` is asked for, the files left are not compared and
// the answer is incomplete.
std::vector<std::string> verify(const Contents& contents, const std::string& source,
                                const std::string& copy,
                                const std::function<void(int done, int of)>& progress = {},
                                const std::stop_token& stop = {});

// The file's SHA-256 as 64 lower-case hex digits, read 1 MiB at a time;
// nothing when it cannot be opened as a regular file or a read fails (a
// digest of part of a file must never pass for the whole).
std::optional<std::string> sha256(const std::string& file);

// The first name zip and unzip cannot carry: the folder's own name, else the
// first path below it (relative, in walk order) holding a control character
// (a tab, a line feed, ...), which unzip gives back under another name, so
// one file could land on another. Shown with each control character as its
// Unicode picture; nothing when every name is safe.
std::optional<std::string> nameZipCannotKeep(const std::string& folder);

// The programs, as found now: /usr/bin/zip and /usr/bin/unzip, else on PATH.
std::optional<std::string> zipTool();
std::optional<std::string> unzipTool();

}  // namespace Archiver
