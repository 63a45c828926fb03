// A loopback vault service to run by hand, for the demo's versions:
//
//   oz-vault-emulator <grant file>
//
// starts the emulator on 127.0.0.1, writes a grant for it (a fresh token and
// key, mode 0600) to the file, prints "VAULT <address>", and serves until
// SIGINT or SIGTERM. The app started in demo mode with OSTREL_GIT_GRANT
// naming that file keeps the design-tokens project's versions there.

#include "platform/Files.h"
#include "platform/Ids.h"
#include "testing/VaultServiceEmulator.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <signal.h>

#include <cstdio>
#include <iostream>

namespace {

std::string randomKey() {
    unsigned char key[32];
    if (RAND_bytes(key, sizeof key) != 1) return {};
    unsigned char text[64] = {};
    EVP_EncodeBlock(text, key, sizeof key);
    return reinterpret_cast<const char*>(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: oz-vault-emulator <grant file>\n";
        return 2;
    }
    // Blocked before the server's threads start, so only sigwait takes them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    const std::string key = randomKey();
    if (key.empty()) return 1;
    const std::string token = platform::newUUID();
    testing_support::VaultServiceEmulator service(token);
    nlohmann::json grant = {{"space", "git"}, {"server", service.baseURL()}, {"token", token},
                            {"key", key},     {"email", "demo@northwind.example"}};
    if (!platform::files::writeAtomically(argv[1], grant.dump(), 0600)) {
        std::cerr << "oz-vault-emulator: the grant could not be written to " << argv[1] << "\n";
        return 1;
    }
    std::cout << "VAULT " << service.baseURL() << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    return 0;
}
