/*
 * Decodes the built-in public key from Base64 and checks Ed25519 signatures over a message through
 * OpenSSL. The caller passes the key to `verifies`, which does not fall back on the built-in one.
 * Any failure along the way ends as an empty key or as false.
 */
#include "platform/MakerKey.h"

#include <openssl/evp.h>

#include <memory>

namespace platform::maker {

namespace {

// Standard Base64 of the placeholder key.
constexpr std::string_view kBuiltInKey = "1lDrIrCXkPd0gsZPEZ3eazC60LazQsbCOVUC1JfBAMU=";

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string builtInKey() {
    // EVP_DecodeBlock counts the padding's zero bytes in its length.
    unsigned char raw[kBuiltInKey.size()];
    const int length = EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(kBuiltInKey.data()),
                                       static_cast<int>(kBuiltInKey.size()));
    std::size_t padding = 0;
    // Each '=' stands for one surplus byte: 44 characters decode to 33, and one '=' leaves 32.
    for (auto at = kBuiltInKey.rbegin(); at != kBuiltInKey.rend() && *at == '='; ++at) ++padding;
    if (length < 0 || static_cast<std::size_t>(length) < padding) return {};
    return std::string(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(length) - padding);
}

bool verifies(std::span<const std::uint8_t> key, std::span<const std::uint8_t> signature,
              std::span<const std::uint8_t> message) {
    if (key.size() != keySize || signature.size() != signatureSize) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!publicKey || !context) return false;
    // The digest stays null because Ed25519 does its own hashing, and the whole message goes into
    // a single call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
    // Only 1 means a match; 0 and negative error results both become false.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

bool verifies(std::string_view key, std::string_view signature, std::string_view message) {
    return verifies(bytesOf(key), bytesOf(signature), bytesOf(message));
}

}  // namespace platform::maker
