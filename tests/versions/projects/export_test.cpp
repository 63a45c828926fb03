// A project's versions out as one git bundle, stopped while git works.

#include "ProjectFixture.h"

#include "platform/GitRunner.h"
#include "testing/ProcessFakes.h"
#include "versions/projects/Export.h"

#include <algorithm>
#include <functional>
#include <map>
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

// git run in `folder`, with no configuration of the machine or the user: its
// output, or the test fails.
std::string runGit(const std::string& folder, std::vector<std::string> args) {
    platform::ProcessRequest request;
    request.executable = "git";
    request.arguments = std::move(args);
    request.workingDirectory = folder;
    request.environment = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    auto out = platform::runProcess(request);
    EXPECT_TRUE(out.succeeded()) << request.arguments.front() << ": " << out.error;
    return out.output;
}

// A history of more than a hundred objects leaves fast-import as one pack,
// and the bundle is that pack behind git's header, written without `git
// bundle create`: git reads it back whole, refs, HEAD and files.
TEST_F(ExportTest, ABundleMadeFromTheImportsOwnPackIsOneGitReadsWhole) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 150; ++i) files["src/" + std::to_string(i) + ".txt"] = "file " + std::to_string(i) + "\n";
    versions::Project project = started("many", files);
    saved(project, "first", 1000);
    ASSERT_TRUE(project.tag("v1"));
    temp.write("many/src/7.txt", "changed\n");
    saved(project, "second", 2000);
    std::vector<std::string> steps;
    testing_support::ScriptedRunner watching([&](const platform::ProcessRequest& request) {
        for (const char* step : {"fast-import", "bundle"})
            if (std::find(request.arguments.begin(), request.arguments.end(), step) != request.arguments.end())
                steps.push_back(step);
        return std::optional<platform::ProcessOutput>();
    });
    platform::ScopedServices guard(testing_support::withRunner(watching));
    const std::string file = temp / "many.bundle";

    auto written = Export::bundle(project, file);

    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(steps, std::vector<std::string>{"fast-import"});
    EXPECT_FALSE(platform::files::exists(file + ".lock"));
    runGit(temp.path(), {"clone", "-q", "--mirror", file, "copy.git"});
    const std::string copy = temp / "copy.git";
    runGit(copy, {"bundle", "verify", "-q", file});
    runGit(copy, {"fsck", "--strict", "--no-dangling"});
    EXPECT_EQ(runGit(copy, {"for-each-ref", "--format=%(refname)"}), "refs/heads/main\nrefs/tags/v1\n");
    EXPECT_EQ(runGit(copy, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_EQ(runGit(copy, {"rev-list", "--count", "main"}), "2\n");
    EXPECT_EQ(runGit(copy, {"log", "--format=%s", "v1"}), "first\n");
    EXPECT_EQ(runGit(copy, {"show", "main:src/7.txt"}), "changed\n");
    EXPECT_EQ(runGit(copy, {"show", "v1:src/7.txt"}), "file 7\n");
    const std::string listed = runGit(copy, {"ls-tree", "-r", "--name-only", "main"});
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 150);
}

// A git that stops reading the stream part-way has not imported the history,
// whatever its exit status says: the export fails and writes no bundle.
TEST_F(ExportTest, AGitThatStopsReadingTheStreamEarlyFailsTheExport) {
    for (const int status : {0, 1}) {
        SCOPED_TRACE(status);
        const std::string name = "cut-" + std::to_string(status);
        // Three megabytes of stream, more than the pipe holds.
        versions::Project project = started(name, {{"big.bin", std::string(3 << 20, 'x')}});
        saved(project, "first");
        testing_support::ScriptedRunner cutShort([status](const platform::ProcessRequest& request) {
            if (std::find(request.arguments.begin(), request.arguments.end(), "fast-import") == request.arguments.end())
                return std::optional<platform::ProcessOutput>();
            platform::ProcessRequest early = request;
            early.executable = "/bin/sh";
            early.arguments = {"-c", "head -c 100 >/dev/null; exit " + std::to_string(status)};
            return std::optional<platform::ProcessOutput>(platform::systemRunner().run(early));
        });
        platform::ScopedServices guard(testing_support::withRunner(cutShort));
        const std::string file = temp / (name + ".bundle");

        auto written = Export::bundle(project, file);

        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, "git fast-import --quiet failed.");
        EXPECT_FALSE(platform::files::exists(file));
    }
}

}  // namespace

namespace {

using namespace project_tests;

// A history too small for a pack leaves fast-import's objects loose, so git
// writes the bundle from the export's scratch repository: a repository that
// no `git init` made has to be one git reads as it is, HEAD included, and
// one of no head branch has no HEAD to give.
TEST_F(ExportTest, TheScratchRepositoryNeedsNoGitInitAndGitReadsItWhole) {
    struct Row {
        const char* name;
        bool hasHead;
    };
    for (const Row row : {Row{"headed", true}, Row{"headless", false}}) {
        SCOPED_TRACE(row.name);
        versions::Project project = started(row.name, {{"a.txt", "one\n"}, {"src/b.txt", "two\n"}});
        saved(project, "first", 1000);
        ASSERT_TRUE(project.tag("v1"));
        temp.write(std::string(row.name) + "/a.txt", "changed\n");
        saved(project, "second", 2000);
        if (!row.hasHead) project.names.head.reset();
        std::vector<std::vector<std::string>> gits;
        testing_support::ScriptedRunner watching([&](const platform::ProcessRequest& request) {
            gits.push_back(request.arguments);
            return std::optional<platform::ProcessOutput>();
        });
        platform::ScopedServices guard(testing_support::withRunner(watching));
        const std::string file = temp / (std::string(row.name) + ".bundle");

        auto written = Export::bundle(project, file);

        ASSERT_TRUE(written) << written.error().message;
        ASSERT_EQ(gits.size(), 2u);
        for (const auto& args : gits) EXPECT_EQ(std::find(args.begin(), args.end(), "init"), args.end());
        EXPECT_NE(std::find(gits.back().begin(), gits.back().end(), "bundle"), gits.back().end());
        const std::string copy = std::string(row.name) + ".git";
        runGit(temp.path(), {"clone", "-q", "--mirror", file, copy});
        runGit(temp / copy, {"fsck", "--strict", "--no-dangling"});
        EXPECT_EQ(runGit(temp / copy, {"for-each-ref", "--format=%(refname)"}), "refs/heads/main\nrefs/tags/v1\n");
        EXPECT_EQ(runGit(temp / copy, {"show", "v1:a.txt"}), "one\n");
        EXPECT_EQ(runGit(temp / copy, {"show", "main:a.txt"}), "changed\n");
        const std::string heads = runGit(temp.path(), {"bundle", "list-heads", file});
        EXPECT_EQ(heads.find(" HEAD\n") != std::string::npos, row.hasHead) << heads;
    }
}

// The scratch repository is thrown away, so the git that fills it is told
// not to flush it, on its own command line only: the git that writes the
// user's bundle (a history this small is left loose, so git writes it)
// keeps its flushes.
TEST_F(ExportTest, OnlyTheImportIntoTheScratchRepositorySkipsFlushes) {
    versions::Project project = started("flush", {{"a.txt", "one\n"}});
    saved(project, "first");
    std::vector<std::vector<std::string>> gits;
    testing_support::ScriptedRunner watching([&](const platform::ProcessRequest& request) {
        gits.push_back(request.arguments);
        return std::optional<platform::ProcessOutput>();
    });
    platform::ScopedServices guard(testing_support::withRunner(watching));

    ASSERT_TRUE(Export::bundle(project, temp / "flush.bundle"));

    ASSERT_EQ(gits.size(), 2u);
    for (const auto& args : gits) {
        const auto step = std::find_if(args.begin(), args.end(),
                                       [](const std::string& a) { return a == "fast-import" || a == "bundle"; });
        ASSERT_NE(step, args.end());
        const auto skips = std::adjacent_find(args.begin(), step, [](const std::string& a, const std::string& b) {
            return a == "-c" && b == "core.fsync=none";
        });
        EXPECT_EQ(skips != step, *step == "fast-import") << *step;
    }
    EXPECT_FALSE(platform::files::exists(temp / "flush.bundle.lock"));
}

// A fast-import that read the whole stream and then failed has imported
// nothing the export can trust: the export fails and leaves no bundle.
TEST_F(ExportTest, AFastImportThatFailsAfterReadingItAllFailsTheExport) {
    versions::Project project = started("fails", {{"a.txt", "one\n"}});
    saved(project, "first");
    testing_support::ScriptedRunner failing([](const platform::ProcessRequest& request) {
        if (std::find(request.arguments.begin(), request.arguments.end(), "fast-import") == request.arguments.end())
            return std::optional<platform::ProcessOutput>();
        platform::ProcessRequest readsAllThenFails = request;
        readsAllThenFails.executable = "/bin/sh";
        readsAllThenFails.arguments = {"-c", "cat >/dev/null; exit 1"};
        return std::optional<platform::ProcessOutput>(platform::systemRunner().run(readsAllThenFails));
    });
    platform::ScopedServices guard(testing_support::withRunner(failing));
    const std::string file = temp / "fails.bundle";

    auto written = Export::bundle(project, file);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "git fast-import --quiet failed.");
    EXPECT_FALSE(platform::files::exists(file));
}

// The scratch repository is gone by the time the export returns, whether
// the bundle was made from fast-import's own pack (the repository is then
// removed while the bundle is flushed) or written by git.
TEST_F(ExportTest, TheScratchRepositoryIsGoneWhenTheExportReturns) {
    for (const int count : {150, 2}) {
        SCOPED_TRACE(count);
        std::map<std::string, std::string> files;
        for (int i = 0; i < count; ++i) files[std::to_string(i) + ".txt"] = "file " + std::to_string(i) + "\n";
        const std::string name = "gone-" + std::to_string(count);
        versions::Project project = started(name, files);
        saved(project, "first");

        auto written = Export::bundle(project, temp / (name + ".bundle"));

        ASSERT_TRUE(written) << written.error().message;
        EXPECT_EQ(tool_tests::workFiles("export"), std::vector<std::string>{});
        runGit(temp.path(), {"bundle", "list-heads", temp / (name + ".bundle")});
    }
}

// A user whose git makes SHA-256 repositories by default still gets a
// bundle every git clones, made from fast-import's own pack: the scratch
// repository is SHA-1 whatever the defaults.
TEST_F(ExportTest, TheBundleIsSha1WhateverTheUsersDefaultObjectFormat) {
    tool_tests::ScopedVariable sha256{"GIT_DEFAULT_HASH", "sha256"};
    std::map<std::string, std::string> files;
    for (int i = 0; i < 150; ++i) files[std::to_string(i) + ".txt"] = "file " + std::to_string(i) + "\n";
    versions::Project project = started("format", files);
    saved(project, "first");
    std::vector<std::string> steps;
    testing_support::ScriptedRunner watching([&](const platform::ProcessRequest& request) {
        for (const char* step : {"init", "fast-import", "bundle"})
            if (std::find(request.arguments.begin(), request.arguments.end(), step) != request.arguments.end())
                steps.push_back(step);
        return std::optional<platform::ProcessOutput>();
    });
    platform::ScopedServices guard(testing_support::withRunner(watching));
    const std::string file = temp / "format.bundle";

    auto written = Export::bundle(project, file);

    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(steps, std::vector<std::string>{"fast-import"});
    runGit(temp.path(), {"clone", "-q", "--mirror", file, "format.git"});
    EXPECT_EQ(runGit(temp / "format.git", {"rev-parse", "--show-object-format"}), "sha1\n");
    runGit(temp / "format.git", {"fsck", "--strict", "--no-dangling"});
}

}  // namespace
