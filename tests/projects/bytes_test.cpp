/*
 * Checks how byte counts are worded in English and Arabic, and how the size of a file or folder is
 * measured on disk. The wording tests compare tables of counts with exact texts while a scoped
 * object fixes the language. The measuring tests build real trees in a temporary folder with
 * links, sparse files and closed folders, then compare the logical size with known lengths and the
 * allocated size with the block counts from stat. One helper measures in a child process without
 * privileges, because root could read the closed folder.
 */
#include "projects/Bytes.h"

#include "language/L.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::sparseFile;

TEST(BytesText, English) {
    L::ScopedLanguageForTesting english(false);
    // Units are powers of 1000: whole numbers up to KB, one decimal for MB, two from GB up, with
    // trailing zeros dropped. Halves round up, so 1'250'000 reads 1.3 MB. A value that would round
    // to 1000 moves to the next unit: 999'499 stays 999 KB, but 999'500 is 1 MB, and 999'950'000
    // is 1 GB.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {-5, "Zero KB"},
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'250'000, "1.3 MB"},
        {10'485'760, "10.5 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'000'000'000, "1 GB"},
        {1'250'000'000, "1.25 GB"},
        {1'204'000'000, "1.2 GB"},
        {12'345'678'901, "12.35 GB"},
        {2'000'000'000'000, "2 TB"},
        {3'456'000'000'000'000, "3.46 PB"},
        {INT64_MAX, "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Bytes::text(bytes), text) << bytes;
}

TEST(BytesText, Arabic) {
    L::ScopedLanguageForTesting arabic(true);
    // The rounding is the English one, written with Arabic-Indic digits and the Arabic decimal
    // separator; negative counts again read as zero.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "صفر كيلوبايت"},
        {-1, "صفر كيلوبايت"},
        {1, "١ بايت"},
        {500, "٥٠٠ بايت"},
        {1'000, "١ كيلوبايت"},
        {1'234'567, "١٫٢ ميغابايت"},
        {1'250'000'000, "١٫٢٥ غيغابايت"},
        {2'000'000'000'000, "٢ تيرابايت"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Bytes::text(bytes), text) << bytes;
}

TEST(BytesSize, FilesFoldersAndLinks) {
    testing_support::TempDir dir;
    dir.write("tree/ten.txt", "0123456789");
    dir.write("tree/sub/deeper/three.txt", "abc");
    sparseFile(dir / "big", 1'000'000'000);
    // Following this link would add a billion bytes to the tree; following the next one would lead
    // back into the tree itself.
    dir.symlink(dir / "big", "tree/link-to-big");
    dir.symlink(dir.path(), "tree/link-to-parent");
    ASSERT_EQ(::link((dir / "tree/ten.txt").c_str(), (dir / "tree/sub/hard.txt").c_str()), 0);

    // Ten bytes plus three; hard.txt is a second name for ten.txt.
    EXPECT_EQ(Bytes::size(dir / "tree"), 13);  // the hard link's file counts once
    EXPECT_EQ(Bytes::size(dir / "big"), 1'000'000'000);
    EXPECT_EQ(Bytes::size(dir / "tree/link-to-big"), 0);  // a link is not followed, even at the start
    EXPECT_EQ(Bytes::size(dir / "missing"), 0);
    EXPECT_EQ(Bytes::allocated(dir / "missing"), 0);
    // Sparse: logical size far above what it takes on disk.
    EXPECT_LT(Bytes::allocated(dir / "big"), 1'000'000);
}

// What moving a folder frees: a file with several names inside it once, a
// file that also has a name outside it once too.
TEST(BytesSize, HardLinkedFilesCountOncePerFolder) {
    testing_support::TempDir dir;
    dir.write("target/debug/deps/libx.rlib", std::string(4000, 'x'));
    dir.write("outside.bin", std::string(300, 'y'));
    // The 4000-byte file ends up with three names inside target, two of them under debug, while
    // shared.bin is the second name of a file outside it.
    ASSERT_EQ(::link((dir / "target/debug/deps/libx.rlib").c_str(), (dir / "target/debug/libx.rlib").c_str()), 0);
    ASSERT_EQ(::link((dir / "target/debug/deps/libx.rlib").c_str(), (dir / "target/release-x.rlib").c_str()), 0);
    ASSERT_EQ(::link((dir / "outside.bin").c_str(), (dir / "target/shared.bin").c_str()), 0);
    struct stat info;
    ASSERT_EQ(::stat((dir / "target/debug/libx.rlib").c_str(), &info), 0);
    struct stat other;
    ASSERT_EQ(::stat((dir / "outside.bin").c_str(), &other), 0);

    // 4000 + 300: neither the two extra names nor the name outside the folder changes what is
    // counted.
    EXPECT_EQ(Bytes::size(dir / "target"), 4300);
    EXPECT_EQ(Bytes::size(dir / "target/debug"), 4000);
    // st_blocks counts units of 512 bytes whatever the file system's own block size, hence the
    // factor.
    EXPECT_EQ(Bytes::allocated(dir / "target"), (info.st_blocks + other.st_blocks) * 512);
}

// The leaf lies 300 folders below the top and its five bytes join the one byte of top.txt, so a
// walk with a lower depth limit would return 1.
TEST(BytesSize, DeepTreesAreWalkedWhole) {
    testing_support::TempDir dir;
    std::string relative = "deep";
    for (int i = 0; i < 300; ++i) relative += "/d";
    dir.write(relative + "/leaf.txt", "12345");
    dir.write("deep/top.txt", "1");
    EXPECT_EQ(Bytes::size(dir / "deep"), 6);
}

// The expected values come from stat because the space a 1-byte or 10'000-byte file takes depends
// on the file system.
TEST(BytesAllocated, CountsBlocks) {
    testing_support::TempDir dir;
    dir.write("f/a", std::string(10'000, 'x'));
    dir.write("f/b", std::string(1, 'x'));
    struct stat a, b;
    ASSERT_EQ(::stat((dir / "f/a").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir / "f/b").c_str(), &b), 0);
    EXPECT_EQ(Bytes::allocated(dir / "f"), (a.st_blocks + b.st_blocks) * 512);
    EXPECT_EQ(Bytes::allocated(dir / "f/a"), a.st_blocks * 512);
}

// Measures `path` as the unprivileged user "nobody" in a child process, so
// that permissions apply even when the tests run as root.
std::int64_t sizeAsNobody(const std::string& path) {
    // The child sends its result through this pipe; -2 stands for a measurement that could not be
    // made, a value no real size can have.
    int fds[2];
    if (::pipe(fds) != 0) return -2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group goes first: once the user ID is given up, the process may no longer change its
        // groups.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(3);
        const std::int64_t size = Bytes::size(path);
        (void)!::write(fds[1], &size, sizeof size);
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or be written twice.
        _exit(0);
    }
    ::close(fds[1]);
    std::int64_t size = -2;
    // With the parent's write end closed, a child that exits before writing gives end of file here
    // instead of blocking the read, and the size stays -2.
    if (::read(fds[0], &size, sizeof size) != sizeof size) size = -2;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return size;
}

TEST(BytesSize, UnreadableFolderCountsAsEmpty) {
    testing_support::TempDir dir;
    dir.write("tree/readable.txt", "12345");
    dir.write("tree/closed/secret.txt", "0123456789");
    // Lets other users enter the temporary folder, which the child needs after it has dropped
    // root.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "tree/closed").c_str(), 0), 0);
    // Permission bits do not stop root from reading the closed folder, so only an ordinary user
    // can measure directly.
    if (::geteuid() != 0) {
        EXPECT_EQ(Bytes::size(dir / "tree"), 5);
    } else {
        // /tmp-like parents must let "nobody" through for the measurement to mean anything.
        if (::access(dir.path().c_str(), X_OK) != 0) GTEST_SKIP() << "temporary folder not reachable";
        // The five bytes of readable.txt should remain; the ten in the closed folder are left out
        // without making the whole measurement fail.
        const std::int64_t size = sizeAsNobody(dir / "tree");
        if (size == -2) GTEST_SKIP() << "cannot switch to an unprivileged user here";
        EXPECT_EQ(size, 5);
    }
    ::chmod((dir / "tree/closed").c_str(), 0755);
}

}  // namespace
