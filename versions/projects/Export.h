#pragma once
// Every version of a project out as one git bundle that any git can clone:
// a private bare repository in the run's work folder is filled by
// `git fast-import` from a stream made as git reads it (every distinct
// content once as a blob; every version as a commit that lists all its
// files), the branches and tags are pointed at their commits in the same
// stream, HEAD names the head branch from the repository's start, and
// `git bundle create --all` writes the file. Tags come out lightweight; author
// and committer are the version's author, in +0000.
//
// What goes into the stream as a line is checked first: author names and
// e-mails lose the characters git's identities cannot hold (line breaks,
// NUL, "<" and ">"), and a branch or tag whose name git's ref rules refuse
// (those of `git check-ref-format`) is left out of the bundle and reported,
// so that no name can add a line of its own to the stream.

#include "platform/Result.h"
#include "versions/projects/Project.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Export {

struct Written {
    // "branch <name>" or "tag <name>" for each name left out.
    std::vector<std::string> leftOut;
};

// Writes the bundle; an existing file there goes to the Trash first.
// Progress: "Writing <n> versions for git". Fails with "<name> has no
// versions yet, so there's nothing to export." before anything is made,
// "git fast-import --quiet failed." (also when git stopped reading the stream
// early), "git bundle create failed." and the piece store's failures. A stop ends the git that runs and is taken between
// steps: a stopped result and no bundle (nor part of one) at `file`. A file
// that was there stays unless the stop came while the new bundle was being
// written; it is then in the Trash, where Undo finds it.
platform::Result<Written> bundle(const versions::Project& project, const std::string& file, const ProgressText& progress = {},
                                 std::stop_token stop = {});

// The project's versions, each after all of its parents that the project
// holds; otherwise earliest time first.
std::vector<const Version*> topological(const versions::Project& project);

// A path as the stream writes it: unchanged unless it begins with a double
// quote or holds a line feed; then C-quoted.
std::string quoted(std::string_view path);

// The identity text git accepts for a name or an e-mail.
std::string identity(std::string_view text);

}  // namespace Export
