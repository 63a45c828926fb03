// ostrel-git import github against the loopback GitHub: repositories listed
// there, cloned from bare repositories on this disk, become versions projects.
#include "OstrelGitRun.h"

#include "testing/GitHttpBackend.h"
#include "testing/GitHubEmulator.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace tool_tests;
using ::testing::HasSubstr;

// Points the ostrel-git tool at an emulated GitHub API on loopback while real git repositories
// answer the clones. A test first gives the emulator its repository list and answers, then puts
// the emulator's address into extra, which run() hands to the tool as environment, and only then
// starts the import. Results are read from three places: the JSON answer, the printed lines and
// the files under work/. Several tests also look for the emulator's token in places it must not
// reach, such as output, request paths and saved files.
class OstrelGitGitHub : public OstrelGitTest {
protected:
    testing_support::GitHubEmulator github;
    // Made by the first served() call, so a test that clones nothing starts no http server.
    std::unique_ptr<testing_support::GitHttpBackend> server;

    // A bare repository of the test's folder, served over loopback http as
    // GitHub serves its own (a clone from anywhere else is refused).
    std::string served(const std::string& path) {
        // Whether the path exists isn't checked, and the first test relies on that:
        // served("none.git") is a well-formed address with no repository behind it, which makes
        // that one clone fail.
        if (!server) server = std::make_unique<testing_support::GitHttpBackend>(temp.path(), github.token());
        return server->address() + "/" + path;
    }

    // Gives back only the exit status; what the command printed is dropped. Paths in the command
    // are relative to the test's folder, the same folder the http server is given.
    int sh(const std::string& command) {
        platform::ProcessRequest request;
        request.executable = "bash";
        request.arguments = {"-c", command};
        request.workingDirectory = temp.path();
        // HOME and GIT_CONFIG_NOSYSTEM keep the machine's own git settings out, and the identity
        // has to be given here because git refuses to commit without one.
        request.environment = {{"HOME", temp.path()}, {"GIT_CONFIG_NOSYSTEM", "1"},
                               {"GIT_AUTHOR_NAME", "Ana"}, {"GIT_AUTHOR_EMAIL", "ana@example.com"},
                               {"GIT_COMMITTER_NAME", "Ana"}, {"GIT_COMMITTER_EMAIL", "ana@example.com"}};
        return platform::runProcess(request).status;
    }

    // main with two files, dev one more, a tag, and a pull request's ref on no branch.
    std::string makeRemote(const std::string& name) {
        // The && chain turns a failure in one step into a nonzero status. main is checked out
        // again before the bare clone so that it becomes the clone's HEAD. The branch pr exists
        // only to carry its commit over: once pushed to refs/pull/1/head and deleted as a branch,
        // that commit is reachable through the pull request's ref alone. Of four commits, main,
        // dev and v1 reach three.
        EXPECT_EQ(0, sh("git init -q -b main src-" + name + " && cd src-" + name +
                        " && printf one > a.txt && git add -A && git commit -qm one && printf two > b.txt && "
                        "git add -A && git commit -qm two && git tag v1 && git checkout -q -b dev && printf x > c.txt "
                        "&& git add -A && git commit -qm dev && git checkout -q -b pr && printf y > d.txt && git add -A "
                        "&& git commit -qm pr && git checkout -q main && git clone -q --bare . ../" + name +
                        ".git && git push -q ../" + name + ".git pr:refs/pull/1/head && git -C ../" + name +
                        ".git branch -D pr"));
        return served(name + ".git");
    }
};

TEST_F(OstrelGitGitHub, BringsEachChosenRepositoryInAsAProjectWithBranchesAndTagsOnly) {
    // The three entries differ on purpose: web says nothing of being private and must be listed as
    // false, api is private, and bo/lost has an address that can't be cloned.
    github.setUserRepos(json::array(
        {{{"full_name", "ana/web"}, {"name", "web"}, {"clone_url", makeRemote("web")}, {"default_branch", "main"}},
         {{"full_name", "ana/api"}, {"name", "api"}, {"clone_url", makeRemote("api")}, {"private", true}},
         {{"full_name", "bo/lost"}, {"name", "lost"}, {"clone_url", served("none.git")}}}));
    extra = {{"OSTREL_GITHUB_API", github.address()}, {"GITHUB_TOKEN", github.token()}};

    // A name that isn't among the repositories still ends with status 0 and gives the whole list.
    // The comparison is order-sensitive: ana/api comes first although the emulator was given
    // ana/web first.
    auto listing = run({"import", "github", "nothing/here", "--json"});
    ASSERT_EQ(0, listing.status) << listing.last();
    EXPECT_EQ(listing.answer(), json::parse(R"([{"name":"ana/api","private":true},{"name":"ana/web","private":false},
                                                {"name":"bo/lost","private":false}])"));

    // One repository that fails doesn't fail the run: the status stays 0, bo/lost gets a line
    // saying why, and the answer holds only the two that came in, again in name order.
    auto ran = run({"import", "github", "--all", "--json", "--into", "brought"});
    ASSERT_EQ(0, ran.status) << ran.last();
    EXPECT_THAT(ran.lines, ::testing::Contains("ostrel: Fetching ana/web from GitHub"));
    EXPECT_THAT(ran.lines, ::testing::Contains(HasSubstr("ostrel: bo/lost wasn't brought in: git -c credential.helper= failed.")));
    auto answer = ran.answer();
    ASSERT_EQ(2u, answer.size());
    EXPECT_EQ("ana/api", answer[0]["repository"]);
    EXPECT_EQ("web", answer[1]["project"]);
    EXPECT_EQ(temp.path() + "/work/brought/web", answer[1]["folder"]);
    EXPECT_EQ(2, answer[1]["branches"]);  // main and dev; the pull request's ref stays on GitHub
    EXPECT_EQ(1, answer[1]["tags"]);
    // The commits one, two and dev. A fourth would mean the commit under refs/pull/1/head was
    // taken in as well.
    EXPECT_EQ(3, answer[1]["versions"]);
    EXPECT_EQ(json::array(), answer[1]["kept"]);
    EXPECT_EQ("one", read("work/brought/web/a.txt"));
    // c.txt was committed on dev only, so finding it here would mean the folder was left on the
    // wrong branch.
    EXPECT_EQ("(missing)", read("work/brought/web/c.txt"));
    for (const auto& line : ran.lines) EXPECT_EQ(line.find(github.token()), std::string::npos);

    // The summary line without --json.
    auto again = run({"import", "github", "ana/web", "--into", "brought"});
    ASSERT_EQ(0, again.status) << again.last();
    EXPECT_EQ("ostrel: 1 of 1 brought in. Nothing on GitHub was changed; to archive one there, open its Settings page "
              "on https://github.com.",
              again.last());
    // The first import already holds brought/web, so the second copy gets a folder of its own with
    // a number added instead of being written over it.
    EXPECT_EQ("one", read("work/brought/web 2/a.txt"));
}

TEST_F(OstrelGitGitHub, KeepsIssuesPullRequestsAndReleasesInTheProjectsGitHubFile) {
    github.setUserRepos(json::array({{{"full_name", "ana/web"}, {"name", "web"}, {"clone_url", makeRemote("web")}}}));
    json issues = json::array();
    // GitHub gives at most 100 entries a page, so 150 issues need a second request: 100 and then
    // 50.
    for (int i = 1; i <= 150; ++i) issues.push_back({{"number", i}, {"title", "Issue " + std::to_string(i)}});
    github.setAnswer("/repos/ana/web/issues", issues);
    // The bare 7 stands for an entry that isn't an object. It must be dropped without losing the
    // pull request beside it.
    github.setAnswer("/repos/ana/web/pulls", json::array({{{"number", 151}, {"head", {{"ref", "dev"}}}}, 7}));
    // A failing list is left out while the import goes on: releases is missing from kept below,
    // and the file has no such key at all, not an empty list.
    github.failPath("/repos/ana/web/releases", 500);
    extra = {{"OSTREL_GITHUB_API", github.address()}, {"GITHUB_TOKEN", github.token()}};

    auto ran = run({"import", "github", "ana/web", "--json", "--into", "brought"});
    ASSERT_EQ(0, ran.status) << ran.last();
    EXPECT_EQ(json::array({"issues", "pulls"}), ran.answer()[0]["kept"]);
    EXPECT_THAT(ran.lines, ::testing::Contains("ostrel: Kept issues, pulls from GitHub"));

    const json file = json::parse(read("work/brought/web/.ostrel/github.json"));
    EXPECT_EQ("github", file["from"]);
    EXPECT_EQ("ana/web", file["repository"]);
    EXPECT_TRUE(file["brought"].is_string());
    ASSERT_EQ(150u, file["issues"].size());  // both pages, in GitHub's order
    EXPECT_EQ(1, file["issues"][0]["number"]);
    EXPECT_EQ(150, file["issues"][149]["number"]);
    EXPECT_EQ(json::array({{{"number", 151}, {"head", {{"ref", "dev"}}}}}), file["pulls"]);  // objects only
    EXPECT_FALSE(file.contains("releases"));
    // Searched as raw text, so the token would be found under whatever key it had been written.
    EXPECT_EQ(std::string::npos, read("work/brought/web/.ostrel/github.json").find(github.token()));
    int issuePages = 0;
    for (const auto& r : github.requests()) {
        // The question mark in the prefix limits the count to requests for the list itself; a path
        // going on below /issues/ wouldn't match.
        if (r.path.rfind("/repos/ana/web/issues?", 0) == 0) ++issuePages;
        EXPECT_EQ(std::string::npos, r.path.find(github.token())) << r.path;
    }
    EXPECT_EQ(2, issuePages);
}

// An issue nested thousands deep would be written out with every line
// indented that deep: entries GitHub never makes are left out.
TEST_F(OstrelGitGitHub, AnIssueNestedFarDeeperThanGitHubsOwnIsLeftOutOfTheFile) {
    github.setUserRepos(json::array({{{"full_name", "ana/web"}, {"name", "web"}, {"clone_url", makeRemote("web")}}}));
    json deep = json::array();
    // Each turn wraps the value so far in one more array, so starting from an empty one the body
    // ends as 3001 arrays inside each other.
    for (int i = 0; i < 3000; ++i) deep = json::array({deep});
    // The second issue has the ordinary depth of a list of labels, which shows that leaving out
    // the deep one doesn't cost its neighbour.
    github.setAnswer("/repos/ana/web/issues",
                     json::array({{{"number", 1}, {"body", deep}}, {{"number", 2}, {"labels", {{{"name", "bug"}}}}}}));
    extra = {{"OSTREL_GITHUB_API", github.address()}, {"GITHUB_TOKEN", github.token()}};

    auto ran = run({"import", "github", "ana/web", "--json", "--into", "brought"});
    ASSERT_EQ(0, ran.status) << ran.last();
    const std::string text = read("work/brought/web/.ostrel/github.json");
    // At just one space a level, 3000 indented lines already add up to about 4.5 million
    // characters, so this bound can't be met with the deep issue written out.
    EXPECT_LT(text.size(), 10'000u);
    const json file = json::parse(text);
    ASSERT_EQ(1u, file["issues"].size());
    EXPECT_EQ(2, file["issues"][0]["number"]);
}

// A token on the command line is in the process list for every user of the
// computer to read: the tools take it from a file or standard input, and
// hide one given with --token as they start.
TEST_F(OstrelGitGitHub, TheTokenComesFromAFileOrStandardInputAndAGivenOneLeavesTheProcessList) {
    github.setUserRepos(json::array({{{"full_name", "ana/web"}, {"name", "web"}}}));
    // GITHUB_TOKEN is left out here, so the token can only come from the file named on the command
    // line.
    extra = {{"OSTREL_GITHUB_API", github.address()}};
    // The line feed is how a text file normally ends; the listing has to come back in spite of it.
    const std::string file = temp.write("token.txt", github.token() + "\n");
    auto listed = run({"import", "github", "--json", "--token-file", file});
    ASSERT_EQ(0, listed.status) << listed.last();
    EXPECT_EQ(json::parse(R"([{"name":"ana/web","private":false}])"), listed.answer());

    auto wrong = run({"import", "github", "--token-file", temp / "missing.txt"});
    EXPECT_EQ(1, wrong.status);
    EXPECT_EQ("ostrel: The GitHub token couldn't be read from " + temp / "missing.txt" + ": it isn't there.",
              wrong.last());

    // A GitHub that never answers keeps the tool waiting while its process
    // list entry is read.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in at is still zero, so the system picks a free one; getsockname below reads it
    // back for the address.
    ASSERT_EQ(0, ::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at));
    // Nothing ever accepts. The kernel completes connections into the backlog by itself, so the
    // tool gets connected and then waits for a reply.
    ASSERT_EQ(0, ::listen(silent, 4));
    socklen_t size = sizeof at;
    ASSERT_EQ(0, ::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size));
    const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    platform::ProcessRequest request;
    request.executable = "bash";
    request.arguments = {"-c", "OSTREL_GITHUB_API=" + address + " '" OSTREL_GIT_BINARY "' import github --token "
                               "secret-4d2a-token & pid=$!; for i in $(seq 200); do grep -q xxxx /proc/$pid/cmdline && break; "
                               "sleep 0.05; done; tr '\\0' ' ' < /proc/$pid/cmdline; kill $pid"};
    request.environment = {{"OSTREL_GIT_GRANT", grantFile}, {"TMPDIR", temp / "tmp"}};
    // The loop can take about 10 seconds (200 looks, 0.05 seconds apart), so this limit has to
    // stay well above that.
    request.timeout = std::chrono::seconds(30);
    auto seen = platform::runProcess(request);
    ::close(silent);
    EXPECT_NE(std::string::npos, seen.output.find("--token xxxxxxxxxxxxxxxxx")) << seen.output;
    EXPECT_EQ(std::string::npos, seen.output.find("secret-4d2a-token")) << seen.output;
}

}  // namespace
