/*
 * Converts between bytes and padded Base64 through OpenSSL's block functions, with decode using
 * encode to check its own result.
 */
#include "family/core/Base64.h"

#include <openssl/evp.h>

namespace family::base64 {

std::string encode(const void* bytes, std::size_t size) {
    // Every started group of 3 bytes gives 4 characters, so 4 bytes give 8. OpenSSL's closing NUL
    // lands on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  static_cast<const unsigned char*>(bytes), static_cast<int>(size));
    out.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
    return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    std::size_t padding = 0;
    // OpenSSL counts padding as zero bytes: "TQ==" reports 3, less 2 leaves 1.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(static_cast<std::size_t>(written) - padding);
    // Refuses stray bits: "TR==" decodes to the same byte as "TQ==".
    if (encode(out.data(), out.size()) != text) return std::nullopt;
    return out;
}

}  // namespace family::base64
