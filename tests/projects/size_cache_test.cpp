/*
 * Checks SizeCache, which remembers folder sizes along with a stamp, the newest change time among
 * a folder and its direct sub-folders. cached() answers only while the stored stamp equals the
 * present one; size() measures again and stores when it does not. save() writes the entries to
 * Sizes.json, and after reset() the next lookup loads that file again. The fixture points the
 * support folder at a temporary one, so the tests work on a file of their own.
 */
#include "projects/SizeCache.h"

#include "config/AppConfig.h"
#include "platform/Files.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <thread>

namespace {

// File times move in ticks of a few milliseconds: let one pass so that a
// change is seen as one.
void nextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// The cache is shared by the whole process, so it is reset on both sides of each test. SetUp runs
// after the members are built and TearDown before they go, so both resets happen with the
// temporary support folder in place.
class SizeCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SizeCache::reset(); }
    void TearDown() override { SizeCache::reset(); }
    std::string sizesFile() const { return support / "Sizes.json"; }

    testing_support::TempDir support{"oz-support-"};
    // Must be declared after support, whose path it takes; members are destroyed in reverse, so
    // the redirection ends before the folder object does.
    testing_support::ScopedSupportFolder supportInPlace{support.path()};
    testing_support::TempDir dir;
};

TEST_F(SizeCacheTest, RemembersUntilTheStampMoves) {
    const std::string folder = dir.mkdir("node_modules");
    dir.write("node_modules/a/index.js", "12345");
    // Made before the first measurement, so that writing into b later moves only b's own time, one
    // level too deep for the stamp.
    dir.mkdir("node_modules/a/b");
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);
    EXPECT_EQ(SizeCache::size(folder), 5);
    EXPECT_EQ(SizeCache::cached(folder), 5);

    nextTick();
    dir.write("node_modules/a/b/deep.js", "0123456789");  // two levels down: not seen
    std::ofstream(dir / "node_modules/a/index.js", std::ios::app) << "more";  // in place: not seen
    EXPECT_EQ(SizeCache::cached(folder), 5);
    EXPECT_EQ(SizeCache::size(folder), 5);

    nextTick();
    dir.write("node_modules/a/new.js", "1");  // directly inside a sub-folder
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);
    // The new measurement also picks up what went unseen: 5 + 4 appended + 10 in deep.js + 1 in
    // new.js = 20.
    EXPECT_EQ(SizeCache::size(folder), 20);
    EXPECT_EQ(SizeCache::cached(folder), 20);

    nextTick();
    ASSERT_EQ(::unlink((dir / "node_modules/a/new.js").c_str()), 0);
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);

    EXPECT_EQ(SizeCache::size(folder), 19);
    nextTick();
    dir.write("node_modules/top.js", "1");  // directly inside the folder itself
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);
    EXPECT_EQ(SizeCache::size(folder), 20);
    nextTick();
    ASSERT_EQ(::unlink((dir / "node_modules/top.js").c_str()), 0);
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);
}

TEST_F(SizeCacheTest, StampIsNewestOfFolderAndDirectSubfolders) {
    const std::string folder = dir.mkdir("f");
    dir.mkdir("f/.hidden");
    dir.write("f/file", "x");
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    struct timespec newer[2] = {{2000, 500'000'000}, {2000, 500'000'000}};
    struct timespec newest[2] = {{3000, 0}, {3000, 0}};
    // Times are set after all the writing, because creating an entry moves its parent's time. The
    // newest folder time is then 2000 s + 500'000'000 ns = 2000.5.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f/.hidden").c_str(), newer, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f/file").c_str(), newest, 0), 0);  // files do not count
    EXPECT_EQ(SizeCache::stamp(folder), 2000.5);
    EXPECT_EQ(SizeCache::stamp(dir / "missing"), 0);
}

TEST_F(SizeCacheTest, FileRoundTripKeepsStampsExact) {
    const std::string folder = dir.mkdir("build");
    dir.write("build/out.o", "1234567");
    // A stamp with a fraction that needs all 17 digits to come back equal.
    struct timespec odd[2] = {{1'712'345'678, 123'456'789}, {1'712'345'678, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), odd, 0), 0);
    EXPECT_EQ(SizeCache::size(folder), 7);
    SizeCache::save();

    const auto json = nlohmann::json::parse(*platform::files::readFile(sizesFile()));
    ASSERT_TRUE(json.contains(folder));
    EXPECT_EQ(json[folder]["size"], 7);
    EXPECT_EQ(json[folder]["stamp"].get<double>(), SizeCache::stamp(folder));

    // The file lists the user's projects: it is theirs alone, whatever the umask.
    struct stat info {};
    ASSERT_EQ(::stat(sizesFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Drops the entries in memory, so the lookup at the end can only be answered from the file.
    SizeCache::reset();
    dir.write("build/sub/deeper/x", "ignored");  // would change a fresh measurement
    // The write moved build's time and made build/sub with a new one. Both are set back, so the
    // stamp matches again and the lookup gives the saved 7 although the folder now holds 14 bytes.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), odd, 0), 0);
    ::utimensat(AT_FDCWD, (dir / "build/sub").c_str(), odd, 0);
    EXPECT_EQ(SizeCache::cached(folder), 7);  // loaded from the file
}

TEST_F(SizeCacheTest, KeysAreStandardisedPaths) {
    const std::string folder = dir.mkdir("a/b");
    dir.mkdir("a/x");
    dir.write("a/b/f", "12");
    // Stored under a path with dots and a trailing slash, then found under the plain one: both
    // lead to the same key.
    EXPECT_EQ(SizeCache::size(dir / "a/./x/../b/"), 2);
    EXPECT_EQ(SizeCache::cached(folder), 2);
    EXPECT_EQ(SizeCache::key(dir / "a//b/."), folder);
}

TEST_F(SizeCacheTest, DamagedFileReadsEmptyAndIsReplaced) {
    const std::string folder = dir.mkdir("f");
    const std::vector<std::string> damaged = {
        "not json",
        R"({")" + folder + R"(": {"size": 99}})",  // lacks "stamp"
        R"([1, 2])",
    };
    for (const auto& text : damaged) {
        SizeCache::reset();
        ASSERT_TRUE(platform::files::writeAtomically(sizesFile(), text).ok());
        EXPECT_EQ(SizeCache::cached(folder), std::nullopt) << text;
        // The lookup above has loaded the cache, which is what lets this save replace the damaged
        // file.
        SizeCache::save();
        // With exceptions turned off, bad JSON gives a discarded value that fails is_object() and
        // does not end the test.
        const auto json = nlohmann::json::parse(*platform::files::readFile(sizesFile()), nullptr, false);
        EXPECT_TRUE(json.is_object()) << text;
    }
    // Extra keys inside a value are ignored.
    SizeCache::reset();
    const double stamp = SizeCache::stamp(folder);
    nlohmann::json good = {{folder, {{"size", 42}, {"stamp", stamp}, {"extra", true}}}};
    ASSERT_TRUE(platform::files::writeAtomically(sizesFile(), good.dump()).ok());
    EXPECT_EQ(SizeCache::cached(folder), 42);
}

TEST_F(SizeCacheTest, SaveWithoutLookupLeavesFileAlone) {
    // This is not JSON, so any write by save() would show.
    ASSERT_TRUE(platform::files::writeAtomically(sizesFile(), "keep me").ok());
    SizeCache::save();
    EXPECT_EQ(*platform::files::readFile(sizesFile()), "keep me");
    (void)SizeCache::cached(dir.path());
    // reset() also forgets that a lookup took place, so the save after it again leaves the file
    // alone.
    SizeCache::reset();
    SizeCache::save();
    EXPECT_EQ(*platform::files::readFile(sizesFile()), "keep me");
}

TEST_F(SizeCacheTest, VanishedFolderKeepsItsEntry) {
    const std::string folder = dir.mkdir("gone");
    dir.write("gone/f", "123");
    EXPECT_EQ(SizeCache::size(folder), 3);
    ASSERT_TRUE(platform::files::removeTree(folder).ok());
    EXPECT_EQ(SizeCache::cached(folder), std::nullopt);  // compared against a stamp of 0
    SizeCache::save();
    const auto json = nlohmann::json::parse(*platform::files::readFile(sizesFile()));
    // A lookup that finds no match does not delete the entry, so it is still saved.
    EXPECT_TRUE(json.contains(folder));
}

}  // namespace
