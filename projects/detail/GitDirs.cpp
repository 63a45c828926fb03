/*
 * Reads ".git" first and "commondir" second, resolving links at both steps, so work trees of one
 * repository arrive at the same commonDir.
 */
#include "projects/detail/GitDirs.h"

#include "platform/Files.h"
#include "projects/detail/Text.h"

namespace projects::detail {
namespace {

namespace files = platform::files;

// A path git wrote into one of its files, relative to `base` unless absolute.
std::string pathIn(const std::string& base, const std::string& written) {
    if (!written.empty() && written[0] == '/') return files::resolved(written);
    return files::resolved(files::join(base, written));
}

}  // namespace

std::optional<GitDirs> gitDirsOf(const std::string& folder) {
    const std::string dotGit = files::join(folder, ".git");
    std::string gitDir;
    if (files::isDirectory(dotGit)) {
        gitDir = files::resolved(dotGit);
    } else {
        const auto text = files::readFile(dotGit);
        if (!text || text->rfind("gitdir:", 0) != 0) return std::nullopt;
        // The 7 skips "gitdir:", and trimming drops the space and line end that would spoil the
        // path.
        gitDir = pathIn(folder, trimmed(std::string_view(*text).substr(7)));
        if (!files::isDirectory(gitDir)) return std::nullopt;
    }
    // Without a usable "commondir" both fields name the same folder.
    std::string common = gitDir;
    if (const auto text = files::readFile(files::join(gitDir, "commondir"))) {
        const std::string written = trimmed(*text);
        // Relative to gitDir, not to the work tree: "../.." in /r/.git/worktrees/w gives /r/.git.
        if (!written.empty()) common = pathIn(gitDir, written);
    }
    return GitDirs{gitDir, common};
}

}  // namespace projects::detail
