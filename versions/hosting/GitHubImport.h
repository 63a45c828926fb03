#pragma once
// GitHub repositories into the vault, in the two forms the tools offer:
// importOne keeps a git repository in the vault with a working clone beside
// it (git-remote-ostrel), migrate turns the history into a versions project
// and keeps GitHub's issues, pull requests and releases in its
// ".ostrel/github.json" (ostrel-git). Both begin with one mirror clone in the
// run's work folder; only branches and tags travel on, never the pull-request
// refs a mirror also holds. Nothing on GitHub is changed.
//
// The token reaches git only through the environment variable
// OSTREL_GITHUB_TOKEN, read by an inline credential helper that replaces the
// user's own and answers GitHub's origin only; it is never in an argument, a
// sentence or a file.
//
// What a failure leaves: importOne, from the vault import on, the vault
// repository; from the working clone on, the folder wired as far as it got.
// migrate, from its folder on, the folder and the project with whatever
// versions were sent. Nothing is rolled back; the next import takes the next
// free names.

#include "platform/Result.h"
#include "versions/hosting/GitHub.h"
#include "versions/projects/Migrate.h"
#include "versions/projects/Project.h"
#include "versions/store/VaultGit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VaultGitFiles {

// The folder joined with the name, or with "name 2", "name 3", ... when an
// entry of that name (compared lower-cased) exists. Makes nothing.
std::string freeName(const std::string& name, const std::string& folder);

}  // namespace VaultGitFiles

namespace Import::GitHub {

// The working clone's folder. Says its progress through `progress`.
platform::Result<std::string> importOne(const Repo& repository, const std::string& token, const std::string& into,
                                        const VaultGit& vault, const Seams& seams, const ProgressText& progress = {});

struct Migrated {
    std::string folder;
    Migrate::Report report;
    std::vector<std::string> kept;  // "issues", "pulls", "releases" that were written, ascending
};

platform::Result<Migrated> migrate(const Repo& repository, const std::string& token, const std::string& into,
                                   const std::shared_ptr<const VaultGit>& vault, const Seams& seams,
                                   const std::function<void(const std::string&)>& progress = {});

// The mirror clone of the repository in the work folder; its path. The clone
// address must be on the GitHub the seams name (sameHost in platform/Http.h):
// a listing can name any address, and the token goes where the clone goes.
// The credential helper answers that one origin only, so a redirect elsewhere
// gets nothing either. Fails otherwise with "GitHub gave <owner/name> a clone
// address that isn't on GitHub: <address>. Nothing was fetched."
platform::Result<std::string> mirror(const Repo& repository, const std::string& token, const Seams& seams);

}  // namespace Import::GitHub
