#pragma once
// A change description in a compact binary form, for this computer's own
// cache of decoded histories: read back many times faster than its JSON text,
// which on a history of thousands of versions was most of what a command
// spent before doing anything. It never travels and nothing else reads it;
// `layout` changes whenever the form does.
//
// Lengths and counts are unsigned LEB128; 64-bit integers and the time (its
// IEEE bits) are 8 bytes, little-endian; an optional value is a byte 0 or 1
// before it. Reading is bounded by the bytes given at every step: damaged or
// foreign bytes read as nothing, never as a partial description.

#include "versions/store/ChangeMeta.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace StoreBinary {

inline constexpr std::uint32_t layout = 1;

// The description's compact form, appended to `out`.
void append(std::string& out, const ChangeMeta& meta);

// The description whose compact form is exactly `bytes`; nothing when the
// bytes end early, run on past it, or hold a value no description has.
std::optional<ChangeMeta> changeMeta(std::string_view bytes);

// The same, with the versions put in `versions` by id as they are read (a
// later one of an id replacing the earlier) and the answer's left empty:
// a long history is never held twice over. `versions` is emptied first, and
// on nothing it may hold some of the versions read before the fault.
std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::map<std::string, Version>& versions);

}  // namespace StoreBinary
