#pragma once
// The download and build caches developer tools keep in the home folder,
// outside any project. Places are given as the tools keep them on a Mac and
// mapped to this desktop by platform/ToolPlaces.h.

#include "platform/Places.h"
#include "projects/Project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ToolCaches {

struct Known {
    std::string name;     // display name, in the current language
    std::string path;     // relative to home as the table gives it
    std::string rebuild;  // display text only; empty when the tool refills it itself
};

// The 17 known caches, built once, in table order.
const std::vector<Known>& known();

// A cache is offered from this many bytes (inclusive).
inline constexpr std::int64_t threshold = 50'000'000;

// The caches that exist as real folders under `home` and are at least
// `threshold` bytes, as clutter of kind toolCache, largest first (stable).
std::vector<Clutter> find(const std::string& home = platform::places::home());

// Whether `folder` is exactly one of the known cache folders under `home`
// and a real folder, not a symbolic link.
bool isCache(const std::string& folder, const std::string& home = platform::places::home());

// The name of the first known row whose place ends `path`, else its last
// path component. Needs no home, so it names a cache by where it used to be.
std::string name(const std::string& path);

// The first row whose place ends `path`; nullptr when none.
const Known* row(const std::string& path);

// Where a row lives under `home` on this desktop.
std::string location(const Known& row, const std::string& home);

}  // namespace ToolCaches
