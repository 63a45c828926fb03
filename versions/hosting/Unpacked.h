#pragma once
// The unpacked-changes file of a git directory: "<git dir>/ostrel/<repository
// label>.unpacked", one lower-case change id and a line feed per change whose
// bundle the directory already holds. The helper skips those changes when it
// fetches; an import writes the file whole with the one change it sent.
// Lines that are not change ids are passed over when reading.

#include "platform/Result.h"

#include <set>
#include <string>
#include <string_view>

namespace Unpacked {

std::string file(std::string_view gitDir, std::string_view label);

// The ids listed; none when the file is missing or unreadable.
std::set<std::string> read(std::string_view gitDir, std::string_view label);

// Adds one id at the end, making the folder and the file when needed.
platform::Status add(std::string_view gitDir, std::string_view label, std::string_view change);

// Replaces the file, atomically, with exactly this one id.
platform::Status writeOnly(std::string_view gitDir, std::string_view label, std::string_view change);

}  // namespace Unpacked
