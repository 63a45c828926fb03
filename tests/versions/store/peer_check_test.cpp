// The product's check of who answers on the vault app's socket: a program's
// Ed25519 signature beside it, checked against the maker's key, and the whole
// check on a real connection whose listener is this test program.

#include "versions/store/PeerCheck.h"

#include "platform/Files.h"
#include "testing/TempDir.h"
#include "testing/VaultAppEmulator.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Grant.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>

namespace {

using testing_support::TempDir;

// A signing key of the test's own, standing in for the maker's.
class Signer {
public:
    // Generates a fresh key pair for each Signer, so two of them in one test hold different keys
    // and a signature by one fails against the other's.
    Signer() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

    // The raw form of an Ed25519 public key is 32 bytes, and that is how both hasMakerSignature
    // and SignedProgramCheck are given the maker's key.
    VaultCrypto::Bytes publicKey() const {
        VaultCrypto::Bytes raw(32);
        std::size_t length = raw.size();
        // The length goes in as the room in the buffer and comes out as the number of bytes
        // written.
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length), 1);
        return raw;
    }

    // Base64 of the signature over the SHA-256 digest of the file's bytes.
    std::string signatureOf(const std::string& path) const {
        auto bytes = platform::files::readFile(path);
        EXPECT_TRUE(bytes);
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_Digest(bytes->data(), bytes->size(), digest, &size, EVP_sha256(), nullptr);
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest type stays null because Ed25519 does its own hashing and OpenSSL refuses a
        // separate one. The 32-byte SHA-256 digest is signed as an ordinary message.
        EXPECT_EQ(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()), 1);
        VaultCrypto::Bytes signature(64);
        std::size_t length = signature.size();
        EXPECT_EQ(EVP_DigestSign(context.get(), signature.data(), &length, digest, sizeof digest), 1);
        return VaultCrypto::base64Encode(signature);
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

TEST(MakerSignature, OnlyAnUnchangedProgramSignedByTheMakerPasses) {
    TempDir dir;
    Signer maker, other;
    struct Case {
        const char* what;
        std::function<void(const std::string& program, const std::string& signature)> arrange;
        bool passes;
    } cases[] = {
        {"signed", [&](auto& p, auto& s) { dir.write("sig", maker.signatureOf(p)); (void)s; }, true},
        {"signature file ends in a line break",
         [&](auto& p, auto&) { dir.write("sig", maker.signatureOf(p) + "\n"); }, true},
        {"program changed after signing",
         [&](auto& p, auto&) {
             // The signature has to be taken before the program is rewritten; the other way round
             // it would cover the changed bytes and the check would pass.
             dir.write("sig", maker.signatureOf(p));
             dir.write("program", "#!/bin/sh\necho changed\n");
         },
         false},
        {"signed by someone else", [&](auto& p, auto&) { dir.write("sig", other.signatureOf(p)); }, false},
        {"no signature", [&](auto&, auto&) {}, false},
        {"signature not Base64", [&](auto&, auto&) { dir.write("sig", "not a signature"); }, false},
        {"signature of the wrong length",
         [&](auto&, auto&) { dir.write("sig", VaultCrypto::base64Encode(VaultCrypto::Bytes(63, 1))); }, false},
    };
    for (const auto& c : cases) {
        // A round starts from the same program and no signature file. Without the rewrite and the
        // unlink, the changed program or the previous case's signature would carry over, and "no
        // signature" would find one.
        auto program = dir.write("program", "#!/bin/sh\necho vault\n");
        ::unlink((dir / "sig").c_str());
        c.arrange(program, dir / "sig");
        EXPECT_EQ(hasMakerSignature(program, dir / "sig", maker.publicKey()), c.passes) << c.what;
    }
    // The signature now fits both program and key, so the two refusals below have one cause each:
    // a program that isn't there, and a key one byte short of 32.
    auto program = dir.write("program", "x");
    dir.write("sig", maker.signatureOf(program));
    EXPECT_FALSE(hasMakerSignature(dir / "missing", dir / "sig", maker.publicKey()));
    EXPECT_FALSE(hasMakerSignature(program, dir / "sig", VaultCrypto::Bytes(31, 0)));
}

// The listener is this test program; signing it with the test's key for the
// length of the test makes it, to the check, the vault app.
class SignedSelf {
public:
    // /proc/self/exe is a link, so it is resolved first: the signature must lie beside the real
    // program file, at its path plus ".sig".
    explicit SignedSelf(const Signer& signer) : path_(platform::files::resolved("/proc/self/exe") + ".sig") {
        auto written = platform::files::writeAtomically(path_, signer.signatureOf("/proc/self/exe"), 0644);
        EXPECT_TRUE(written);
    }
    // Removing the file turns the listener back into an unsigned program when the object leaves
    // its scope, which the test below relies on.
    ~SignedSelf() { ::unlink(path_.c_str()); }

private:
    std::string path_;
};

TEST(SignedProgramCheck, TheSignedListenerGetsTheRequestAndAnUnsignedOneDoesNot) {
    testing_support::FakeHome home;
    TempDir sockets("oz-ov-");
    tool_tests::ScopedVariable socket("OV_SOCKET", sockets / "ov.sock");
    testing_support::VaultAppEmulator app(sockets / "ov.sock");
    auto secrets = platform::SecretStore::memory();
    Signer maker;
    SignedProgramCheck check(maker.publicKey());
    Grant::Sources sources{*secrets, check};

    {
        SignedSelf signedSelf(maker);
        auto grant = Grant::connect(sources);
        ASSERT_TRUE(grant) << grant.error().message;
        EXPECT_EQ(grant->token, app.grant()["token"].get<std::string>());
        EXPECT_EQ(app.requests().size(), 1u);
    }
    // The check and sources are the same as before and only the signature is gone, so an earlier
    // pass must not be remembered for the next connection.
    auto unsignedAsk = Grant::connect(sources);
    ASSERT_FALSE(unsignedAsk);
    // The client does connect, since the listener can only be checked on an open connection.
    // Waiting until the app has counted it keeps the request count below from being read too
    // early.
    ASSERT_TRUE(app.waitForConnections(2));
    EXPECT_EQ(app.requests().size(), 1u);

    Signer stranger;
    // This signature is well formed and covers the right bytes, but comes from a key other than
    // the one the check was built with.
    SignedSelf signedByStranger(stranger);
    EXPECT_FALSE(Grant::connect(sources));
    ASSERT_TRUE(app.waitForConnections(3));
    EXPECT_EQ(app.requests().size(), 1u);
}

}  // namespace
