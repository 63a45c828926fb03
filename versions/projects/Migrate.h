#pragma once
// A local git repository's history brought into a versions project: every
// commit reachable from a branch or a tag becomes one version with the same
// files, parents (as far as they were brought in), author, author time and
// message, and the origin {"git": <commit>}. Branches and tags become the
// project's names (no remote-tracking, stash, notes or other refs), git's
// current branch its head, and everything is sent to the vault in one change.
//
// git is read by three children: for-each-ref for the refs, one `git log`
// for the commits' order, parents and file changes, and one
// `git cat-file --batch` for every commit object and every distinct content.
// Author, time and message come from the commit objects themselves, whose
// sizes git states, so no byte of a message or a name can be taken for a
// separator. A commit whose author line does not read gets the time of
// 1970-01-01 00:00:00 UTC: the same on every import, never the import's own.
//
// Contents go into the project's piece store by the scan's rule (pieces of
// Model::chunkSize, none for an empty file; a link's target as its one
// piece), so a folder attached afterwards shows no difference from its version.

#include "platform/Result.h"
#include "versions/projects/Project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Migrate {

struct Change {
    std::string mode;    // destination mode, six octal digits
    std::string blob;    // destination blob
    std::string status;  // git's status letter(s)
    std::string path;    // precomposed (NFC)

    bool operator==(const Change&) const = default;
};

struct Commit {
    std::string sha;
    std::vector<std::string> parents;  // git's order
    std::vector<Change> changes;       // against the first parent (nothing for a root)

    bool operator==(const Commit&) const = default;
};

struct Report {
    std::int64_t versions = 0;
    std::int64_t branches = 0;  // branches that point at a version
    std::int64_t tags = 0;      // tags that point at a version
    std::int64_t files = 0;     // distinct contents read from git
    std::int64_t bytes = 0;     // their total size
    std::vector<std::string> skipped;  // submodule paths, each once, in the order met
};

// Branch and tag refs whose object is (or, for an annotated tag, leads to) a
// commit: full ref name -> commit.
platform::Result<std::map<std::string, std::string>> commitRefs(const std::string& folder);

// The commits reachable from `tips`, parents before children, as `git log`
// gives them. Fails with "git couldn't read the history of <name>.".
platform::Result<std::vector<Commit>> commits(const std::string& folder, const std::vector<std::string>& tips);

// The whole history into `project`, which must exist. Progress: "Reading the
// git history", "Reading version <n> of <m>" every 50, "<v> versions, <f>
// files, <size>", then the send's own lines. Fails with "<name> has no
// commits yet, so there's nothing to bring in.", "git stopped answering.",
// "git couldn't find <sha>." and the store's and the send's failures; nothing
// is sent before every version is made.
platform::Result<Report> history(const std::string& folder, versions::Project& project, const ProgressText& progress = {});

}  // namespace Migrate
