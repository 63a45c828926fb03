/*
 * Seals data under a shared key or to a public key, and derives an account's keys from its
 * password and secret key. Each box is Base64 text that carries what opening needs in front of the
 * ciphertext: the nonce for a shared key, the encapsulated key for a recipient. Opening undoes
 * those steps in reverse and checks lengths before it cuts the bytes apart. Labels and infos pass
 * through one helper that puts the format version in front, so both sides must name the same
 * purpose.
 */
#include "vault/crypto/VaultCrypto.h"

#include "vault/crypto/Hpke.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/detail/Unicode.h"

#include <algorithm>
#include <ostream>

namespace VaultCrypto {
namespace {

constexpr std::size_t boxOverhead = Primitive::nonceSize + Primitive::tagSize;  // 28
constexpr std::size_t encSize = 32;

// "OV1 " + text: the associated data of a box and the HPKE info.
Bytes versioned(std::string_view text) {
    Bytes out = bytesOf(version);
    out.push_back(' ');
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

platform::Error damaged() { return VaultError::damaged().error(); }

// The box form shared by seal and sealKey: nonce, ciphertext, tag.
std::string sealBox(ByteView data, const SymmetricKey& key, std::string_view label) {
    Primitive::Nonce nonce;
    // Drawn anew for each box, because AES-GCM loses its protection when a nonce repeats under one
    // key.
    Primitive::randomFill(nonce.data(), nonce.size());
    Bytes box(nonce.begin(), nonce.end());
    // Makes room for ciphertext and tag, so the cipher writes straight behind the nonce. A 32-byte
    // key takes 12 + 32 + 16 = 60 bytes, which is 80 Base64 characters.
    box.resize(nonce.size() + data.size() + Primitive::tagSize);
    Primitive::aesGcmSealInto(key, nonce, versioned(label), data, box.data() + nonce.size());
    return base64Encode(box);
}

}  // namespace

void PrintTo(const DerivedKeys&, std::ostream* out) { *out << "DerivedKeys(hidden)"; }

Bytes randomBytes(std::size_t count) {
    Bytes out(count);
    Primitive::randomFill(out.data(), out.size());
    return out;
}

std::string seal(ByteView data, const SymmetricKey& key, std::string_view label) {
    return sealBox(data, key, label);
}

platform::Result<Bytes> open(std::string_view box, const SymmetricKey& key, std::string_view label) {
    std::optional<Bytes> bytes = base64Decode(box);
    // Exactly 28 bytes is a valid box of empty data; anything shorter could not supply the nonce
    // and tag cut out below.
    if (!bytes || bytes->size() < boxOverhead) return damaged();
    Primitive::Nonce nonce;
    std::copy_n(bytes->begin(), nonce.size(), nonce.begin());
    ByteView sealed = ByteView(*bytes).subspan(nonce.size());
    std::optional<Bytes> plain = Primitive::aesGcmOpen(key, nonce, versioned(label), sealed);
    if (!plain) return damaged();
    return std::move(*plain);
}

std::string sealKey(const SymmetricKey& keyToSeal, const SymmetricKey& key, std::string_view label) {
    return sealBox(keyToSeal.view(), key, label);
}

platform::Result<SymmetricKey> openKey(std::string_view box, const SymmetricKey& key,
                                       std::string_view label) {
    platform::Result<Bytes> bytes = open(box, key, label);
    if (!bytes) return bytes.error();
    std::optional<SymmetricKey> opened = SymmetricKey::fromBytes(*bytes);
    // Wiped before the result is tested, so the plain key bytes are cleared on both paths.
    wipe(bytes->data(), bytes->size());
    if (!opened) return damaged();
    return *opened;
}

platform::Result<std::string> sealTo(ByteView data, const X25519PublicKey& recipient,
                                     std::string_view info) {
    // A new key pair for each box, so sealing the same data twice gives different text.
    X25519PrivateKey ephemeral = X25519PrivateKey::generate();
    std::optional<Hpke::Sealed> sealed = Hpke::sealBase(recipient, versioned(info), {}, data, ephemeral);
    if (!sealed) return damaged();
    Bytes box(sealed->enc.raw.begin(), sealed->enc.raw.end());
    box.insert(box.end(), sealed->ciphertext.begin(), sealed->ciphertext.end());
    return base64Encode(box);
}

platform::Result<Bytes> openFrom(std::string_view box, const X25519PrivateKey& key,
                                 std::string_view info) {
    std::optional<Bytes> bytes = base64Decode(box);
    if (!bytes || bytes->size() <= encSize) return damaged();
    // The size check above ensures that first() has its 32 bytes, which the unchecked dereference
    // relies on.
    X25519PublicKey enc = *X25519PublicKey::fromBytes(ByteView(*bytes).first(encSize));
    std::optional<Bytes> plain =
        Hpke::openBase(key, enc, versioned(info), {}, ByteView(*bytes).subspan(encSize));
    if (!plain) return damaged();
    return std::move(*plain);
}

DerivedKeys derive(std::string_view password, const SecretKey& secretKey, std::string_view email,
                   ByteView salt, std::uint32_t rounds) {
    // Normalizing makes different spellings of one password agree: "e" followed by a combining
    // acute accent becomes the single character U+00E9.
    std::string normalized = detail::nfkc(password);
    Bytes p = Primitive::pbkdf2Sha256(viewOf(normalized), salt, rounds, 32);
    wipe(normalized.data(), normalized.size());
    std::string lowerEmail = detail::lowercased(email);
    // The address acts as the salt, so the same secret key gives different bytes for another
    // address, but not for other capitals.
    Bytes s = Primitive::hkdf(secretKey.bytes, viewOf(lowerEmail), versioned(VaultLabels::secretKeyPhrase), 32);
    Bytes m(32);
    // Both inputs are 32 bytes long, as the shared index requires. Each result byte needs both:
    // 0xA5 and 0x0F give 0xAA, and either one alone leaves it open.
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = p[i] ^ s[i];
    wipe(p.data(), p.size());
    wipe(s.data(), s.size());

    // Same input and salt, but different infos: this is what separates the two outputs, so knowing
    // proof does not reveal unlock.
    Bytes unlock = Primitive::hkdf(m, salt, versioned(VaultLabels::unlockWord), 32);
    Bytes proof = Primitive::hkdf(m, salt, versioned(VaultLabels::proofWord), 32);
    DerivedKeys keys{*SymmetricKey::fromBytes(unlock), base64Encode(proof)};
    wipe(m.data(), m.size());
    wipe(unlock.data(), unlock.size());
    wipe(proof.data(), proof.size());
    return keys;
}

Bytes shareStatement(std::string_view itemId, std::string_view to, std::string_view sealed) {
    // Id and recipient are lower-cased so that differing capitals still give the same statement.
    // The sealed text stays byte for byte, since case matters in Base64.
    std::string text = std::string(VaultLabels::shareWord) + "|" + VaultLabels::lowerAscii(itemId) + "|" +
                       detail::lowercased(to) + "|" + std::string(sealed);
    return versioned(text);
}

}  // namespace VaultCrypto
