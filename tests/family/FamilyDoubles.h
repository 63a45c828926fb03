#pragma once
// Test doubles of the family's outside parts: a defaults store of the test's
// own for every family service, handed in the way the app hands its bundle's,
// a permissive peer check (tests only), and a maker key pair made by the test
// to sign programs with.

#include "family/core/BarLink.h"
#include "family/core/BarSSO.h"
#include "family/core/Trust.h"
#include "platform/Defaults.h"
#include "platform/SecretStore.h"
#include "testing/TempDir.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace family_test {

// Stores inside a temporary folder for the family's services: the app's
// general store (trust lists, opt-out, maker key) and the shared suite
// (status, account e-mail); `secrets()` is a memory secret store to hand to
// an account. The sign-on client is stopped when the stores go.
class ScopedFamilyStores {
public:
    ScopedFamilyStores();
    ~ScopedFamilyStores();
    platform::Defaults& standard() { return *standard_; }
    platform::Defaults& shared() { return *shared_; }
    const std::shared_ptr<platform::Defaults>& standardStore() const { return standard_; }
    const std::shared_ptr<platform::Defaults>& sharedStore() const { return shared_; }
    const std::shared_ptr<platform::SecretStore>& secrets() const { return secrets_; }
    const testing_support::TempDir& folder() const { return folder_; }

    // A trust over the general store that tells nobody.
    family::OTTrust trust() const { return family::OTTrust({standard_, {}, {}}); }
    // A link writing the shared suite that tells nobody.
    family::OstrelBarLink link() const { return family::OstrelBarLink({shared_, {}}); }

private:
    testing_support::TempDir folder_;
    std::shared_ptr<platform::Defaults> standard_;
    std::shared_ptr<platform::Defaults> shared_;
    std::shared_ptr<platform::SecretStore> secrets_;
};

// Every peer passes: the emulated bar runs inside the test program, which
// carries no maker's signature. Tests only.
bool permissivePeer(const family::OTTrust::Caller& peer);

// An Ed25519 key pair of the test's own, made the maker's key (the standard
// defaults' "otTrustMakerKey") for as long as `stores` lives.
class TestMaker {
public:
    explicit TestMaker(platform::Defaults& standard);
    ~TestMaker();
    // Writes "<program>.ostrel-signature" for the program file.
    void sign(const std::string& program, const std::string& identifier,
              const std::string& team = family::OTTrust::teamID) const;

private:
    EVP_PKEY* key_;
};

}  // namespace family_test
