#include "versions/store/PeerCheck.h"

#include "platform/Digest.h"
#include "platform/Files.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Failure.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The maker's signing key for the family's programs.
constexpr std::string_view kMakerKey = "1lDrIrCXkPd0gsZPEZ3eazC60LazQsbCOVUC1JfBAMU=";
constexpr std::size_t kSignatureSize = 64;

Failure notTheVaultApp() {
    return Failure("The program listening at Ostrel Vault's socket isn't Ostrel Vault, so nothing was sent to it.");
}


bool verifyEd25519(VaultCrypto::ByteView key, VaultCrypto::ByteView signature, VaultCrypto::ByteView message) {
    if (key.size() != 32 || signature.size() != kSignatureSize) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!publicKey || !context) return false;
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::string> programPath(pid_t pid) {
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> target;
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

platform::Result<SocketPeer> socketPeer(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0) {
        return notTheVaultApp().error();
    }
    auto program = programPath(credentials.pid);
    if (!program) return notTheVaultApp().error();
    return SocketPeer{credentials.pid, credentials.uid, *program};
}

bool hasMakerSignature(const std::string& program, const std::string& signatureFile,
                       VaultCrypto::ByteView makerKey) {
    auto text = platform::files::readFile(signatureFile);
    if (!text) return false;
    std::string_view encoded = *text;
    while (!encoded.empty() && (encoded.back() == '\n' || encoded.back() == '\r')) encoded.remove_suffix(1);
    auto signature = VaultCrypto::base64Decode(encoded);
    auto digest = platform::sha256File(program);
    if (!signature || !digest) return false;
    return verifyEd25519(makerKey, *signature, *digest);
}

SignedProgramCheck::SignedProgramCheck(VaultCrypto::Bytes makerKey) : makerKey_(std::move(makerKey)) {}

VaultCrypto::Bytes SignedProgramCheck::builtInMakerKey() {
    return VaultCrypto::base64Decode(kMakerKey).value_or(VaultCrypto::Bytes{});
}

platform::Status SignedProgramCheck::check(int socket) const {
    auto peer = socketPeer(socket);
    if (!peer) return peer.error();
    if (peer->uid != ::getuid()) return notTheVaultApp().error();
    std::string image = "/proc/" + std::to_string(peer->pid) + "/exe";
    if (!hasMakerSignature(image, peer->program + ".sig", makerKey_)) return notTheVaultApp().error();
    return {};
}

const PeerCheck& vaultAppCheck() {
    static const SignedProgramCheck check;
    return check;
}
