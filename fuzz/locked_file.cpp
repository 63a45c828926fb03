// Locked files as they come down from the vault.
#include "FuzzSupport.h"

#include "vault/crypto/VaultCrypto.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed key makes a saved input behave the same in a later run.
    static const VaultCrypto::Bytes keyBytes(32, 9);
    static const auto key = *VaultCrypto::SymmetricKey::fromBytes(keyBytes);
    const std::string source = fuzz::scratchFile("in.locked", fuzz::text(data, size));
    // Each input uses this same path, so it is unlinked after the call to keep one input's output
    // from the next.
    const std::string target = fuzz::scratch() + "/out";
    (void)VaultCrypto::unlockFile(source, target, "0f8fad5b-d9cb-469f-a165-70867728950e", key);
    ::unlink(target.c_str());
    return 0;
}
