#include "versions/store/CryptoWarmup.h"

#include <openssl/evp.h>

#include <system_error>
#include <thread>

namespace CryptoWarmup {
namespace {

std::thread warming;

void warm() {
    // Freed at once: the library keeps its own reference to each method.
    EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    EVP_MD_free(EVP_MD_fetch(nullptr, "SHA256", nullptr));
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
