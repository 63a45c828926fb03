#include "config/Relaunch.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>
#include <unistd.h>

namespace {

bool waitForFile(const std::string& path, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Reopen, StartsThisProgramThenTerminates) {
    std::vector<std::string> steps;
    std::string executable;
    std::vector<std::string> arguments{"unset"};
    Relaunch::Hooks hooks;
    hooks.launch = [&](const std::string& exe, const std::vector<std::string>& args) {
        steps.push_back("launch");
        executable = exe;
        arguments = args;
    };
    hooks.terminate = [&] { steps.push_back("terminate"); };
    Relaunch::reopen(hooks);

    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"launch", "terminate"}));
    EXPECT_EQ(executable, std::string(self, static_cast<std::size_t>(length)));
    EXPECT_TRUE(arguments.empty());
}

// The path reaches the program as one argument, untouched: no shell reads it.
TEST(Reopen, DetachedLaunchPassesArgumentsWithoutAShell) {
    testing_support::TempDir dir;
    std::string tricky = dir / "it's \"$(touch pwned)\"; echo `x` & name";
    ASSERT_TRUE(Relaunch::launchDetached("/usr/bin/touch", {tricky}, std::chrono::milliseconds(0)));
    EXPECT_TRUE(waitForFile(tricky, std::chrono::seconds(5)));
    EXPECT_NE(::access((dir / "pwned").c_str(), F_OK), 0);
    EXPECT_NE(::access("pwned", F_OK), 0);
}

TEST(Reopen, NoExecutableNoLaunch) {
    EXPECT_FALSE(Relaunch::launchDetached("", {}, std::chrono::milliseconds(0)));
}

}  // namespace
