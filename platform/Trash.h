#pragma once
// The desktop Trash, as the freedesktop.org Trash specification lays it out, so
// that file managers and trash-cli see (and can restore) what we put there.
//
//   home trash:   $XDG_DATA_HOME/Trash/{files,info}
//   other mounts: $topdir/.Trash/$uid (a sticky, non-link .Trash made by the
//                 administrator) else $topdir/.Trash-$uid (made on demand)
//
// An item goes in by reserving info/<name>.trashinfo with O_EXCL (which is what
// makes the name ours against other programs trashing at the same moment) and
// then renaming it to files/<name> without replacing anything. Nothing is ever
// copied: an item on a mount without a usable Trash stays where it is.

#include "platform/Result.h"

#include <optional>
#include <string>

namespace platform::trash {

// Error codes carried in Error::code besides errno values.
inline constexpr int noTrashHere = -1001;   // no usable Trash on the item's mount
inline constexpr int notInTrash = -1002;    // the path does not lie inside a Trash

// Moves the item at `path` (a file, a folder or a symbolic link, which is moved
// as a link) into its Trash and returns where it now is: <trash>/files/<name>.
Result<std::string> moveToTrash(const std::string& path, const std::string& dataHome);

// True when `path` lies below the files/ folder of a Trash: the home trash of
// `dataHome`, or a .Trash/$uid or .Trash-$uid folder at the top of a mount.
// Symbolic links in the path's folders are resolved first, so a link inside the
// Trash that points elsewhere never makes an outside path look trashed; the last
// component itself is not followed (a trashed link is the link).
bool isInsideTrash(const std::string& path, const std::string& dataHome);

// For an item directly in a Trash's files/ folder: its info/<name>.trashinfo.
std::optional<std::string> infoFileOf(const std::string& inTrash, const std::string& dataHome);

// The original location that the item's .trashinfo records (Path=, decoded and
// made absolute); nothing when there is no readable, well-formed info file.
std::optional<std::string> originalOf(const std::string& inTrash, const std::string& dataHome);

// Moves a trashed item to `original` (never replacing anything there; parent
// folders are made) and then removes its .trashinfo. Refuses paths outside a Trash.
Status restore(const std::string& inTrash, const std::string& original,
               const std::string& dataHome);

// Removes a trashed item for good (links are removed, never followed) and then
// its .trashinfo. Refuses paths outside a Trash.
Status erase(const std::string& inTrash, const std::string& dataHome);

// The text of a .trashinfo file for `original` deleted at local time `when`
// (seconds since 1970): "[Trash Info]", Path= percent-encoded, DeletionDate=.
std::string infoText(const std::string& original, long long when);

// Percent-encoding of a path as the Trash specification wants it (RFC 2396
// escaping; "/" and unreserved characters stay), and its inverse.
std::string encodePath(const std::string& path);
std::optional<std::string> decodePath(const std::string& text);

}  // namespace platform::trash
