#pragma once
// "Move to Vault": folders leave this computer only once their copy in the
// vault has been proven. Each folder is packed into one zip whose SHA-256 is
// noted, stored in the vault, read back into a temporary folder and hashed
// again; only when every folder has been proven this way do the originals go
// to the Trash, as one journal batch, so Undo brings them back.
//
// Nothing is left half-recorded: a copy that was stored but could not be
// proven (it read back different, could not be read back, or the move was
// stopped after storing it) is taken out of the vault again before the move
// ends, and its original stays. A stop during the upload leaves a row the
// vault never lists. Copies proven before a failure stay in the vault; their
// originals stay too, since the originals move only all together.
//
// The destination is the app's one vault connection (the composition root owns
// it and hands it in; none in demo mode or without the vault app). The move
// blocks the calling thread for its whole run: call it from a worker, never
// the GUI thread. `step` runs on that worker.
//
// The work folder is the temporary folder + "Ostrel Zoru to Vault <UUID>",
// mode 0700, holding at most one archive and one read-back copy at a time;
// it is removed however the move ends.

#include "cleanup/Journal.h"
#include "platform/Process.h"
#include "platform/Result.h"
#include "projects/Project.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class VaultDestination;

namespace VaultMove {

struct Outcome {
    std::vector<std::string> saved;   // display names of the proven folders, in the order moved
    std::int64_t bytes = 0;           // their measured sizes (not measured counts as 0)
    std::optional<TrashBatch> batch;  // where the originals went; none when nothing moved
};

// A text in the interface language and a fraction from 0 to (never) 1.
using Step = std::function<void(const std::string& text, double fraction)>;

// Prefix of the work folder's name in the temporary folder.
inline constexpr std::string_view workFolderPrefix = "Ostrel Zoru to Vault ";

// Packs `folder` into the zip `archive`, the folder itself as its top entry,
// links stored as links. True when zip ran to a clean end.
bool zipFolder(const std::string& folder, const std::string& archive,
               platform::ProcessRunner& runner, std::stop_token stop = {});

// The error of a copy that read back different from its folder.
platform::Error didNotMatch(const std::string& name);

// The whole move. `title` is the Trash batch's title; `busy` (paths open in
// other programs) and `mover` go unchanged to Cleaner::freeUp; `runner` starts zip. Errors end the move at
// once and carry the user's sentence; a stop gives a stopped error
// (platform::Error::stopped) with the same guarantees.
platform::Result<Outcome> move(VaultDestination* destination, const std::vector<Clutter>& folders,
                               const std::string& title, const std::vector<std::string>& busy, Trasher& mover,
                               platform::ProcessRunner& runner, const Step& step = {}, std::stop_token stop = {});

}  // namespace VaultMove
