#pragma once
// Where a work tree's git data lives, read from the files git writes, without
// starting git.

#include <optional>
#include <string>

namespace projects::detail {

struct GitDirs {
    std::string gitDir;     // this work tree's own git folder (HEAD, index)
    std::string commonDir;  // the repository's shared folder (refs, objects, config)
};

// The git folders of the work tree `folder`: its ".git" folder, or the folder
// a ".git" file names ("gitdir: ..."), and that folder's "commondir" when it
// has one. Links resolved. Nothing when neither can be read.
std::optional<GitDirs> gitDirsOf(const std::string& folder);

}  // namespace projects::detail
