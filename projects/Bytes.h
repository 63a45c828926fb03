#pragma once
// The one way byte counts become text, and the one way files and folders are
// measured. Nothing here fails: unreadable or missing things measure 0.

#include <cstdint>
#include <string>

namespace Bytes {

// File-style text with decimal units: "Zero KB" below one byte, "1 byte",
// "999 bytes", "1 KB", "1.2 MB", "1.25 GB" (KB whole, MB one decimal, GB and
// up two, trailing zeros dropped). Arabic through the language engine.
std::string text(std::int64_t bytes);

// Logical size of the regular files at or under `path`. No symbolic link is
// followed (a link given as `path` measures 0), unreadable folders count as empty, a file
// with several hard links inside the folder counts once (moving the folder
// frees it once), and the walk crosses into other volumes.
std::int64_t size(const std::string& path);

// Space the regular files at or under `path` really take (st_blocks * 512).
std::int64_t allocated(const std::string& path);

}  // namespace Bytes
