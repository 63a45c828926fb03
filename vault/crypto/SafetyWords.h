#pragma once
// Four words that two people can read to each other to check that they see
// the same public keys of a person.

#include "vault/crypto/Keys.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace SafetyWords {

// The 256 words, in their stored order (VaultLabels::safetyWordList split once).
const std::vector<std::string_view>& list();

// SHA-256 of "OV1 safety", the key-agreement key and the signing key; the
// digest's first four bytes pick the words, in order. Words may repeat.
std::array<std::string_view, 4> words(VaultCrypto::ByteView agree, VaultCrypto::ByteView sign);

}  // namespace SafetyWords
