// The ostrel-git binary as a user runs it: its standard error lines, its JSON
// answers and its exit codes, against the loopback vault service, with the
// cache, the Trash and the temporary folder inside the test's own folder.

#include "OstrelGitRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(OstrelGitUsage, HelpSucceedsAndUnknownWordsFailOnStandardError) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {{{}, 0}, {{"help"}, 0}, {{"-h"}, 0}, {{"--help"}, 0},
                          {{"bogus"}, 1}, {{"--json", "status"}, 1}, {{"Status"}, 1}};
    for (const auto& one : cases) {
        platform::ProcessRequest request;
        request.executable = OSTREL_GIT_BINARY;
        request.arguments = one.arguments;
        auto output = platform::runProcess(request);
        SCOPED_TRACE(one.arguments.empty() ? "(none)" : one.arguments.front());
        EXPECT_EQ(output.status, one.status);
        std::istringstream text(one.status == 0 ? output.output : output.error);
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (one.status == 1) {
            // A mistyped command is a failure: said on standard error, the
            // commands listed above the sentence, nothing on standard output.
            EXPECT_EQ(output.output, "");
            ASSERT_EQ(lines.size(), 21u);
            EXPECT_EQ(lines[1], "ostrel:   ostrel-git save -m \"what changed\"        save a version of this folder");
            EXPECT_EQ(lines.back(), "ostrel: There's no command " + one.arguments.front() +
                                        ". See the commands above, or run: ostrel-git help");
            continue;
        }
        EXPECT_EQ(output.error, "");
        ASSERT_EQ(lines.size(), 22u);
        EXPECT_EQ(lines[0], "ostrel-git: versions of your projects, in your Ostrel Vault");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[3], "  ostrel-git save -m \"what changed\"        save a version of this folder");
        EXPECT_EQ(lines[21], "  ostrel-git disconnect                    forget the connection on this computer (your Vault keeps every project)");
    }
}

// Each command's help comes from its own row of the command table: a row
// that names the wrong lines, or none, shows here.
TEST(OstrelGitUsage, EveryCommandsHelpNamesThatCommand) {
    for (const std::string word : {"init", "save", "status", "history", "restore", "compare", "branch", "switch",
                                   "tag", "fetch", "clone", "projects", "link", "import", "export", "trash",
                                   "restore-project", "connect", "disconnect"}) {
        SCOPED_TRACE(word);
        platform::ProcessRequest request;
        request.executable = OSTREL_GIT_BINARY;
        request.arguments = {word, "--help"};
        auto output = platform::runProcess(request);
        EXPECT_EQ(output.status, 0);
        EXPECT_EQ(output.error, "");
        const std::string named = word == "restore-project" ? "restore-project <project>" : "ostrel-git " + word + " ";
        EXPECT_THAT(output.output, HasSubstr(named));
    }
}

TEST(OstrelGitUsage, ItSaysItsVersion) {
    platform::ProcessRequest request;
    request.executable = OSTREL_GIT_BINARY;
    request.arguments = {"--version"};
    auto output = platform::runProcess(request);
    EXPECT_EQ(output.status, 0);
    EXPECT_THAT(output.output, MatchesRegex("ostrel-git [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_EQ(output.error, "");
}

TEST_F(OstrelGitTest, SaveWithoutAMessageFailsBeforeTheFolderIsOpened) {
    // The folder is no project: the message sentence still comes first.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"save"}, {"save", "-m"}, {"save", "-m", "", "--message", "text"}, {"save", "--json"}}) {
        Ran ran = run(arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.last(), "ostrel: Say what changed: ostrel-git save -m \"what changed\"");
    }
}

TEST_F(OstrelGitTest, AFolderThatIsNoProjectFailsWithOneSentenceAndNoAnswer) {
    Ran ran = run({"status", "--json"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_THAT(ran.last(), HasSubstr("isn't an Ostrel project yet. Start one with: ostrel-git init"));
    EXPECT_THAT(ran.last(), MatchesRegex("ostrel: .*"));
}

TEST_F(OstrelGitTest, StartSaveStatusHistoryAndCompareEndToEnd) {
    Ran started = run({"init", "--name", "Web site"});
    ASSERT_EQ(started.status, 0) << started.last();
    EXPECT_EQ(started.last(),
              "ostrel: Web site is an Ostrel project now. Save its first version with: ostrel-git save -m \"First version\"");
    EXPECT_EQ(started.out, "");

    Ran empty = run({"status", "--json"});
    ASSERT_EQ(empty.status, 0) << empty.last();
    EXPECT_EQ(empty.answer()["version"], nullptr);
    EXPECT_EQ(empty.answer()["branch"], "main");
    EXPECT_EQ(run({"history", "--json"}).answer(), json::array());
    EXPECT_EQ(run({"history"}).out, "No versions yet.\n");

    write("index.html", "<p>hello</p>");
    write("notes/a.txt", "aaa");
    Ran first = run({"save", "-m", "First version"});
    ASSERT_EQ(first.status, 0) << first.last();
    EXPECT_EQ(first.out, "");
    EXPECT_THAT(first.last(), MatchesRegex("ostrel: Saved [0-9a-f]{10} on main: 2 changed, 0 removed\\."));
    EXPECT_EQ(first.lines.front(), "ostrel: Reading the folder");

    Ran clean = run({"status", "--json"});
    json state = clean.answer();
    EXPECT_EQ(state["clean"], true);
    EXPECT_EQ(state["changed"], json::array());
    EXPECT_EQ(state["removed"], json::array());
    EXPECT_EQ(state["project"], "Web site");
    EXPECT_EQ(state["version"]["message"], "First version");
    EXPECT_FALSE(state["version"].contains("origin"));

    // User text that looks like an option reaches the command as text.
    write("index.html", "<p>hello, world</p>");
    write("new.txt", "new");
    std::remove((temp / "work/notes/a.txt").c_str());
    Ran changed = run({"status", "--json"});
    json delta = changed.answer();
    EXPECT_EQ(delta["clean"], false);
    ASSERT_EQ(delta["changed"].size(), 2u);
    EXPECT_EQ(delta["changed"][0]["path"], "index.html");
    EXPECT_EQ(delta["changed"][0]["size"], 19);
    EXPECT_TRUE(delta["changed"][0]["before"].is_string());
    EXPECT_EQ(delta["changed"][1]["path"], "new.txt");
    EXPECT_EQ(delta["changed"][1]["before"], nullptr);
    EXPECT_EQ(delta["removed"], json::array({"notes/a.txt"}));

    Ran text = run({"status"});
    EXPECT_THAT(text.out, MatchesRegex("Web site, on main at [0-9a-f]{10} \\(First version, .*\\)\n"
                                       "  changed  index.html  19 bytes\n"
                                       "  added    new.txt  3 bytes\n"
                                       "  removed  notes/a.txt\n"));

    Ran second = run({"save", "--json", "-m", "--json"});
    ASSERT_EQ(second.status, 0) << second.last();
    json version = second.answer();
    EXPECT_EQ(version["message"], "--json");
    EXPECT_EQ(version["author"], json({{"name", "Ana Lima"}, {"email", "ana@example.com"}}));
    EXPECT_EQ(version["changed"], 2);
    EXPECT_EQ(version["removed"], 1);
    EXPECT_EQ(version["added"], 1);  // new.txt; index.html was in the version before
    EXPECT_EQ(version["short"], version["id"].get<std::string>().substr(0, 10));
    EXPECT_THAT(version["time"].get<std::string>(), MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
    std::vector<std::string> keys;
    for (auto& [key, value] : version.items()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("added", "author", "changed", "id", "message", "parents", "removed", "short", "time", "tree"));
    for (const auto& line : second.lines) EXPECT_THAT(line, MatchesRegex("ostrel: .*"));

    json list = run({"history", "--json"}).answer();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], version["id"]);
    EXPECT_EQ(list[0]["parents"], json::array({list[1]["id"]}));
    // Each version counts what its own first parent lacked: all of a first version.
    EXPECT_EQ(list[0]["added"], 1);
    EXPECT_EQ(list[1]["added"], 2);
    EXPECT_EQ(list[1]["changed"], 2);
    EXPECT_EQ(run({"status", "--json"}).answer()["version"]["added"], 1);
    EXPECT_THAT(run({"history"}).out, HasSubstr("  Ana Lima  --json\n"));
    // The ref and the flag in either order make the same call.
    EXPECT_EQ(run({"history", "main", "--all"}).out, run({"history", "--all", "main"}).out);
    // After "--" nothing is an option: "--all" is the ref asked for.
    Ran literal = run({"history", "--", "--all"});
    EXPECT_EQ(literal.status, 1);
    EXPECT_EQ(literal.last(), "ostrel: No branch, tag or version called --all.");

    std::string a = list[1]["short"], b = list[0]["short"];
    json between = run({"compare", a, b, "--json"}).answer();
    ASSERT_EQ(between["changed"].size(), 2u);
    EXPECT_EQ(between["changed"][1]["path"], "new.txt");
    EXPECT_EQ(between["changed"][1]["before"], nullptr);
    EXPECT_EQ(between["removed"], json::array({"notes/a.txt"}));
    EXPECT_EQ(run({"compare", b, b, "--json"}).answer(), json({{"changed", json::array()}, {"removed", json::array()}}));
    EXPECT_EQ(run({"compare", b}).out, "The same files, with the same contents.\n");
    EXPECT_EQ(run({"compare", a, b}).out,
              "  changed  index.html  19 bytes\n  added    new.txt  3 bytes\n  removed  notes/a.txt\n");

    Ran missing = run({"compare"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.last(), "ostrel: Say which versions: ostrel-git compare <a> [<b>]");
    Ran unknown = run({"compare", "nowhere"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.last(), "ostrel: No branch, tag or version called nowhere.");

    Ran nothing = run({"save", "-m", "again"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_THAT(nothing.last(), HasSubstr("Nothing to save."));
}

TEST_F(OstrelGitTest, ProjectsCloneTrashAndRestoreProject) {
    EXPECT_EQ(run({"projects", "--json"}).answer(), json::array());
    Ran none = run({"projects"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.last(), "ostrel: No projects in your Vault yet. Try: ostrel-git init");

    ASSERT_EQ(run({"init", "--name", "web"}).status, 0);
    write("page.txt", "page");
    ASSERT_EQ(run({"save", "-m", "Page"}).status, 0);

    ASSERT_TRUE(platform::files::makeFolders(temp / "elsewhere"));
    Ran cloned = run({"clone", "web"}, "elsewhere");
    ASSERT_EQ(cloned.status, 0) << cloned.last();
    EXPECT_THAT(cloned.last(), MatchesRegex("ostrel: web is at .*/elsewhere/web, at [0-9a-f]{10}: Page"));
    std::ifstream page(temp / "elsewhere/web/page.txt");
    std::string contents((std::istreambuf_iterator<char>(page)), {});
    EXPECT_EQ(contents, "page");
    Ran into = run({"clone", "WEB", "../other/copy"}, "elsewhere");
    ASSERT_EQ(into.status, 0) << into.last();
    EXPECT_THAT(into.last(), HasSubstr(temp / "other/copy"));

    EXPECT_EQ(run({"trash"}).last(), "ostrel: Say which project.");
    EXPECT_EQ(run({"trash", "nope"}).last(), "ostrel: No project called nope in your Vault.");
    Ran trashed = run({"trash", "WEB"});
    EXPECT_EQ(trashed.status, 0);
    EXPECT_EQ(trashed.last(), "ostrel: web is in the Trash for 30 days. Undo with: ostrel-git restore-project \"web\"");
    json listed = run({"projects", "--json"}).answer();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], "web");
    EXPECT_EQ(listed[0]["trashed"], true);
    EXPECT_EQ(run({"projects"}).out, "web  (in the Trash)\n");
    EXPECT_EQ(run({"restore-project", "web"}).last(), "ostrel: web is back.");
    EXPECT_EQ(run({"projects"}).out, "web\n");
}

// Names and messages come from the vault, where anyone with the connection
// writes them: their control characters reach the terminal as text.
TEST_F(OstrelGitTest, NamesAndMessagesFromTheVaultArePrintedWithTheirControlCharactersEscaped) {
    const std::string name = "web\x1b]0;owned\x07";
    Ran made = run({"init", "--name", name});
    ASSERT_EQ(made.status, 0) << made.last();
    EXPECT_THAT(made.last(), HasSubstr("web\\033]0;owned\\007 is a"));
    write("page.txt", "page");
    ASSERT_EQ(run({"save", "-m", "Page\x1b[2J\rdone"}).status, 0);

    const Ran outputs[] = {run({"projects"}), run({"history"}), run({"status"})};
    for (const Ran& ran : outputs) {
        EXPECT_EQ(ran.out.find('\x1b'), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find('\r'), std::string::npos) << ran.out;
    }
    EXPECT_EQ(outputs[0].out, "web\\033]0;owned\\007\n");
    EXPECT_THAT(outputs[1].out, HasSubstr("  Page\\033[2J\n"));  // a title ends at the return
    // The JSON answer keeps the name as it is, in JSON's own escapes.
    EXPECT_EQ(run({"projects", "--json"}).answer()[0]["name"], name);
}

TEST_F(OstrelGitTest, LinkJoinsAFolderThatHoldsTheSameFiles) {
    ASSERT_EQ(run({"init", "--name", "docs"}).status, 0);
    write("a.txt", "a");
    ASSERT_EQ(run({"save", "-m", "A"}).status, 0);
    temp.write("copy/a.txt", "a");
    Ran linked = run({"link", "docs", "--json"}, "copy");
    ASSERT_EQ(linked.status, 0) << linked.last();
    json answer = linked.answer();
    EXPECT_EQ(answer["project"], "docs");
    EXPECT_EQ(answer["exact"], true);
    EXPECT_EQ(answer["behind"], false);
    EXPECT_EQ(answer["branch"], "main");
    EXPECT_EQ(answer["version"]["message"], "A");
    EXPECT_EQ(run({"link"}, "copy").last(), "ostrel: Say which project: ostrel-git link <project>");
}

}  // namespace
