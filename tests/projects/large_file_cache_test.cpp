/*
 * Tests the search for the largest files in a repository's history and the cache that keeps its
 * answers. GitCheck::largeFiles walks the history, while LargeFileCache::files answers from a
 * stored entry as long as the fingerprint of the refs still matches. The entries go to a JSON file
 * through save, and reset drops the ones in memory so the next lookup reads that file again. Most
 * tests use real Git in a temporary home, and a scripted runner replaces or counts the walk.
 */
#include "projects/LargeFileCache.h"

#include "config/AppConfig.h"
#include "platform/Files.h"
#include "projects/GitCheck.h"

#include "GitTestRepo.h"
#include "testing/ProcessFakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <sys/stat.h>

namespace {

using testing_support::commitFile;
using git_test::commitSized;
using testing_support::git;
using testing_support::initRepo;
using File = GitReport::LargeFile;

class LargeFilesTest : public ::testing::Test {
protected:
    // The tests read and write this file behind the cache's back, so the path has to be the one
    // the cache uses.
    std::string cacheFile() const { return home / "support/LargeFiles.json"; }

    testing_support::GitHome home;
    // Declared after home because it is built from it, and so it is also destroyed before it.
    git_test::LargeFileCacheInHome cache{home};
};

constexpr off_t MiB = 1024 * 1024;

TEST(LargeFilesWalk, CommandsAndLineReading) {
    // The history walk (the two-process pipe) answers with fixed output and
    // keeps its two requests; everything else runs for real.
    std::vector<platform::ProcessRequest> lister, sizer;
    platform::ProcessOutput walked;
    walked.status = 0;
    walked.output =
        "commit 250 \n"
        "tree 20000000 src\n"
        "blob 20000000 plain.bin\n"
        "  blob   30000000  leading space.bin\n"      // empty pieces before the path are dropped
        "blob 12000000 dir/same.bin\n"
        "blob 15000000 dir/same.bin\n"                // one path, its largest version
        "blob 10485759 below.bin\n"
        "blob 99999999\n"                             // no path
        "blob 9e9 not-a-number.bin\n"
        "blob 40000000 cut-short.bin";                 // no line feed: ignored
    testing_support::ScriptedRunner walk(nullptr, [&](const platform::ProcessRequest& a, const platform::ProcessRequest& b) {
        lister.push_back(a);
        sizer.push_back(b);
        return std::optional(walked);
    });
    // The named object keeps the scripted runner in place until the test ends; a temporary would
    // put the old services back at once.
    platform::ScopedServices seam(testing_support::withRunner(walk));
    const auto files = GitCheck::largeFiles("/repo");
    // Largest first. The commit and tree lines fall out by type, and below.bin by size: 10,485,759
    // is one byte under 10 * 1,048,576. Of the two lines for dir/same.bin, the one with 15,000,000
    // stays.
    EXPECT_EQ(files, (std::vector<File>{{" leading space.bin", 30'000'000},
                                        {"plain.bin", 20'000'000},
                                        {"dir/same.bin", 15'000'000}}));

    ASSERT_EQ(lister.size(), 1u);
    // A read: the read mode's safety arguments, then the folder.
    auto prefix = platform::git::safety(platform::git::Mode::read).arguments;
    for (const char* a : {"-C", "/repo"}) prefix.push_back(a);
    auto expected = prefix;
    for (const char* a : {"rev-list", "--objects", "--all"}) expected.push_back(a);
    EXPECT_EQ(lister[0].arguments, expected);
    expected = prefix;
    // %(rest) makes cat-file split its input at the first blank and print what follows the object
    // name. That is how the path from rev-list reaches the third column, with its spaces.
    for (const char* a : {"cat-file", "--batch-check=%(objecttype) %(objectsize) %(rest)"}) expected.push_back(a);
    EXPECT_EQ(sizer[0].arguments, expected);
    for (const auto* r : {&lister[0], &sizer[0]}) {
        EXPECT_EQ(r->executable, platform::git::program());
        EXPECT_EQ(r->environment, platform::git::safety(platform::git::Mode::read).environment);
        EXPECT_EQ(r->timeout.count(), 0);  // the walk runs to its end
        EXPECT_FALSE(r->captureError);
    }
}

TEST_F(LargeFilesTest, ThresholdIsInclusive) {
    const std::string repo = initRepo(home / "repo");
    commitSized(repo, "exact.bin", 10 * MiB);
    // One byte under the limit of 10,485,760, so a comparison that is off by one would show up
    // here.
    commitSized(repo, "just below.bin", 10 * MiB - 1, 'x');
    EXPECT_EQ(GitCheck::largeFiles(repo), (std::vector<File>{{"exact.bin", 10'485'760}}));
}

// The largest version is neither the first nor the last, so picking by commit order would fail.
// The file is then deleted, yet still reported, because its versions stay in the history.
TEST_F(LargeFilesTest, SamePathTwiceListedOnceAtItsLargest) {
    const std::string repo = initRepo(home / "repo");
    home.dir().mkdir("repo/media");
    commitSized(repo, "media/clip with spaces.mov", 12'000'000);
    commitSized(repo, "media/clip with spaces.mov", 20'000'000);
    commitSized(repo, "media/clip with spaces.mov", 11'000'000);  // newest, smaller
    git(repo, {"rm", "-q", "media/clip with spaces.mov"});
    git(repo, {"commit", "-q", "-m", "gone"});
    EXPECT_EQ(GitCheck::largeFiles(repo),
              (std::vector<File>{{"media/clip with spaces.mov", 20'000'000}}));
}

TEST_F(LargeFilesTest, SevenFilesGiveTheFiveLargest) {
    const std::string repo = initRepo(home / "repo");
    // Sizes rise by 1,000 bytes, from 10,485,760 for f0 to 10,491,760 for f6, so the order has no
    // ties.
    for (int i = 0; i < 7; ++i)
        commitSized(repo, "f" + std::to_string(i) + ".bin", 10 * MiB + i * 1000, static_cast<char>('a' + i));
    const auto files = LargeFileCache::files(repo);
    ASSERT_EQ(files.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Counts down from the largest: i = 0 expects f6 and i = 4 expects f2, which leaves out f1
        // and f0.
        EXPECT_EQ(files[i].path, "f" + std::to_string(6 - i) + ".bin");
        EXPECT_EQ(files[i].size, 10 * MiB + (6 - i) * 1000);
    }
    // The limit is a parameter: zero gives an empty list, and a limit above the number of finds
    // gives what there is.
    EXPECT_EQ(GitCheck::largeFiles(repo, 0).size(), 0u);
    EXPECT_EQ(GitCheck::largeFiles(repo, 10).size(), 7u);
    LargeFileCache::save();
    const auto json = nlohmann::json::parse(*platform::files::readFile(cacheFile()));
    EXPECT_EQ(json[repo]["files"].size(), 5u);
    EXPECT_EQ(json[repo]["sizes"].size(), 5u);
    struct stat info {};
    ASSERT_EQ(::stat(cacheFile().c_str(), &info), 0);
    // The mask removes the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "it lists the user's projects";
}

TEST_F(LargeFilesTest, HitDoesNotWalkAndNewCommitDoes) {
    const std::string repo = initRepo(home / "repo");
    commitSized(repo, "big.bin", 11'000'000);
    // The real runner, counting the history walks (the two-process pipes).
    std::atomic<int> walks{0};
    testing_support::ScriptedRunner counting(nullptr, [&](const platform::ProcessRequest&, const platform::ProcessRequest&) {
        // Counts the call and returns an empty optional, which lets the real pipe run.
        ++walks;
        return std::optional<platform::ProcessOutput>();
    });
    platform::ScopedServices seam(testing_support::withRunner(counting));

    const std::vector<File> first = {{"big.bin", 11'000'000}};
    EXPECT_EQ(LargeFileCache::files(repo), first);
    EXPECT_EQ(LargeFileCache::files(repo), first);
    EXPECT_EQ(walks, 1);

    // Kept across a restart through the file, with the 64-bit fingerprint whole.
    LargeFileCache::save();
    // Has to follow save: the next lookup can then answer without a walk only from what the file
    // holds.
    LargeFileCache::reset();
    EXPECT_EQ(LargeFileCache::files(repo), first);
    EXPECT_EQ(walks, 1);
    const auto json = nlohmann::json::parse(*platform::files::readFile(cacheFile()));
    // Read as an unsigned 64-bit number, since a double holds whole numbers exactly only up to
    // 2^53 and could lose the low digits.
    EXPECT_EQ(json[repo]["refs"].get<std::uint64_t>(), *LargeFileCache::fingerprint(repo));

    // The commit moves the branch, which changes the ref list and with it the fingerprint, so the
    // stored answer no longer counts.
    commitSized(repo, "bigger.bin", 12'000'000);
    const std::vector<File> second = {{"bigger.bin", 12'000'000}, {"big.bin", 11'000'000}};
    EXPECT_EQ(LargeFileCache::files(repo), second);
    EXPECT_EQ(walks, 2);
    EXPECT_EQ(LargeFileCache::files(repo), second);
    EXPECT_EQ(walks, 2);
}

TEST_F(LargeFilesTest, FingerprintIsFnv1aOfTheRefList) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a");
    const std::string refs = git(repo, {"for-each-ref", "--format=%(objectname) %(refname)"});
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // FNV-1a takes the XOR before the multiplication, and the product is meant to wrap at 64 bits.
    // The unsigned char keeps bytes above 127 from being sign-extended.
    for (unsigned char c : refs) hash = (hash ^ c) * 0x100000001b3ULL;
    EXPECT_EQ(LargeFileCache::fingerprint(repo), hash);
    // A repository without commits has no refs, so the hash stays at its starting value. That is a
    // real fingerprint, unlike the nullopt of a folder that is no repository.
    EXPECT_EQ(LargeFileCache::fingerprint(initRepo(home / "empty")), 0xcbf29ce484222325ULL);
    EXPECT_EQ(LargeFileCache::fingerprint(home.dir().mkdir("plain")), std::nullopt);
}

TEST_F(LargeFilesTest, NotARepositoryAddsNoEntry) {
    EXPECT_TRUE(LargeFileCache::files(home.dir().mkdir("plain")).empty());
    LargeFileCache::save();  // nothing was loaded: no file
    EXPECT_FALSE(platform::files::exists(cacheFile()));
}

TEST_F(LargeFilesTest, FlawedEntriesMissOrDiscardTheFile) {
    const std::string repo = initRepo(home / "repo");
    commitSized(repo, "big.bin", 11'000'000);
    const std::uint64_t refs = *LargeFileCache::fingerprint(repo);
    platform::files::makeFolders(home / "support").ok();

    // Lengths differ: a miss, and the entry is replaced.
    nlohmann::json uneven = {{repo, {{"refs", refs}, {"files", {"big.bin", "x"}}, {"sizes", {1}}}}};
    ASSERT_TRUE(platform::files::writeAtomically(cacheFile(), uneven.dump()).ok());
    EXPECT_EQ(LargeFileCache::files(repo), (std::vector<File>{{"big.bin", 11'000'000}}));
    LargeFileCache::save();
    auto json = nlohmann::json::parse(*platform::files::readFile(cacheFile()));
    EXPECT_EQ(json[repo]["files"], nlohmann::json({"big.bin"}));

    // One entry without "sizes": the whole file is ignored and rewritten.
    LargeFileCache::reset();
    // The entry for repo is sound and would give stored.bin if it were used. Getting big.bin shows
    // that the flaw in the other entry discards this one too.
    nlohmann::json flawed = {{repo, {{"refs", refs}, {"files", {"stored.bin"}}, {"sizes", {5}}}},
                             {"/other", {{"refs", 1}, {"files", nlohmann::json::array()}}}};
    ASSERT_TRUE(platform::files::writeAtomically(cacheFile(), flawed.dump()).ok());
    EXPECT_EQ(LargeFileCache::files(repo), (std::vector<File>{{"big.bin", 11'000'000}}));
    LargeFileCache::save();
    json = nlohmann::json::parse(*platform::files::readFile(cacheFile()));
    EXPECT_FALSE(json.contains("/other"));

    // A well-formed entry with the current fingerprint is believed as stored.
    LargeFileCache::reset();
    // The repository has no stored.bin, and 5 bytes is far below the limit, so this answer can
    // only come from the file.
    nlohmann::json good = {{repo, {{"refs", refs}, {"files", {"stored.bin"}}, {"sizes", {5}}}}};
    ASSERT_TRUE(platform::files::writeAtomically(cacheFile(), good.dump()).ok());
    EXPECT_EQ(LargeFileCache::files(repo), (std::vector<File>{{"stored.bin", 5}}));
}

TEST_F(LargeFilesTest, SaveBeforeAnyLookupLeavesTheFile) {
    platform::files::makeFolders(home / "support").ok();
    // Not valid JSON, so a save that loaded or rewrote the file would not leave this text behind.
    ASSERT_TRUE(platform::files::writeAtomically(cacheFile(), "keep").ok());
    LargeFileCache::save();
    EXPECT_EQ(*platform::files::readFile(cacheFile()), "keep");
}

TEST_F(LargeFilesTest, ReportCarriesTheLargeFiles) {
    const std::string repo = initRepo(home / "repo");
    commitSized(repo, "big.bin", 11'000'000);
    const auto r = GitCheck::report(repo, platform::Clock::now());
    EXPECT_EQ(r.largeFiles, (std::vector<File>{{"big.bin", 11'000'000}}));
}

}  // namespace
