// A project's versions out as one git bundle, stopped while git works.

#include "ProjectFixture.h"

#include "platform/GitRunner.h"
#include "testing/ProcessFakes.h"
#include "versions/projects/Export.h"

#include <algorithm>
#include <functional>
#include <stop_token>

namespace {

using namespace project_tests;

// Real git, except for the step a test makes slow: it says it started and
// would go on for half a minute; a bundle step first leaves a part of the
// bundle where git keeps one while writing. The stop is asked once the slow
// step has spoken, so it is asked while the child runs. The slow step's
// outcomes go to `slowOnes`.
testing_support::ScriptedRunner::Script slowGitStep(std::string step, std::stop_source& source,
                                                     std::vector<platform::ProcessOutput>& slowOnes) {
    return [step = std::move(step), &source, &slowOnes](
               const platform::ProcessRequest& request) -> std::optional<platform::ProcessOutput> {
        const auto& args = request.arguments;
        if (std::find(args.begin(), args.end(), step) == args.end()) return std::nullopt;
        platform::ProcessRequest slow = request;
        slow.executable = "/bin/sh";
        slow.inputFile.reset();
        const bool bundle = step == "bundle";
        const std::string file = bundle ? *(args.end() - 2) : std::string();
        slow.arguments = {"-c", bundle ? "printf part > \"$0.lock\"; echo started; sleep 30" : "echo started; sleep 30",
                          file};
        slow.onOutput = [&source](std::string_view chunk) {
            if (chunk.find("started") != std::string_view::npos) source.request_stop();
        };
        slowOnes.push_back(platform::systemRunner().run(slow));
        return slowOnes.back();
    };
}

class ExportTest : public ProjectTest {};

TEST_F(ExportTest, AStopWhileGitWorksLeavesNoBundleNorPartOfOne) {
    struct Row {
        const char* step;
        bool oldFileStays;
    };
    for (const Row row : {Row{"fast-import", true}, Row{"bundle", false}}) {
        SCOPED_TRACE(row.step);
        versions::Project project = started(std::string("p-") + row.step, {{"a.txt", "one"}});
        saved(project, "first");
        const std::string file = temp / (std::string("out-") + row.step + ".bundle");
        temp.write(platform::files::lastComponent(file), "the old bundle");
        std::stop_source source;
        std::vector<platform::ProcessOutput> slowOnes;
        testing_support::ScriptedRunner slow(slowGitStep(row.step, source, slowOnes));
        platform::ScopedServices guard(testing_support::withRunner(slow));

        auto written = Export::bundle(project, file, {}, source.get_token());

        EXPECT_TRUE(written.wasStopped()) << (written ? "written" : written.error().message);
        ASSERT_EQ(slowOnes.size(), 1u);
        EXPECT_TRUE(slowOnes.front().stopped);
        EXPECT_FALSE(platform::files::exists(file + ".lock"));
        if (row.oldFileStays) EXPECT_EQ(contentsOf(file), "the old bundle");
        else EXPECT_FALSE(platform::files::exists(file));
    }
}

}  // namespace
