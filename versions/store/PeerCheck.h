#pragma once
// Who answers on the vault app's socket. The tools hand the vault app's
// answer (a bearer token and a vault key) to whoever listens at the socket
// path, so before a request is written the process at the other end must
// prove it is the family's vault app: it runs as this user (SO_PEERCRED), and
// the program it runs (/proc/<pid>/exe) carries the maker's Ed25519
// signature (the one check of platform/MakerKey.h).
//
// A program's signature sits beside it as "<program>.sig": standard Base64 of
// the 64-byte Ed25519 signature over the SHA-256 digest of the program file.
//
// The check is an interface so that tests, whose emulated vault app runs
// inside the test program, can put a double in its place; the product only
// ever uses SignedProgramCheck.

#include "platform/Result.h"
#include "vault/crypto/Keys.h"

#include <string>
#include <sys/types.h>

struct SocketPeer {
    pid_t pid = -1;
    uid_t uid = 0;
    std::string program;  // the path of the program it runs, as the kernel names it
};

// The process at the other end of a connected Unix-domain socket.
platform::Result<SocketPeer> socketPeer(int socket);

class PeerCheck {
public:
    virtual ~PeerCheck() = default;
    // Ok when the process at the other end of `socket` is the vault app.
    virtual platform::Status check(int socket) const = 0;
};

class SignedProgramCheck final : public PeerCheck {
public:
    // Under the maker's key (platform/MakerKey.h).
    SignedProgramCheck();
    // Under another Ed25519 public key, 32 raw bytes.
    explicit SignedProgramCheck(VaultCrypto::Bytes makerKey);
    platform::Status check(int socket) const override;

private:
    VaultCrypto::Bytes makerKey_;
};

// Whether the bytes read from `program` carry a good signature in
// `signatureFile` under `makerKey`. The two are named apart because a running
// program is read through /proc/<pid>/exe (its real image, even when its path
// was replaced since) while its signature is found beside its path.
bool hasMakerSignature(const std::string& program, const std::string& signatureFile,
                       VaultCrypto::ByteView makerKey);

// The one process-wide check of the product.
const PeerCheck& vaultAppCheck();
