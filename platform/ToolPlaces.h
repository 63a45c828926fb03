#pragma once
// Where developer tools keep their caches on this desktop. Tables of tool
// places are written as the tools lay them out under a Mac home folder; this
// is the one place that maps them to their Linux counterparts:
//   Library/Caches/<x>  ->  $XDG_CACHE_HOME/<x>   (default ~/.cache/<x>)
//   Library/Caches/Yarn ->  $XDG_CACHE_HOME/yarn  (Yarn's own name on Linux)
//   Library/pnpm/<x>    ->  $XDG_DATA_HOME/pnpm/<x> (default ~/.local/share/pnpm/<x>)
// Every other place stays as written, relative to home (a place with no
// Linux counterpart is then simply not found).

#include <string>
#include <string_view>

namespace platform::toolplaces {

// The absolute place of `relative` for the user whose home is `home`: under
// the installed environment's cache and data folders when `home` is its home,
// else under the default folders below `home`.
std::string locate(std::string_view relative, const std::string& home);

// The home-relative form of the place under the default XDG folders
// (".cache/pip" for "Library/Caches/pip"); `relative` itself when unmapped.
std::string defaultRelative(std::string_view relative);

}  // namespace platform::toolplaces
