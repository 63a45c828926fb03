// A save killed after the vault took its version and before the folder wrote
// its own record of it: the next command finds the version is the folder's
// own and goes on, with no step asked of the user.

#include "OstrelGitRun.h"

#include "platform/Files.h"
#include "testing/VaultGitService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

using tool_tests::OstrelGitTest;
using ::testing::HasSubstr;
using ::testing::Not;

// Kills every child of this process that runs ostrel-git; how many it killed.
int killTools() {
    char wanted[PATH_MAX];
    if (!::realpath(OSTREL_GIT_BINARY, wanted)) return 0;
    int killed = 0;
    for (const auto& task : platform::files::names("/proc/self/task")) {
        auto listed = platform::files::readFile("/proc/self/task/" + task + "/children");
        if (!listed) continue;
        std::istringstream numbers(*listed);
        for (long pid; numbers >> pid;) {
            char exe[PATH_MAX];
            const std::string link = "/proc/" + std::to_string(pid) + "/exe";
            const auto n = ::readlink(link.c_str(), exe, sizeof exe - 1);
            if (n <= 0 || std::string(exe, std::size_t(n)) != wanted) continue;
            if (::kill(pid_t(pid), SIGKILL) == 0) ++killed;
        }
    }
    return killed;
}

TEST_F(OstrelGitTest, ASaveKilledAfterTheVaultTookItLeavesAFolderThatSavesAgain) {
    ASSERT_EQ(run({"init"}).status, 0);
    write("a.txt", "first");
    ASSERT_EQ(run({"save", "-m", "first"}).status, 0);

    write("b.txt", std::string(3 << 20, 'b'));
    std::atomic<int> killed{0};
    service.git().onNextCommit([&] { killed = killTools(); });
    const auto cut = run({"save", "-m", "second"});
    ASSERT_EQ(killed.load(), 1) << "the save was not killed at the commit";
    EXPECT_NE(cut.status, 0);
    ASSERT_THAT(run({"history", "--all"}).out, HasSubstr("second"));

    // The folder stands on the version the vault took.
    const auto status = run({"status"});
    EXPECT_EQ(status.status, 0) << status.last();
    EXPECT_THAT(status.out, HasSubstr("(second, "));
    EXPECT_THAT(status.out, HasSubstr("Nothing changed since then."));
    EXPECT_THAT(status.out, Not(HasSubstr("b.txt")));
    EXPECT_EQ(read("work/.ostrel/saving.json"), "(missing)");

    write("c.txt", "third");
    const auto next = run({"save", "-m", "third"});
    EXPECT_EQ(next.status, 0) << next.last();
    EXPECT_THAT(next.last(), HasSubstr("1 changed, 0 removed."));
    const auto history = run({"history"}).out;
    EXPECT_THAT(history, HasSubstr("third"));
    EXPECT_LT(history.find("third"), history.find("second"));
    EXPECT_LT(history.find("second"), history.find("first"));
}

// Killed before the vault took it: the record of what was about to be saved
// goes, the folder stays where it was, and the same work is saved next time.
TEST_F(OstrelGitTest, ASaveKilledBeforeTheVaultTookItIsSavedAgainNextTime) {
    ASSERT_EQ(run({"init"}).status, 0);
    write("a.txt", "first");
    ASSERT_EQ(run({"save", "-m", "first"}).status, 0);

    write("b.txt", std::string(3 << 20, 'b'));
    service.git().failUploadsPast(0);
    const auto cut = run({"save", "-m", "second"});
    service.git().failUploadsPast(std::nullopt);
    EXPECT_NE(cut.status, 0);
    EXPECT_THAT(run({"history", "--all"}).out, Not(HasSubstr("second")));

    const auto status = run({"status"});
    EXPECT_EQ(status.status, 0) << status.last();
    EXPECT_THAT(status.out, HasSubstr("(first, "));
    EXPECT_THAT(status.out, HasSubstr("b.txt"));
    EXPECT_EQ(read("work/.ostrel/saving.json"), "(missing)");
    const auto again = run({"save", "-m", "second"});
    EXPECT_EQ(again.status, 0) << again.last();
    EXPECT_THAT(again.last(), HasSubstr("1 changed, 0 removed."));
}

}  // namespace
