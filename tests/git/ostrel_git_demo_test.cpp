// The demo's design-tokens versions, made by the real tool in the real
// sandbox, read back as the detail pane and the tour read them.
#include "VersionsToolFixture.h"

#include "app/shell/DemoProjects.h"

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

}  // namespace
