#pragma once
// The app's driver against the real built ostrel-git and the loopback vault:
// the tool (`tool`, and the bundle put in place for what makes its own from
// it) is the one this build made, named outright (a copy installed on PATH
// is never run), gets a grant of the test's own
// through the driver's extra environment, keeps its cache, Trash and work
// folder inside the test's folder, and every child it is run as is recorded.

#include "git/OstrelGit.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace versions_ui {

constexpr const char* kToken = "driver-token-51c0";

using testing_support::RecordingRunner;

class VersionsTool : public ::testing::Test {
protected:
    testing_support::TempDir temp{"oz-versions-ui-"};
    testing_support::VaultServiceEmulator service{kToken};
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>(RecordingRunner::forReal);
    std::shared_ptr<platform::Defaults> defaults =
        std::make_shared<platform::Defaults>("com.ostrel.zoru", temp / "defaults");
    OstrelGit::Tool tool{defaults, runner};
    std::unique_ptr<platform::ScopedServices> scoped;
    OstrelGit::ScopedToolForTesting builtTool{OSTREL_GIT_BINARY};
    // Set before SetUp: more variables for every run, on top of the vault's.
    OstrelGit::Variables moreVariables;

    void SetUp() override {
        nlohmann::json grant = {{"space", "git"},
                                {"server", service.baseURL()},
                                {"token", kToken},
                                {"key", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
                                {"email", "ana@example.com"},
                                {"grant", "g-1"}};
        const std::string grantFile = temp.write("grant.json", grant.dump());
        ASSERT_TRUE(platform::files::makeFolders(temp / "tmp"));
        ASSERT_TRUE(platform::files::makeFolders(temp / "work"));

        OstrelGit::Variables variables = {{"OSTREL_GIT_GRANT", grantFile},
                                          {"OSTREL_GIT_CACHE", temp / "cache"},
                                          {"OSTREL_TRASH_FOLDER", temp / "trash"},
                                          {"OSTREL_AUTHOR", "Ana Lima"},
                                          {"OSTREL_EMAIL", "ana@example.com"},
                                          {"TMPDIR", temp / "tmp"}};
        variables.insert(moreVariables.begin(), moreVariables.end());
        tool = OstrelGit::Tool(defaults, runner, variables);

        // Windows and sandboxes made in the test make their tool from this bundle.
        platform::Services services = platform::inPlace();
        defaults->setVolatile(OstrelGit::toolSettingKey, std::string(OSTREL_GIT_BINARY));
        services.defaults = defaults;
        services.processes = runner;
        services.versionsTool = variables;
        scoped = std::make_unique<platform::ScopedServices>(services);
    }

    void TearDown() override { scoped.reset(); }

    std::string folder(const std::string& name = "work") const { return temp / name; }
    void write(const std::string& path, const std::string& contents) const { temp.write("work/" + path, contents); }
};

}  // namespace versions_ui
