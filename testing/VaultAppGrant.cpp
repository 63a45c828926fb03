/*
 * Makes the parts of a URL grant reply: a caller dumps the object from vaultGrant to text, seals
 * that with sealGrant and puts the result into the URL with grantReplyUrl; no state is kept
 * between the steps.
 */
#include "testing/VaultAppGrant.h"

#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultCrypto.h"

#include <stdexcept>

namespace testing_support {

nlohmann::json vaultGrant(std::string_view nonce, std::string_view space, std::string_view server) {
    // 24 bytes fill whole Base64 groups, so the token is 32 characters without padding, 34 with
    // its prefix.
    auto token = VaultCrypto::base64Encode(VaultCrypto::randomBytes(24));
    return nlohmann::json{{"nonce", std::string(nonce)},
                          {"space", std::string(space)},
                          {"server", std::string(server)},
                          {"token", "t-" + token},
                          {"key", VaultCrypto::base64Encode(VaultCrypto::SymmetricKey::random().view())}};
}

std::string sealGrant(std::string_view grantText, const VaultCrypto::X25519PublicKey& appKey,
                      std::string_view app) {
    auto sealed = VaultCrypto::sealTo(VaultCrypto::viewOf(grantText), appKey, VaultLabels::grantInfo(app));
    if (!sealed.ok()) throw std::runtime_error("the grant could not be sealed to that key");
    return *sealed;
}

std::string grantReplyUrl(std::string_view replyScheme, std::string_view sealed, std::string_view host) {
    return std::string(replyScheme) + "://" + std::string(host) + "?grant=" + std::string(sealed);
}

}  // namespace testing_support
