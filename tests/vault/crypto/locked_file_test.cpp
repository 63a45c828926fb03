// The locked-file format: sizes, round trips, progress, and every kind of
// damage, which must fail as damaged() and leave no target behind.

#include "vault/crypto/VaultCrypto.h"
#include "vault/crypto/detail/LockedStream.h"

#include "platform/FileErrors.h"
#include "testing/Needs.h"
#include "testing/ScratchMount.h"
#include "testing/TempDir.h"
#include "tests/vault/crypto/FileBytes.h"
#include "tests/vault/crypto/Hex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>
#include <tuple>

namespace {

using namespace VaultCrypto;
using testing_support::TempDir;
using crypto_test::pattern;
using crypto_test::readBytes;
using crypto_test::writeBytes;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr const char* fileId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
// A full piece takes 4 MiB + 28 = 4194332 bytes in the locked file.
constexpr std::size_t fullPiece = chunkSize + pieceOverhead;

TEST(LockedSize, CountsMagicAndOnePieceOverheadPerPiece) {
    // Locked size is 4 bytes of magic, the plain bytes, and 28 for each piece. An empty file still
    // has one piece, giving 32. One byte over 4 MiB starts a second piece, adding 56, while
    // exactly 12 MiB makes three pieces with no empty one after them.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 32},
        {1, 4 + 1 + 28},
        {4 * MiB - 1, 4 + 4 * MiB - 1 + 28},
        {4 * MiB, 4 + 4 * MiB + 28},
        {4 * MiB + 1, 4 + 4 * MiB + 1 + 56},
        {8 * MiB + 5, 4 + 8 * MiB + 5 + 84},
        {12 * MiB, 4 + 12 * MiB + 84},
    };
    for (auto [plain, locked] : cases) EXPECT_EQ(lockedSize(plain), locked) << plain;
}

TEST(PieceLabel, NamesFileIndexAndEnd) {
    // The label ties a piece to its file, its place counted from 0, and whether it is the last,
    // written as 1 or 0. An id in capitals gives the same label as one in small letters.
    EXPECT_EQ(pieceLabel(fileId, 0, false), bytesOf(std::string("OV1 file:") + fileId + ":0:0"));
    EXPECT_EQ(pieceLabel("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", 12, true),
              bytesOf(std::string("OV1 file:") + fileId + ":12:1"));
}

// The fixed file names in the folder matter: some tests compare its whole listing, which also
// shows up temporary files left behind. The key is a member so that a test can swap it between
// locking and unlocking.
class LockedFileTest : public ::testing::Test {
protected:
    TempDir folder;
    SymmetricKey key = SymmetricKey::random();

    // Locks `plain` and gives the locked bytes.
    Bytes lock(const Bytes& plain) {
        // Leaves "plain" and "locked" behind in the folder, and tests rely on finding both there.
        writeBytes(folder / "plain", plain);
        platform::Status locked = lockFile(folder / "plain", folder / "locked", fileId, key);
        EXPECT_TRUE(locked) << (locked ? "" : locked.error().message);
        return readBytes(folder / "locked");
    }

    // Unlocks `locked` from a file of its own into "out".
    platform::Status unlock(const Bytes& locked, std::string_view id = fileId) {
        // The bytes go to a separate file, so the good "locked" file stays as it was.
        writeBytes(folder / "damaged", locked);
        return unlockFile(folder / "damaged", folder / "out", id, key);
    }

    // Needs lock() to have run first, because the listing it expects includes "plain" and
    // "locked". The ASSERT leaves only this helper, so the caller's remaining cases still run.
    void expectDamagedWithoutTarget(const Bytes& locked, const std::string& what) {
        SCOPED_TRACE(what);
        platform::Status status = unlock(locked);
        ASSERT_FALSE(status);
        EXPECT_TRUE(isDamaged(status.error())) << status.error().message;
        EXPECT_FALSE(std::filesystem::exists(folder / "out"));
        // The full listing is compared, so a half-written file under a temporary name fails too,
        // not just one called "out".
        EXPECT_EQ(crypto_test::sortedNames(folder.path()), (std::vector<std::string>{"damaged", "locked", "plain"}));
    }
};

TEST_F(LockedFileTest, WritesTheAnnouncedSizeAndUnlocksToTheSameBytes) {
    // The sizes sit on both sides of a piece's end, where an off-by-one would add or lose a piece.
    for (std::uint64_t size : {std::uint64_t(0), std::uint64_t(1), 4 * MiB - 1, 4 * MiB, 4 * MiB + 1, 8 * MiB + 77}) {
        SCOPED_TRACE(size);
        Bytes plain = pattern(size);
        Bytes locked = lock(plain);
        EXPECT_EQ(locked.size(), lockedSize(size));
        EXPECT_EQ(Bytes(locked.begin(), locked.begin() + 4), bytesOf("OVF1"));
        ASSERT_TRUE(unlockFile(folder / "locked", folder / "back", fileId, key));
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of bytes.
        EXPECT_TRUE(readBytes(folder / "back") == plain);
    }
}

TEST_F(LockedFileTest, EmptyFileLocksToMagicAndOneEmptyPiece) {
    Bytes locked = lock({});
    EXPECT_EQ(locked.size(), 32u);
    ASSERT_TRUE(unlockFile(folder / "locked", folder / "back", fileId, key));
    EXPECT_TRUE(readBytes(folder / "back").empty());
}

TEST_F(LockedFileTest, ReplacesAnExistingTarget) {
    writeBytes(folder / "locked", bytesOf("old contents"));
    Bytes plain = pattern(100);
    lock(plain);
    writeBytes(folder / "back", bytesOf("old plain"));
    ASSERT_TRUE(unlockFile(folder / "locked", folder / "back", fileId, key));
    EXPECT_EQ(readBytes(folder / "back"), plain);
    // Both targets were replaced in place, and no temporary file stayed beside them.
    EXPECT_EQ(crypto_test::sortedNames(folder.path()), (std::vector<std::string>{"back", "locked", "plain"}));
}

TEST_F(LockedFileTest, ReportsProgressAfterEachPiece) {
    writeBytes(folder / "plain", pattern(10 * MiB));
    std::vector<double> locking;
    ASSERT_TRUE(lockFile(folder / "plain", folder / "locked", fileId, key, [&](double f) { locking.push_back(f); }));
    // 10 MiB makes pieces of 4, 4 and 2 MiB, so progress is 4/10, 8/10 and then 1. It counts plain
    // bytes.
    EXPECT_EQ(locking, (std::vector<double>{0.4, 0.8, 1.0}));

    std::vector<double> unlocking;
    ASSERT_TRUE(unlockFile(folder / "locked", folder / "back", fileId, key, [&](double f) { unlocking.push_back(f); }));
    // Unlocking counts locked bytes instead, so the first step already includes the 4 bytes of
    // magic and the piece's overhead. The doubles are compared exactly, which needs the same sums
    // and division as here.
    double total = double(lockedSize(10 * MiB));
    EXPECT_EQ(unlocking, (std::vector<double>{(4 + double(fullPiece)) / total, (4 + 2 * double(fullPiece)) / total, 1.0}));
}

TEST_F(LockedFileTest, EmptyFileReportsDone) {
    writeBytes(folder / "plain", {});
    std::vector<double> seen;
    ASSERT_TRUE(lockFile(folder / "plain", folder / "locked", fileId, key, [&](double f) { seen.push_back(f); }));
    // With no bytes to count, a plain division would be 0 by 0; one report of 1.0 is expected all
    // the same.
    EXPECT_EQ(seen, std::vector<double>{1.0});
}

// Three pieces: two full ones and a short last one.
class DamagedLockedFile : public LockedFileTest {
protected:
    // Runs lock(), so "plain" and "locked" are in place for expectDamagedWithoutTarget.
    void SetUp() override { good = lock(pattern(2 * chunkSize + 1000)); }

    // Pieces follow the 4 bytes of magic, all full but the last: piece 1 starts at 4 + 4194332 =
    // 4194336.
    static std::size_t pieceAt(std::size_t i) { return 4 + i * fullPiece; }
    Bytes piece(std::size_t i) const {
        // The last piece is short, 1000 + 28 = 1028 bytes, so its end is the end of the file and
        // not the next multiple.
        std::size_t end = std::min(good.size(), pieceAt(i + 1));
        return Bytes(good.begin() + std::ptrdiff_t(pieceAt(i)), good.begin() + std::ptrdiff_t(end));
    }
    // Writes the magic and then the pieces in the order given; an index may be left out or
    // repeated.
    Bytes assemble(std::initializer_list<std::size_t> order) const {
        Bytes out = bytesOf("OVF1");
        for (std::size_t i : order) {
            Bytes p = piece(i);
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    Bytes good;
};

TEST_F(DamagedLockedFile, TheIntactFileOpens) {
    // Shows that taking the file apart and putting it together again changes nothing, so the
    // failures in the other tests come from the damage and not from these helpers.
    ASSERT_EQ(assemble({0, 1, 2}), good);
    ASSERT_TRUE(unlock(good));
}

TEST_F(DamagedLockedFile, CutAnywhere) {
    // The cuts fall inside the magic, right after it, inside a piece, and around the smallest
    // possible piece of 28 bytes. Those at pieceAt(1) and pieceAt(2) are the hard ones: what
    // remains is whole pieces, and only the end mark in the last one's label tells that more
    // should follow.
    const std::size_t cuts[] = {0, 1, 3, 4, 5, 4 + 27, 4 + 28, 4 + 100, pieceAt(1) - 1, pieceAt(1), pieceAt(1) + 1,
                                pieceAt(1) + 28, pieceAt(2) - 16, pieceAt(2), pieceAt(2) + 27, pieceAt(2) + 28,
                                good.size() - 17, good.size() - 1};
    for (std::size_t cut : cuts) expectDamagedWithoutTarget(Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut)), "cut at " + std::to_string(cut));
}

TEST_F(DamagedLockedFile, PiecesRemovedReorderedRepeatedOrExtended) {
    // These pieces are genuine and sealed with the right key, so only their place and end mark
    // give them away. Swapping the first two even keeps the file's length.
    const std::pair<const char*, Bytes> cases[] = {
        {"first removed", assemble({1, 2})},
        {"middle removed", assemble({0, 2})},
        {"last removed", assemble({0, 1})},
        {"first two swapped", assemble({1, 0, 2})},
        {"first repeated", assemble({0, 0, 1, 2})},
        {"last repeated", assemble({0, 1, 2, 2})},
        {"middle repeated at the end", assemble({0, 1, 2, 1})},
        {"a stray byte appended", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"a whole empty piece's worth appended", [&] { Bytes b = good; b.resize(b.size() + 28); return b; }()},
    };
    for (const auto& [what, bytes] : cases) expectDamagedWithoutTarget(bytes, what);
}

TEST_F(DamagedLockedFile, OneByteChanged) {
    const std::size_t places[] = {0, 3, 4, 15, 16, 4 + 1000, pieceAt(1) - 1, pieceAt(1) + 5, pieceAt(1) + 12,
                                  pieceAt(2) + 500, good.size() - 20, good.size() - 1};
    for (std::size_t at : places) {
        Bytes bad = good;
        // XOR with a non-zero value changes the byte whatever it was. Each round starts from a
        // fresh copy, so just one byte is wrong at a time.
        bad[at] ^= 0x20;
        expectDamagedWithoutTarget(bad, "byte " + std::to_string(at));
    }
}

TEST_F(LockedFileTest, AnotherIdOrKeyIsDamaged) {
    Bytes locked = lock(pattern(5000));
    // Same key and bytes, but the id is part of each piece's label, so the first piece already
    // fails to open.
    platform::Status otherId = unlock(locked, "00000000-0000-0000-0000-000000000001");
    ASSERT_FALSE(otherId);
    EXPECT_TRUE(isDamaged(otherId.error()));
    // unlock() reads the member key, so replacing it here is enough to try a wrong one.
    key = SymmetricKey::random();
    platform::Status otherKey = unlock(locked);
    ASSERT_FALSE(otherKey);
    EXPECT_TRUE(isDamaged(otherKey.error()));
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

TEST_F(LockedFileTest, NotALockedFileFailsBeforeAnyTargetExists) {
    // Nothing at all, half a magic, a magic wrong only in its last character, and the start of
    // another kind of file.
    for (const Bytes& bytes : {Bytes{}, bytesOf("OV"), bytesOf("OVF2 and more"), bytesOf("PK\x03\x04zipfile")}) {
        platform::Status status = unlock(bytes);
        ASSERT_FALSE(status);
        EXPECT_TRUE(isDamaged(status.error()));
        // lock() hasn't run here, so the folder may hold only the input: no target and no
        // temporary file.
        EXPECT_EQ(crypto_test::sortedNames(folder.path()), std::vector<std::string>{"damaged"});
    }
}

TEST_F(LockedFileTest, FileSystemErrorsArePassedOn) {
    platform::Status missing = lockFile(folder / "absent", folder / "locked", fileId, key);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(isDamaged(missing.error()));
    // The system's code is kept as it came, so a caller can tell a missing file from a damaged
    // one.
    EXPECT_EQ(missing.error().code, ENOENT);

    platform::Status missingLocked = unlockFile(folder / "absent", folder / "out", fileId, key);
    ASSERT_FALSE(missingLocked);
    EXPECT_EQ(missingLocked.error().code, ENOENT);

    writeBytes(folder / "plain", pattern(10));
    // The source exists here, so the error must come from creating the target.
    platform::Status noFolder = lockFile(folder / "plain", folder / "no/locked", fileId, key);
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, ENOENT);
}

// Below the language engine: a refused step names the file alone, in the
// platform's English unless the app's words are installed.
TEST_F(LockedFileTest, ARefusedStepIsWordedByTheInstalledWordsNamingTheFileAlone) {
    writeBytes(folder / "plain", pattern(10));
    // One row is run twice, first with the built-in English and then with words installed, and
    // both runs must fail at the same step.
    struct Row {
        const char* name;
        std::function<platform::Status()> run;
        platform::FileStep step;
        std::string file;
        int code;
        std::string english;
    };
    const Row rows[] = {
        {"lock what isn't there", [&] { return lockFile(folder / "shop 2.txt", folder / "locked", fileId, key); },
         platform::FileStep::open, "shop 2.txt", ENOENT, "Couldn't open shop 2.txt: it isn't there"},
        {"lock into no folder", [&] { return lockFile(folder / "plain", folder / "no/shop 2.locked", fileId, key); },
         platform::FileStep::create, "shop 2.locked", ENOENT, "Couldn't create shop 2.locked: it isn't there"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const platform::Status plain = row.run();
        ASSERT_FALSE(plain);
        EXPECT_EQ(plain.error().message, row.english);
        EXPECT_EQ(plain.error().code, row.code);

        // Stays empty if the installed words are never asked for, and then the comparison at the
        // end fails.
        std::optional<std::tuple<platform::FileStep, std::string, int>> asked;
        // Installed for one turn of the loop only, so the next row starts with the plain English
        // again.
        platform::ScopedFileErrorWords words([&](platform::FileStep step, const std::string& path, int code) {
            asked.emplace(step, path, code);
            return std::string("in the user's words");
        });
        const platform::Status worded = row.run();
        ASSERT_FALSE(worded);
        EXPECT_EQ(worded.error().message, "in the user's words");
        EXPECT_EQ(asked, std::make_tuple(row.step, row.file, row.code));
    }
}

// A full disk is not damage: the sentence says the disk is full and names the
// folder to clear (the file itself is a temporary name), and nothing is left.
TEST_F(LockedFileTest, AFullDiskIsSaidAsSuchWithTheFolderNamed) {
    const std::string disk = folder.mkdir("disk");
    // 300 KiB is far more than the 64k disk can take, so writing has to fail partway.
    Bytes plain = pattern(300 * 1024);
    // Locked in the outer folder before the small disk is mounted, so there is a good source for
    // both unlocking rows.
    Bytes locked = lock(plain);
    testing_support::ScratchMount mount(disk, "64k");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    // Unlocks from a pipe. The writer needs its own thread, because the locked bytes can be more
    // than a pipe holds and a single thread would block with nobody reading.
    const auto fromPipe = [&] {
        int fds[2];
        if (::pipe(fds) != 0) return platform::Status(platform::fail("no pipe"));
        std::thread writer([&] {
            // A write may take fewer bytes than asked for, so the loop goes on from where the last
            // one stopped. It gives up on an error, which is how it ends once the reading side is
            // closed.
            for (std::size_t at = 0; at < locked.size();) {
                ssize_t n = ::write(fds[1], locked.data() + at, locked.size() - at);
                if (n <= 0) break;
                at += std::size_t(n);
            }
            ::close(fds[1]);
        });
        // A pipe has no length to ask for, so the size is handed over separately.
        platform::Status status =
            detail::unlockStream(fds[0], locked.size(), folder / "pipe", disk + "/back", fileId, key, {});
        // The writer may still be blocked on a pipe nobody reads any more:
        // closing it ends the writer with EPIPE, not the test with a signal.
        struct sigaction ignore {}, before {};
        // The order matters: ignore the signal, close the reading end, wait for the writer, then
        // put the old handling back. Waiting before closing could block forever, and restoring
        // before the writer has ended could let the signal kill the test process.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &before);
        ::close(fds[0]);
        writer.join();
        ::sigaction(SIGPIPE, &before, nullptr);
        return status;
    };
    struct Row {
        const char* name;
        std::function<platform::Status()> run;
    };
    const Row rows[] = {
        {"unlock a file", [&] { return unlockFile(folder / "locked", disk + "/back", fileId, key); }},
        {"unlock a stream", fromPipe},
        {"lock", [&] { return lockFile(folder / "plain", disk + "/locked", fileId, key); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const platform::Status status = row.run();
        ASSERT_FALSE(status);
        EXPECT_FALSE(isDamaged(status.error())) << status.error().message;
        EXPECT_EQ(status.error().code, ENOSPC);
        // The sentence names the disk's folder although the target was a file inside it.
        EXPECT_EQ(status.error().message, "Couldn't write " + disk + ": the disk is full");
        // No partial file may remain. That also keeps the disk empty for the next row.
        EXPECT_TRUE(crypto_test::sortedNames(disk).empty());
    }
}

// Pipes hand out reads as short as the writer's writes: a locked file that
// arrives in dribbles is still whole.
TEST_F(LockedFileTest, ShortReadsAreNotDamage) {
    // Makes one full piece and one of 3000 bytes.
    Bytes plain = pattern(4 * MiB + 3000);
    Bytes locked = lock(plain);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        // 777 doesn't divide the piece size, so the writes don't line up with piece ends and
        // pieces have to be gathered over many reads.
        for (std::size_t at = 0; at < locked.size(); at += 777) {
            std::size_t n = std::min<std::size_t>(777, locked.size() - at);
            if (::write(fds[1], locked.data() + at, n) != ssize_t(n)) break;
        }
        ::close(fds[1]);
    });
    platform::Status status =
        detail::unlockStream(fds[0], locked.size(), folder / "pipe", folder / "back", fileId, key, {});
    // unlockStream has returned by now. On success it has read the announced size, so the writer
    // has nothing left to wait for.
    writer.join();
    ::close(fds[0]);
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_TRUE(readBytes(folder / "back") == plain);
}

// A source that ends before the size taken when locking began must not turn
// into a run of empty pieces.
TEST_F(LockedFileTest, SourceShorterThanItsSizeFails) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Bytes some = pattern(1000);
    // 1000 bytes fit in the pipe's buffer, so no writer thread is needed. Closing the writing end
    // makes the reader meet the end after them.
    ASSERT_EQ(::write(fds[1], some.data(), some.size()), ssize_t(some.size()));
    ::close(fds[1]);
    // Announces 5000 bytes while only 1000 will come, as when a file shrinks during locking.
    platform::Status status =
        detail::lockStream(fds[0], 5000, folder / "pipe", folder / "locked", fileId, key, {});
    ::close(fds[0]);
    ASSERT_FALSE(status);
    // "pipe" is only a name passed to the call, so an empty folder means that neither a target nor
    // a temporary file was left.
    EXPECT_TRUE(crypto_test::sortedNames(folder.path()).empty());
}

}  // namespace
