#pragma once
// Runs the built ostrel-git as a user would: against the loopback vault
// service, with the cache, the Trash folder and the temporary folder inside
// the test's own folder. Every run checks that its work folder is gone.

#include "platform/Files.h"
#include "platform/Process.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace tool_tests {

using nlohmann::json;

constexpr const char* kToken = "cli-token-4d2a";

struct Ran {
    int status = -1;
    std::string out;
    std::vector<std::string> lines;  // standard error, line by line

    std::string last() const { return lines.empty() ? std::string() : lines.back(); }
    json answer() const { return json::parse(out); }
};

class OstrelGitTest : public ::testing::Test {
protected:
    testing_support::TempDir temp{"oz-ostrel-git-"};
    testing_support::VaultServiceEmulator service{kToken};
    std::string grantFile;

    void SetUp() override {
        // 32 zero bytes in Base64: a valid repository-space key for the emulator.
        json grant = {{"space", "git"},
                      {"server", service.baseURL()},
                      {"token", kToken},
                      {"key", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
                      {"email", "ana@example.com"},
                      {"grant", "g-1"}};
        grantFile = temp.write("grant.json", grant.dump());
        ASSERT_TRUE(platform::files::makeFolders(temp / "tmp"));
        ASSERT_TRUE(platform::files::makeFolders(temp / "work"));
    }

    // Variables set over the usual ones; an empty value removes the variable.
    std::map<std::string, std::string> extra;

    Ran run(const std::vector<std::string>& arguments, const std::string& folder = "work") {
        platform::ProcessRequest request;
        request.executable = OSTREL_GIT_BINARY;
        request.arguments = arguments;
        request.workingDirectory = temp / folder;
        request.environment = {{"OSTREL_GIT_GRANT", grantFile},
                               {"OSTREL_GIT_CACHE", temp / "cache"},
                               {"OSTREL_TRASH_FOLDER", temp / "trash"},
                               {"OSTREL_AUTHOR", "Ana Lima"},
                               {"OSTREL_EMAIL", "ana@example.com"},
                               {"TMPDIR", temp / "tmp"}};
        for (const auto& [name, value] : extra) {
            request.environment.erase(name);
            if (value.empty()) request.unsetEnvironment.push_back(name);
            else request.environment[name] = value;
        }
        request.timeout = std::chrono::seconds(60);
        auto output = platform::runProcess(request);
        Ran ran{output.status, output.output, {}};
        std::istringstream error(output.error);
        for (std::string line; std::getline(error, line);) ran.lines.push_back(line);
        // Every run removes its work folder, whatever its outcome.
        for (const auto& name : platform::files::names(temp / "tmp"))
            ADD_FAILURE() << "left behind in the temporary folder: " << name;
        return ran;
    }

    void write(const std::string& path, const std::string& contents) { temp.write("work/" + path, contents); }
    // A file's contents below the test's folder; "(missing)" when it can't be read.
    std::string read(const std::string& path) const {
        auto text = platform::files::readFile(temp / path);
        return text ? *text : std::string("(missing)");
    }
};

// The children this thread started, from the kernel's list for the thread.
inline std::vector<pid_t> childrenOfThisThread() {
    const std::string tid = std::to_string(::syscall(SYS_gettid));
    auto listed = platform::files::readFile("/proc/self/task/" + tid + "/children");
    std::vector<pid_t> out;
    if (!listed) return out;
    std::istringstream numbers(*listed);
    for (long pid; numbers >> pid;) out.push_back(pid_t(pid));
    return out;
}

}  // namespace tool_tests
