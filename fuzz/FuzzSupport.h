#pragma once
// Shared by the fuzz targets: the input as text, a private scratch folder for
// targets whose parser reads files, and a check that stops the run loudly.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A 0700 folder of this run's own under $TMPDIR, made once and removed at exit.
const std::string& scratch();

// Writes `bytes` to `name` in the scratch folder and returns its path.
std::string scratchFile(const std::string& name, std::string_view bytes);

// A property every input must keep; its failure is a finding like a crash.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
