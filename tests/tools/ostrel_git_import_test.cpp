// A local git repository into the vault and every version back out as a git
// bundle, run through the built ostrel-git with real git on both sides.

#include "OstrelGitRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <map>

namespace {

using nlohmann::json;
using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Carries git histories into the vault through the built tool and compares what comes back out
// with what git itself says. Tests build a repository under the test's folder with git(), commit()
// or makeHistory(), import it with run(), then question the project through JSON answers and the
// files on disk. The round trip also exports a bundle, clones it and compares both repositories
// with shape(). git() takes folders relative to the test's folder, while run() starts in work/
// unless told otherwise, which is why imports name ../repo and later commands pass "repo".
class Import : public OstrelGitTest {
protected:
    // git in a folder below the test's own, with a fixed identity and clock
    // and no configuration of the machine's.
    std::string git(const std::string& folder, const std::vector<std::string>& arguments, const std::string& input = "",
                    std::map<std::string, std::string> env = {}) {
        platform::ProcessRequest request;
        request.executable = "git";
        request.arguments = arguments;
        request.workingDirectory = temp / folder;
        request.input = input;
        // With HOME in the test's folder and the system file switched off, neither the user's nor
        // the machine's git settings can change a result.
        request.environment = {{"HOME", temp.path()},
                               {"GIT_CONFIG_NOSYSTEM", "1"},
                               {"GIT_AUTHOR_NAME", "Rana Haddad"},
                               {"GIT_AUTHOR_EMAIL", "rana@example.com"},
                               {"GIT_COMMITTER_NAME", "Rana Haddad"},
                               {"GIT_COMMITTER_EMAIL", "rana@example.com"}};
        // Applied last, so a caller's values win over the ones above; this is how commit() sets
        // its dates.
        for (auto& [name, value] : env) request.environment[name] = value;
        request.timeout = std::chrono::seconds(60);
        auto output = platform::runProcess(request);
        // A failure is recorded but doesn't stop the test, since a function that returns a value
        // can't use ASSERT. The caller goes on with whatever git printed.
        EXPECT_EQ(output.status, 0) << "git " << arguments.front() << ": " << output.error;
        return output.output;
    }
    // git ends the ids it prints with a line feed, which must be gone before an id is passed back
    // as an argument or compared.
    std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    void commit(const std::string& message, int when) {
        // when counts hours from 2023-11-14 22:13:20 UTC, so 1 gives 1700003600. The +0200 changes
        // only how git shows the time, not the moment meant.
        const std::string date = std::to_string(1700000000 + when * 3600) + " +0200";
        git("repo", {"add", "-A"});
        // The message goes in through standard input, so line feeds and control bytes need no
        // quoting.
        git("repo", {"commit", "-q", "--allow-empty", "-F", "-"}, message,
            {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}});
    }

    // main: a root with an empty file, an executable, a link and a folder;
    // side: edits and an annotated tag; main again: a move, a merge of side
    // with a lightweight tag, and a message holding bytes 0x01 and 0x02.
    // Beside them refs that are neither branches nor tags.
    void makeHistory() {
        // An ASSERT that fails in here leaves only this helper; the test that called it carries
        // on.
        ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
        git("repo", {"init", "-q", "-b", "main"});
        temp.write("repo/a.txt", "alpha\n");
        temp.write("repo/empty.txt", "");
        temp.write("repo/run.sh", "#!/bin/sh\necho hi\n");
        // The executable bit and the link below give git file modes other than the plain one,
        // which the ls-tree comparison at the end of the round trip depends on.
        ASSERT_EQ(::chmod((temp / "repo/run.sh").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("a.txt", (temp / "repo/link").c_str()), 0);
        temp.write("repo/dir/b.txt", "bravo\n");
        commit("Root\n\nWith a body.\n", 0);
        git("repo", {"checkout", "-q", "-b", "side"});
        temp.write("repo/dir/b.txt", "bravo, edited\n");
        temp.write("repo/c.txt", "charlie\n");
        commit("Side work\n", 1);
        // An annotated tag is an object of its own that points to the commit, unlike v2 below,
        // which is just a ref.
        git("repo", {"tag", "-a", "v1", "-m", "Version one"});
        git("repo", {"checkout", "-q", "main"});
        git("repo", {"mv", "a.txt", "moved.txt"});
        commit("Move a\n", 2);
        // The date is 20000 seconds past the base, between the move at hour 2 and the odd message
        // at hour 6, so the merge is the second newest version.
        git("repo", {"merge", "-q", "--no-ff", "-m", "Merge side", "side"},
            "", {{"GIT_AUTHOR_DATE", "1700020000 +0000"}, {"GIT_COMMITTER_DATE", "1700020000 +0000"}});
        git("repo", {"tag", "v2"});
        temp.write("repo/d.txt", "delta\n");
        commit(std::string("Odd \x01 bytes \x02 inside\n\x01\n"), 6);
        // Not branches or tags: a remote-tracking ref and a stash, each on a
        // commit no branch or tag reaches.
        const std::string stray = trimmed(git("repo", {"commit-tree", "-m", "Stray", "HEAD^{tree}"}));
        // The stray commit has no parent and both refs point to it, so an import that followed
        // either one would count six versions instead of five.
        git("repo", {"update-ref", "refs/remotes/origin/gone", stray});
        git("repo", {"update-ref", "refs/stash", stray});
    }

    // Per ref: the commit's tree; then every commit, newest first in git's
    // topological order: tree, parent count, author, author time and message.
    std::string shape(const std::string& folder, const std::vector<std::string>& which) {
        // which picks the commits to log. The source needs --branches --tags, because --all would
        // also follow its stash and remote-tracking ref; the exported copy can use --all.
        std::string out;
        // for-each-ref lists refs sorted by name, so both repositories give theirs in the same
        // order. Trees are compared, not commits, and ^{tree} looks through an annotated tag, so
        // v1 matches although it comes back lightweight.
        std::istringstream refs(git(folder, {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/tags"}));
        for (std::string ref; std::getline(refs, ref);)
            out += ref + " " + git(folder, {"rev-parse", ref + "^{tree}"});
        // Messages contain line feeds, so a zero byte ends each record instead. %at is plain
        // seconds, which leaves the time zone out of the comparison.
        std::vector<std::string> log = {"log", "--topo-order", "--format=%T %p|%an|%ae|%at|%B%x00"};
        log.insert(log.end(), which.begin(), which.end());
        std::string commits = git(folder, log);
        // Parent hashes differ between the two sides; their count must not.
        std::string counted;
        std::istringstream records(commits);
        for (std::string record; std::getline(records, record, '\0');) {
            // Whether git ends a message with a line feed differs; its text must not.
            while (!record.empty() && record.front() == '\n') record.erase(record.begin());
            while (!record.empty() && record.back() == '\n') record.pop_back();
            // The first space ends the tree's hash and the first bar ends the parents. Both come
            // before any free text, so a bar or space in a name or message does no harm.
            auto space = record.find(' '), bar = record.find('|');
            // The line feed git prints after the last zero byte makes one more record, empty once
            // trimmed; it is dropped here.
            if (space == std::string::npos || bar == std::string::npos) continue;
            std::string parents = record.substr(space + 1, bar - space - 1);
            // Parents are separated by single spaces, so their number is the spaces plus one: a
            // merge has one space and counts 2. A root has no text there and must count 0, hence
            // the separate case.
            counted += record.substr(0, space) + " " + std::to_string(std::count(parents.begin(), parents.end(), ' ') +
                                                                      (parents.empty() ? 0 : 1)) +
                       record.substr(bar) + "\n";
        }
        return out + counted;
    }
};

TEST_F(Import, AGitHistoryRoundTripsThroughTheVault) {
    makeHistory();
    Ran imported = run({"import", "../repo", "--name", "Shop", "--json"});
    ASSERT_EQ(imported.status, 0) << imported.last();
    json answer = imported.answer();
    EXPECT_EQ(answer["project"], "Shop");
    EXPECT_EQ(answer["versions"], 5);  // not the stray commit
    EXPECT_EQ(answer["branches"], 2);
    EXPECT_EQ(answer["tags"], 2);
    // alpha, the empty file, the script, the link's target, bravo, bravo edited, charlie and
    // delta. moved.txt adds nothing, having the same content as a.txt.
    EXPECT_EQ(answer["files"], 8);  // distinct contents, the empty one and the link's target included
    EXPECT_EQ(answer["skipped"], json::array());
    EXPECT_EQ(imported.lines.front(), "ostrel: Reading the git history");
    EXPECT_THAT(imported.lines, Contains(MatchesRegex("ostrel: 5 versions, 8 files, [0-9]+ bytes")));
    for (const auto& line : imported.lines) EXPECT_THAT(line, MatchesRegex("ostrel: .*"));

    // The folder is on main at its newest commit, with nothing to save.
    json state = run({"status", "--json"}, "repo").answer();
    EXPECT_EQ(state["branch"], "main");
    EXPECT_EQ(state["clean"], true) << state.dump();
    // The version remembers the git commit it came from, by its full hash.
    EXPECT_EQ(state["version"]["origin"]["git"], trimmed(git("repo", {"rev-parse", "main"})));
    // The line feed that ended the message in git is gone, while the control bytes are kept as
    // they were.
    EXPECT_EQ(state["version"]["message"], std::string("Odd \x01 bytes \x02 inside\n\x01"));
    EXPECT_EQ(read("repo/a.txt"), "(missing)");
    EXPECT_EQ(read("repo/moved.txt"), "alpha\n");
    json all = run({"history", "--all", "--json"}, "repo").answer();
    ASSERT_EQ(all.size(), 5u);
    const json& merge = all[1];  // the newest is the odd message's
    EXPECT_EQ(merge["message"], "Merge side");
    EXPECT_EQ(merge["parents"].size(), 2u);
    // 1700020000 is 5 hours, 33 minutes and 20 seconds after 22:13:20 on 14 November, which falls
    // on the next day.
    EXPECT_EQ(merge["time"], "2023-11-15T03:46:40Z");
    EXPECT_EQ(merge["author"]["name"], "Rana Haddad");
    // v1 is on side, which never saw the move, so it still has a.txt; v2 is the merge, where that
    // content is called moved.txt.
    EXPECT_EQ(run({"compare", "v1", "v2", "--json"}, "repo").answer()["removed"], json::array({"a.txt"}));

    Ran exported = run({"export", "../shop.bundle"}, "repo");
    ASSERT_EQ(exported.status, 0) << exported.last();
    EXPECT_THAT(exported.lines, Contains("ostrel: Writing 5 versions for git"));
    EXPECT_EQ(exported.last(), "ostrel: shop.bundle holds every version. Open it anywhere with: git clone shop.bundle <folder>");

    // --mirror copies the bundle's refs under their own names. An ordinary clone would turn its
    // branches into remote-tracking refs and shape() would miss them.
    git("", {"clone", "-q", "--mirror", "shop.bundle", "copy.git"});
    EXPECT_EQ(shape("copy.git", {"--all"}), shape("repo", {"--branches", "--tags"}));
    EXPECT_EQ(trimmed(git("copy.git", {"symbolic-ref", "HEAD"})), "refs/heads/main");
    EXPECT_EQ(trimmed(git("copy.git", {"cat-file", "-t", "v1"})), "commit");  // tags come out lightweight
    // These lines hold mode, content hash and path, so equality covers the executable bit and the
    // link as well as the bytes.
    EXPECT_EQ(git("copy.git", {"ls-tree", "-r", "main"}), git("repo", {"ls-tree", "-r", "main"}));
}

TEST_F(Import, OnlyBranchesAndTagsComeInAndAnUnreadableDateIsTheSameOnEveryImport) {
    ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
    git("repo", {"init", "-q", "-b", "main"});
    temp.write("repo/a.txt", "a");
    commit("First", 0);
    const std::string tree = trimmed(git("repo", {"rev-parse", "HEAD^{tree}"}));
    const std::string parent = trimmed(git("repo", {"rev-parse", "HEAD"}));
    // A commit written out by hand, since git commit wouldn't accept such a date. It reuses the
    // first commit's tree, so moving main onto it leaves the folder with no uncommitted changes.
    const std::string odd = "tree " + tree + "\nparent " + parent +
                            "\nauthor Odd One <odd@example.com> not-a-date\n"
                            "committer Odd One <odd@example.com> not-a-date\n\nNo date\n";
    // --literally skips the format check that would refuse the bad date, and -w stores the object
    // so that a ref can point to it.
    const std::string id = trimmed(git("repo", {"hash-object", "-t", "commit", "-w", "--literally", "--stdin"}, odd));
    git("repo", {"update-ref", "refs/heads/main", id});
    const std::string stray = trimmed(git("repo", {"commit-tree", "-m", "Stray", tree}));
    git("repo", {"update-ref", "refs/notes/commits", stray});

    std::vector<std::string> ids;
    for (const std::string name : {"one", "two"}) {
        // The second import reads a fresh copy of the same history.
        const std::string folder = name == "one" ? "repo" : "repo2";
        if (name == "two") git("", {"clone", "-q", "repo", "repo2"});
        Ran imported = run({"import", "../" + folder, "--name", name});
        ASSERT_EQ(imported.status, 0) << imported.last();
        EXPECT_EQ(imported.last(), "ostrel: " + name + " is in your Vault: 2 versions, 1 branch, 0 tags.");
        json head = run({"status", "--json"}, folder).answer()["version"];
        // A date that can't be read becomes the start of 1970. Using the time of the import
        // instead would give the two imports different ids.
        EXPECT_EQ(head["time"], "1970-01-01T00:00:00Z");
        EXPECT_EQ(head["author"]["name"], "Odd One");
        ids.push_back(head["id"]);
    }
    // Same history, same ids, although the projects have different names and were read from
    // different folders.
    EXPECT_EQ(ids[0], ids[1]);
}

TEST_F(Import, WorkGitHasNotCommittedIsRefusedBeforeAnythingIsMade) {
    ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
    git("repo", {"init", "-q", "-b", "main"});
    temp.write("repo/a.txt", "a");
    commit("First", 0);
    // The two ways of having uncommitted work: a file git doesn't know, and a change to one it
    // does.
    for (const auto& [file, contents] : std::vector<std::pair<std::string, std::string>>{
             {"untracked.txt", "only here"}, {"a.txt", "edited, not committed"}}) {
        SCOPED_TRACE(file);
        temp.write("repo/" + file, contents);
        Ran refused = run({"import", "../repo", "--json"});
        EXPECT_EQ(refused.status, 1);
        // Standard output stays empty even with --json; the reason is in the printed lines.
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.last(),
                  "ostrel: repo has changes git hasn't committed. Commit them (or move them out of the folder), "
                  "then import again.");
        EXPECT_FALSE(platform::files::exists(temp / "repo/.ostrel"));
        EXPECT_EQ(run({"projects", "--json"}).answer(), json::array());
        EXPECT_EQ(read("repo/" + file), contents);
        // Puts a.txt back and, with the next line, removes the untracked file, so the second case
        // starts from a committed state and is refused for its own reason. In that second round
        // there is no untracked file left to remove, which does no harm.
        git("repo", {"checkout", "-q", "--", "."});
        std::remove((temp / "repo/untracked.txt").c_str());
    }
}

// A repository from anywhere names programs in its configuration; bringing
// it in reads it and starts none of them.
TEST_F(Import, TheRepositorysOwnConfigurationRunsNoProgram) {
    ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
    git("repo", {"init", "-q", "-b", "main"});
    temp.write("repo/a.txt", "a");
    // Ties the planted filter to a.txt; without this line git would have no reason to start the
    // filter's programs.
    temp.write("repo/.gitattributes", "*.txt filter=planted\n");
    // Has to come before the configuration below, or this git add would start the planted script
    // itself and leave the marker.
    commit("First", 0);
    const std::string marker = temp / "ran";
    // The script notes its name and arguments, then passes its input through, so a filter that did
    // run would succeed quietly and show only in the marker.
    temp.write("planted.sh", "#!/bin/sh\necho \"$0 $*\" >> " + marker + "\ncat\n");
    ASSERT_EQ(::chmod((temp / "planted.sh").c_str(), 0755), 0);
    // git can start the first when it looks for changed files, clean when content goes into the
    // repository and smudge when it is written out to the folder.
    for (const char* key : {"core.fsmonitor", "filter.planted.clean", "filter.planted.smudge"})
        git("repo", {"config", key, temp / "planted.sh"});

    Ran brought = run({"import", "../repo", "--json"});
    ASSERT_EQ(brought.status, 0) << brought.last();
    EXPECT_EQ(brought.answer()["versions"], 1);
    EXPECT_FALSE(platform::files::exists(marker)) << read("ran");
}

TEST_F(Import, APlainFolderComesInAsOneVersionAndAnswersLikeAnyImport) {
    temp.write("plain/index.html", "<p>hi</p>");
    temp.write("plain/css/site.css", "p{}");
    Ran imported = run({"import", "../plain", "--json"});
    ASSERT_EQ(imported.status, 0) << imported.last();
    json answer = imported.answer();
    EXPECT_EQ(answer["project"], "plain");
    EXPECT_EQ(answer["versions"], 1);
    EXPECT_EQ(answer["branches"], 1);
    EXPECT_EQ(answer["tags"], 0);
    EXPECT_EQ(answer["files"], 2);
    EXPECT_EQ(answer["skipped"], json::array());
    EXPECT_EQ(run({"history", "--json"}, "plain").answer()[0]["message"], "First version");

    temp.write("other/x.txt", "x");
    Ran human = run({"import", "../other", "--name", "Other one"});
    ASSERT_EQ(human.status, 0) << human.last();
    EXPECT_EQ(human.out, "");
    // Without --json the sentence goes to the printed lines and standard output stays empty. The
    // version is shown by the first ten digits of its id.
    EXPECT_THAT(human.last(), MatchesRegex("ostrel: Other one is in your Vault, at [0-9a-f]{10}\\."));

    struct Case {
        std::vector<std::string> arguments;
        std::string last;
    };
    // The second case depends on the import of plain at the top of this test; run earlier, it
    // would succeed.
    const Case cases[] = {
        {{"import"}, "ostrel: Say which folder: ostrel-git import <folder>"},
        {{"import", "../plain"}, "ostrel: plain is already an Ostrel project."},
        {{"import", "../nowhere"}, "ostrel: nowhere isn't a folder."},
        {{"import", "../plain/index.html"}, "ostrel: index.html isn't a folder."},
        {{"export"}, "ostrel: Say where: ostrel-git export <file.bundle>"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.last);
        Ran ran = run(one.arguments);
        EXPECT_EQ(ran.status, 1);
        // substr(8) takes off "ostrel: ", which is eight characters, so only the sentence itself
        // is looked for.
        EXPECT_THAT(ran.last(), HasSubstr(one.last.substr(8)));
    }
    // plain and Other one: none of the refused commands left a project behind.
    EXPECT_EQ(run({"projects", "--json"}).answer().size(), 2u);
}

TEST_F(Import, ExportChecksNamesBeforeTheyReachGit) {
    ASSERT_EQ(run({"init", "--name", "names"}).status, 0);
    Ran empty = run({"export", "out.bundle"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.last(), "ostrel: names has no versions yet, so there's nothing to export.");

    write("a.txt", "a");
    // The line feeds and angle brackets are the characters that end a name, an address or a whole
    // line in git's commit format. Left in, they could add a second committer or a parent to the
    // commit.
    extra["OSTREL_AUTHOR"] = "Mallory\ncommitter Eve <eve@example.com> 0 +0000";
    extra["OSTREL_EMAIL"] = "m@example.com>\nfrom :1";
    ASSERT_EQ(run({"save", "-m", "Line one\nline two"}).status, 0);
    // Both values were for that one save; the commands after it run without them.
    extra.clear();
    // git forbids two dots in a row in a ref name, and a name ending in .lock. The tool takes both
    // as names of its own, so it is the export that has to sort them out.
    ASSERT_EQ(run({"branch", "bad..name"}).status, 0);
    ASSERT_EQ(run({"tag", "x.lock"}).status, 0);
    ASSERT_EQ(run({"tag", "good"}).status, 0);

    Ran exported = run({"export", "../names.bundle"});
    ASSERT_EQ(exported.status, 0) << exported.last();
    EXPECT_THAT(exported.lines, Contains("ostrel: Left out of the bundle: the branch bad..name, a name git doesn't allow."));
    EXPECT_THAT(exported.lines, Contains("ostrel: Left out of the bundle: the tag x.lock, a name git doesn't allow."));
    git("", {"clone", "-q", "--mirror", "names.bundle", "copy.git"});
    EXPECT_EQ(git("copy.git", {"for-each-ref", "--format=%(refname)"}), "refs/heads/main\nrefs/tags/good\n");
    // Line feeds and angle brackets are gone and the pieces run together: the line feed after
    // Mallory vanishes, giving Mallorycommitter. The message keeps its line feed.
    EXPECT_EQ(trimmed(git("copy.git", {"log", "--all", "--format=%an|%ae|%cn|%B"})),
              "Mallorycommitter Eve eve@example.com 0 +0000|m@example.comfrom :1|"
              "Mallorycommitter Eve eve@example.com 0 +0000|Line one\nline two");
}

TEST_F(Import, WorkOnlyTheFolderHoldsIsNeverReplacedWhenTheFolderGoesOntoItsBranch) {
    ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
    git("repo", {"init", "-q", "-b", "main"});
    temp.write("repo/a.txt", "a");
    commit("First", 0);
    // git leaves the file out through a setting outside the folder's own
    // ignore files, so git sees nothing uncommitted; versions see the file.
    temp.write("repo/.git/info/exclude", "secret.env\n");
    temp.write("repo/secret.env", "TOKEN=only-here");

    // The refusal comes after the history has reached the vault: the restore further down works
    // without a second import.
    Ran refused = run({"import", "../repo"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.last(),
              "ostrel: This folder has work that isn't in any version yet, such as secret.env. Move it out of the "
              "folder, then run: ostrel-git restore main");
    EXPECT_EQ(read("repo/secret.env"), "TOKEN=only-here");
    // The file wasn't moved to the trash either, which would also have taken it out of the folder.
    EXPECT_EQ(platform::files::names(temp / "trash").size(), 0u);

    // The way on that the sentence names.
    ASSERT_EQ(::rename((temp / "repo/secret.env").c_str(), (temp / "secret.env").c_str()), 0);
    Ran restored = run({"restore", "main"}, "repo");
    ASSERT_EQ(restored.status, 0) << restored.last();
    json state = run({"status", "--json"}, "repo").answer();
    EXPECT_EQ(state["branch"], "main");
    EXPECT_EQ(state["clean"], true);
    EXPECT_EQ(read("repo/a.txt"), "a");
}

TEST_F(Import, ALongHistoryReportsEveryFiftyVersionsAndLeavesSubmodulesOut) {
    // 120 commits written straight into git, two of them touching a submodule.
    std::string stream;
    for (int i = 1; i <= 120; ++i) {
        const std::string text = "line " + std::to_string(i) + "\n";
        // data 6 is the exact length of "step " with its line feed, and fast-import reads just
        // that many bytes. A different message needs a different number.
        stream += "commit refs/heads/main\nauthor Rana Haddad <rana@example.com> " + std::to_string(1700000000 + i) +
                  " +0000\ncommitter Rana Haddad <rana@example.com> " + std::to_string(1700000000 + i) +
                  " +0000\ndata 6\nstep \n" + "M 100644 inline notes.txt\ndata " +
                  std::to_string(text.size()) + "\n" + text;
        // 160000 is git's mode for a submodule, whose value is a commit of another repository, so
        // these made-up hashes need no object here. Commit 7 adds it and commit 9 moves it on, yet
        // the summary names the path once.
        if (i == 7 || i == 9) stream += "M 160000 " + std::string(40, i == 7 ? 'a' : 'b') + " vendor/lib\n";
        stream += "\n";
    }
    ASSERT_TRUE(platform::files::makeFolders(temp / "repo"));
    git("repo", {"init", "-q", "-b", "main"});
    git("repo", {"fast-import", "--quiet"}, stream);
    // fast-import writes only into the repository. Without this the folder would be empty and git
    // would see notes.txt as deleted, which is uncommitted work.
    git("repo", {"reset", "-q", "--hard", "main"});

    // The newest commit is at 1700000120, which is 22:15:20 UTC on 14 November; the listing
    // checked at the end shows that as 22:15.
    extra["TZ"] = "UTC";
    Ran imported = run({"import", "../repo", "--name", "long"});
    ASSERT_EQ(imported.status, 0) << imported.last();
    EXPECT_EQ(imported.last(),
              "ostrel: long is in your Vault: 120 versions, 1 branch, 0 tags. Left out (git submodules): vendor/lib");
    std::vector<std::string> reading;
    for (const auto& line : imported.lines)
        if (line.rfind("ostrel: Reading", 0) == 0 || line.find(" versions, ") != std::string::npos) reading.push_back(line);
    // Progress comes at 50 and 100 but not at the final 120. The closing sentence also contains "
    // versions, ", so the filter above catches it as the fifth line. The 120 files are the 120
    // different texts of notes.txt; the submodule adds none.
    EXPECT_THAT(reading, ::testing::ElementsAre("ostrel: Reading the git history", "ostrel: Reading version 50 of 120",
                                                "ostrel: Reading version 100 of 120",
                                                MatchesRegex("ostrel: 120 versions, 120 files, .*"),
                                                imported.last()));
    // Leaving the submodule out of the versions must not make the folder look changed afterwards.
    EXPECT_EQ(run({"status", "--json"}, "repo").answer()["clean"], true);
    // Listing dates are the versions' own, in the user's time zone.
    EXPECT_THAT(run({"history"}, "repo").out, ::testing::StartsWith(
        run({"history", "--json"}, "repo").answer()[0]["short"].get<std::string>() + "  Nov 14, 2023 22:15  Rana Haddad  step"));
}

}  // namespace
