/*
 * Checks what ProjectReader makes of a single folder on disk: its kinds, its size, the date of its
 * newest source, its clutter and the worktrees inside it. Each test lays out a small tree in a
 * temporary folder, reads it once or more and compares the result with sums that can be worked out
 * from the bytes written. Dates are set by hand where they matter. The fixture clears the size
 * cache around each test, since that state is shared by the whole process.
 */
#include "projects/ProjectReader.h"

#include "ScanFixtures.h"
#include "language/L.h"
#include "platform/Ids.h"
#include "projects/SizeCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scan_fixtures::touch;
using testing_support::FakeHome;
using testing_support::TempDir;

class ProjectReaderTest : public ::testing::Test {
protected:
    // Cleared before and after, so that sizes remembered elsewhere cannot enter a test and none
    // leave it.
    void SetUp() override { SizeCache::reset(); }
    void TearDown() override { SizeCache::reset(); }

    FakeHome home;
    TempDir dir;
    L::ScopedLanguageForTesting english{false};
};

// Gives a file an exact length, so that expected sizes can be added up.
std::string text(std::size_t bytes) { return std::string(bytes, 'x'); }

TEST_F(ProjectReaderTest, GitFolderWithSourcesReadsAsLanguageThenGit) {
    dir.mkdir("tool/.git");
    dir.write("tool/main.py", "print(1)\n");
    dir.write("tool/src/helpers.py", "x = 1\n");
    // A lone Rust file in a subfolder must not add a second language to the kinds.
    dir.write("tool/src/notes.rs", "");
    auto project = ProjectReader::read(dir / "tool");
    EXPECT_EQ(project.kinds, (std::vector<ProjectKind>{ProjectKind::python, ProjectKind::git}));
    EXPECT_TRUE(project.hasGit);

    // With only a text file beside it, .git is all that is left to tell the kind.
    dir.mkdir("bare/.git");
    dir.write("bare/notes.txt", "");
    EXPECT_EQ(ProjectReader::read(dir / "bare").kinds, std::vector<ProjectKind>{ProjectKind::git});
}

TEST_F(ProjectReaderTest, DSStoreCountsForSizeButNotForTheNewestDate) {
    std::string a = dir.write("app/package.json", text(10));
    std::string b = dir.write("app/lib/index.js", text(20));
    std::string ds = dir.write("app/.DS_Store", text(5));
    // Dates are set after all the writing, since a later write would change them again. The newest
    // file is .DS_Store at 3,000,000, yet 2,000,000 is expected; its 5 bytes still count in 10 +
    // 20 + 5 = 35.
    touch(a, 1'000'000);
    touch(b, 2'000'000);
    touch(ds, 3'000'000);
    auto project = ProjectReader::read(dir / "app");
    EXPECT_EQ(project.size, 35);
    ASSERT_TRUE(project.newestSource.has_value());
    EXPECT_EQ(platform::secondsSince1970(*project.newestSource), 2'000'000);
}

TEST_F(ProjectReaderTest, ClutterAndGitFoldersAreMeasuredWholeAndNotEntered) {
    touch(dir.write("web/package.json", text(10)), 1'000'000);
    // Empty, so it adds no bytes; it is there to make the rebuild command "yarn install".
    touch(dir.write("web/yarn.lock", ""), 1'000'000);
    std::string modules = dir.mkdir("web/node_modules");
    std::string inner = dir.write("web/node_modules/dep/index.js", text(300));
    touch(inner, 9'000'000);  // newer than everything: must not count, it is inside clutter
    // Neither git file gets a set date, so both carry the present time. The expected 1,000,000
    // therefore also shows that git data is ignored for the newest date. The sizes add up to 40 +
    // 7 = 47.
    dir.write("web/.git/objects/pack", text(40));
    dir.write("web/vendor/sub/.git/HEAD", text(7));  // a nested repository's git data
    touch(dir.write("web/target/out.bin", text(50)), 1'000'000);  // no Cargo.toml beside it: ordinary folder
    dir.symlink("/usr/bin", "web/bin-link");          // links are never followed
    auto project = ProjectReader::read(dir / "web");

    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(project.clutter.size(), 1u);
    EXPECT_EQ(project.clutter[0].url, modules);
    EXPECT_EQ(project.clutter[0].kind, Clutter::Kind::nodeModules);
    EXPECT_EQ(project.clutter[0].size, 300);
    EXPECT_EQ(project.clutter[0].rebuild, "yarn install");
    EXPECT_EQ(project.gitSize, 47);
    EXPECT_EQ(project.size, 10 + 300 + 47 + 50);
    EXPECT_EQ(platform::secondsSince1970(*project.newestSource), 1'000'000);
}

TEST_F(ProjectReaderTest, EqualClutterKeepsTheOrderMetAndLargestComesFirst) {
    dir.write("py/pyproject.toml", "");
    // The two caches tie at 8 bytes and must stay in the order a, b, while the 100 bytes of .venv
    // go first.
    dir.write("py/a/__pycache__/m.pyc", text(8));
    dir.write("py/b/__pycache__/m.pyc", text(8));
    dir.write("py/.venv/pyvenv.cfg", text(100));
    auto project = ProjectReader::read(dir / "py");
    ASSERT_EQ(project.clutter.size(), 3u);
    EXPECT_EQ(project.clutter[0].kind, Clutter::Kind::venv);
    EXPECT_EQ(project.clutter[1].url, dir / "py/a/__pycache__");
    EXPECT_EQ(project.clutter[2].url, dir / "py/b/__pycache__");
}

TEST_F(ProjectReaderTest, WorktreeCheckoutInsideIsNotedAndNotCounted) {
    dir.mkdir("main/.git");
    dir.write("main/Cargo.toml", text(4));
    dir.write("main/wt/feature/.git", "gitdir: /elsewhere/main/.git/worktrees/feature\n");
    dir.write("main/wt/feature/big.bin", text(1000));
    // This line is 42 bytes long, which makes the expected size 4 + 42 = 46. The size check
    // repeats the text, so the two must be changed together.
    dir.write("main/wt/plain/.git", "gitdir: /elsewhere/sub/.git/modules/plain\n");  // a submodule, not a worktree
    auto project = ProjectReader::read(dir / "main");
    EXPECT_EQ(project.worktrees, std::vector<std::string>{dir / "main/wt/feature"});
    // The submodule's ".git" file is an ordinary file and counts.
    EXPECT_EQ(project.size, 4 + static_cast<std::int64_t>(std::string("gitdir: /elsewhere/sub/.git/modules/plain\n").size()));
}

// A missing folder gives an empty project that still carries the path asked for.
TEST_F(ProjectReaderTest, UnreadableFolderReadsAsEmpty) {
    auto project = ProjectReader::read(dir / "missing");
    EXPECT_TRUE(project.kinds.empty());
    EXPECT_EQ(project.size, 0);
    EXPECT_FALSE(project.newestSource.has_value());
    EXPECT_EQ(project.url, dir / "missing");
}

// Goes through three states of one path: missing, empty and filled. Only the last yields clutter.
TEST_F(ProjectReaderTest, DerivedDataOnlyWhenItHoldsSomething) {
    EXPECT_FALSE(ProjectReader::derivedData(dir / "DerivedData").has_value());
    dir.mkdir("DerivedData");
    EXPECT_FALSE(ProjectReader::derivedData(dir / "DerivedData").has_value());
    dir.write("DerivedData/App-abc/Build/x.o", text(64));
    auto clutter = ProjectReader::derivedData(dir / "DerivedData");
    ASSERT_TRUE(clutter.has_value());
    EXPECT_EQ(clutter->kind, Clutter::Kind::derivedData);
    EXPECT_EQ(clutter->size, 64);
    EXPECT_EQ(clutter->url, dir / "DerivedData");
    EXPECT_EQ(clutter->note, "Xcode makes it again on the next build");
}

}  // namespace
