#include "tests/family/FamilyDoubles.h"

#include "family/core/BarLink.h"
#include "family/core/BarSSO.h"
#include "family/core/Base64.h"
#include "platform/Digest.h"
#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace family_test {

using family::OTTrust;

ScopedFamilyStores::ScopedFamilyStores()
    : folder_("oz-family-"),
      standard_(std::make_shared<platform::Defaults>("com.ostrel.zoru", folder_.path())),
      shared_(std::make_shared<platform::Defaults>("com.ostrel.shared", folder_.path())),
      secrets_(platform::SecretStore::memory()) {}

ScopedFamilyStores::~ScopedFamilyStores() { family::OstrelBarSSO::stop(); }

bool permissivePeer(const OTTrust::Caller&) { return true; }

TestMaker::TestMaker(platform::Defaults& standard) : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &size);
    (void)standard.set(OTTrust::makerKeyKey, family::base64::encode(raw, size));
}

TestMaker::~TestMaker() { EVP_PKEY_free(key_); }

void TestMaker::sign(const std::string& program, const std::string& identifier, const std::string& team) const {
    auto digest = platform::sha256FileHex(program);
    if (!digest) throw std::runtime_error("cannot read " + program);
    std::string message = OTTrust::signedMessage(identifier, team, *digest);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<unsigned char> signature(64);
    std::size_t length = signature.size();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    EVP_MD_CTX_free(context);
    nlohmann::json file = {{"identifier", identifier},
                           {"team", team},
                           {"signature", family::base64::encode(signature.data(), length)}};
    std::ofstream(program + OTTrust::signatureSuffix) << file.dump();
}

}  // namespace family_test
