// Signature trust: the family's tables, the stored lists, and real signature
// checks of programs and running processes against a maker key made here.

#include "family/core/Trust.h"
#include "tests/family/FamilyDoubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks OTTrust at two levels. The table and list tests hand it a fixed signature and look at
// which app it makes of it, and at what it stores and announces. The program tests sign a copy of
// a real program with a TestMaker key and let OTTrust read the signature from the file or the
// running process. Both levels go through one standard store, which holds the lists and the
// maker's key, so a trust and its maker must share it. environ is passed on to the spawned
// program.
extern char** environ;

using family::OTTrust;
using Sig = OTTrust::Signature;

namespace {

class TrustTest : public ::testing::Test {
protected:
    // A trust over the test's store that records what it tells, reading
    // signatures for real.
    OTTrust real() {
        // The empty third input leaves the reading of signatures to OTTrust itself. The check on
        // the note makes each test that uses this trust fail if anything but appsChanged is
        // announced.
        return OTTrust({stores.standardStore(), [this](const std::string& note, const std::string& id) {
                            EXPECT_EQ(note, OTTrust::appsChanged);
                            announced.push_back(id);
                        }, {}});
    }
    // The same trust with every caller's signature fixed.
    OTTrust answer(std::optional<Sig> signature) {
        // The returned trust holds this fixture's address, for announced and checks, so it must
        // not outlive the test. The signature is copied into the lambda.
        return OTTrust({stores.standardStore(), [this](const std::string&, const std::string& id) { announced.push_back(id); },
                        [this, signature](const OTTrust::Caller&) {
                            ++checks;
                            return signature;
                        }});
    }

    family_test::ScopedFamilyStores stores;
    std::vector<std::string> announced;
    int checks = 0;
};

TEST_F(TrustTest, OnlyAMakerSignedKnownIdentifierIsAnApp) {
    // Three things must hold together: an identifier in the table, the maker's team and a
    // signature that checked out. Each refused row with a signature lacks exactly one of them.
    struct Row {
        const char* name;
        std::optional<Sig> signature;
        std::optional<OTTrust::App> expected;
    } rows[] = {
        {"the bar signed by the maker", Sig{"com.ostrel.bar", OTTrust::teamID, true}, OTTrust::App{"com.ostrel.bar", "Ostrel Bar"}},
        {"the remote helper is named as the app", Sig{"com.ostrel.git.git-remote-ostrel", OTTrust::teamID, true}, OTTrust::App{"com.ostrel.git.git-remote-ostrel", "Ostrel Zoru"}},
        {"the git tool too", Sig{"com.ostrel.git.ostrel-git", OTTrust::teamID, true}, OTTrust::App{"com.ostrel.git.ostrel-git", "Ostrel Zoru"}},
        {"an identifier not in the table", Sig{"com.ostrel.unknown", OTTrust::teamID, true}, std::nullopt},
        {"another team, even when checked", Sig{"com.ostrel.bar", std::string("ABCDE12345"), true}, std::nullopt},
        {"no team", Sig{"com.ostrel.bar", std::nullopt, true}, std::nullopt},
        {"a signature that did not check out", Sig{"com.ostrel.bar", OTTrust::teamID, false}, std::nullopt},
        {"no signature at all", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The pid is arbitrary, since the fixed signature is returned for whatever caller is
        // given.
        EXPECT_EQ(answer(row.signature).ostrelApp(OTTrust::Caller::ofPid(42)), row.expected);
    }
}

TEST_F(TrustTest, NoCallerIsNeverChecked) {
    const OTTrust trust = answer(Sig{"com.ostrel.bar", OTTrust::teamID, true});
    EXPECT_EQ(trust.ostrelApp(std::nullopt), std::nullopt);
    EXPECT_EQ(trust.verifiedApp(std::nullopt), std::nullopt);
    // The signature on offer would be accepted, so the count of 0 shows that a missing caller is
    // turned away before any signature is read.
    EXPECT_EQ(checks, 0);
}

TEST_F(TrustTest, ShortNamesAndListOrder) {
    EXPECT_EQ(OTTrust::nameOfID("git"), "Ostrel Zoru");
    EXPECT_EQ(OTTrust::nameOfID("bar"), "Ostrel Bar");
    EXPECT_EQ(OTTrust::nameOfID("nothing"), std::nullopt);
    ASSERT_EQ(OTTrust::appBundles().size(), 7u);
    // Fixed positions pin the order as well as the size, so moving an app within the list fails
    // here even when none is added or removed.
    EXPECT_EQ(OTTrust::appBundles()[3], "com.ostrel.vault");
    EXPECT_EQ(OTTrust::appBundles()[4], "com.ostrel.zoru");
    EXPECT_EQ(OTTrust::appBundles()[6], "com.ostrel.bar");
    EXPECT_EQ(OTTrust::apps().size(), 9u);
    EXPECT_EQ(OTTrust::ids().size(), 8u);
}

TEST_F(TrustTest, TurningAnAppOffKeepsItAnAppButNotVerifiedAndForgetsItConnected) {
    const OTTrust trust = answer(Sig{"com.ostrel.vault", OTTrust::teamID, true});
    trust.setConnected("com.ostrel.vault", true);
    EXPECT_EQ(announced, std::vector<std::string>{"com.ostrel.vault"});
    trust.setTurnedOff("com.ostrel.vault", true);
    // Repeated on purpose: the list below still holds the vault once. It also comes out sorted,
    // with the bar first although it was turned off last.
    trust.setTurnedOff("com.ostrel.vault", true);
    trust.setTurnedOff("com.ostrel.bar", true);
    EXPECT_EQ(stores.standard().stringArray(OTTrust::offKey),
              (std::vector<std::string>{"com.ostrel.bar", "com.ostrel.vault"}));
    // Turning the app off also took it out of the connected list, which setConnected had put it
    // in.
    EXPECT_FALSE(trust.hasConnected("com.ostrel.vault"));
    EXPECT_TRUE(trust.isOstrelApp(42));
    EXPECT_TRUE(trust.ostrelApp(OTTrust::Caller::ofPid(42)).has_value());
    // ostrelApp answers who the caller is, and verifiedApp also asks whether the user has left
    // that app on. Code that grants something has to use the second.
    EXPECT_FALSE(trust.verifiedApp(OTTrust::Caller::ofPid(42)).has_value());
    EXPECT_EQ(announced.size(), 1u) << "turning off and removing post nothing";
    trust.setTurnedOff("com.ostrel.vault", false);
    EXPECT_TRUE(trust.verifiedApp(OTTrust::Caller::ofPid(42)).has_value());
    // Another trust over the same store reads the same lists.
    EXPECT_TRUE(real().isTurnedOff("com.ostrel.bar"));
    EXPECT_FALSE(OTTrust({}).isTurnedOff("com.ostrel.bar")) << "without a store every list is empty";
}

TEST_F(TrustTest, AListThatIsNotTextsReadsEmpty) {
    (void)stores.standard().set(OTTrust::offKey, 5);
    // The key holds a number where a list of texts is expected; it reads as an empty list, so no
    // app counts as turned off.
    EXPECT_FALSE(real().isTurnedOff("com.ostrel.bar"));
}

// A copy of a real program, signed with the test's maker key.
class SignedProgramTest : public TrustTest {
protected:
    // The base fixture is built first, so the store is ready when the maker is made over it.
    SignedProgramTest() : maker(stores.standard()) {
        program = stores.folder() / "sleeper";
        std::filesystem::copy_file("/bin/sleep", program);
        // The owner needs write permission for the test that appends to the file and execute
        // permission for the one that runs it.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    family_test::TestMaker maker;
    std::string program;
};

TEST_F(SignedProgramTest, ASignedProgramChecksOutAndAnyChangeBreaksIt) {
    // Without a signature there is no answer at all, which differs from the false flag a signature
    // gets when it does not match.
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofProgram(program)), std::nullopt) << "no signature file";
    maker.sign(program, "com.ostrel.bar");
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofProgram(program)),
              (Sig{"com.ostrel.bar", OTTrust::teamID, true}));
    EXPECT_TRUE(real().isOstrelProgram(program));

    // Appending changes the bytes that were signed. The identifier and team can still be read, so
    // the result keeps both and only its last field turns false.
    std::ofstream(program, std::ios::app) << "tampered";
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofProgram(program)),
              (Sig{"com.ostrel.bar", OTTrust::teamID, false}));
    EXPECT_FALSE(real().isOstrelProgram(program));
}

TEST_F(SignedProgramTest, ASignatureByAnotherKeyDoesNotCheckOut) {
    family_test::ScopedFamilyStores otherStores;
    // Made over a second store, so the key the trust reads from the first store stays the fixture
    // maker's.
    family_test::TestMaker stranger(otherStores.standard());
    stranger.sign(program, "com.ostrel.bar");
    // The maker's key is the first test key's, in the store this trust was
    // handed: the stranger's signature names the right team but is not the
    // maker's.
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofProgram(program)),
              (Sig{"com.ostrel.bar", OTTrust::teamID, false}));
}

TEST_F(SignedProgramTest, ARunningProcessIsCheckedByItsImageAndItsStartTime) {
    maker.sign(program, "com.ostrel.bar");
    pid_t child = 0;
    // Sleeps for 5 s, long enough for the process to be alive during both checks; it is killed
    // afterwards instead of waited out.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("5"), nullptr};
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // A pid can be given to a new process after the old one ends, so the start time is kept with
    // it to tell the two apart.
    auto started = OTTrust::startTicks(child);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofPid(child, *started)),
              (Sig{"com.ostrel.bar", OTTrust::teamID, true}));
    // A caller made for a process that started at another time is another
    // process now holding the same pid.
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofPid(child, *started + 1)), std::nullopt);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The waitpid above is needed for this: a killed child that has not been waited for still
    // holds its pid.
    EXPECT_EQ(real().realSignature(OTTrust::Caller::ofPid(child, *started)), std::nullopt) << "gone";
}

TEST_F(TrustTest, TheTestProgramItselfIsNoFamilyApp) {
    // Uses the real reading on a live process, this one, which carries no maker's signature and so
    // is not taken for a family app.
    EXPECT_FALSE(real().isOstrelApp(static_cast<int>(::getpid())));
}

}  // namespace
