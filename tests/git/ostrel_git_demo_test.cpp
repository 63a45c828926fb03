// The demo's design-tokens versions, made by the real tool in the real
// sandbox, read back as the detail pane and the tour read them.
#include "VersionsToolFixture.h"

#include "app/shell/DemoMode.h"
#include "app/shell/DemoProjects.h"
#include "platform/SecretStore.h"
#include "testing/KeptConnection.h"
#include "testing/Needs.h"

#include <gmock/gmock.h>

namespace {

using namespace versions_ui;
using ::testing::ElementsAre;

class DemoVersions : public VersionsTool {
protected:
    std::optional<DemoProjects> sandbox;

    void SetUp() override {
        VersionsTool::SetUp();
        auto base = DemoProjects::makeBase();
        ASSERT_TRUE(base) << base.error().message;
        sandbox = *base;
        // The app's make: the sandbox, then the versions, since the tool has a vault.
        ASSERT_TRUE(sandbox->make(tool));
    }
    void TearDown() override {
        if (sandbox) (void)platform::files::removeTree(sandbox->base());
        VersionsTool::TearDown();
    }
};

TEST_F(DemoVersions, DesignTokensHasTwoVersionsAndAnUnsavedChange) {
    const std::string tokens = sandbox->designTokensFolder();
    auto listed = tool.history(tokens);
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(2u, listed->size());
    EXPECT_EQ("Spacing tokens", (*listed)[0].message);
    EXPECT_EQ("First version", (*listed)[1].message);
    EXPECT_EQ(1, (*listed)[0].changed);

    auto state = tool.status(tokens);
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ("design-tokens", state->project);
    EXPECT_EQ(std::optional<std::string>("main"), state->branch);
    EXPECT_FALSE(state->clean);
    ASSERT_EQ(1u, state->changed.size());
    EXPECT_EQ("motion.js", state->changed[0].path);
    EXPECT_TRUE(state->changed[0].isNew());
}

TEST_F(VersionsTool, WithoutAVaultTheDemosVersionsAreSkippedAndItsFilesStillCome) {
    tool = OstrelGit::Tool(defaults, runner, {{"OSTREL_GIT_GRANT", temp / "no-grant.json"}, {"TMPDIR", temp / "tmp"}});
    write("package.json", "{}\n");
    DemoProjects::keepVersions(tool, folder());
    EXPECT_FALSE(OstrelGit::isProject(folder()));
    EXPECT_TRUE(platform::files::exists(folder() + "/spacing.js"));
    EXPECT_TRUE(platform::files::exists(folder() + "/motion.js"));
}

// The user's kept connection (the keyring's) names a vault; a demo started
// without a grant of its own must not reach it: the versions tool says it is
// not connected, the vault hears nothing, and nothing lands outside the
// sandbox (the user's home stays as it was).
TEST_F(VersionsTool, ADemoNeverReachesTheUsersKeptConnection) {
    const auto turn = testing_support::keptConnectionTurn();
    auto secrets = platform::SecretStore::secretService();
    auto before = secrets->load("com.ostrel.git.connection", "git");
    OZ_NEEDS(before.ok(), "a Secret Service on the session bus");
    auto grant = platform::files::readFile(temp / "grant.json");
    ASSERT_TRUE(grant);
    ASSERT_TRUE(secrets->save("com.ostrel.git.connection", "git", *grant));
    struct Forget {
        platform::SecretStore& store;
        ~Forget() { (void)store.remove("com.ostrel.git.connection", "git"); }
    } forget{*secrets};
    // Without the demo, the kept connection is this computer's: the tool reaches the vault.
    const std::size_t heard = service.requests().size();
    auto listed = OstrelGit::Tool(defaults, runner, {{"TMPDIR", temp / "tmp"}}).projects();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_GT(service.requests().size(), heard);

    testing_support::FakeHome home;
    home.dir().write("Code/app/index.js", "1\n");
    const auto homeBefore = testing_support::tree(home.path());
    // Started as a user starts it: no grant of a vault for the demo.
    platform::Services started = platform::inPlace();
    started.versionsTool = {};
    platform::ScopedServices restore(started);
    auto base = DemoProjects::makeBase();
    ASSERT_TRUE(base) << base.error().message;
    DemoProjects sandbox = *base;
    struct Remove {
        std::string base;
        ~Remove() { (void)platform::files::removeTree(base); }
    } remove{sandbox.base()};
    shell::enterDemo(sandbox);
    const OstrelGit::Tool demo(platform::services());
    ASSERT_TRUE(platform::files::makeFolders(sandbox.home() + "/Developer/sample"));
    ASSERT_TRUE(platform::files::writeAtomically(sandbox.home() + "/Developer/sample/a.txt", "a\n"));

    const std::size_t heardBefore = service.requests().size();
    auto projects = demo.projects();
    auto kept = demo.start(sandbox.home() + "/Developer/sample", "sample");
    auto connected = demo.connect();

    ASSERT_FALSE(projects);
    EXPECT_TRUE(OstrelGit::isNotConnected(projects.error())) << projects.error().message;
    EXPECT_FALSE(kept);
    EXPECT_FALSE(connected);
    EXPECT_EQ(service.requests().size(), heardBefore) << "the user's vault heard from the demo";
    EXPECT_EQ(testing_support::tree(home.path()), homeBefore) << "the demo wrote into the user's home";
    auto still = secrets->load("com.ostrel.git.connection", "git");
    ASSERT_TRUE(still.ok());
    EXPECT_EQ(still->value_or(""), *grant) << "the user's kept connection stays";
}

}  // namespace
