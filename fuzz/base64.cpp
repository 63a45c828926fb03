// Strict Base64 and sealed boxes: what the vault service and the vault app send.
#include "FuzzSupport.h"

#include "vault/crypto/VaultCrypto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto bytes = VaultCrypto::base64Decode(input))
        fuzz::require(VaultCrypto::base64Encode(*bytes) == input, "strict Base64 has one spelling per value");
    static const VaultCrypto::Bytes keyBytes(32, 7);
    static const auto key = *VaultCrypto::SymmetricKey::fromBytes(keyBytes);
    (void)VaultCrypto::open(input, key, "item:fuzz");
    (void)VaultCrypto::openKey(input, key, "ikey:fuzz");
    return 0;
}
