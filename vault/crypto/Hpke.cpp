/*
 * Encrypts one message to a public key and opens it with the private key. Sender and recipient
 * reach the same Diffie-Hellman value from opposite key halves; sharedSecret binds it to both
 * public keys, and keySchedule derives the cipher key and nonce from it and `info`. Opening works
 * only with the same `info` and `aad` as sealing. An ephemeral key must serve one message only:
 * using it again with the same recipient and `info` repeats both key and nonce.
 */
#include "vault/crypto/Hpke.h"

#include <string_view>

namespace VaultCrypto::Hpke {
namespace {

using Primitive::Digest;

constexpr std::string_view versionLabel = "HPKE-v1";
// kem_id 0x0020 (DHKEM(X25519, HKDF-SHA256)), kdf_id 0x0001, aead_id 0x0003.
constexpr std::uint8_t kemSuite[] = {'K', 'E', 'M', 0x00, 0x20};
// Used for the key schedule, while kemSuite marks the shared-secret steps, so the two stages never
// derive from the same labeled input.
constexpr std::uint8_t hpkeSuite[] = {'H', 'P', 'K', 'E', 0x00, 0x20, 0x00, 0x01, 0x00, 0x03};
constexpr std::uint8_t modeBase = 0x00;

void append(Bytes& out, ByteView part) { out.insert(out.end(), part.begin(), part.end()); }

Digest labeledExtract(ByteView suite, ByteView salt, std::string_view label, ByteView ikm) {
    Bytes labeled;
    append(labeled, viewOf(versionLabel));
    append(labeled, suite);
    append(labeled, viewOf(label));
    append(labeled, ikm);
    Digest prk = Primitive::hkdfExtract(salt, labeled);
    // The buffer holds a copy of `ikm`, which is the Diffie-Hellman value in one of the calls.
    wipe(labeled.data(), labeled.size());
    return prk;
}

Bytes labeledExpand(ByteView suite, ByteView prk, std::string_view label, ByteView info,
                    std::uint16_t length) {
    // The output length comes first, high byte first: 32 is 00 20 and 12 is 00 0c. Asking for
    // another length therefore changes the whole output instead of just cutting it.
    Bytes labeled{std::uint8_t(length >> 8), std::uint8_t(length & 0xff)};
    append(labeled, viewOf(versionLabel));
    append(labeled, suite);
    append(labeled, viewOf(label));
    append(labeled, info);
    return Primitive::hkdfExpand(prk, labeled, length);
}

// DHKEM's ExtractAndExpand over dh and kem_context = enc || pkR.
Bytes sharedSecret(const Digest& dh, const X25519PublicKey& enc, const X25519PublicKey& recipient) {
    Digest eaePrk = labeledExtract(kemSuite, {}, "eae_prk", dh);
    Bytes kemContext(enc.raw.begin(), enc.raw.end());
    append(kemContext, recipient.raw);
    Bytes secret = labeledExpand(kemSuite, eaePrk, "shared_secret", kemContext, 32);
    wipe(eaePrk.data(), eaePrk.size());
    return secret;
}

// Takes `shared` by value so that it can wipe it; both setup functions move their secret in and
// keep no copy to clear.
Context keySchedule(const X25519PublicKey& enc, Bytes shared, ByteView info) {
    // Base mode has no pre-shared key, so its id is empty here and so is the input of the "secret"
    // step below, where the shared secret serves as the salt.
    Digest pskIdHash = labeledExtract(hpkeSuite, {}, "psk_id_hash", {});
    Digest infoHash = labeledExtract(hpkeSuite, {}, "info_hash", info);
    Bytes scheduleContext{modeBase};
    append(scheduleContext, pskIdHash);
    append(scheduleContext, infoHash);
    Digest secret = labeledExtract(hpkeSuite, shared, "secret", {});
    wipe(shared.data(), shared.size());

    Context ctx;
    ctx.enc = enc;
    Bytes key = labeledExpand(hpkeSuite, secret, "key", scheduleContext, 32);
    // Cannot be empty, since exactly 32 bytes were asked for just above.
    ctx.key = *SymmetricKey::fromBytes(key);
    wipe(key.data(), key.size());
    Bytes nonce = labeledExpand(hpkeSuite, secret, "base_nonce", scheduleContext, 12);
    std::copy(nonce.begin(), nonce.end(), ctx.baseNonce.begin());
    wipe(secret.data(), secret.size());
    return ctx;
}

}  // namespace

std::optional<Context> setupSender(const X25519PublicKey& recipient, ByteView info,
                                   const X25519PrivateKey& ephemeral) {
    std::optional<Digest> dh = Primitive::x25519(ephemeral, recipient);
    if (!dh) return std::nullopt;
    X25519PublicKey enc = ephemeral.publicKey();
    Bytes shared = sharedSecret(*dh, enc, recipient);
    wipe(dh->data(), dh->size());
    return keySchedule(enc, std::move(shared), info);
}

std::optional<Context> setupRecipient(const X25519PublicKey& enc, const X25519PrivateKey& recipient,
                                      ByteView info) {
    std::optional<Digest> dh = Primitive::x25519(recipient, enc);
    if (!dh) return std::nullopt;
    // The recipient's public key is computed from the private one. The order stays enc, then
    // recipient, as on the sender's side; swapping them would give a different secret.
    Bytes shared = sharedSecret(*dh, enc, recipient.publicKey());
    wipe(dh->data(), dh->size());
    return keySchedule(enc, std::move(shared), info);
}

// With one message per context the sequence number is 0, so the nonce is the
// base nonce itself.
std::optional<Sealed> sealBase(const X25519PublicKey& recipient, ByteView info, ByteView aad,
                               ByteView plain, const X25519PrivateKey& ephemeral) {
    std::optional<Context> ctx = setupSender(recipient, info, ephemeral);
    if (!ctx) return std::nullopt;
    // The context's key wipes itself when `ctx` goes out of scope. The recipient needs `enc` to
    // open the ciphertext, so both are returned together.
    return Sealed{ctx->enc, Primitive::chachaPolySeal(ctx->key.view(), ctx->baseNonce, aad, plain)};
}

// Gives nothing both for an unusable `enc` and for a ciphertext that fails authentication; the
// result does not tell which.
std::optional<Bytes> openBase(const X25519PrivateKey& recipient, const X25519PublicKey& enc,
                              ByteView info, ByteView aad, ByteView ciphertext) {
    std::optional<Context> ctx = setupRecipient(enc, recipient, info);
    if (!ctx) return std::nullopt;
    return Primitive::chachaPolyOpen(ctx->key.view(), ctx->baseNonce, aad, ciphertext);
}

}  // namespace VaultCrypto::Hpke
