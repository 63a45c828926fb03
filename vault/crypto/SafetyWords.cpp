/*
 * Hashes two public keys behind a fixed prefix and picks words from one shared list by the first
 * bytes of the digest. The list is split on first use and then kept, and the views handed out
 * point into the label text, not into copies.
 */
#include "vault/crypto/SafetyWords.h"

#include "vault/crypto/Labels.h"
#include "vault/crypto/Primitives.h"

namespace SafetyWords {
namespace {

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        // With no blank left, find gives npos and substr takes the rest, so the last word needs no
        // trailing blank.
        std::size_t blank = text.find(' ');
        out.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return out;
}

}  // namespace

const std::vector<std::string_view>& list() {
    static const std::vector<std::string_view> words = split(VaultLabels::safetyWordList);
    return words;
}

// The keys are joined in a fixed order, so both readers must pass agree first and sign second to
// get the same words.
std::array<std::string_view, 4> words(VaultCrypto::ByteView agree, VaultCrypto::ByteView sign) {
    std::string head = std::string(VaultLabels::version) + " " + std::string(VaultLabels::safetyWord);
    VaultCrypto::Bytes input(head.begin(), head.end());
    input.insert(input.end(), agree.begin(), agree.end());
    input.insert(input.end(), sign.begin(), sign.end());
    VaultCrypto::Primitive::Digest digest = VaultCrypto::Primitive::sha256(input);
    const std::vector<std::string_view>& all = list();
    // A digest byte runs from 0 to 255 and is used unchecked, so the list must hold at least 256
    // words.
    return {all[digest[0]], all[digest[1]], all[digest[2]], all[digest[3]]};
}

}  // namespace SafetyWords
