/*
 * Exercises the file helpers against real folders: path text, kinds, whole-file replacement,
 * moves, walks, listings, removal and error messages. Most tests build a small tree in a temporary
 * folder, call one helper and then look at what is left on disk, since leftovers and lost files
 * matter as much as the returned result. Child processes are used where a test needs a sudden end
 * or fewer rights than the test runner has. The replacing writes share one scheme: the bytes go to
 * a temporary file beside the target, which takes the name at the end.
 */
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

// Works on the text alone, without asking the disk, so "/a/b/../c" becomes "/a/c" even if b were a
// link. At the root ".." has nowhere to go and is dropped; a relative path keeps what it cannot
// cancel, so "a/../../b" gives "../b".
TEST(Files, StandardizeIsLexical) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../a", "/a"}, {"a/../../b", "../b"},
        {"", "."}, {"/", "/"}, {"./x/.", "x"}, {"/a/b/c/../../..", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(files::standardize(c.in), c.out) << c.in;
}

TEST(Files, PathPieces) {
    EXPECT_EQ(files::lastComponent("/a/b/"), "b");
    // The root has no component below it, so it stands for itself.
    EXPECT_EQ(files::lastComponent("/"), "/");
    EXPECT_EQ(files::parent("/a/b"), "/a");
    EXPECT_EQ(files::parent("/a"), "/");
    EXPECT_EQ(files::join("/a/", "b"), "/a/b");
}

TEST(Files, KindsComeFromLstat) {
    TempDir dir;
    std::string file = dir.write("f", "x");
    std::string folder = dir.mkdir("d");
    std::string link = dir.symlink(folder, "l");
    std::string dangling = dir.symlink(dir / "nowhere", "dangling");
    EXPECT_EQ(files::kindOf(file), files::Kind::file);
    EXPECT_EQ(files::kindOf(folder), files::Kind::directory);
    EXPECT_EQ(files::kindOf(link), files::Kind::symlink);
    EXPECT_FALSE(files::isDirectory(link));
    // The link itself is there even though its target is not, so a path can exist and still fail
    // to open.
    EXPECT_TRUE(files::exists(dangling));
    EXPECT_EQ(files::kindOf(dir / "missing"), files::Kind::missing);
    EXPECT_EQ(files::resolved(link), folder);
}

TEST(Files, AtomicWriteReplacesWhole) {
    TempDir dir;
    std::string path = dir / "state.json";
    ASSERT_TRUE(files::writeAtomically(path, "old").ok());
    ASSERT_TRUE(files::writeAtomically(path, "new contents").ok());
    EXPECT_EQ(*files::readFile(path), "new contents");
    // A missing parent folder is an error; the write does not create it.
    EXPECT_FALSE(files::writeAtomically(dir / "no/such/folder/x", "y").ok());
}

// A cache's write: whole under the name, with the mode asked for, and
// nothing of its temporary file left behind whether it worked or not.
TEST(Files, UnsyncedReplaceIsWholeOrNothingAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir / "cache";
    ASSERT_TRUE(files::writeAtomically(path, "old").ok());
    ASSERT_TRUE(files::replaceUnsynced(path, "new contents", 0600).ok());
    EXPECT_EQ(*files::readFile(path), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The wider mask also covers the set-user, set-group and sticky bits, so none of those may be
    // set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_FALSE(files::replaceUnsynced(dir / "no/such/folder/x", "y").ok());
    // A name that is a folder cannot be replaced by a file: the rename fails
    // after the temporary file was written, and that file must go.
    ASSERT_TRUE(files::makeFolders(dir / "taken").ok());
    ASSERT_TRUE(files::writeAtomically(dir / "taken/inside", "x").ok());
    EXPECT_FALSE(files::replaceUnsynced(dir / "taken", "y").ok());
    // The order of a folder listing is not defined, so it is sorted before comparing. A temporary
    // file left by any of the writes above would appear as a third name.
    auto left = files::names(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"cache", "taken"}));
}

// Killed with the new bytes written and flushed, just before the rename.
TEST(Files, CrashBeforeRenameLeavesOldFileIntact) {
    TempDir dir;
    std::string path = dir / "state.json";
    ASSERT_TRUE(files::writeAtomically(path, "old").ok());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child stops with the file open and not committed. _exit skips the destructor, which
    // would otherwise remove the temporary file, so the disk looks as it would after a kill. Code
    // 1 means that a step failed and 9 that the full mebibyte was written and flushed.
    if (child == 0) {
        auto file = files::AtomicFile::create(path);
        if (!file || !file->append(std::string(1 << 20, 'n')).ok() || ::fsync(file->fd()) != 0) _exit(1);
        _exit(9);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the new file was not written";
    EXPECT_EQ(*files::readFile(path), "old");
    // The new bytes went beside it, under a temporary name.
    auto names = files::names(dir.path());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "state.json");
    // The temporary file lies in the same folder because a rename is atomic only within one file
    // system.
    EXPECT_TRUE(names[1].starts_with("state.json.tmp-")) << names[1];
}

TEST(Files, MoveNeverReplaces) {
    TempDir dir;
    std::string a = dir.write("a", "A");
    std::string b = dir.write("b", "B");
    auto moved = files::moveNoReplace(a, b);
    EXPECT_FALSE(moved.ok());
    // The error number lets a caller tell a taken name from other failures.
    EXPECT_EQ(moved.error().code, EEXIST);
    EXPECT_EQ(*files::readFile(a), "A");
    EXPECT_EQ(*files::readFile(b), "B");
    ASSERT_TRUE(files::moveNoReplace(a, dir / "c").ok());
    EXPECT_FALSE(files::exists(a));
    EXPECT_EQ(*files::readFile(dir / "c"), "A");
    // Folders too: an existing empty folder is not replaced.
    dir.mkdir("d1/inner");
    dir.mkdir("d2");
    // A plain rename would let a folder take the place of an empty one, so the refusal needs more
    // than that call's own rules.
    EXPECT_FALSE(files::moveNoReplace(dir / "d1", dir / "d2").ok());
    EXPECT_TRUE(files::isDirectory(dir / "d1/inner"));
}

TEST(Files, ReadMissingFileIsENOENT) {
    TempDir dir;
    auto read = files::readFile(dir / "none");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, ENOENT);
}

TEST(Files, WalkStaysBelowStart) {
    TempDir outside;
    outside.write("secret/file", "x");
    TempDir dir;
    dir.write("a/b/c.txt", "1");
    dir.write("top.txt", "2");
    // The link leads to a folder with a file in it, so following it would add "a/link/file" to the
    // result.
    dir.symlink(outside / "secret", "a/link");
    std::set<std::string> seen;
    files::walk(dir.path(), [&](const files::WalkEntry& e) {
        // Cuts off the start folder and the slash after it.
        seen.insert(e.path.substr(dir.path().size() + 1));
        return files::WalkAction::proceed;
    });
    // The link is reported as an entry of its own but not entered, and the start folder itself is
    // not reported.
    EXPECT_EQ(seen, (std::set<std::string>{"a", "a/b", "a/b/c.txt", "a/link", "top.txt"}));
}

TEST(Files, WalkFollowsALinkedStartOnly) {
    TempDir dir;
    dir.write("real/x", "1");
    std::string link = dir.symlink(dir / "real", "link");
    int count = 0;
    files::walk(link, [&](const files::WalkEntry&) { ++count; return files::WalkAction::proceed; });
    // The one visit is x: a start that is a link is entered, unlike links met on the way.
    EXPECT_EQ(count, 1);
}

TEST(Files, WalkSkipAndStop) {
    TempDir dir;
    dir.write("skip/inner", "1");
    dir.write("keep/inner", "1");
    std::set<std::string> seen;
    files::walk(dir.path(), [&](const files::WalkEntry& e) {
        // Depth counts from 0 for entries directly in the start folder, so a file one folder down
        // has depth 1.
        seen.insert(files::lastComponent(e.path) + "@" + std::to_string(e.depth));
        return files::lastComponent(e.path) == "skip" ? files::WalkAction::skipChildren
                                                      : files::WalkAction::proceed;
    });
    EXPECT_TRUE(seen.count("skip@0"));
    EXPECT_TRUE(seen.count("inner@1"));
    EXPECT_EQ(seen.size(), 3u);
    int visits = 0;
    files::walk(dir.path(), [&](const files::WalkEntry&) { ++visits; return files::WalkAction::stop; });
    // stop ends the whole walk, not just the current folder.
    EXPECT_EQ(visits, 1);
}

TEST(Files, UnreadableFolderWalksAsEmpty) {
    TempDir dir;
    dir.write("locked/inside", "1");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the unprivileged child must see the start
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    // The walk runs in a child because giving up root rights in this process would affect all
    // tests after it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root reads everything; a nobody user shows what a user sees.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
        int seen = 0;
        files::walk(dir.path(), [&](const files::WalkEntry&) { ++seen; return files::WalkAction::proceed; });
        // The locked folder is itself reported, so one visit is right; its content stays unseen
        // and the walk goes on without an error.
        _exit(seen == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Rights are given back before any assertion can leave the test, so that the folder can be
    // cleaned up.
    chmod((dir / "locked").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // Code 3 means that the change of user was not possible, which says nothing about the walk.
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot switch to an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Files, NamesListOneFolderThroughALinkAndNothingElse) {
    TempDir dir;
    dir.write("real/.hidden", "1");
    dir.write("real/sub/deeper", "1");
    dir.symlink(dir / "nowhere", "real/dangling");
    const std::string link = dir.symlink(dir / "real", "link");
    for (const std::string& folder : {dir / "real", link}) {
        auto found = files::names(folder);
        std::sort(found.begin(), found.end());
        // Hidden files and broken links are listed, "deeper" is not because it is one level down,
        // and the entries "." and ".." are left out.
        EXPECT_EQ(found, (std::vector<std::string>{".hidden", "dangling", "sub"})) << folder;
    }
    EXPECT_TRUE(files::names(dir / "missing").empty());
    EXPECT_TRUE(files::names(dir / "real/.hidden").empty()) << "a file is no folder";
}

TEST(Files, TempFoldersArePrivate) {
    auto made = files::makeTempFolder("oz-private-");
    ASSERT_TRUE(made.ok());
    struct stat st;
    ASSERT_EQ(stat(made->c_str(), &st), 0);
    // Only the owner may list, enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(files::removeTree(*made).ok());
    EXPECT_FALSE(files::exists(*made));
}

TEST(Files, RemoveTreeDoesNotFollowLinks) {
    TempDir keep;
    keep.write("precious", "x");
    TempDir dir;
    dir.write("a/b/c", "1");
    // The link inside the tree points at another folder. Removing the tree must delete the link
    // and leave what it points to.
    dir.symlink(keep.path(), "a/link");
    ASSERT_TRUE(files::removeTree(dir / "a").ok());
    EXPECT_FALSE(files::exists(dir / "a"));
    EXPECT_TRUE(files::exists(keep / "precious"));
}

TEST(AtomicFile, PartsAppearUnderTheNameOnlyOnCommit) {
    TempDir dir;
    const std::string path = dir.write("state.json", "old");
    auto file = files::AtomicFile::create(path, 0600);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->append("new ").ok());
    ASSERT_TRUE(file->append("contents").ok());
    // The appended parts are still in the temporary file, so the name keeps its old content until
    // commit.
    EXPECT_EQ(*files::readFile(path), "old") << "a reader must never see a part-written file";
    ASSERT_TRUE(file->commit().ok());
    EXPECT_EQ(*files::readFile(path), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mode given to create belongs to the new file and arrives with it, whatever the old
    // file's mode was.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(files::names(dir.path()), std::vector<std::string>{"state.json"});
}

TEST(AtomicFile, DroppedWithoutCommitLeavesNothingBehind) {
    TempDir dir;
    const std::string keep = dir.write("kept", "old");
    {
        // The inner blocks end the life of each file before the checks, because it is the
        // destructor that removes the temporary file.
        auto file = files::AtomicFile::create(keep);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->append("half").ok());
    }
    {
        // Here the name did not exist before, so neither it nor a temporary file may be there
        // afterwards.
        auto file = files::AtomicFile::create(dir / "new");
        ASSERT_TRUE(file.ok());
    }
    EXPECT_EQ(*files::readFile(keep), "old");
    EXPECT_EQ(files::names(dir.path()), std::vector<std::string>{"kept"});
}

TEST(AtomicFile, NameAtTheLengthLimitStillGetsATemporaryBeside) {
    TempDir dir;
    // The name already has the greatest length a folder entry may have, so simply adding a suffix
    // for the temporary file would make it too long to create.
    const std::string path = dir / std::string(NAME_MAX, 'n');
    auto file = files::AtomicFile::createLikeNewFile(path);
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE(file->append("x").ok());
    ASSERT_TRUE(file->commit().ok());
    EXPECT_EQ(*files::readFile(path), "x");
    EXPECT_EQ(files::names(dir.path()).size(), 1u);
}

// Nothing installed (the command-line tools): plain English in the platform's
// own words, whatever the C library's locale would say; the number stays.
TEST(Files, ARefusedStepIsToldInOwnEnglishKeepingTheErrorNumber) {
    TempDir home;
    home.write("shop 2/notes", "a file where a folder is expected");
    home.mkdir("shop 2/build");
    struct Case {
        const char* name;
        Error error;
        std::string said;
        int code;
    };
    // Generic because the calls return different result types. A success gives an empty Error,
    // whose message cannot match the expected text, so an unexpected success fails too.
    const auto errorOf = [](const auto& result) { return result.ok() ? Error{} : result.error(); };
    // The slash joins the path before the plus signs build the sentence, since it binds tighter.
    // The three cases fail at different steps: creating below a file, reading an opened folder,
    // and opening a missing path, and the first verb of each message follows that step.
    const Case cases[] = {
        {"write below a file", errorOf(files::writeAtomically(home / "shop 2/notes/today.txt", "x")),
         "Couldn't write " + home / "shop 2/notes/today.txt" + ": a part of the path isn't a folder", ENOTDIR},
        {"read a folder", errorOf(files::readFile(home / "shop 2/build")),
         "Couldn't read " + home / "shop 2/build" + ": it's a folder", EISDIR},
        {"open what isn't there", errorOf(files::readFile(home / "shop 3")),
         "Couldn't open " + home / "shop 3" + ": it isn't there", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.message, c.said);
        EXPECT_EQ(c.error.code, c.code);
    }
}
