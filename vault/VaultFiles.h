#pragma once
// The steps that bring a stored file back onto this computer: download,
// unlock, size check and a name that is free in the target folder.

#include "platform/Result.h"
#include "vault/VaultAPI.h"
#include "vault/VaultSpace.h"

#include <string>
#include <string_view>

namespace VaultFiles {

// Downloads and unlocks a file entry into `folder` and returns the new file's
// path. An entry without file info, or a restored size that differs from the
// recorded one, is VaultError::damaged() and leaves nothing in the folder.
// Progress: 0.6 after the download, 0.6 to 0.95 while unlocking, then 1.0.
// Neither the downloaded locked file nor the plain temporary file outlives the call.
// A stop ends the download, or is taken before unlocking and before the file
// is placed: a stopped result, and nothing in the folder.
platform::Result<std::string> restore(const VaultEntry& entry, const VaultAPI& api, const std::string& folder,
                                      const VaultSpace::Progress& progress = {}, std::stop_token stop = {});

// "/" and ":" become "-", white space is trimmed, and a name that is empty
// or hidden gets "Restored file" in front.
std::string safeName(std::string_view name);

// `name` in `folder`, else "stem 2.ext", "stem 3.ext", ... : the first whose
// lower-cased form is not among the folder's lower-cased names.
std::string freeName(std::string_view name, const std::string& folder);

}  // namespace VaultFiles
