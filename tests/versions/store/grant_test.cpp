// The tools' vault grant: its strict JSON form, the order of its sources
// (file named by the environment, the kept item, the vault app's socket),
// connect and forget, the exchange with an emulated vault app over a real
// Unix-domain socket, and the check of who answers on that socket.

#include "versions/store/Grant.h"

#include "platform/Files.h"
#include "platform/detail/SecretStoreTesting.h"
#include "testing/TempDir.h"
#include "testing/VaultAppEmulator.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Bridge.h"
#include "versions/store/ToolSecrets.h"
#include "versions/store/PeerCheck.h"
#include "versions/store/Tool.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

using nlohmann::json;
using testing_support::TempDir;
using testing_support::VaultAppEmulator;
using tool_tests::ScopedVariable;

const std::string kNotAConnection = "That isn't an Ostrel Vault connection.";
const std::string kNotConnected =
    "This computer isn't connected to your Ostrel Vault yet. Open Ostrel Vault, unlock it, then run: ostrel-git connect";
const std::string kNotOpen = "Ostrel Vault isn't open. Open it, unlock it, and try again.";
const std::string kNoAnswer = "No answer from Ostrel Vault.";
// The reader has two failures: this one for bytes that can't be parsed, and kNotAConnection for
// sound JSON that breaks a rule of the grant.
const std::string kNotJSON = "The data couldn't be read because it isn't in the correct format.";

// The emulated vault app runs on a thread of this test program, so the peer
// the double accepts is this very process, found through the same
// SO_PEERCRED lookup the product's check starts with.
class ThisProcessPeer final : public PeerCheck {
public:
    platform::Status check(int socket) const override {
        auto peer = socketPeer(socket);
        if (!peer) return peer.error();
        if (peer->pid != ::getpid()) return platform::fail("not this process");
        return {};
    }
};

std::string base64Of(std::size_t count, std::uint8_t fill) {
    // 32 bytes give 44 characters with one `=` at the end. The cases of a broken key are built
    // from this.
    return VaultCrypto::base64Encode(VaultCrypto::Bytes(count, fill));
}

// Made anew for each call, so a test can change its copy without touching the next one.
json goodGrant() {
    return {{"space", "git"},           {"server", "https://vault.ostrel.test/"}, {"token", "bearer-1"},
            {"key", base64Of(32, 7)},   {"email", "ana@example.com"},           {"grant", "g-1"}};
}

// Gives each test its own home folder, socket path, secret store and peer check. The order of the
// members matters: `socket` needs the folder above it, the variable needs `socket`, and `sources`
// is built from the store and the peer check.
class GrantTest : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    // A Unix socket address has room for about a hundred characters of path, so this folder's name
    // has to stay short.
    TempDir sockets{"oz-ov-"};
    std::string socket = sockets / "ov.sock";
    ScopedVariable socketVariable{"OV_SOCKET", socket};
    // Unset at the start, so that a grant file named in the developer's own environment doesn't
    // answer in place of the source under test.
    ScopedVariable grantVariable{"OSTREL_GIT_GRANT", std::nullopt};
    // Kept in memory, so the tests neither read nor change the user's own secrets.
    std::unique_ptr<platform::SecretStore> secrets = platform::SecretStore::memory();
    ThisProcessPeer peer;
    Grant::Sources sources{*secrets, peer};

    std::optional<std::string> kept() {
        // Reads under the service and account names that Grant itself declares, so the tests look
        // at the very item that load and connect work with.
        return ToolSecrets::load(*secrets, std::string(Grant::service), std::string(Grant::account));
    }
    void keep(const std::string& bytes) {
        ToolSecrets::save(*secrets, bytes, std::string(Grant::service), std::string(Grant::account));
    }
};

void expectGrant(const Grant& grant, const json& expected) {
    // Email and grant are optional, and a missing one is expected as empty text. The server, the
    // token and the key have to be there.
    EXPECT_EQ(grant.email, expected.value("email", ""));
    EXPECT_EQ(grant.server, expected["server"].get<std::string>());
    EXPECT_EQ(grant.token, expected["token"].get<std::string>());
    // The grant holds the key as raw bytes, so it is encoded again before it is compared with the
    // text in the JSON.
    EXPECT_EQ(VaultCrypto::base64Encode(grant.key.view()), expected["key"].get<std::string>());
    EXPECT_EQ(grant.grant, expected.value("grant", ""));
}

// ---- The JSON form ----------------------------------------------------------

TEST(GrantJSON, AGoodGrantKeepsEveryField) {
    auto grant = Grant::fromJSON(goodGrant().dump());
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, goodGrant());
}

TEST(GrantJSON, EmailAndGrantAreOptional) {
    for (const json& missing : {json(nullptr), json(42), json::array()}) {
        auto text = goodGrant();
        text.erase("email");
        // null stands for both keys missing: `email` is gone since the line above and `grant` goes
        // here. With 42 and `[]` both keys come back with a value of the wrong kind, which has to
        // be read as empty too.
        if (missing.is_null()) text.erase("grant");
        else text["grant"] = missing, text["email"] = missing;
        auto grant = Grant::fromJSON(text.dump());
        ASSERT_TRUE(grant) << text.dump();
        EXPECT_EQ(grant->email, "");
        EXPECT_EQ(grant->grant, "");
    }
}

TEST(GrantJSON, OtherKeysAndKeyOrderDoNotMatter) {
    // Written out by hand, because dump() sorts the keys and couldn't give this order.
    auto grant = Grant::fromJSON(R"({"grant":"g","extra":[1],"key":")" + base64Of(32, 1) +
                                 R"(","token":"t","server":"https://v.test","space":"git"})");
    ASSERT_TRUE(grant) << grant.error().message;
    EXPECT_EQ(grant->server, "https://v.test");
}

TEST(GrantJSON, EveryBrokenRuleGivesTheOneSentence) {
    // Each case breaks one rule of a grant that is otherwise good, so a failure names the rule. A
    // line break in a token would start a new header where the token is sent. The key without
    // padding has lost just its last `=`, 43 of 44 characters, and is refused although the rest
    // could be decoded.
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    } cases[] = {
        {"another space", [](json& g) { g["space"] = "zoru"; }},
        {"space upper case", [](json& g) { g["space"] = "GIT"; }},
        {"no space", [](json& g) { g.erase("space"); }},
        {"space not text", [](json& g) { g["space"] = json::array({"git"}); }},
        {"no server", [](json& g) { g.erase("server"); }},
        {"empty server", [](json& g) { g["server"] = ""; }},
        {"server without scheme", [](json& g) { g["server"] = "vault.ostrel.test"; }},
        {"server with a blank", [](json& g) { g["server"] = "https://vault ostrel.test/"; }},
        {"server without host", [](json& g) { g["server"] = "https:///api"; }},
        {"server not text", [](json& g) { g["server"] = 443; }},
        {"no token", [](json& g) { g.erase("token"); }},
        {"token not text", [](json& g) { g["token"] = 12; }},
        {"token with a header after it", [](json& g) { g["token"] = "t0k\r\nX-Forwarded-For: 10.0.0.1"; }},
        {"token with a line feed", [](json& g) { g["token"] = "t0k\nevil"; }},
        {"token with a blank", [](json& g) { g["token"] = "t0k en"; }},
        {"token with a control", [](json& g) { g["token"] = std::string("t0k\0", 4); }},
        {"token beyond ASCII", [](json& g) { g["token"] = "t\xc3\xb6k"; }},
        {"no key", [](json& g) { g.erase("key"); }},
        {"key of 31 bytes", [](json& g) { g["key"] = base64Of(31, 7); }},
        {"key of 33 bytes", [](json& g) { g["key"] = base64Of(33, 7); }},
        {"key not Base64", [](json& g) { g["key"] = "not base64 at all!"; }},
        {"key without padding", [](json& g) { g["key"] = base64Of(32, 7).substr(0, 43); }},
        {"key with a line break", [](json& g) { g["key"] = base64Of(32, 7).insert(20, "\n"); }},
    };
    for (const auto& c : cases) {
        auto text = goodGrant();
        c.change(text);
        auto grant = Grant::fromJSON(text.dump());
        ASSERT_FALSE(grant) << c.what;
        EXPECT_EQ(grant.error().message, kNotAConnection) << c.what;
    }
    // These are sound JSON, so they must give the sentence about the connection and not the
    // parsing error.
    for (const char* notObject : {"[]", "\"git\"", "null", "3"}) {
        auto grant = Grant::fromJSON(notObject);
        ASSERT_FALSE(grant) << notObject;
        EXPECT_EQ(grant.error().message, kNotAConnection) << notObject;
    }
}

TEST(GrantJSON, BytesThatAreNotJSONGiveTheParsingError) {
    // In order: nothing at all, an object cut short, a good grant with one character too many, and
    // a text with a byte that isn't UTF-8. The third shows that the reader doesn't stop at the
    // closing brace.
    for (std::string text : {std::string(), std::string("{"), goodGrant().dump() + "x",
                             std::string("{\"space\": \"git\xff\"}")}) {
        auto grant = Grant::fromJSON(text);
        ASSERT_FALSE(grant) << text;
        EXPECT_EQ(grant.error().message, kNotJSON) << text;
    }
}

TEST(GrantJSON, PrintingAGrantShowsNoSecret) {
    auto grant = Grant::fromJSON(goodGrant().dump());
    ASSERT_TRUE(grant);
    // GoogleTest prints values this way when an assertion fails, so this is where a token or key
    // could get into a test log.
    auto shown = ::testing::PrintToString(*grant);
    EXPECT_NE(shown.find("ana@example.com"), std::string::npos);
    EXPECT_EQ(shown.find("bearer-1"), std::string::npos);
    EXPECT_EQ(shown.find(base64Of(32, 7)), std::string::npos);
}

// ---- The order of sources ---------------------------------------------------

TEST_F(GrantTest, TheFileNamedByTheEnvironmentComesFirst) {
    VaultAppEmulator app(socket);
    keep(VaultAppEmulator::freshGrant().dump());
    // Remembered to check that a grant read from the file isn't written over the kept one.
    auto before = kept();
    auto fromFile = goodGrant();
    ScopedVariable variable("OSTREL_GIT_GRANT", home.dir().write("grant.json", fromFile.dump()));

    // The two other sources could answer as well: a different grant is kept and the app is
    // listening. The one that comes back must be the file's, without a connection to the app.
    auto grant = Grant::load(sources);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, fromFile);
    EXPECT_EQ(kept(), before);
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(GrantTest, ARelativeGrantFileCountsFromTheWorkingFolder) {
    home.dir().write("work/grant.json", goodGrant().dump());
    std::string back = platform::files::resolved(".");
    // The working folder belongs to the whole process. It is set back right after the load and
    // before the result is checked, because a failed assertion would leave the test and the later
    // tests would run in a folder that is gone.
    ASSERT_EQ(::chdir((home.dir() / "work").c_str()), 0);
    ScopedVariable variable("OSTREL_GIT_GRANT", "grant.json");
    auto grant = Grant::load(sources);
    ASSERT_EQ(::chdir(back.c_str()), 0);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, goodGrant());
}

TEST_F(GrantTest, AnUnreadableGrantFileFailsWithoutTryingTheOthers) {
    VaultAppEmulator app(socket);
    keep(goodGrant().dump());
    ScopedVariable variable("OSTREL_GIT_GRANT", home.dir() / "missing.json");
    // A named file that can't be read ends the search. Falling back to the kept grant would
    // quietly use another connection than the one asked for.
    auto grant = Grant::load(sources);
    ASSERT_FALSE(grant);
    EXPECT_EQ(grant.error().code, ENOENT);
    EXPECT_NE(grant.error().message.find("missing.json"), std::string::npos);
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(GrantTest, AMalformedGrantFileIsRefusedAndNothingIsKept) {
    VaultAppEmulator app(socket);
    auto bad = goodGrant();
    bad["key"] = base64Of(31, 1);
    // A key of 31 bytes makes sound JSON that breaks a rule, while `space=git` isn't JSON at all.
    // The two texts must give two different sentences.
    for (const std::string& text : {bad.dump(), std::string("space=git")}) {
        ScopedVariable variable("OSTREL_GIT_GRANT", home.dir().write("grant.json", text));
        auto grant = Grant::load(sources);
        ASSERT_FALSE(grant);
        EXPECT_EQ(grant.error().message, text == bad.dump() ? kNotAConnection : kNotJSON);
    }
    EXPECT_EQ(kept(), std::nullopt);
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(GrantTest, TheKeptGrantComesNextWithoutAskingTheApp) {
    VaultAppEmulator app(socket);
    keep(goodGrant().dump());
    auto grant = Grant::load(sources);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, goodGrant());
    EXPECT_EQ(app.connections(), 0);
}

// With no grant to be had, a secret store that cannot be opened is the
// reason given, not "this computer isn't connected", which would send the
// user to connect again into a store that cannot keep the grant. The vault
// app, when it answers, still gives the run its grant.
TEST_F(GrantTest, AStoreThatCannotBeOpenedIsSaidAsItIs) {
    // Asking for a library that doesn't exist gives a store that can't be opened, whether or not
    // the machine has a working one.
    auto unopened = platform::detail::secretServiceFrom("libsecret-that-is-not-installed.so.0");
    const Grant::Sources without{*unopened, peer};
    auto grant = Grant::load(without);
    ASSERT_FALSE(grant);
    // The store's own reason must arrive unchanged, with the name of the library in it.
    EXPECT_EQ(grant.error().message, *unopened->cannotOpen());
    EXPECT_NE(grant.error().message.find("libsecret-that-is-not-installed.so.0"), std::string::npos);

    // The app starts only now; the load above had to find nobody at the socket.
    VaultAppEmulator app(socket);
    auto asked = Grant::load(without);
    ASSERT_TRUE(asked) << asked.error().message;
    // This store can't keep the grant, and that must not turn the app's good answer into a
    // failure.
    expectGrant(*asked, app.grant());
}

TEST_F(GrantTest, ADamagedKeptGrantFailsUntilReplacedAndTheAppIsNotAsked) {
    VaultAppEmulator app(socket);
    auto damaged = goodGrant();
    damaged["space"] = "zoru";
    keep(damaged.dump());
    // Two runs, because the first failure must not remove the damaged item. If it did, the second
    // run would go on to ask the app.
    for (int run = 0; run < 2; ++run) {
        auto grant = Grant::load(sources);
        ASSERT_FALSE(grant);
        EXPECT_EQ(grant.error().message, kNotAConnection);
    }
    EXPECT_EQ(app.connections(), 0);
    EXPECT_EQ(kept(), damaged.dump());

    // connect doesn't read the kept grant first, so it can replace a damaged one, and load works
    // again afterwards.
    ASSERT_TRUE(Grant::connect(sources));
    EXPECT_TRUE(Grant::load(sources));
}

TEST_F(GrantTest, TheVaultAppIsAskedLastAndItsAnswerIsKeptAsSent) {
    VaultAppEmulator app(socket);
    auto grant = Grant::load(sources);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, app.grant());
    // What is kept is the text of the answer itself and not a grant written out again, so fields
    // that the reader doesn't know survive.
    EXPECT_EQ(kept(), app.grant().dump());
    ASSERT_EQ(app.requests().size(), 1u);

    // The next run finds it kept; the app, now refusing, is not asked.
    app.refuse("Ostrel Vault is locked.");
    auto again = Grant::load(sources);
    ASSERT_TRUE(again) << again.error().message;
    expectGrant(*again, app.grant());
    EXPECT_EQ(app.connections(), 1);
}

TEST_F(GrantTest, TheRequestIsCompactJSONWithoutTerminator) {
    VaultAppEmulator app(socket);
    ASSERT_TRUE(Grant::connect(sources));
    ASSERT_EQ(app.requests().size(), 1u);
    const std::string sent = app.requests()[0];
    EXPECT_EQ(sent, Bridge::request("grant", {"git"}));
    EXPECT_EQ(json::parse(sent), (json{{"command", "grant"}, {"args", {"git"}}, {"via", "Ostrel Zoru"}}));
    // dump() writes no blanks and sorts the keys. The request must therefore come with `args`,
    // `command` and `via` in that order, and a line feed at the end would make the texts differ.
    EXPECT_EQ(sent, json::parse(sent).dump());  // compact: no blank outside the texts
    EXPECT_EQ(sent.back(), '}');
}

TEST_F(GrantTest, NoVaultAppRunning) {
    // No socket file at all, then a socket file that nobody listens on.
    for (bool stale : {false, true}) {
        if (stale) {
            // bind() creates the socket file and close() leaves it there. In the second round the
            // file exists but the connection is refused, and both rounds must give the same
            // sentences.
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, socket.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        // load and connect word the same trouble differently: load tells the user to connect,
        // while connect, which the user has just run, says that the app isn't open.
        auto loaded = Grant::load(sources);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, kNotConnected);
        auto connected = Grant::connect(sources);
        ASSERT_FALSE(connected);
        EXPECT_EQ(connected.error().message, kNotOpen);
    }
    EXPECT_EQ(kept(), std::nullopt);
}

// A socket path too long for the address is refused: cut to fit, it would
// reach whatever listens at the shorter path.
TEST_F(GrantTest, ASocketPathTooLongForTheAddressIsRefusedNeverCut) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string fits = sockets.path() + "/";
    // Fills the path up to one character below the room in the address, which leaves the zero at
    // the end. With room for 108 and a folder of 20 characters including the slash, 87 times `s`
    // are added.
    fits += std::string(sizeof(address.sun_path) - 1 - fits.size(), 's');
    std::memcpy(address.sun_path, fits.data(), fits.size());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::atomic<bool> reached{false};
    std::thread answering([&] {
        // Waits for a connection for two seconds at most. In the good case nobody comes, and a
        // bare accept() would keep the thread, and with it the test, waiting forever.
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 2000) != 1) return;
        reached = true;
        ::close(::accept(listener, nullptr, nullptr));  // hang up without an answer
    });
    // Cut to the room in the address, this path would be exactly `fits`, where the thread is
    // listening. So a cut would be noticed as a connection.
    ScopedVariable tooLong{"OV_SOCKET", fits + "/elsewhere.sock"};

    auto answer = Bridge::ask("grant", {"git"}, peer);

    // Joined before the listener is closed, because the thread still waits on it, and before the
    // first assertion, because leaving the test with a running thread object would end the
    // program.
    answering.join();
    ::close(listener);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "The path of Ostrel Vault's socket is too long: " + fits + "/elsewhere.sock");
    EXPECT_FALSE(reached);
}

TEST_F(GrantTest, ARefusalReachesConnectUnchangedAndLoadAsTheConnectSentence) {
    VaultAppEmulator app(socket);
    app.refuse("You said no in Ostrel Vault.");
    auto connected = Grant::connect(sources);
    ASSERT_FALSE(connected);
    // connect hands on the app's own words, since the user is waiting for this answer. load, which
    // runs inside another command, replaces them with the advice to connect.
    EXPECT_EQ(connected.error().message, "You said no in Ostrel Vault.");
    auto loaded = Grant::load(sources);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, kNotConnected);
    EXPECT_EQ(kept(), std::nullopt);

    // When an answer has both an error and a grant, the error wins, and the grant that came with
    // it isn't kept.
    app.answerWith(json{{"error", "Locked."}, {"out", app.grant().dump()}}.dump());
    auto both = Grant::connect(sources);
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().message, "Locked.");
    EXPECT_EQ(kept(), std::nullopt);
}

TEST_F(GrantTest, DamagedAnswersAreRefused) {
    VaultAppEmulator app(socket);
    // A good grant is kept beforehand to show that connect replaces it only after a good answer.
    keep(goodGrant().dump());
    for (std::string answer : {std::string(), std::string("not json"), std::string("[1]"),
                               std::string("\"out\""), std::string(R"({"out": "abc)"),
                               std::string("{\"out\": \"\xff\"}")}) {
        // The empty entry stands for an app that hangs up without a word. To the user this is the
        // same as an answer that can't be read.
        if (answer.empty()) app.closeWithoutAnswer();
        else app.answerWith(answer);
        auto connected = Grant::connect(sources);
        ASSERT_FALSE(connected) << answer;
        EXPECT_EQ(connected.error().message, kNoAnswer) << answer;
    }
    // The old grant stays kept through every refused answer.
    EXPECT_EQ(kept(), goodGrant().dump());
}

TEST_F(GrantTest, AnAnswerThatIsNoGrantIsRefusedAndNothingIsKept) {
    VaultAppEmulator app(socket);
    auto wrongSpace = app.grant();
    wrongSpace["space"] = "zoru";
    // These answers are sound on the outside, and the fault lies in the text under `out`. A
    // missing `out`, or one that isn't text, is read as empty text and so gives the parsing error.
    struct Case {
        std::string answer;
        std::string sentence;
    } cases[] = {
        {json{{"out", wrongSpace.dump()}}.dump(), kNotAConnection},
        {json{{"out", "{\"space\": \"git\""}}.dump(), kNotJSON},
        {json{{"other", 1}}.dump(), kNotJSON},  // neither key: the empty text
        {json{{"out", 5}}.dump(), kNotJSON},
    };
    for (const auto& c : cases) {
        app.answerWith(c.answer);
        for (bool connect : {true, false}) {
            // load gets as far as the app because nothing is kept, and no round may change that.
            // Unlike a refusal, a faulty grant is reported by load in the same words as by
            // connect.
            auto grant = connect ? Grant::connect(sources) : Grant::load(sources);
            ASSERT_FALSE(grant) << c.answer;
            EXPECT_EQ(grant.error().message, c.sentence) << c.answer;
        }
    }
    EXPECT_EQ(kept(), std::nullopt);
}

TEST_F(GrantTest, ALargeAnswerInManyPiecesArrivesWhole) {
    VaultAppEmulator app(socket);
    auto big = VaultAppEmulator::freshGrant();
    // The field is unknown to the reader and makes the answer far larger than one read is likely
    // to return. At 4,000 bytes a piece it comes in about 38 pieces, so the client has to read on
    // until the end.
    big["note"] = std::string(150'000, 'n');
    app.setGrant(big);
    app.sendInPieces(4'000);
    auto grant = Grant::connect(sources);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, big);
    // The unknown `note` is kept with the rest, because the answer is stored as it was sent.
    EXPECT_EQ(kept(), big.dump());
}

TEST_F(GrantTest, ConnectAlwaysAsksAndReplacesTheKeptGrant) {
    VaultAppEmulator app(socket);
    keep(goodGrant().dump());
    ScopedVariable variable("OSTREL_GIT_GRANT", home.dir().write("grant.json", goodGrant().dump()));
    // Both other sources hold a good grant here, the kept item and the named file. connect must
    // pass them by and ask the app.
    auto grant = Grant::connect(sources);
    ASSERT_TRUE(grant) << grant.error().message;
    expectGrant(*grant, app.grant());
    EXPECT_EQ(kept(), app.grant().dump());
    EXPECT_EQ(app.connections(), 1);
}

TEST_F(GrantTest, ForgetDropsTheKeptGrantAndNeverFails) {
    VaultAppEmulator app(socket);
    keep(goodGrant().dump());
    Grant::forget(sources);
    EXPECT_EQ(kept(), std::nullopt);
    // Forgetting with nothing kept must be as quiet as the first time.
    Grant::forget(sources);
    EXPECT_EQ(app.connections(), 0);
    // With nothing kept the next load asks the app again.
    auto grant = Grant::load(sources);
    ASSERT_TRUE(grant);
    expectGrant(*grant, app.grant());
}

// ---- Who answers on the socket ----------------------------------------------

TEST_F(GrantTest, AnUnsignedListenerReceivesNoRequest) {
    VaultAppEmulator app(socket);
    SignedProgramCheck check;  // the maker's key: this test program carries no signature
    // The same store as in the fixture, but with the product's own check in place of the double
    // that accepts this process.
    Grant::Sources real{*secrets, check};
    auto connected = Grant::connect(real);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().message,
              "The program listening at Ostrel Vault's socket isn't Ostrel Vault, so nothing was sent to it.");
    // The emulator counts connections on its own thread. Without this wait the list of requests
    // could be empty just because the emulator hadn't got that far.
    ASSERT_TRUE(app.waitForConnections(1));
    EXPECT_TRUE(app.requests().empty());
    // load gives its general sentence here too, so the reason for turning the listener down is
    // seen in connect alone.
    auto loaded = Grant::load(real);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, kNotConnected);
    EXPECT_EQ(kept(), std::nullopt);
}

TEST(SocketPeer, NamesTheProcessAtTheOtherEnd) {
    int ends[2];
    // Both ends belong to this process, so the peer of one end is the test program itself, and its
    // pid, uid and path are known.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    auto peer = socketPeer(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_TRUE(peer) << peer.error().message;
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_EQ(peer->uid, ::getuid());
    // The program is given as a path with its links resolved, so the expected one is resolved in
    // the same way.
    EXPECT_EQ(peer->program, platform::files::resolved("/proc/self/exe"));
}

// ---- The secret store, the socket path and the tool's name ------------------

TEST(ToolSecrets, RoundTripInTheMemoryStore) {
    auto store = platform::SecretStore::memory();
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.github", "token"), std::nullopt);
    ToolSecrets::save(*store, "first", "com.ostrel.git.github", "token");
    ToolSecrets::save(*store, "{\"space\":\"git\"}", "com.ostrel.git.connection", "git");
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.github", "token"), "first");
    // Saving under a name already in use replaces the value and doesn't add a second one.
    ToolSecrets::save(*store, "second", "com.ostrel.git.github", "token");
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.github", "token"), "second");
    // There is an item for the account `git`, but under the other service. An item is found only
    // when both service and account match.
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.github", "git"), std::nullopt);
    ToolSecrets::remove(*store, "com.ostrel.git.github", "token");
    // Removing what is already gone must not fail; forget relies on that.
    ToolSecrets::remove(*store, "com.ostrel.git.github", "token");
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.github", "token"), std::nullopt);
    // The item of the other service is still there after both removals.
    EXPECT_EQ(ToolSecrets::load(*store, "com.ostrel.git.connection", "git"), "{\"space\":\"git\"}");
}

TEST(BridgePath, TheVariableVerbatimElseTheDataHomeDefault) {
    testing_support::FakeHome home;
    {
        ScopedVariable unset("OV_SOCKET", std::nullopt);
        EXPECT_EQ(Bridge::socketPath(), home.path() + "/.local/share/Ostrel Vault/ov.sock");
    }
    // A variable that is set counts even when it is empty, so the empty text comes back and not
    // the default. The relative path isn't resolved either.
    for (const char* value : {"", "relative/ov.sock", "/run/user/1000/ov.sock"}) {
        ScopedVariable set("OV_SOCKET", value);
        EXPECT_EQ(Bridge::socketPath(), value);
    }
}

TEST(ToolName, OnlyTheHelpersOwnNameCountsAsTheHelper) {
    // The last part of the path decides, a slash at the end is ignored, and the comparison is
    // exact: another case or one more character gives the tool's usual name. An empty argument
    // zero does the same.
    struct Case {
        const char* argumentZero;
        const char* name;
    } cases[] = {
        {"git-remote-ostrel", "git-remote-ostrel"},
        {"/usr/lib/git-core/git-remote-ostrel", "git-remote-ostrel"},
        {"./bin/git-remote-ostrel/", "git-remote-ostrel"},
        {"Git-Remote-Ostrel", "ostrel-git"},
        {"git-remote-ostrel2", "ostrel-git"},
        {"/usr/bin/ostrel-git", "ostrel-git"},
        {"", "ostrel-git"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tool::nameFor(c.argumentZero), c.name) << c.argumentZero;
    EXPECT_EQ(Tool::name(), "ostrel-git");  // this test program's own name
}

}  // namespace
