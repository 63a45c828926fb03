#pragma once
// A fast physical walk that sums regular files, relative to directory
// descriptors (one fstatat per entry that may be a file, none for folders
// the directory entry already names as folders).

#include <cstdint>
#include <string>

namespace projects::detail {

enum class Measure { logical, allocated };

// The sum over the regular files strictly below the folder `path` (a link
// there gives 0). Links below it are never followed; folders that
// cannot be opened add nothing; a file with several names below the folder
// adds once, as moving the folder frees it once.
std::int64_t sumBelow(const std::string& path, Measure measure);

}  // namespace projects::detail
