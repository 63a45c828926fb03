#pragma once
// Finds project folders under a set of roots: a bounded, depth-first walk that
// stops at the first folder that looks like a project and never descends into
// it. Pure function over the file system; nothing survives a call.

#include "platform/Places.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ProjectFinder {

// Folder names the walk never descends into, compared exactly. Names that
// begin with "." are skipped anyway; they stay here as declared.
inline constexpr std::array<std::string_view, 15> neverOpened = {
    ".git",   ".Trash", "node_modules", "Pods",   "DerivedData",
    "__pycache__", ".build", ".next",   ".nuxt",  ".turbo",
    ".parcel-cache", ".svelte-kit", ".gradle", ".venv", "venv"};

using Found = std::function<void(const std::string& folder)>;
using Stop = std::function<bool()>;

// Project folders under `roots` down to `depth` levels below each root (a root
// is level 0), depth-first, roots in the given order, children sorted by their
// normalised Unicode scalar values. Each folder is returned as reached (not
// resolved). `found` is called on this thread before the walk goes on; `stop`
// is asked before each folder. `home` decides which Library folder is never
// entered.
std::vector<std::string> find(const std::vector<std::string>& roots, int depth = 5,
                              const std::string& home = platform::places::home(), const Found& found = {},
                              const Stop& stop = {});

// The key under which a folder counts as seen: its standardised path with
// every symbolic link resolved. Letter case is kept: on a case-sensitive disk
// "App" and "app" are two folders.
std::string visitKey(const std::string& folder);

}  // namespace ProjectFinder
