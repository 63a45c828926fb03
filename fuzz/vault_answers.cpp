// One row of the vault service's "items" answer, as the vault client opens
// it: its sealed key and record (which the input can't forge, so they fail
// to open) and everything around them, which is read whatever it holds.
#include "FuzzSupport.h"

#include "vault/VaultSpace.h"
#include "vault/crypto/Keys.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    auto row = nlohmann::json::parse(input, nullptr, false);
    if (row.is_discarded()) return 0;
    static const std::array<std::uint8_t, 32> zeros{};
    static const auto key = *VaultCrypto::SymmetricKey::fromBytes(VaultCrypto::ByteView(zeros.data(), zeros.size()));
    (void)VaultSpace::unlock(row, key, std::nullopt);
    (void)VaultSpace::unlock(row, std::nullopt, key);
    (void)VaultSpace::entry(row, "id", VaultRecord(VaultRecord::Kind::note, "Note", std::nullopt), key);
    if (row.is_object())
        for (const char* name : {"created", "modified", "trashed"})
            if (auto found = row.find(name); found != row.end()) (void)VaultSpace::date(&*found);
    return 0;
}
