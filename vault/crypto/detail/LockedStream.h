#pragma once
// The locked-file loops over an open descriptor and a size taken beforehand.
// lockFile/unlockFile open the source and take its size from its attributes;
// tests drive these directly with pipes, which hand out short reads.

#include "platform/Result.h"
#include "vault/crypto/VaultCrypto.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace VaultCrypto::detail {

platform::Status lockStream(int source, std::uint64_t size, const std::filesystem::path& sourcePath,
                            const std::filesystem::path& target, std::string_view fileId,
                            const SymmetricKey& key, const Progress& progress);

platform::Status unlockStream(int source, std::uint64_t total, const std::filesystem::path& sourcePath,
                              const std::filesystem::path& target, std::string_view fileId,
                              const SymmetricKey& key, const Progress& progress);

}  // namespace VaultCrypto::detail
