#pragma once
// Remembered folder sizes. A size is reused while the folder's stamp (the
// newest modification time of the folder and its direct sub-folders) stays
// exactly the same. Process-wide, guarded by one lock, kept in "Sizes.json"
// in the support folder so that the next launch starts warm.

#include <cstdint>
#include <optional>
#include <string>

namespace SizeCache {

struct Entry {
    std::int64_t size = 0;  // as measured by Bytes::size
    double stamp = 0;       // seconds since 1970, compared exactly
    bool operator==(const Entry&) const = default;
};

// The remembered size when the folder's stamp still matches; else nothing.
std::optional<std::int64_t> cached(const std::string& folder);
// The remembered size, else a fresh measurement that is then remembered.
std::int64_t size(const std::string& folder);
// Largest content-modification time of the folder and its direct
// sub-folders (hidden ones too); unreadable times count as 0.
double stamp(const std::string& folder);
// Writes "Sizes.json" when the entries were loaded in this run.
void save();
// Forgets the in-memory entries; the next lookup loads the file again.
void reset();

// The key of a folder: its standardised path (no link resolved).
std::string key(const std::string& folder);

}  // namespace SizeCache
