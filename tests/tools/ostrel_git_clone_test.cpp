// Where a clone builds and stages what it downloads, and what it leaves when
// it is stopped: an empty mount point is built in place, downloads stay out
// of the temporary folder, Ctrl+C while files are written leaves nothing, and
// hidden folders of clones that were killed go with the next clone.

#include "OstrelGitRun.h"

#include "platform/Fd.h"
#include "platform/Files.h"
#include "testing/Needs.h"
#include "testing/ScratchMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(random());
    return out;
}

// The hidden folders of clones in `folder`.
std::vector<std::string> cloning(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& name : platform::files::names(folder))
        if (name.find(".cloning-") != std::string::npos) out.push_back(name);
    return out;
}

class Clone : public OstrelGitTest {
protected:
    // A saved project "shop" in "work".
    void SetUp() override {
        OstrelGitTest::SetUp();
        ASSERT_EQ(run({"init", "--name", "shop"}).status, 0);
        write("notes.txt", "notes\n");
        write("big.bin", noise(300 * 1024, 1));
        ASSERT_EQ(run({"save", "-m", "First"}).status, 0);
    }
};

// An existing empty folder that is a mount point can't be replaced by a
// rename; the clone is built inside it.
TEST_F(Clone, IntoAnEmptyMountPointBuildsInsideIt) {
    const std::string target = temp.mkdir("mounted");
    testing_support::ScratchMount mount(target, "8m");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    extra["OSTREL_GIT_CACHE"] = temp / "other-cache";
    const Ran cloned = run({"clone", "shop", target}, "");
    ASSERT_EQ(cloned.status, 0) << cloned.last();
    EXPECT_EQ(read("mounted/notes.txt"), "notes\n");
    EXPECT_EQ(read("mounted/big.bin"), read("work/big.bin"));
    EXPECT_THAT(cloning(temp.path()), IsEmpty());
    const Ran status = run({"status", "--json"}, "mounted");
    ASSERT_EQ(status.status, 0) << status.last();
    EXPECT_EQ(status.answer()["clean"], true);
}

// Downloads are staged beside the cache, so a temporary folder with no room
// is no obstacle; a cache with no room says the disk is full, and where.
TEST_F(Clone, DownloadsStayOutOfTheTemporaryFolderAndAFullCacheSaysSo) {
    const std::string small = temp.mkdir("small");
    testing_support::ScratchMount mount(small, "64k");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    ASSERT_TRUE(platform::files::makeFolders(small + "/tmp"));
    extra["TMPDIR"] = small + "/tmp";
    extra["OSTREL_GIT_CACHE"] = temp / "other-cache";
    const Ran cloned = run({"clone", "shop", temp / "copy"}, "");
    ASSERT_EQ(cloned.status, 0) << cloned.last();
    EXPECT_EQ(read("copy/big.bin"), read("work/big.bin"));
    EXPECT_THAT(platform::files::names(small + "/tmp"), IsEmpty());
    EXPECT_THAT(platform::files::names(temp / "other-cache"), ::testing::Not(IsEmpty()));

    extra["OSTREL_GIT_CACHE"] = small + "/cache";
    const Ran full = run({"clone", "shop", temp / "second"}, "");
    EXPECT_EQ(full.status, 1);
    EXPECT_THAT(full.last(), HasSubstr("the disk is full"));
    EXPECT_THAT(full.last(), HasSubstr(small + "/cache/"));
    EXPECT_FALSE(platform::files::exists(temp / "second"));
    EXPECT_THAT(cloning(temp.path()), IsEmpty());
}

TEST_F(Clone, CtrlCWhileFilesAreWrittenStopsAndLeavesNothing) {
    // Enough files that writing them takes far longer than a signal takes.
    for (int i = 0; i < 1500; ++i) write("many/" + std::to_string(i) + ".txt", noise(2048, unsigned(i)));
    ASSERT_EQ(run({"save", "-m", "Many"}).status, 0);

    platform::ProcessRequest request;
    request.executable = OSTREL_GIT_BINARY;
    request.arguments = {"clone", "shop", temp / "copy"};
    request.workingDirectory = temp.path();
    request.environment = {{"OSTREL_GIT_GRANT", grantFile},      {"OSTREL_GIT_CACHE", temp / "cache"},
                           {"OSTREL_TRASH_FOLDER", temp / "trash"}, {"OSTREL_AUTHOR", "Ana Lima"},
                           {"OSTREL_EMAIL", "ana@example.com"},   {"TMPDIR", temp / "tmp"}};
    request.timeout = std::chrono::seconds(60);
    std::string error;
    bool interrupted = false;
    request.onError = [&](std::string_view chunk) {
        error.append(chunk);
        if (interrupted || error.find("ostrel: Writing ") == std::string::npos) return;
        for (pid_t child : tool_tests::childrenOfThisThread()) ::kill(child, SIGINT);
        interrupted = true;
    };
    const auto output = platform::runProcess(request);
    ASSERT_TRUE(interrupted) << error;
    EXPECT_EQ(output.status, 128 + SIGINT) << error;
    EXPECT_THAT(error, ::testing::EndsWith("ostrel: Stopped. Nothing more was saved or sent.\n"));
    EXPECT_FALSE(platform::files::exists(temp / "copy"));
    EXPECT_THAT(cloning(temp.path()), IsEmpty());
}

// A clone killed outright leaves its hidden folder; the next clone beside it
// removes it, but never one that a running clone holds.
TEST_F(Clone, TheNextCloneRemovesHiddenFoldersNoRunningCloneHolds) {
    const std::string left = temp.mkdir(".copy.cloning-0badf00d");
    temp.write(".copy.cloning-0badf00d/part.bin", noise(4096, 9));
    const std::string running = temp.mkdir(".other.cloning-1234abcd");
    const platform::Fd held(::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(held.get(), 0);
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    const std::string kept = temp.mkdir(".notes.cloning-draft");

    const Ran cloned = run({"clone", "shop", temp / "copy"}, "");
    ASSERT_EQ(cloned.status, 0) << cloned.last();
    EXPECT_FALSE(platform::files::exists(left));
    EXPECT_TRUE(platform::files::isDirectory(running));
    EXPECT_TRUE(platform::files::isDirectory(kept));
    EXPECT_EQ(read("copy/notes.txt"), "notes\n");
}

}  // namespace
