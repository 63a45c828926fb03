// connect, disconnect and a computer that has no vault connection, run
// through the built ostrel-git.

#include "OstrelGitRun.h"

#include "platform/SecretStore.h"
#include "testing/KeptConnection.h"
#include "testing/Needs.h"
#include "testing/VaultAppEmulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using tool_tests::OstrelGitTest;
using tool_tests::Ran;

const std::string kNotConnected =
    "ostrel: This computer isn't connected to your Ostrel Vault yet. Open Ostrel Vault, unlock it, then run: "
    "ostrel-git connect";

class Connection : public OstrelGitTest {
protected:
    void SetUp() override {
        OstrelGitTest::SetUp();
        // No grant file, and nothing listening where the vault app would be.
        extra = {{"OSTREL_GIT_GRANT", ""}, {"OV_SOCKET", temp / "ov.sock"}};
    }
};

TEST_F(Connection, WithoutAConnectionEveryVaultCommandSaysHowToConnect) {
    // No secret store either: another test may keep a grant in the shared one.
    extra["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + temp / "no-bus";

    struct Case {
        std::vector<std::string> arguments;
        std::string last;
    };
    // A missing argument is told first only by the two commands that check it
    // before opening the vault.
    const Case cases[] = {
        {{"status", "--json"}, kNotConnected},
        {{"projects"}, kNotConnected},
        {{"restore"}, kNotConnected},
        {{"export"}, kNotConnected},
        {{"import"}, kNotConnected},
        {{"save", "-m", "x"}, kNotConnected},
        {{"trash"}, "ostrel: Say which project."},
        {{"restore-project"}, "ostrel: Say which project."},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.arguments.front());
        Ran ran = run(one.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.last(), one.last);
    }
}

TEST_F(Connection, ConnectSendsNothingToAListenerThatIsNotTheVaultApp) {
    testing_support::VaultAppEmulator app(temp / "ov.sock");
    Ran ran = run({"connect"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.last(),
              "ostrel: The program listening at Ostrel Vault's socket isn't Ostrel Vault, so nothing was sent to it.");
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(Connection, ConnectWithTheVaultAppClosedSaysSo) {
    Ran ran = run({"connect"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.last(), "ostrel: Ostrel Vault isn't open. Open it, unlock it, and try again.");
}

TEST_F(Connection, DisconnectForgetsTheKeptGrant) {
    const auto turn = testing_support::keptConnectionTurn();
    auto secrets = platform::SecretStore::secretService();
    auto kept = secrets->load("com.ostrel.git.connection", "git");
    OZ_NEEDS(kept.ok(), "a Secret Service on the session bus");
    auto grant = platform::files::readFile(grantFile);
    ASSERT_TRUE(grant);
    ASSERT_TRUE(secrets->save("com.ostrel.git.connection", "git", *grant));

    Ran listed = run({"projects", "--json"});
    EXPECT_EQ(listed.status, 0) << listed.last();
    EXPECT_EQ(listed.answer(), json::array());

    Ran forgotten = run({"disconnect", "--json"});
    EXPECT_EQ(forgotten.status, 0);
    EXPECT_EQ(forgotten.out, "");
    EXPECT_EQ(forgotten.last(), "ostrel: Forgotten. Your Vault keeps every project.");
    auto after = secrets->load("com.ostrel.git.connection", "git");
    ASSERT_TRUE(after.ok());
    EXPECT_FALSE(after->has_value());
    EXPECT_EQ(run({"projects"}).last(), kNotConnected);

    // Forgetting again is no failure.
    EXPECT_EQ(run({"disconnect"}).status, 0);
}

}  // namespace
