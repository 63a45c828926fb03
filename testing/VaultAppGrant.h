#pragma once
// The vault app's side of the URL connect handshake, for tests: the grant it
// hands out and the reply URL it opens, sealed to the requesting app's
// one-time public key exactly as the vault app seals it. Only for tests; the
// product never makes a grant.

#include "vault/crypto/Keys.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace testing_support {

// A fresh grant object for `space`: the echoed nonce, the given server, a
// random token and a random 32-byte space key (standard Base64).
nlohmann::json vaultGrant(std::string_view nonce, std::string_view space = "zoru",
                          std::string_view server = "https://vault.example.test/");

// The grant text sealed to `appKey` with the grant info for `app`, as the
// Base64 text the reply carries.
std::string sealGrant(std::string_view grantText, const VaultCrypto::X25519PublicKey& appKey,
                      std::string_view app = "zoru");

// "<replyScheme>://vault?grant=<sealed>", the Base64 left as it is (its "+",
// "/" and "=" are legal in a query), as the vault app's URL components write it.
std::string grantReplyUrl(std::string_view replyScheme, std::string_view sealed,
                          std::string_view host = "vault");

}  // namespace testing_support
