// What ostrel-git refuses before it acts, what it says when it can't see a
// project, and what an interrupted run leaves behind: nothing.

#include "OstrelGitRun.h"

#include "testing/VaultGitService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class Refusals : public OstrelGitTest {
protected:
    bool isProject(const std::string& folder) const {
        return platform::files::exists(temp / (folder + "/.ostrel/state.json"));
    }

    // A project in "work" with one saved version.
    void saved() {
        ASSERT_EQ(run({"init", "--name", "web"}).status, 0);
        write("index.html", "<p>hi</p>");
        Ran first = run({"save", "-m", "First"});
        ASSERT_EQ(first.status, 0) << first.last();
    }

    // The script under bash with the run's usual environment; "$OG" is the tool.
    Ran shell(const std::string& script) {
        platform::ProcessRequest request;
        request.executable = "/bin/bash";
        request.arguments = {"-c", script};
        request.workingDirectory = temp / "work";
        request.environment = {{"OSTREL_GIT_GRANT", grantFile},
                               {"OSTREL_GIT_CACHE", temp / "cache"},
                               {"OSTREL_TRASH_FOLDER", temp / "trash"},
                               {"OSTREL_AUTHOR", "Ana Lima"},
                               {"OSTREL_EMAIL", "ana@example.com"},
                               {"TMPDIR", temp / "tmp"},
                               {"PATH", "/usr/bin:/bin"},
                               {"OG", OSTREL_GIT_BINARY}};
        request.timeout = std::chrono::seconds(60);
        auto output = platform::runProcess(request);
        return Ran{output.status, output.output, {output.error}};
    }
};

TEST_F(Refusals, AnUnknownOptionIsRefusedWithTheUsageAndNothingDone) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Case cases[] = {
        {"init", {"init", "--nmae", "web"}, "ostrel: init has no option --nmae. Nothing was done."},
        {"init, a short one", {"init", "-n", "web"}, "ostrel: init has no option -n. Nothing was done."},
        {"save", {"save", "-m", "x", "--all"}, "ostrel: save has no option --all. Nothing was done."},
        {"branch", {"branch", "--force", "next"}, "ostrel: branch has no option --force. Nothing was done."},
        {"status", {"status", "--porcelain"}, "ostrel: status has no option --porcelain. Nothing was done."},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        Ran ran = run(one.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.last(), one.sentence);
        // The command's own usage line stands above the sentence.
        ASSERT_GE(ran.lines.size(), 2u);
        EXPECT_THAT(ran.lines[0], StartsWith("ostrel:   ostrel-git " + one.arguments[0]));
    }
    EXPECT_FALSE(isProject("work"));
    EXPECT_THAT(service.git().repositories(), IsEmpty());
}

TEST_F(Refusals, HelpAfterACommandPrintsItsUsageAndDoesNothingElse) {
    Ran init = run({"init", "--help"});
    EXPECT_EQ(init.status, 0);
    EXPECT_EQ(init.out, "ostrel-git init [--name <name>]          start keeping this folder's versions\n");
    EXPECT_THAT(init.lines, IsEmpty());
    EXPECT_FALSE(isProject("work"));
    EXPECT_THAT(service.git().repositories(), IsEmpty());

    saved();
    Ran branch = run({"branch", "-h"});
    EXPECT_EQ(branch.status, 0);
    EXPECT_THAT(branch.out, HasSubstr("ostrel-git branch <name>"));
    Ran state = run({"status", "--json"});
    EXPECT_EQ(state.answer()["branch"], "main");

    // A value is never read as an option: this is a message, not a request for help.
    write("index.html", "<p>hello</p>");
    Ran message = run({"save", "--json", "-m", "--help"});
    ASSERT_EQ(message.status, 0) << message.last();
    EXPECT_EQ(message.answer()["message"], "--help");
}

TEST_F(Refusals, NamesThatBeginWithADashAreRefused) {
    saved();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Case cases[] = {
        {"branch", {"branch", "--", "-x"}, "ostrel: A branch's name can't begin with \"-\": choose another one."},
        {"tag", {"tag", "--", "-v1"}, "ostrel: A tag's name can't begin with \"-\": choose another one."},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        Ran ran = run(one.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.last(), one.sentence);
    }
    ASSERT_TRUE(platform::files::makeFolders(temp / "other"));
    Ran project = run({"init", "--name", "-p"}, "other");
    EXPECT_EQ(project.status, 1);
    EXPECT_EQ(project.last(), "ostrel: A project's name can't begin with \"-\": choose another one.");
    EXPECT_EQ(service.git().repositories().size(), 1u);
}

TEST_F(Refusals, AMistypedCommandIsAFailureOnStandardError) {
    Ran ran = run({"stauts"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.last(), "ostrel: There's no command stauts. See the commands above, or run: ostrel-git help");
}

TEST_F(Refusals, InitInsideAProjectNamesTheProjectAndMakesNothing) {
    saved();
    ASSERT_TRUE(platform::files::makeFolders(temp / "work/docs/drafts"));
    Ran ran = run({"init"}, "work/docs/drafts");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.last(), "ostrel: drafts is inside the Ostrel project at " + (temp / "work") +
                              ", which keeps its files already. Save from there, or use a folder outside it.");
    EXPECT_FALSE(isProject("work/docs/drafts"));
    EXPECT_EQ(service.git().repositories().size(), 1u);
}

TEST_F(Refusals, ANameThatIsNotUTF8IsNamedEscaped) {
    saved();
    write("docs/caf\xe9 menu.txt", "x");
    for (const char* command : {"status", "save"}) {
        SCOPED_TRACE(command);
        Ran ran = command == std::string("save") ? run({"save", "-m", "menu"}) : run({command});
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.last(), StartsWith("ostrel: The name docs/caf\\xE9 menu.txt isn't UTF-8 text"));
        EXPECT_THAT(ran.last(), HasSubstr("Rename it"));
        EXPECT_THAT(ran.last(), HasSubstr(".ostrelignore"));
    }
}

TEST_F(Refusals, AConnectionWithAnotherKeySaysWhatItCannotOpen) {
    saved();
    // The same account, connected again with a key that is not the vault's.
    json grant = json::parse(read("grant.json"));
    grant["key"] = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=";
    grantFile = temp.write("grant.json", grant.dump());

    Ran status = run({"status"});
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.last(),
              "ostrel: This project is in your Vault, but this connection can't open it: connect again with: "
              "ostrel-git connect");

    const std::string count =
        "ostrel: 1 repository in your Vault can't be opened with this connection: connect again with: ostrel-git connect";
    Ran projects = run({"projects"});
    EXPECT_EQ(projects.status, 0);
    EXPECT_EQ(projects.out, "");
    EXPECT_EQ(projects.last(), count);

    ASSERT_TRUE(platform::files::makeFolders(temp / "elsewhere"));
    Ran clone = run({"clone", "web"}, "elsewhere");
    EXPECT_EQ(clone.status, 1);
    EXPECT_EQ(clone.last(), count);
    // Nothing new is made beside what can't be opened.
    Ran init = run({"init", "--name", "web"}, "elsewhere");
    EXPECT_EQ(init.status, 1);
    EXPECT_EQ(init.last(), count);
    EXPECT_EQ(service.git().repositories().size(), 1u);
}

TEST_F(Refusals, CtrlCDuringASaveLeavesNothingInTheTemporaryFolder) {
    saved();
    write("big.bin", std::string(3 << 20, 'b') + "end");
    service.git().stallUploads(true);
    // Ctrl+C reaches the foreground process group; a job of its own stands in.
    Ran ran = shell(
        "set -m; \"$OG\" save -m big 2>../err.txt & p=$!\n"
        "for i in $(seq 1 400); do grep -q 'ostrel: Sending' ../err.txt && break; sleep 0.05; done\n"
        "kill -INT -- -$p; wait $p; echo \"status=$?\"");
    service.git().stallUploads(false);
    EXPECT_THAT(ran.out, HasSubstr("status=130"));
    EXPECT_THAT(read("err.txt"), HasSubstr("ostrel: Sending"));
    EXPECT_THAT(read("err.txt"), EndsWith("ostrel: Stopped. Nothing more was saved or sent.\n"));
    EXPECT_THAT(platform::files::names(temp / "tmp"), IsEmpty());
    // The folder still has its change to save.
    Ran again = run({"save", "-m", "big"});
    EXPECT_EQ(again.status, 0) << again.last();
}

TEST_F(Refusals, AVaultThatStopsAnsweringIsToldOnceWhileTheSaveStillWaits) {
    saved();
    write("big.bin", std::string(3 << 20, 'b'));
    service.git().stallUploads(true);
    extra["OSTREL_GIT_WAIT"] = "4";
    Ran ran = run({"save", "-m", "big"});
    service.git().stallUploads(false);
    EXPECT_EQ(ran.status, 1);
    const std::string notice = "ostrel: Ostrel Vault isn't answering; still trying\u2026";
    EXPECT_EQ(std::count(ran.lines.begin(), ran.lines.end(), notice), 1) << ::testing::PrintToString(ran.lines);
    // Said while waiting, then the failure as before.
    auto told = std::find(ran.lines.begin(), ran.lines.end(), notice);
    ASSERT_NE(told, ran.lines.end());
    EXPECT_NE(told + 1, ran.lines.end());
    EXPECT_THAT(ran.last(), StartsWith("ostrel: The upload didn't finish (Operation timed out"));
}

TEST_F(Refusals, ARunSweepsTheWorkFoldersOfRunsThatAreGone) {
    // A process number that no longer runs: a child that has ended and been reaped.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "ostrel-git-" + std::to_string(gone) + "-0badc0de";
    const std::string alive = "ostrel-git-" + std::to_string(::getpid()) + "-0badc0de";
    temp.write("tmp/" + dead + "/F00D.pack", "plain bytes of a pack");
    temp.write("tmp/" + alive + "/F00D.pack", "still in use");
    temp.write("tmp/unrelated/keep.txt", "not ours");

    Ran ran = shell("\"$OG\" projects");
    EXPECT_EQ(ran.status, 0);
    auto left = platform::files::names(temp / "tmp");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{alive, "unrelated"}));
    (void)platform::files::removeTree(temp / ("tmp/" + alive));
    (void)platform::files::removeTree(temp / "tmp/unrelated");
}

}  // namespace
