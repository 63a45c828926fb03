#pragma once
// This computer's vault connection for the command-line tools. A command finds it,
// in this order, and the first source present decides:
//   1. the file named by "OSTREL_GIT_GRANT" (the variable carries a path);
//   2. the kept item in the secret store ("com.ostrel.git.connection", "git");
//   3. the vault app, asked over its local socket; its answer is kept.
// Only a grant that passed every check of fromJSON is ever kept, and the
// store holds the JSON bytes exactly as the vault app sent them.
//
// The grant's token and key are secrets: nothing here prints or logs them,
// and Grant has no printer that would.

#include "platform/Result.h"
#include "platform/SecretStore.h"
#include "vault/crypto/Keys.h"
#include "versions/store/PeerCheck.h"

#include <iosfwd>
#include <string>
#include <string_view>

struct Grant {
    std::string email;               // empty when the grant has none
    std::string server;              // the vault service's address
    std::string token;               // bearer token
    VaultCrypto::SymmetricKey key;   // the key of the vault's "git" space
    std::string grant;               // the grant's identifier; kept, never read

    static constexpr std::string_view service = "com.ostrel.git.connection";
    static constexpr std::string_view account = "git";
    static constexpr std::string_view space = "git";
    static constexpr std::string_view fileVariable = "OSTREL_GIT_GRANT";

    // Where load, connect and forget look: the run's secret store, and the
    // check of the vault app's socket peer.
    struct Sources {
        platform::SecretStore& secrets;
        const PeerCheck& vaultApp;
    };
    // The secret store the program hands down and the code-signature check
    // of the vault app.
    static Sources system(platform::SecretStore& secrets);

    // The grant's JSON text form, checked strictly: an object whose "space" is
    // "git", "server" an absolute address, "token" a string and "key" standard
    // Base64 of exactly 32 bytes; "email" and "grant" are taken when strings.
    static platform::Result<Grant> fromJSON(std::string_view bytes);

    // The grant a command uses (the sources above, in order).
    static platform::Result<Grant> load(const Sources& sources);

    // Always asks the vault app for a new grant and keeps it, replacing the
    // kept one; the "connect" command. Every failure of the ask reaches the
    // caller unchanged.
    static platform::Result<Grant> connect(const Sources& sources);

    // Drops the kept grant; the "disconnect" command. Never fails.
    static void forget(const Sources& sources);

    // Never shows the token or the key.
    friend void PrintTo(const Grant& grant, std::ostream* out);
};
