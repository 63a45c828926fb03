/*
 * Checks SHA-256 over text, pieces and files, lower-case hex, single ownership of a file
 * descriptor, and a lock held through a file. The expected digests are fixed values, while the
 * descriptor and lock tests watch the operating system's own behaviour through a pipe and a second
 * thread.
 */
#include "platform/Digest.h"
#include "platform/Fd.h"
#include "platform/FileLock.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>

namespace {

using testing_support::TempDir;

constexpr const char* abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
    EXPECT_EQ(platform::sha256Hex("abc"), abcDigest);
    platform::Sha256 pieces;
    pieces.update("a");
    // An empty piece must leave the running digest as it was.
    pieces.update("");
    pieces.update("bc");
    EXPECT_EQ(pieces.finishHex(), abcDigest);
    EXPECT_EQ(platform::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, FileIsReadInPiecesAndOnlyWhenRegular) {
    TempDir dir;
    const std::string file = dir.write("abc", "abc");
    EXPECT_EQ(platform::sha256FileHex(file, 1), abcDigest);
    EXPECT_EQ(platform::sha256FileHex(file), abcDigest);
    EXPECT_EQ(platform::sha256FileHex(dir.mkdir("folder")), std::nullopt) << "a folder must not pass for an empty file";
    EXPECT_EQ(platform::sha256FileHex(dir / "missing"), std::nullopt);
}

TEST(Hex, TwoLowerCaseDigitsPerByte) {
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    EXPECT_EQ(platform::hex(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

TEST(Fd, ClosesOnceAndHandsOverOnMove) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    platform::Fd read(ends[0]);
    platform::Fd write(ends[1]);
    platform::Fd moved(std::move(write));
    EXPECT_FALSE(write.valid());
    EXPECT_EQ(moved.close(), 0);
    EXPECT_EQ(moved.close(), 0) << "a second close must not close a descriptor reused since";
    char byte;
    // A pipe reports end of file only once no write end is open; with one left open this read
    // would block.
    EXPECT_EQ(::read(read.get(), &byte, 1), 0) << "the write end was closed: end of file";
    const int kept = read.release();
    EXPECT_FALSE(read.valid());
    EXPECT_EQ(::close(kept), 0) << "release must not close";
}

TEST(FileLock, SecondHolderWaitsForTheFirst) {
    TempDir dir;
    const std::string lockFile = dir / "x.lock";
    std::atomic<bool> firstReleased{false};
    std::atomic<bool> secondSawRelease{false};
    auto first = std::make_unique<platform::FileLock>(lockFile);
    ASSERT_TRUE(first->held());
    std::thread other([&] {
        const platform::FileLock second(lockFile);
        secondSawRelease = second.held() && firstReleased.load();
    });
    // Gives the other thread time to reach the lock while it is still held. If it starts later,
    // the test still passes but proves less.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the release: the other way round, the second thread could get the lock and still
    // read false.
    firstReleased = true;
    first.reset();
    other.join();
    EXPECT_TRUE(secondSawRelease) << "the second lock was granted while the first was held";
}

TEST(FileLock, UnopenableLockFileIsNotHeld) {
    TempDir dir;
    const platform::FileLock lock(dir / "no/such/folder/x.lock");
    EXPECT_FALSE(lock.held());
}

}  // namespace
