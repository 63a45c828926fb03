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
#include <vector>

namespace StoreBinary {

inline constexpr std::uint32_t layout = 2;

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

// A version left in its compact form: its id and the whole form, both views
// into the bytes read.
struct Framed {
    std::string_view id;
    std::string_view form;
};

// The same again, with each version's id and form in `versions`, in the
// order written, and none of them read: what is in a form is known to be
// whole only once version() has read it. `versions` is emptied first.
std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::vector<Framed>& versions);

// The same, with the pack's rows left in their form too, in `pack`, known
// to read (packRows); the answer's pack is left empty.
std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::vector<Framed>& versions, std::string_view& pack);
// The rows of a pack form as that gives it; nothing for anything else.
std::optional<std::vector<PackEntry>> packRows(std::string_view form);

// The version whose form (as Framed gives it) is exactly `form`; nothing
// when it is not one.
std::optional<Version> version(std::string_view form);

// A manifest's entries in the same form, in key order.
void append(std::string& out, const Manifest& manifest);
// The manifest whose form is exactly `bytes`; nothing for anything else.
std::optional<Manifest> manifest(std::string_view bytes);

}  // namespace StoreBinary
