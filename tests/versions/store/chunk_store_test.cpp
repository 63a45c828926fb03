// The piece splitter and the chunk store on a real folder: piece boundaries,
// the folder layout, atomic and write-once piece files, and the sentences a
// missing or damaged piece gives.

#include "versions/store/ChunkStore.h"

#include "platform/Files.h"
#include "versions/store/Model.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <random>
#include <sys/stat.h>

namespace {

using testing_support::TempDir;
// The piece size these tests expect: content of n bytes gives n / MiB pieces, rounded up, so 2 MiB
// + 5 bytes give three.
constexpr std::size_t MiB = 1'048'576;

// The generator's sequence is fixed by its seed, so a failing case comes back with the same bytes
// on the next run. The bytes take any value, zero included.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(generator() & 0xff);
    return out;
}

VaultCrypto::Bytes bytesOf(const std::string& text) { return VaultCrypto::Bytes(text.begin(), text.end()); }

mode_t modeOf(const std::string& path) {
    // The mask drops the file type and keeps the set-id and sticky bits, so a folder that compares
    // equal to 0700 has none of those set either.
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Tells a file left alone from one replaced under the same name: a new file renamed over the old
// one brings its own inode, even with equal bytes.
ino_t inodeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Every file below `folder`, relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> out;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& entry) {
        // The + 1 drops the slash after the folder, so `folder` must come without a trailing one.
        // Folders are not listed, but the walk goes on into them.
        if (S_ISREG(entry.info.st_mode)) out.push_back(entry.path.substr(folder.size() + 1));
        return platform::files::WalkAction::proceed;
    });
    // Sorted so that two listings can be compared whole, whatever order the walk met the files in.
    std::sort(out.begin(), out.end());
    return out;
}

class ChunkStoreTest : public ::testing::Test {
protected:
    // Declared before the store, whose path is built from it: members are made in this order and
    // destroyed in reverse.
    TempDir dir{"oz-chunks-"};
    ChunkStore store{dir / "cache/repo/chunks"};
};

TEST_F(ChunkStoreTest, SplitCutsAtFixedOffsets) {
    struct Case {
        std::size_t size;
        std::size_t pieces;
    } cases[] = {{0, 0}, {1, 1}, {MiB - 1, 1}, {MiB, 1}, {MiB + 1, 2}, {2 * MiB, 2}, {2 * MiB + 5, 3}};
    unsigned seed = 0;
    for (const Case& c : cases) {
        // A new seed for each size, so that a larger case does not begin with the bytes of a
        // smaller one and find its pieces already stored.
        std::string content = randomBytes(c.size, ++seed);
        std::string file = dir.write("in/" + std::to_string(c.size), content);
        auto split = Chunks::split(file, store);
        ASSERT_TRUE(split) << split.error().message;
        EXPECT_EQ(split->id, Model::sha256(content)) << c.size;
        EXPECT_EQ(split->size, static_cast<std::int64_t>(c.size));
        // Stops the test on a wrong count, since the loop below indexes `chunks` up to the
        // expected number.
        ASSERT_EQ(split->chunks.size(), c.pieces) << c.size;
        for (std::size_t i = 0; i < c.pieces; ++i) {
            // The last piece may be short: for 2 MiB + 5, i = 2 starts at 2 MiB and substr gives
            // the five bytes left.
            std::string piece = content.substr(i * MiB, MiB);
            EXPECT_EQ(split->chunks[i], Model::sha256(piece)) << c.size << " piece " << i;
            const std::string& id = split->chunks[i];
            // The path is spelled out here instead of asking pathOf, so the layout on disk is
            // checked on its own.
            auto stored = platform::files::readFile(store.folder() + "/" + id.substr(0, 2) + "/" + id);
            ASSERT_TRUE(stored) << c.size << " piece " << i;
            // Compared as a bool, so a mismatch does not print a mebibyte of binary.
            EXPECT_TRUE(*stored == piece) << c.size << " piece " << i;
        }
    }
}

TEST_F(ChunkStoreTest, EmptyFileHasNoPieces) {
    auto split = Chunks::split(dir.write("empty"), store);
    ASSERT_TRUE(split);
    // An empty file still gets the hash of no bytes as its id, but nothing may be stored under
    // that id.
    const std::string emptyId = Model::sha256(std::string_view());
    EXPECT_EQ(split->id, emptyId);
    EXPECT_TRUE(split->chunks.empty());
    EXPECT_EQ(split->size, 0);
    EXPECT_FALSE(store.has(emptyId));
}

TEST_F(ChunkStoreTest, ExactBoundaryGetsNoTrailingEmptyPiece) {
    // Different letters give the two pieces different ids, so their order is checked too.
    std::string content = std::string(MiB, 'a') + std::string(MiB, 'b');
    auto split = Chunks::split(dir.write("two", content), store);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->chunks,
              (std::vector<std::string>{Model::sha256(std::string(MiB, 'a')), Model::sha256(std::string(MiB, 'b'))}));
    EXPECT_FALSE(store.has(Model::sha256(std::string_view())));
}

TEST_F(ChunkStoreTest, SplittingAgainStoresNothingAndSharedPiecesAreKeptOnce) {
    // Exactly one piece long, so each tail falls into a second piece: `a` leaves two files in the
    // store, and `b` adds only its own tail, making three.
    std::string shared = randomBytes(MiB, 7);
    std::string a = dir.write("a", shared + "tail a"), b = dir.write("b", shared + "tail b");
    auto first = Chunks::split(a, store);
    ASSERT_TRUE(first);
    std::vector<std::string> files = filesBelow(store.folder());
    ASSERT_EQ(files.size(), 2u);
    std::vector<ino_t> inodes;
    for (const std::string& f : files) inodes.push_back(inodeOf(store.folder() + "/" + f));

    auto again = Chunks::split(a, store);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->chunks, first->chunks);
    EXPECT_EQ(filesBelow(store.folder()), files);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(inodeOf(store.folder() + "/" + files[i]), inodes[i]) << "rewritten: " << files[i];

    auto other = Chunks::split(b, store);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->chunks[0], first->chunks[0]);
    EXPECT_EQ(filesBelow(store.folder()).size(), 3u);
}

TEST_F(ChunkStoreTest, FolderLayout) {
    // Checked before any put: making the store must already have created the whole chain of
    // folders, each open to the owner only.
    EXPECT_EQ(modeOf(dir / "cache"), 0700u);
    EXPECT_EQ(modeOf(dir / "cache/repo"), 0700u);
    EXPECT_EQ(modeOf(store.folder()), 0700u);
    EXPECT_TRUE(filesBelow(store.folder()).empty());

    std::string id = Model::sha256("piece");
    ASSERT_TRUE(store.put(id, bytesOf("piece")));
    EXPECT_EQ(filesBelow(store.folder()), std::vector<std::string>{id.substr(0, 2) + "/" + id});
    EXPECT_EQ(store.pathOf(id), store.folder() + "/" + id.substr(0, 2) + "/" + id);
    // A one-character identifier is its own pair folder.
    ASSERT_TRUE(store.put("x", bytesOf("short")));
    EXPECT_TRUE(platform::files::isRegularFile(store.folder() + "/x/x"));
}

TEST_F(ChunkStoreTest, PutNeverReplacesAnExistingPiece) {
    std::string id = Model::sha256("right");
    // put does not compare the bytes with the identifier, which lets the test tell the two writes
    // apart: the first content must still be there after the second put also reports success.
    ASSERT_TRUE(store.put(id, bytesOf("wrong bytes")));
    ASSERT_TRUE(store.put(id, bytesOf("right")));
    EXPECT_EQ(*platform::files::readFile(store.pathOf(id)), "wrong bytes");
}

TEST_F(ChunkStoreTest, GetChecksThePiece) {
    std::string content = "some piece of a file";
    std::string id = Model::sha256(content);
    ASSERT_TRUE(store.put(id, bytesOf(content)));
    EXPECT_TRUE(store.has(id));
    auto good = store.get(id);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, bytesOf(content));

    // Leaves "some", a file that still opens and reads; its hash no longer matches the identifier.
    ASSERT_EQ(::truncate(store.pathOf(id).c_str(), 4), 0);
    auto damaged = store.get(id);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().message, "A piece of a file on this computer is damaged (" + id.substr(0, 10) + ").");
    // Pieces are written without a sync: one a crash left short goes, so
    // that the next scan or fetch makes it again instead of failing on it.
    EXPECT_FALSE(store.has(id)) << "the damaged file is removed";

    std::string absent = Model::sha256("never stored");
    EXPECT_FALSE(store.has(absent));
    auto missing = store.get(absent);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "A piece of a file is missing on this computer (" + absent.substr(0, 10) + "). Fetch the project again.");
}

TEST_F(ChunkStoreTest, IdentifiersCannotReachOutsideTheStore) {
    dir.write("outside", "secret");
    // The store lies three folders below the test's own, so the first identifier would climb to
    // `outside`. The last one needs its explicit length, or it would end at the NUL and become the
    // valid "a".
    for (const std::string& id : std::vector<std::string>{"../../../outside", "..", ".", "", "ab/../../x", std::string("a\0b", 3)}) {
        EXPECT_FALSE(store.put(id, bytesOf("payload"))) << id;
        EXPECT_FALSE(store.has(id)) << id;
        auto got = store.get(id);
        ASSERT_FALSE(got) << id;
        // A refused identifier gives the same sentence as a piece that was never stored.
        EXPECT_NE(got.error().message.find("is missing on this computer"), std::string::npos);
    }
    EXPECT_EQ(*platform::files::readFile(dir / "outside"), "secret");
    EXPECT_TRUE(filesBelow(store.folder()).empty());
}

TEST_F(ChunkStoreTest, FileSystemErrorsPassThrough) {
    auto missing = Chunks::split(dir / "no such file", store);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);

    // A store whose folder is a file cannot take pieces.
    dir.write("blocked", "a file where the store should be");
    ChunkStore blocked(dir / "blocked");
    // The input must not be empty: without a piece to store, the split would have no reason to
    // fail on the blocked folder.
    auto split = Chunks::split(dir.write("input", "data"), blocked);
    ASSERT_FALSE(split);
    EXPECT_NE(split.error().code, 0);
}

}  // namespace
