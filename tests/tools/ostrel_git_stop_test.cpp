// Ctrl+C while the tool reads or packs a folder: it stops there, says so and
// ends as the shell expects of an interrupted program.

#include "OstrelGitRun.h"

#include "platform/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <random>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using tool_tests::OstrelGitTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(OstrelGitTest, CtrlCWhileReadingStopsBeforePackingWithAStoppedLine) {
    ASSERT_EQ(run({"init"}).status, 0);
    // Enough that reading takes far longer than a signal takes to arrive.
    std::mt19937_64 random(3);
    std::string block(1 << 20, '\0');
    for (int file = 0; file < 128; ++file) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            const auto value = random();
            std::memcpy(block.data() + i, &value, 8);
        }
        write("data/" + std::to_string(file) + ".bin", block);
    }

    platform::ProcessRequest request;
    request.executable = OSTREL_GIT_BINARY;
    request.arguments = {"save", "-m", "big"};
    request.workingDirectory = temp / "work";
    request.environment = {{"OSTREL_GIT_GRANT", grantFile},      {"OSTREL_GIT_CACHE", temp / "cache"},
                           {"OSTREL_TRASH_FOLDER", temp / "trash"}, {"OSTREL_AUTHOR", "Ana Lima"},
                           {"OSTREL_EMAIL", "ana@example.com"},   {"TMPDIR", temp / "tmp"}};
    request.timeout = std::chrono::seconds(60);
    std::string error;
    bool interrupted = false;
    request.onError = [&](std::string_view chunk) {
        error.append(chunk);
        if (interrupted || error.find("ostrel: Reading the folder\n") == std::string::npos) return;
        for (pid_t child : tool_tests::childrenOfThisThread()) ::kill(child, SIGINT);
        interrupted = true;
    };
    auto output = platform::runProcess(request);
    ASSERT_TRUE(interrupted) << error;
    EXPECT_EQ(output.status, 128 + SIGINT) << error;
    std::vector<std::string> lines;
    std::istringstream text(error);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    EXPECT_THAT(lines, ElementsAre("ostrel: Reading the folder", "ostrel: Stopped. Nothing more was saved or sent."));
    EXPECT_THAT(run({"history"}).out, "No versions yet.\n");
}

}  // namespace
