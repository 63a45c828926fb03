#pragma once
// Frees clutter folders safely. Between the scan that measured a folder and the
// user's confirmation the folder may have changed, or a running program may have
// started using it, so every folder is checked again right before it is moved;
// what passes goes to the Trash as one journalled batch.

#include "cleanup/Journal.h"
#include "platform/Process.h"
#include "projects/Project.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Cleaner {

// One open file of a running program.
struct Usage {
    std::string path;     // absolute path of the open file
    std::string program;  // the program's name
    bool operator==(const Usage&) const = default;
};

// Programs whose open files never count as use.
const std::set<std::string>& systemHelpers();

// lsof gets this long before it is stopped; its answer is then empty.
inline constexpr std::chrono::seconds lsofTimeout{30};

// The folder is still there, a real folder (not a link) and still the same kind
// of clutter; a worktree must also still be clean (nothing uncommitted or
// untracked).
bool stillClutter(const Clutter& item);

// The rows of lsof's field output ("-Fcn"), in output order, names with
// lsof's escapes undone. Names that are not absolute paths, system files and
// system helpers' files are left out. A name holding "^" and a letter gives a
// second row with that pair read as the control byte lsof may have meant.
std::vector<Usage> parseLsof(std::string_view output);

// Open files of running programs, from one lsof run; empty when lsof is missing,
// fails or runs past its time-out.
std::vector<Usage> usage(platform::ProcessRunner& runner);
// The paths of usage(), in the same order.
std::vector<std::string> inUse(platform::ProcessRunner& runner);

// Some busy path is the folder or lies inside it. Symbolic links are resolved
// on both sides, so a folder reached through a link still counts as used.
bool isInUse(const std::string& folder, const std::vector<std::string>& busy);

// The program holding the most open files in the folder (the first to reach
// that count in listing order on a tie); nothing when none does.
std::optional<std::string> usedBy(const std::string& folder, const std::vector<Usage>& usage);

// One line in the interface language on why the folder is safe to remove.
std::string reason(const Clutter& item);

// Drops repeated folders, checks each folder again, drops those no longer
// clutter or in use, and moves
// the rest to the Trash (through `mover`) as one batch. Nothing left: a
// ChangeError. A failing move passes on its error after the items moved so far
// were journalled. `busy`: the paths other programs have open (inUse()), asked
// by the caller.
platform::Result<TrashBatch> freeUp(Trasher& mover, const std::vector<Clutter>& items, const std::string& title,
                                    const std::vector<std::string>& busy);

// The same, keeping what moved when a later move failed (Journal::trashSome);
// nothing left to move: an empty batch and the ChangeError.
Journal::Partial freeUpSome(Trasher& mover, const std::vector<Clutter>& items, const std::string& title,
                            const std::vector<std::string>& busy);

}  // namespace Cleaner
