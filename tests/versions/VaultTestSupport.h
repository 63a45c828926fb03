#pragma once
// The vault as the tools' tests meet it: the loopback service emulator, a
// grant that points at it, and the store over that grant. The run's work
// folder lives in a temporary folder of the test's own and is removed at the
// end, so a test can see every work file the code leaves behind.

#include "platform/Files.h"
#include "testing/TempDir.h"
#include "testing/VaultGitService.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/Keys.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Grant.h"
#include "versions/store/VaultGit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tool_tests {

inline constexpr const char* kToken = "tool-token-7c1e";

inline Grant grantFor(const testing_support::VaultServiceEmulator& service, std::string token = kToken) {
    return Grant{"ana@example.com", service.baseURL(), std::move(token), VaultCrypto::SymmetricKey::random(), "g-1"};
}

// The work folder's files whose names start with `prefix`.
inline std::vector<std::string> workFiles(const std::string& prefix = {}) {
    std::vector<std::string> out;
    for (const auto& name : platform::files::names(Work::folder()))
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    return out;
}

class VaultTest : public ::testing::Test {
protected:
    testing_support::TempDir temp{"oz-vault-git-"};
    testing_support::ScopedTmpdir tmpdir{temp.path()};
    testing_support::VaultServiceEmulator service{kToken};
    Grant grant = grantFor(service);
    VaultGit vault{grant};

    testing_support::VaultGitService& git() { return service.git(); }

    ~VaultTest() override { Work::clean(); }

    // The requests that reached one operation or route, in order.
    std::vector<testing_support::VaultServiceEmulator::Seen> seen(const std::string& path) const {
        std::vector<testing_support::VaultServiceEmulator::Seen> out;
        for (auto& one : service.requests())
            if (one.path == path) out.push_back(one);
        return out;
    }
};

}  // namespace tool_tests
