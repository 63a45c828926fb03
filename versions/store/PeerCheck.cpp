/*
 * Decides whether the process at the other end of a connected socket may be treated as the vault
 * app. The kernel's credentials give a pid and a uid, the pid leads to a program path under /proc,
 * and the check then demands this process's own uid and a good signature beside that path. A
 * failure at any step ends in the same error, so a caller sees one refusal whatever went wrong.
 */
#include "versions/store/PeerCheck.h"

#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/MakerKey.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Failure.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

Failure notTheVaultApp() {
    return Failure("The program listening at Ostrel Vault's socket isn't Ostrel Vault, so nothing was sent to it.");
}


std::optional<std::string> programPath(pid_t pid) {
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> target;
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    // readlink adds no ending NUL, so the returned length alone says where the path stops.
    return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

platform::Result<SocketPeer> socketPeer(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The struct starts zeroed, so a pid the kernel did not fill in stays 0 and is refused like a
    // failed call.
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
    // The signature covers the digest, not the program's bytes, so the digest is what goes to the
    // verifier.
    auto digest = platform::sha256File(program);
    if (!signature || !digest) return false;
    return platform::maker::verifies(makerKey, *signature, *digest);
}

SignedProgramCheck::SignedProgramCheck(VaultCrypto::Bytes makerKey) : makerKey_(std::move(makerKey)) {}

SignedProgramCheck::SignedProgramCheck() {
    const std::string key = platform::maker::builtInKey();
    makerKey_.assign(key.begin(), key.end());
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
    // Built on the first call and kept until the process ends, so the reference stays valid for
    // callers.
    static const SignedProgramCheck check;
    return check;
}
