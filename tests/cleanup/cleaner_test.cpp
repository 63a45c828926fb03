/*
 * Checks how folders are found to be in use, judged fit to move, moved, and explained to the user.
 * The lsof tests start from text or from a live process and follow it through parseLsof into rows
 * of path and program, which isInUse and usedBy then match against a folder. The CleanerTest tests
 * build real folders and git worktrees under a test home and hand them to stillClutter, freeUp and
 * reason. A freeUp that succeeds returns one batch and records it in the Journal, so several tests
 * read both. Language is scoped state too: the fixture sets English, and a test may lay Arabic
 * over it.
 */
#include "cleanup/Cleaner.h"

#include "language/L.h"
#include "platform/Files.h"
#include "testing/GitFixture.h"
#include "testing/Needs.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"

#include "WorktreeFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files = platform::files;
using testing_support::GitHome;
using testing_support::git;
using testing_support::TempDir;
using Kind = Clutter::Kind;

namespace {

// In lsof's field output the first letter of a line gives its meaning: p starts a process, c is
// its command, f a descriptor and n a name. A name belongs to the last command above it, so a
// parser has to carry that command along. The names mix files under a home with system libraries,
// a socket, a pipe and a blank line.
const char* const kLsofFixture =
    "p123\n"
    "cnode\n"
    "f10\n"
    "n/home/a/p/node_modules/x/index.js\n"
    "f11\n"
    "n/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "f12\n"
    "nlocalhost:3000->localhost:51234\n"
    "f13\n"
    "npipe\n"
    "p124\n"
    "cFinder\n"
    "f3\n"
    "n/home/a/p/dist/app.js\n"
    "p125\n"
    "cmds_stores\n"
    "n/home/a/q/index\n"
    "p126\n"
    "cvim\n"
    "f4\n"
    "n/home/a/p/node_modules-old/y.js\n"
    "n/System/Library/Fonts/x.ttf\n"
    "n/bin/bash\n"
    "\n"
    "p127\n"
    "cnode\n"
    "n/home/a/p/node_modules/y/index.js\n";

TEST(CleanerLsof, ParsesFieldOutput) {
    auto rows = Cleaner::parseLsof(kLsofFixture);

    // Three rows remain. The socket and the pipe are not absolute paths, the names under /usr/lib,
    // /System and /bin are system files, and what Finder and mds_stores hold is dropped because of
    // the program. The last row shows that a blank line does not end the parsing.
    std::vector<Cleaner::Usage> expected = {
        {"/home/a/p/node_modules/x/index.js", "node"},
        {"/home/a/p/node_modules-old/y.js", "vim"},
        {"/home/a/p/node_modules/y/index.js", "node"},
    };
    EXPECT_EQ(rows, expected);
    std::vector<std::string> busy;
    for (const auto& r : rows) busy.push_back(r.path);
    EXPECT_TRUE(Cleaner::isInUse("/home/a/p/node_modules", busy));
    EXPECT_FALSE(Cleaner::isInUse("/home/a/p/dist", busy)) << "Finder's files never count";
    // A plain prefix test would say yes here, since node_modules starts with node_module. A match
    // has to end at a path separator.
    EXPECT_FALSE(Cleaner::isInUse("/home/a/p/node_module", busy));
    EXPECT_EQ(Cleaner::usedBy("/home/a/p/node_modules", rows), "node");
    EXPECT_EQ(Cleaner::usedBy("/home/a/p/node_modules-old", rows), "vim");
    EXPECT_EQ(Cleaner::usedBy("/home/a/p/dist", rows), std::nullopt);
    // The parent folder covers all three rows: node has two of them and vim one, so node is named.
    EXPECT_EQ(Cleaner::usedBy("/home/a/p", rows), "node");
}

TEST(CleanerLsof, AnInvalidByteDoesNotLoseTheRow) {
    // E9 alone is not valid UTF-8. It becomes EF BF BD, the replacement character, and the rest of
    // the path is kept.
    auto rows = Cleaner::parseLsof("cnode\nn/home/a/caf\xE9/x\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "/home/a/caf\xEF\xBF\xBD/x");
}

TEST(CleanerLsof, UndoesLsofsEscapes) {
    // Escapes have to be read from left to right: in the text \\x41 the first two backslashes make
    // one, and x41 stays plain text instead of turning into A. A caret is ambiguous, since ^A may
    // be two real characters or one control byte, so that line gives two rows, the literal reading
    // first. An escaped E9 comes back as the raw byte, unlike the unescaped one in the test above.
    // The literal "\x01" "d" is split because the compiler would otherwise take d as a further hex
    // digit.
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> paths;
    } cases[] = {
        {"non-ASCII bytes in the C locale", "n/h/caf\\xc3\\xa9-app/node_modules", {"/h/caf\xc3\xa9-app/node_modules"}},
        {"Arabic in the C locale", "n/h/\\xd9\\x85\\xd8\\xb4/x", {"/h/\xd9\x85\xd8\xb4/x"}},
        {"a byte that is not UTF-8", "n/h/caf\\xe9/x", {"/h/caf\xe9/x"}},
        {"backslash and tab", "n/h/a\\\\b/t\\ty", {"/h/a\\b/t\ty"}},
        {"line break", "n/h/a\\nb", {"/h/a\nb"}},
        {"a backslash before an x that is not an escape", "n/h/a\\\\x41", {"/h/a\\x41"}},
        {"an unknown escape stays", "n/h/a\\q", {"/h/a\\q"}},
        {"a control byte or a caret", "n/h/c^Ad", {"/h/c^Ad", "/h/c\x01" "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        // The command line comes first so that each name has a program to belong to.
        for (const auto& row : Cleaner::parseLsof("cnode\n" + c.line + "\n")) paths.push_back(row.path);
        EXPECT_EQ(paths, c.paths);
    }
}

// A running program's working folder inside a folder whose name lsof must
// escape, with lsof run in the C locale as usage() runs it.
TEST(CleanerLsof, AFolderWithAnEscapedNameHeldByAProgramIsInUse) {
    if (access("/usr/bin/lsof", X_OK) != 0) GTEST_SKIP() << "lsof is not installed";
    for (const std::string name : {"caf\xc3\xa9-app", "\xd9\x85\xd8\xb4\xd8\xb1\xd9\x88\xd8\xb9", "back\\slash\ttab"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string held = dir.mkdir(name + "/node_modules");
        // Started by hand so it is still running while lsof looks.
        std::vector<char*> argv = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
        // The argument array is built before the fork, so the child has nothing left to do but
        // change folder and become sleep.
        const pid_t pid = fork();
        if (pid == 0) {
            // _exit and not exit: the child is a copy of the test process, and must not run its
            // exit handlers or flush its buffered output a second time.
            if (chdir(held.c_str()) != 0) _exit(1);
            execv("/bin/sleep", argv.data());
            _exit(1);
        }
        ASSERT_GT(pid, 0);
        bool seen = false;
        // The parent may look before the child has changed folder, so one miss proves nothing.
        // Fifty tries with 50 ms between them give the child about 2.5 seconds, besides the time
        // lsof itself takes.
        for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
            seen = Cleaner::isInUse(held, Cleaner::inUse(platform::systemRunner()));
            if (!seen) usleep(50'000);
        }
        // The sleep would last 30 seconds, so it is ended as soon as the answer is known. waitpid
        // then collects it, or it would stay behind as a zombie.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        EXPECT_TRUE(seen);
    }
}

TEST(CleanerLsof, RunsLsofOnceWithATimeOut) {
    testing_support::RecordingRunner runner;
    runner.answer.status = 1;  // lsof's usual status when some file was unreadable
    runner.answer.output = kLsofFixture;

    // Status 1 must not throw the output away: the three rows of the fixture are still expected.
    auto rows = Cleaner::usage(runner);

    ASSERT_EQ(runner.requests().size(), 1u);
    EXPECT_EQ(runner.requests()[0].executable, "/usr/bin/lsof");
    EXPECT_EQ(runner.requests()[0].arguments, (std::vector<std::string>{"-w", "-Fcn"}));
    EXPECT_EQ(runner.requests()[0].timeout, Cleaner::lsofTimeout);
    EXPECT_EQ(rows.size(), 3u);

    // The runner still returns the full fixture text, so the empty results come from the time-out
    // alone. A list cut short could lack the very folder being asked about.
    runner.answer.timedOut = true;
    EXPECT_TRUE(Cleaner::usage(runner).empty());
    EXPECT_TRUE(Cleaner::inUse(runner).empty());
}

TEST(CleanerLsof, ARealOpenFileMarksItsFolderInUse) {
    OZ_NEEDS(access("/usr/bin/lsof", X_OK) == 0, "lsof is not installed");
    TempDir dir;
    std::string file = dir.write("p/node_modules/held.js", "x");
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    auto busy = Cleaner::inUse(platform::systemRunner());
    // busy is a finished list by now, so closing the file does not change what the checks below
    // see. Closing it any earlier would leave lsof nothing to find.
    close(fd);

    EXPECT_TRUE(Cleaner::isInUse(dir.path() + "/p/node_modules", busy));
    EXPECT_FALSE(Cleaner::isInUse(dir.path() + "/q", busy));
}

TEST(CleanerInUse, ComparesPathsWithLinksResolved) {
    TempDir dir;
    dir.mkdir("real/node_modules/a");
    dir.symlink(dir.path() + "/real", "link");

    // Either side may be spelled through the link, so both are resolved before they are compared.
    // The file x.js was not made, which means that a path with a missing last part must still
    // resolve as far as it exists.
    EXPECT_TRUE(Cleaner::isInUse(dir.path() + "/link/node_modules", {dir.path() + "/real/node_modules/a/x.js"}));
    EXPECT_TRUE(Cleaner::isInUse(dir.path() + "/real/node_modules", {dir.path() + "/link/node_modules/a/x.js"}));
    EXPECT_FALSE(Cleaner::isInUse(dir.path() + "/real/node_modules", {dir.path() + "/real/node_modules2/x"}));
}

TEST(CleanerUsedBy, NamesTheFirstProgramToReachTheHighestCount) {
    // Both programs end with two rows. After the third row node has 2 and vim 1; the fourth brings
    // vim level but not ahead, so node keeps its place. Replacing the leader on an equal count
    // would give vim.
    std::vector<Cleaner::Usage> rows = {{"/p/nm/a", "vim"}, {"/p/nm/b", "node"}, {"/p/nm/c", "node"},
                                        {"/p/nm/d", "vim"}};
    EXPECT_EQ(Cleaner::usedBy("/p/nm", rows), "node");
}

class CleanerTest : public ::testing::Test {
protected:
    // The command and the note are fillers for tests that look at the path, the kind or the size.
    // Tests of the wording build their own Clutter.
    Clutter clutter(const std::string& path, Kind kind, std::int64_t size = 10) {
        return Clutter{path, kind, size, "npm install", "note"};
    }
    std::string worktree() { return cleanup_test::repoWithWorktree(home); }

    // Declared first, so the test home is in place before the trash object is made and is torn
    // down after it.
    GitHome home;
    // False means English. A test that wants Arabic declares a second scope with true, which
    // covers this one until the test ends.
    L::ScopedLanguageForTesting english{false};
    SystemTrash desktop;
};

TEST_F(CleanerTest, StillClutterChecksTheFolderAgain) {
    home.dir().mkdir("p/node_modules");
    home.dir().mkdir("real_modules");
    home.dir().symlink(home.path() + "/real_modules", "q/node_modules");
    home.dir().mkdir("r/DerivedData");
    // Differs from the folder above in case alone, and the table expects the two to be judged
    // differently.
    home.dir().mkdir("r/deriveddata");
    // A folder named target counts as Rust output when Cargo.toml lies beside it. The folder t
    // below has none, so t/target is refused.
    home.dir().write("s/Cargo.toml", "");
    home.dir().mkdir("s/target");
    home.dir().mkdir("t/target");
    // The npm cache counts at its place directly under the home. The same two names one level
    // deeper, under u, do not.
    home.dir().mkdir(".npm/_cacache");
    home.dir().mkdir("u/.npm/_cacache");

    struct Case {
        std::string relative;
        Kind kind;
        bool still;
    } cases[] = {
        {"p/node_modules", Kind::nodeModules, true},
        {"q/node_modules", Kind::nodeModules, false},  // now a link
        {"gone/node_modules", Kind::nodeModules, false},
        {"p/node_modules", Kind::pods, false},         // no longer that kind
        {"r/DerivedData", Kind::derivedData, true},
        {"r/deriveddata", Kind::derivedData, false},
        {"s/target", Kind::rustTarget, true},
        {"t/target", Kind::rustTarget, false},
        {".npm/_cacache", Kind::toolCache, true},
        {"u/.npm/_cacache", Kind::toolCache, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cleaner::stillClutter(clutter(home.path() + "/" + c.relative, c.kind)), c.still) << c.relative;
}

TEST_F(CleanerTest, AWorktreeWithAnUntrackedFileIsKept) {
    std::string wt = worktree();
    Clutter item = clutter(wt, Kind::worktree);
    // The worktree passes while it is unchanged, so the refusal further down can be put down to
    // the new file.
    ASSERT_TRUE(Cleaner::stillClutter(item));

    home.dir().write("wt/notes.txt", "unsaved thought");
    auto batch = Cleaner::freeUp(desktop, {item}, "Free up", std::vector<std::string>{});

    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error().message, "Those folders have already gone or changed, so nothing was moved.");
    EXPECT_TRUE(files::exists(wt + "/notes.txt"));
    // A refused request leaves no journal behind, so there is no empty batch to undo.
    EXPECT_FALSE(files::exists(Journal::file()));
}

TEST_F(CleanerTest, ASymlinkedNodeModulesIsNeverMoved) {
    std::string target = home.dir().mkdir("shared/node_modules");
    home.dir().write("shared/node_modules/lib.js", "lib");
    std::string link = home.dir().symlink(target, "p/node_modules");
    home.dir().write("p/package.json", "{}");

    auto batch = Cleaner::freeUp(desktop, {clutter(link, Kind::nodeModules)}, "Free up", std::vector<std::string>{});

    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error().message, "Those folders have already gone or changed, so nothing was moved.");
    // Neither the link nor the folder it points to is touched. The request fails with the same
    // message as a folder that has gone.
    EXPECT_TRUE(files::isSymlink(link));
    EXPECT_TRUE(files::exists(target + "/lib.js"));
}

TEST_F(CleanerTest, OnlyVanishedFoldersFailInArabicToo) {
    L::ScopedLanguageForTesting arabic{true};
    auto batch = Cleaner::freeUp(desktop, {clutter(home.path() + "/gone/node_modules", Kind::nodeModules)}, "x",
                                 std::vector<std::string>{});
    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error().message, "هذه المجلدات اختفت أو تغيّرت، فلم يُنقل شيء.");
}

TEST_F(CleanerTest, FreeUpMovesWhatPassesAsOneBatch) {
    std::string a = home.dir().mkdir("a/node_modules");
    std::string busy = home.dir().mkdir("b/node_modules");
    std::string c = home.dir().mkdir("c/__pycache__");
    std::string wt = worktree();

    // Four folders go in and three come out. The one under b is left because an open path lies
    // inside it; the others move in the order given, and the size of -1, meaning not measured, is
    // recorded as 0 so that it cannot lower a sum.
    auto batch = Cleaner::freeUp(desktop, {clutter(a, Kind::nodeModules, 500), clutter(busy, Kind::nodeModules),
                                  clutter(c, Kind::pycache, -1), clutter(wt, Kind::worktree, 7)},
                                 "Free up 3", std::vector<std::string>{busy + "/x/index.js"});

    ASSERT_TRUE(batch.ok()) << batch.error().message;
    ASSERT_EQ(batch->entries.size(), 3u);
    EXPECT_EQ(batch->entries[0].original, a);
    EXPECT_EQ(batch->entries[0].size, 500);
    EXPECT_EQ(batch->entries[1].original, c);
    EXPECT_EQ(batch->entries[1].size, 0) << "not measured counts as 0";
    EXPECT_EQ(batch->entries[2].original, wt);
    EXPECT_TRUE(files::isDirectory(busy));
    // at(0) throws when the journal is empty, so a missing record fails the test instead of
    // reading past the end.
    EXPECT_EQ(Journal::load().at(0).title, "Free up 3");
}

// The re-check before a worktree moves asks git about it: no program that
// the repository's configuration names runs, and a clean worktree stays clean.
TEST_F(CleanerTest, TheWorktreeCheckRunsNoProgramTheRepositoryNames) {
    std::string wt = worktree();
    const std::string markers = home / "markers";
    testing_support::armRepository(wt, markers);
    // Writing the same byte again gives the file a new modification time, so git cannot rely on
    // what its index remembers about it.
    home.dir().write("wt/a.txt", "a");  // rewritten as it was: git must compare the content

    EXPECT_TRUE(Cleaner::stillClutter(clutter(wt, Kind::worktree)));
    (void)Cleaner::reason(clutter(wt, Kind::worktree));
    EXPECT_EQ(testing_support::namesIn(markers), std::vector<std::string>{});

    // One byte replaces one byte. The size stays the same, so the change has to be found in the
    // content.
    home.dir().write("wt/a.txt", "b");
    EXPECT_FALSE(Cleaner::stillClutter(clutter(wt, Kind::worktree)));
    EXPECT_EQ(testing_support::namesIn(markers), std::vector<std::string>{});
}

TEST_F(CleanerTest, AFolderGivenTwiceMovesOnce) {
    std::string a = home.dir().mkdir("a/node_modules");
    std::string wt = worktree();

    // The second mention of the worktree ends in a slash and still counts as the same folder. Each
    // folder keeps the place of its first mention, so the worktree comes before a.
    auto batch = Cleaner::freeUp(desktop, {clutter(wt, Kind::worktree, 7), clutter(a, Kind::nodeModules, 5),
                                  clutter(wt + "/", Kind::worktree, 7), clutter(a, Kind::nodeModules, 5)},
                                 "Free up", std::vector<std::string>{});

    ASSERT_TRUE(batch.ok()) << batch.error().message;
    ASSERT_EQ(batch->entries.size(), 2u);
    EXPECT_EQ(batch->entries[0].original, wt);
    EXPECT_EQ(batch->entries[1].original, a);
    EXPECT_EQ(Journal::load().size(), 1u);
}

TEST_F(CleanerTest, ReasonsSayWhyEachFolderIsSafe) {
    std::string wt = worktree();
    // The wording comes from different sources: DerivedData and the tool cache have fixed
    // sentences that ignore the note, node_modules names its command, and __pycache__, with no
    // command, shows its note. The worktree alone has to be a real folder, since its sentence
    // names the branch that is checked out.
    struct Case {
        Clutter item;
        std::string english;
    } cases[] = {
        {Clutter{"/x/DerivedData", Kind::derivedData, 1, "", "n"}, "Xcode makes it again on the next build"},
        {Clutter{"/x/.npm/_cacache", Kind::toolCache, 1, "", "n"}, "Downloads again when a project needs it"},
        {Clutter{"/x/node_modules", Kind::nodeModules, 1, "yarn install", "n"}, "Comes back with yarn install"},
        {Clutter{"/x/__pycache__", Kind::pycache, 1, "", "Python makes it again by itself"},
         "Python makes it again by itself"},
        {Clutter{wt, Kind::worktree, 1, "", "n"}, "Saved in the project's history, branch feature checked"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleaner::reason(c.item), c.english) << c.item.url;

    // With a detached HEAD there is no branch to name, so that part of the sentence is left out.
    git(wt, {"checkout", "-q", "--detach"});
    EXPECT_EQ(Cleaner::reason(Clutter{wt, Kind::worktree, 1, "", ""}), "Saved in the project's history, checked");
    L::ScopedLanguageForTesting arabic{true};
    // U+2068 and U+2069 isolate the command from the right-to-left text around it. Without them,
    // neutral characters at its edge, such as the ./ of ./gradlew, could be shown on the wrong
    // side.
    EXPECT_EQ(Cleaner::reason(Clutter{"/x/node_modules", Kind::nodeModules, 1, "pnpm install", ""}),
              "يعود بالأمر \u2068pnpm install\u2069");
    // A command keeps its own digits and direction inside an Arabic sentence.
    EXPECT_EQ(Cleaner::reason(Clutter{"/x/.venv", Kind::venv, 1, "pip install -r requirements-3.txt", ""}),
              "يعود بالأمر \u2068pip install -r requirements-3.txt\u2069");
    EXPECT_EQ(Cleaner::reason(Clutter{"/x/.gradle", Kind::gradle, 1, "./gradlew build", ""}),
              "يعود بالأمر \u2068./gradlew build\u2069");
}

TEST_F(CleanerTest, AWorktreeOnARemoteSaysGitHub) {
    std::string wt = worktree();
    std::string repo = home.path() + "/repo";
    // A bare repository in the test home plays the remote, so the push needs no network. The push
    // also records origin/feature in the repository, and the sentence changes from the project's
    // history to GitHub.
    std::string remote = home.dir().mkdir("remote.git");
    git(remote, {"init", "-q", "--bare"});
    git(repo, {"remote", "add", "origin", remote});
    git(repo, {"push", "-q", "origin", "feature"});

    EXPECT_EQ(Cleaner::reason(Clutter{wt, Kind::worktree, 1, "", ""}), "Saved on GitHub, branch feature checked");
}

}  // namespace
