#pragma once
// Bringing a git repository that lies on this machine into the vault: a new
// vault repository whose first and only change is one bundle of every branch
// and tag. Wired, the repository then has the remote "ostrel" pointing at it,
// remote-tracking refs for every branch and the unpacked-changes note, so the
// helper's next fetch or push neither downloads nor unbundles that bundle.
//
// Lines for the user leave through the progress callback. What a
// failure leaves: before the vault repository is made, nothing; after it, the
// repository stays (empty when its upload failed, so the next import of the
// folder gets the next free name), and the folder is wired only as far as the
// failing step got. The bundle is written before the vault repository is
// made, so a bundle that fails or is stopped touches nothing. A stop ends the
// git or the upload that runs: a stopped result; stopped during the upload,
// the new repository stays empty as after a failed one.

#include "platform/Result.h"
#include "versions/store/VaultGit.h"

#include <optional>
#include <stop_token>
#include <string>

namespace Import {

// `folder` is any folder of a work tree or a bare repository; `name` is the
// wanted vault name (the folder's last component when none). Fails with
// "<folder> isn't a Git repository.", "<vault name> has no commits yet, so
// there's nothing to import.", "<vault name> is a shallow clone, ..." before
// the vault is touched, "git <verb> <arg> failed." for a git step that
// fails, and with the vault's and the file system's failures.
platform::Result<Repository> local(const std::string& folder, const std::optional<std::string>& name,
                                   bool setRemote, const VaultGit& vault, const ProgressText& progress = {},
                                   std::stop_token stop = {});

}  // namespace Import
