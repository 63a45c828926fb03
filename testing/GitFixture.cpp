/*
 * Runs the real git program on throwaway repositories, isolated from the machine's settings by a
 * temporary home and two environment variables. The helpers build on tryGit, which reports any
 * outcome, and git, which turns a failure into a test failure. The environment is changed for the
 * whole process, so a GitHome should outlive the git calls that rely on it.
 */
#include "testing/GitFixture.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>

namespace testing_support {
namespace {
// The constructor saves and the destructor restores exactly these, so a further variable changed
// there has to be listed here too.
const char* const kGitVariables[] = {"GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL"};
}

GitHome::GitHome() {
    for (const char* name : kGitVariables) {
        // A null result is kept apart from an empty value: the first is restored by unsetting the
        // variable, the second by setting it to an empty string.
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    unsetenv("GIT_CONFIG_GLOBAL");
    home_.dir().write(".gitconfig",
                      "[user]\n\tname = Test\n\temail = test@example.invalid\n"
                      "[init]\n\tdefaultBranch = main\n"
                      "[advice]\n\tdetachedHead = false\n");
}

GitHome::~GitHome() {
    for (const auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

GitAnswer tryGit(const std::string& folder, const std::vector<std::string>& args,
                 std::optional<long long> when) {
    platform::ProcessRequest r;
    r.executable = "git";
    r.arguments = {"-C", folder};
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    if (when) {
        // For 1700000000 this gives "@1700000000 +0000". The @ makes git read even a small number
        // as seconds, and the fixed zone keeps commit hashes independent of the machine's time
        // zone.
        const std::string date = "@" + std::to_string(*when) + " +0000";
        r.environment = {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}};
    }
    const auto out = platform::runProcess(r);
    std::string text = out.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return {out.status, text, out.error};
}

std::string git(const std::string& folder, const std::vector<std::string>& args,
                std::optional<long long> when) {
    const auto answer = tryGit(folder, args, when);
    std::string line = "git -C " + folder;
    for (const auto& a : args) line += " " + a;
    // An EXPECT lets the test run on after a failure, so callers may then receive an empty or
    // partial text.
    EXPECT_EQ(answer.status, 0) << line << "\n" << answer.error;
    return answer.text;
}

std::string initRepo(const std::string& folder) {
    run({"git", "init", "-q", folder});
    return folder;
}

std::string initBareRepo(const std::string& folder) {
    run({"git", "init", "-q", "--bare", folder});
    return folder;
}

std::string commitFile(const std::string& repo, const std::string& name, const std::string& text,
                       std::optional<long long> when) {
    {
        std::ofstream(repo + "/" + name, std::ios::binary) << text;
    }
    // The stream above is a temporary, closed at the end of its statement, so the text is on disk
    // before git reads it. The "--" keeps a name that begins with a dash from being taken as an
    // option.
    git(repo, {"add", "--", name});
    git(repo, {"commit", "-q", "-m", "change " + name}, when);
    return git(repo, {"rev-parse", "HEAD"});
}

void armRepository(const std::string& repo, const std::string& markers) {
    run({"mkdir", "-p", markers});
    // The script sits beside the marker folder, not in it, so the folder starts out empty.
    const std::string script = markers + ".sh";
    {
        std::ofstream out(script);
        // The first argument names the role and the marker file. The process role then exits with
        // 1 instead of speaking git's filter protocol; the others copy standard input to output.
        out << "#!/bin/sh\n: > '" << markers << "'/\"$1\"\n[ \"$1\" = process ] && exit 1\nexec cat\n";
    }
    run({"chmod", "755", script});
    // Inside a linked worktree this is the main repository's folder, where git looks for
    // info/attributes.
    const std::string gitDir = git(repo, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
    run({"mkdir", "-p", gitDir + "/info"});
    {
        std::ofstream out(gitDir + "/info/attributes");
        out << "* filter=trap diff=trap\n";
    }
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"filter.trap.clean", script + " clean"},       {"filter.trap.smudge", script + " smudge"},
        {"filter.trap.process", script + " process"},   {"filter.trap.required", "true"},
        {"diff.trap.textconv", script + " textconv"},   {"diff.external", script + " diff"},
        {"core.fsmonitor", script + " fsmonitor"},      {"core.pager", script + " pager"},
    };
    for (const auto& [key, value] : settings) git(repo, {"config", key, value});
}

// Names come in the order the system lists them, so sort them before comparing.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

}  // namespace testing_support
