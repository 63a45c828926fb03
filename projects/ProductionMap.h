#pragma once
// What production depends on in one project: its deploy and CI files and the
// services they name, the branches that may be live, the entry points, and
// the files that are live and so never proposed as unused. The reader only
// reads: it runs read-only git questions and reads project files as bounded,
// untrusted text, never anything outside the project folder.

#include "projects/Project.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A plain value; the default value is the empty map. Every path in it is
// relative to the project folder, "/" between components, no leading "/" or
// "./".
struct ProductionMap {
    struct LiveBranch {
        std::string name;    // short name, as git lists it
        std::string reason;  // user text in the interface language (see LiveBranches.h)
        bool operator==(const LiveBranch&) const = default;
    };

    std::optional<std::string> defaultBranch{};
    std::vector<LiveBranch> liveBranches{};       // in the order git lists local branches
    std::vector<std::string> deploysWith{};       // service names, each once, first appearance first
    std::vector<std::string> deployFiles{};       // in the order of `files`
    std::vector<std::string> entryPoints{};       // sorted ascending
    std::unordered_set<std::string> liveFiles{};  // never proposed as unused
    std::vector<std::string> files{};             // as ProductionReader::files lists them
    std::int64_t tagCount = 0;
    bool tracedImports = false;  // a JavaScript or Python project: imports were followed
    // Files the import trace reached but could not read to their end (too
    // large, binary or unreadable): their imports are unknown, so while this
    // is not empty the trace is incomplete and "nothing imports it" proves
    // nothing.
    std::vector<std::string> unreadSources{};

    bool isDeployed() const { return !deployFiles.empty(); }
    bool operator==(const ProductionMap&) const = default;
};

namespace ProductionReader {

using FileSet = std::unordered_set<std::string>;

// Every project text file in the insight is read through `read` with this
// limit: a larger file is never loaded.
inline constexpr std::int64_t defaultLimit = 524'288;
// A zero byte among this many first bytes makes a file binary.
inline constexpr std::size_t binaryProbe = 1'024;

// One row of the deploy table: a case-sensitive test on a project-relative
// path and the service the file belongs to.
struct DeployName {
    std::function<bool(std::string_view path)> matches;
    std::string service;
};
// The 20 rows, tried in order; a path takes the first row that matches.
const std::vector<DeployName>& deployNames();
// The service of the first row that matches `path`, or nothing.
std::optional<std::string> deployService(std::string_view path);

// Extensions without the dot, lowercase.
const std::unordered_set<std::string>& sourceExtensions();  // the 9 traced ones
const std::unordered_set<std::string>& textExtensions();    // the 33 read as text by the report

// The whole map of `project` (uses url, hasGit, kinds and git->branch).
// Synchronous, never fails: what cannot be read or asked is missing.
ProductionMap read(const Project& project);

// The project's files: `git ls-files -z` in git's order when the project has
// git and git answers; otherwise a walk of the folder (no links followed,
// ".git" and clutter folders skipped, ".DS_Store" left out), sorted.
std::vector<std::string> files(const Project& project);

// The text of a regular file (a symbolic link is not followed), or nothing
// when it is not a regular file, is larger than `limit` bytes, cannot be read,
// or has a zero byte among its first `binaryProbe` bytes. Invalid UTF-8 is
// replaced by U+FFFD.
std::optional<std::string> read(const std::string& file, std::int64_t limit = defaultLimit);

// Why `read` gave no text: nothing regular there (missing, a folder, a
// link), or a file whose text exists but was not read whole.
enum class Unread { notThere, tooLarge, binary, failed };

// `read` of `relative` inside `folder`, for paths taken from the project
// itself: nothing when `relative` is absolute, has a ".." component, or leads
// outside `folder` through a symbolic link anywhere on its way. `why`, when
// given, says why there is no text.
std::optional<std::string> readInProject(const std::string& folder, std::string_view relative,
                                         std::int64_t limit = defaultLimit, Unread* why = nullptr);

// The part of the last path component after its last ".", as written (empty
// when there is none).
std::string pathExtension(std::string_view path);
// Full Unicode lowercase (root locale), as the predicates compare paths.
std::string lowercased(std::string_view text);

// Path predicates.
// The lowercased extension is a traced source extension or one of the 19
// other languages' source extensions.
bool isSource(std::string_view path);
// The extension as given (callers pass lowercased paths) is data-like: sql,
// dump, bak, archives, csv, databases, logs, media, disk images.
bool isDataLike(std::string_view path);
// Tests and end-to-end suites by folder or file name (case-insensitive).
bool isTest(std::string_view path);
// The path (callers pass it lowercased) is inside a conventional live folder
// (pages/, app/, public/, migrations/, docs/, scripts/, ...) or is a test.
bool conventionLive(std::string_view path);

// The first components of the files in sub-folders that `text` names as a
// folder: preceded by a quote, "=", ":", white space, "/" or ".", and
// followed by an optional "/" and a quote, white space, "," or "]".
std::unordered_set<std::string> namedFolders(std::string_view text,
                                             const std::vector<std::string>& files);

}  // namespace ProductionReader

#include "projects/EntryPoints.h"   // IWYU pragma: export
#include "projects/LiveBranches.h"  // IWYU pragma: export
