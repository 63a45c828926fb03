#include "versions/store/CryptoWarmup.h"

#include "vault/crypto/Keys.h"
#include "vault/crypto/Primitives.h"

#include <system_error>
#include <thread>

namespace CryptoWarmup {
namespace {

std::thread warming;

void warm() {
    // Through the very functions the vault's answers are opened with: their
    // cipher is fetched once, in a function's static, so a first real use
    // that comes while this one is still under way waits for it rather than
    // building every method a second time beside it.
    const VaultCrypto::SymmetricKey key;
    (void)VaultCrypto::Primitive::aesGcmSeal(key, VaultCrypto::Primitive::Nonce{}, {}, {});
    (void)VaultCrypto::Primitive::sha256({});
}

}  // namespace

void start() {
    if (warming.joinable()) return;
    try {
        warming = std::thread(warm);
    } catch (const std::system_error&) {
        // No thread to be had: the first real use pays, as it always did.
    }
}

void finish() {
    if (warming.joinable()) warming.join();
}

}  // namespace CryptoWarmup
