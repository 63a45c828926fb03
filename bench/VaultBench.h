#pragma once
// Small pieces shared by the benchmarks that run against the loopback vault.

#include "testing/VaultServiceEmulator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

// The number after `name` on the command line, else `fallback`.
inline std::size_t argument(int argc, char** argv, const std::string& name, std::size_t fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::size_t(std::strtoull(argv[i + 1], nullptr, 10));
    return fallback;
}

// Bytes the service received through signed git uploads.
inline std::uint64_t uploadedBytes(const testing_support::VaultServiceEmulator& service) {
    std::uint64_t total = 0;
    for (const auto& one : service.requests())
        if (one.path.rfind("/git-upload/", 0) == 0) total += one.bodySize;
    return total;
}

}  // namespace bench
