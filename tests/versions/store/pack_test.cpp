// Pack files and raw DEFLATE: what is written, what reading accepts, and that
// every way a pack can be wrong ends in the damaged-pack sentence without
// letting an unchecked piece into the store.

#include "versions/store/Deflate.h"
#include "versions/store/Pack.h"

#include "platform/Files.h"
#include "versions/store/Model.h"
#include "testing/GitFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <zlib.h>

#include <limits>
#include <random>
#include <sys/stat.h>

namespace {

using testing_support::TempDir;
using VaultCrypto::Bytes;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The same seed gives the same bytes on each run and platform, because the standard fixes what
// mt19937 produces. DEFLATE cannot shorten such bytes, so the tests use them for pieces that must
// be stored raw.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(generator() & 0xff);
    return out;
}

// Takes two digits for each byte and ignores a last odd digit. std::stoi throws if a pair does not
// start with a hex digit.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// An independent raw inflate, straight from zlib, to show the writer's
// output is raw DEFLATE and nothing else.
std::optional<Bytes> zlibRawInflate(const Bytes& stored, std::size_t plainSize) {
    z_stream stream{};
    // Negative window bits tell zlib to expect a raw stream with a 32 KiB window, without header
    // or checksum. A stream with a zlib wrapper would therefore not pass as the writer's output.
    if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
    // The spare byte lets a stream that gives too much show itself, as the result is then longer
    // than the plain text. It also keeps the buffer from being empty when plainSize is 0, since
    // inflate needs a place to write.
    Bytes out(plainSize + 1);
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // All input and room for the output are given at once, so a sound stream ends in this single
    // call and returns Z_STREAM_END. Anything else means it was broken, unfinished or too long.
    int result = inflate(&stream, Z_FINISH);
    // Erased, not resized: the buffer only shrinks, and GCC 12 reads a resize
    // by a computed length as a possible huge fill under the sanitizers.
    const std::size_t produced = std::min<std::size_t>(stream.total_out, out.size());
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(produced), out.end());
    // Input left over after the end of the stream counts as failure too, so nothing may follow the
    // DEFLATE data.
    bool whole = stream.avail_in == 0;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || !whole) return std::nullopt;
    return out;
}

TEST(DeflateTest, RoundTrips) {
    // Covers no input, a single byte, a long run that shrinks greatly, noise of exactly one chunk
    // that cannot shrink, and a short text with repeats.
    std::vector<Bytes> inputs = {{}, bytesOf("a"), bytesOf(std::string(3'000'000, 'x')), randomBytes(1'048'576, 3),
                                 bytesOf("hello hello hello hello\n")};
    for (const Bytes& plain : inputs) {
        auto stored = Deflate::compress(plain);
        ASSERT_TRUE(stored) << plain.size();
        EXPECT_EQ(zlibRawInflate(*stored, plain.size()), plain) << plain.size();
        // The limit passed is exactly the plain length, so output that just reaches the limit must
        // be accepted.
        EXPECT_EQ(Deflate::decompress(*stored, plain.size()), plain) << plain.size();
    }
}

TEST(DeflateTest, ReadsRawStreamsFromElsewhere) {
    // Written by another raw DEFLATE encoder, at level 9 and as a stored block.
    EXPECT_EQ(Deflate::decompress(fromHex("cb48cdc9c957c84027b900"), 24), bytesOf("hello hello hello hello\n"));
    EXPECT_EQ(Deflate::decompress(fromHex("010300fcff616263"), 3), bytesOf("abc"));
}

TEST(DeflateTest, RefusesBadStreams) {
    Bytes text = bytesOf(std::string(100'000, 'q') + "end");
    Bytes stored = *Deflate::compress(text);
    // One byte less than the text needs is already too little: the result is refused, not cut to
    // fit.
    EXPECT_FALSE(Deflate::decompress(stored, text.size() - 1)) << "longer than the limit";
    // Half a stream gives some output but never reaches its final block. That partial output must
    // not be returned as if it were the whole.
    EXPECT_FALSE(Deflate::decompress(Bytes(stored.begin(), stored.begin() + stored.size() / 2), text.size()))
        << "cut short";
    EXPECT_FALSE(Deflate::decompress(Bytes{0xff, 0xff, 0xff, 0xff}, 100)) << "not DEFLATE";
    // No stored bytes is not the same as a stored empty piece: even empty input deflates to a few
    // bytes that mark the end of the stream.
    EXPECT_FALSE(Deflate::decompress(Bytes{}, 100)) << "no stream at all";
    // A zlib-wrapped stream is not raw DEFLATE.
    Bytes wrapped(compressBound(static_cast<uLong>(text.size())));
    // compress2 uses this value both ways: it takes the room available and gives back the length
    // written. The buffer has the worst-case size, so it is cut to that length before use.
    uLongf length = static_cast<uLongf>(wrapped.size());
    ASSERT_EQ(compress2(wrapped.data(), &length, text.data(), static_cast<uLong>(text.size()), 6), Z_OK);
    wrapped.resize(length);
    // Only asks that the text does not come out. Whether the wrapper's first bytes are refused or
    // read as some other data is left open.
    EXPECT_NE(Deflate::decompress(wrapped, text.size()), text);
}

TEST(DeflateTest, AnInflatingBombStopsAtTheLimit) {
    Bytes huge(64u << 20, 0);  // 64 MiB of zeros deflate to about 64 KiB
    Bytes stored = *Deflate::compress(huge);
    ASSERT_LT(stored.size(), 200'000u);
    // The limit is one chunk while the stream holds 64 times as much, so inflating has to give up
    // partway instead of making the whole output first.
    EXPECT_FALSE(Deflate::decompress(stored, 1'048'576));
}

// git inflates every object it reads with zlib: a loose object whose zlib
// stream is our raw DEFLATE between zlib's two-byte header and its checksum
// is read back by git and found whole (git fsck inflates it and checks its
// name against the bytes it gets).
TEST(DeflateTest, GitReadsWhatItDeflates) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    std::string text;
    // Multiplying by 7919 modulo 10007 scatters the numbers (0, 7919, 5831 and so on), so the
    // lines share most of their words without being copies of their neighbours.
    for (int i = 0; text.size() < 300'000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the piece\n";
    // 70,000 bytes is more than the 65,535 that one stored DEFLATE block can hold, so noise kept
    // as it is needs more than one block.
    const Bytes noise = randomBytes(70'000, 9);
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"text", text},
        {"random", std::string(noise.begin(), noise.end())},
        {"text then random", text.substr(0, 50'000) + std::string(noise.begin(), noise.end())},
        {"a megabyte of one byte", std::string(1'048'576, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = home / "content";
        ASSERT_TRUE(platform::files::writeAtomically(file, c.content));
        // Without -w, git only works out the object's name and stores nothing, so the loose file
        // written below is the only copy git can read.
        const std::string id = testing_support::git(repo, {"hash-object", file});
        ASSERT_EQ(id.size(), 40u);

        // Git names and stores a blob with this header in front: the type, the length in decimal
        // and a zero byte. The zero is built as a one-character string because appending the
        // literal "\0" would add nothing.
        const std::string object = "blob " + std::to_string(c.content.size()) + std::string(1, '\0') + c.content;
        auto deflated = Deflate::compress(bytesOf(object));
        ASSERT_TRUE(deflated);
        Bytes loose = {0x78, 0x9c};
        loose.insert(loose.end(), deflated->begin(), deflated->end());
        // The checksum covers the plain object, header included, and not the deflated bytes. The
        // inner call with a null pointer gives the starting value that Adler-32 needs.
        const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(object.data()),
                                  static_cast<uInt>(object.size()));
        // Zlib puts its checksum last with the highest byte first, hence the shifts 24, 16, 8 and
        // 0.
        for (int shift = 24; shift >= 0; shift -= 8) loose.push_back(static_cast<std::uint8_t>(sum >> shift));
        // A loose object lies in a folder named after the first two digits of its id, in a file
        // named after the other 38.
        const std::string path = repo + "/.git/objects/" + id.substr(0, 2) + "/" + id.substr(2);
        ASSERT_TRUE(platform::files::makeFolders(platform::files::parent(path)));
        ASSERT_TRUE(platform::files::writeAtomically(path, std::string(loose.begin(), loose.end())));

        EXPECT_EQ(testing_support::git(repo, {"cat-file", "-s", id}), std::to_string(c.content.size()));
        // Nothing in the repository refers to these blobs, and --no-dangling keeps git from
        // reporting them for that.
        const auto checked = testing_support::tryGit(repo, {"fsck", "--full", "--strict", "--no-dangling"});
        EXPECT_EQ(checked.status, 0) << checked.error;
        // The check can fail: one byte changed in the stream, and git refuses the object.
        loose[loose.size() / 2] ^= 0x55;
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_TRUE(platform::files::writeAtomically(path, std::string(loose.begin(), loose.end())));
        EXPECT_NE(testing_support::tryGit(repo, {"fsck", "--full", "--strict", "--no-dangling"}).status, 0);
        // The broken object has to go, or git fsck would fail on it in the next case however good
        // that case's object was.
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// Packs are made from one store and read into the other, which starts empty, so a piece found in
// fresh can only have come out of a pack. The folder is declared before the stores: it exists
// before they are built from its path and outlives them.
class PackTest : public ::testing::Test {
protected:
    TempDir dir{"oz-pack-"};
    ChunkStore store{dir / "store"};
    ChunkStore fresh{dir / "fresh"};

    // Stores the bytes under their own hash, which is how a sound piece looks. Tests that need a
    // damaged piece call store.put themselves or alter the file afterwards.
    std::string put(const Bytes& bytes) {
        std::string id = Model::sha256(bytes);
        EXPECT_TRUE(store.put(id, bytes));
        return id;
    }
    std::int64_t fileSize(const std::string& path) {
        struct stat info;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_size;
    }
};

TEST_F(PackTest, RandomPiecesStayRawTextPiecesAreDeflated) {
    std::string random = put(randomBytes(1'048'576, 1));
    std::string text = put(bytesOf(std::string(200'000, 'a') + "closing words"));
    std::string tiny = put(bytesOf("x"));  // DEFLATE cannot make one byte shorter
    std::string empty = put({});
    std::string packFile = dir / "work/change.pack";
    ASSERT_TRUE(platform::files::makeFolders(dir / "work"));
    auto rows = Pack::write({random, text, tiny, empty}, store, packFile);
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->size(), 4u);

    EXPECT_EQ((*rows)[0].id, random);
    // Equal size and plain length is how a row says that its piece is stored raw. There is no
    // separate flag, so a deflated form is used only when it is shorter.
    EXPECT_EQ((*rows)[0].size, (*rows)[0].plain);
    EXPECT_EQ((*rows)[0].plain, 1'048'576);
    EXPECT_EQ((*rows)[1].id, text);
    EXPECT_LT((*rows)[1].size, (*rows)[1].plain);
    EXPECT_EQ((*rows)[2].size, 1);
    EXPECT_EQ((*rows)[2].plain, 1);
    // An empty piece takes no room in the file but still has a row, without which the reader would
    // not know to make it.
    EXPECT_EQ((*rows)[3].size, 0);
    EXPECT_EQ((*rows)[3].plain, 0);

    // Offsets are the running sums; the file is exactly the stored forms.
    std::int64_t offset = 0;
    for (const PackEntry& row : *rows) {
        EXPECT_EQ(row.offset, offset);
        offset += row.size;
    }
    EXPECT_EQ(fileSize(packFile), offset);
    auto packed = platform::files::readFile(packFile);
    // The row's offset and size alone cut its stored form out of the file, and zlib then inflates
    // it without help from the pack reader.
    Bytes stored(packed->begin() + (*rows)[1].offset, packed->begin() + (*rows)[1].offset + (*rows)[1].size);
    EXPECT_EQ(zlibRawInflate(stored, static_cast<std::size_t>((*rows)[1].plain)), *store.get(text));
    EXPECT_EQ(packed->substr(0, 1'048'576), std::string(packed->begin(), packed->begin() + 1'048'576));

    ASSERT_TRUE(Pack::read(packFile, *rows, fresh));
    for (const std::string& id : {random, text, tiny, empty}) {
        auto back = fresh.get(id);
        ASSERT_TRUE(back) << id;
        EXPECT_EQ(*back, *store.get(id));
    }
}

// A stream sends what its rows promise whether a stored form was kept from
// the making or made again ahead of its turn: many pieces, random and text
// and a repeat, read out in uneven steps, unpack to every piece.
TEST_F(PackTest, AStreamSendsWhatItsRowsSayWhateverItKept) {
    std::vector<std::string> ids;
    // Fourteen of the forty pieces are random and the rest are runs of one letter with a number
    // behind. Lengths change with i, so no two pieces are alike until the repeat is added below.
    for (unsigned i = 0; i < 40; ++i) {
        if (i % 3 == 0) ids.push_back(put(randomBytes(200'000 + i, i)));
        else ids.push_back(put(bytesOf(std::string(150'000 + i * 7, char('a' + i % 26)) + std::to_string(i))));
    }
    // Piece 4 is one of the text pieces, so the repeat is a deflated one.
    ids.push_back(ids[4]);
    ids.push_back(put({}));
    // Rows and bytes must agree at every limit. The middle one is well below the roughly 2.8
    // million bytes that the random pieces take by themselves.
    for (const std::size_t keep : {std::size_t(0), std::size_t(1'000'000), Pack::Stream::defaultKeep}) {
        SCOPED_TRACE(keep);
        auto stream = Pack::Stream::make(ids, store, keep);
        ASSERT_TRUE(stream) << stream.error().message;
        std::string bytes;
        // 77,777 does not divide the piece lengths evenly, so reads end in the middle of pieces
        // and the stream must carry on from where it stopped.
        Bytes buffer(77'777);
        for (;;) {
            auto got = stream->read(buffer.data(), buffer.size());
            ASSERT_TRUE(got) << got.error().message;
            // Zero bytes means the end of the stream. A failure comes back as an error instead, so
            // the two cannot be confused.
            if (*got == 0) break;
            bytes.append(reinterpret_cast<const char*>(buffer.data()), *got);
        }
        EXPECT_EQ(bytes.size(), stream->size());
        const std::string file = dir / ("stream" + std::to_string(keep));
        ASSERT_TRUE(platform::files::writeAtomically(file, bytes));
        // Each limit gets a new store, so pieces unpacked in an earlier round cannot hide one that
        // is missing now.
        ChunkStore back{dir / ("back" + std::to_string(keep))};
        ASSERT_TRUE(Pack::read(file, stream->rows(), back));
        for (const std::string& id : ids) EXPECT_EQ(*back.get(id), *store.get(id));
        EXPECT_EQ(stream->rows()[0].size, stream->rows()[0].plain);  // random: kept plain
        EXPECT_LT(stream->rows()[1].size, stream->rows()[1].plain);
    }
}

TEST_F(PackTest, RepeatedIdentifiersGetRowsOfTheirOwnAndRowOrderIsFree) {
    std::string a = put(bytesOf(std::string(5000, 'a'))), b = put(randomBytes(3000, 2)), c = put(bytesOf("c c c c c c c c"));
    auto rows = Pack::write({a, b, a, c}, store, dir / "p");
    ASSERT_TRUE(rows);
    // The writer does not merge repeats: four identifiers give four rows, and the second copy of a
    // takes up space again.
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[2].id, a);
    EXPECT_EQ((*rows)[2].offset, (*rows)[1].offset + (*rows)[1].size);
    EXPECT_EQ(fileSize(dir / "p"), (*rows)[3].offset + (*rows)[3].size);

    // The row for the second copy of a is left out, so the pack holds bytes that no row names.
    // Reading goes by each row's offset and needs neither file order nor a row for every byte.
    std::vector<PackEntry> shuffled = {(*rows)[3], (*rows)[1], (*rows)[0]};
    ASSERT_TRUE(Pack::read(dir / "p", shuffled, fresh));
    EXPECT_TRUE(fresh.has(a) && fresh.has(b) && fresh.has(c));
}

TEST_F(PackTest, EmptyListWritesAnEmptyPack) {
    auto rows = Pack::write({}, store, dir / "empty.pack");
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    EXPECT_EQ(fileSize(dir / "empty.pack"), 0);
    ASSERT_TRUE(Pack::read(dir / "empty.pack", {}, fresh));
    // The store's folder is there even though no piece was put into it.
    ASSERT_TRUE(platform::files::isDirectory(fresh.folder()));
}

TEST_F(PackTest, PackFilesAreOwnerOnlyAndReplaceAnOldFile) {
    dir.write("old.pack", std::string(10'000, 'o'));
    std::string a = put(bytesOf("new"));
    auto rows = Pack::write({a}, store, dir / "old.pack");
    ASSERT_TRUE(rows);
    // The old file was 10,000 bytes long. A length of 3 shows it was replaced, since writing over
    // its start would have left the old tail behind.
    EXPECT_EQ(fileSize(dir / "old.pack"), 3);
    struct stat info;
    ASSERT_EQ(::stat((dir / "old.pack").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PackTest, WritingChecksEveryPieceAndLeavesNothingHalfWritten) {
    std::string good = put(bytesOf("good piece"));
    std::string absent = Model::sha256("absent");
    // The sound piece comes first, so writing is stopped by the second one, and still no file may
    // appear under the pack's name.
    auto missing = Pack::write({good, absent}, store, dir / "a.pack");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "A piece of a file is missing on this computer (" + absent.substr(0, 10) + "). Fetch the project again.");
    EXPECT_FALSE(platform::files::exists(dir / "a.pack"));

    std::string bad = Model::sha256("what it should be");
    // The store accepts bytes that do not match their identifier, which is how this test plants a
    // damaged piece. Checking them is therefore up to the pack writer.
    ASSERT_TRUE(store.put(bad, bytesOf("what it is")));
    dir.write("b.pack", "earlier pack");
    auto damaged = Pack::write({good, bad}, store, dir / "b.pack");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().message, "A piece of a file on this computer is damaged (" + bad.substr(0, 10) + ").");
    // The failed write leaves the earlier pack as it was, so a caller never finds half of a new
    // one in its place.
    EXPECT_EQ(*platform::files::readFile(dir / "b.pack"), "earlier pack");
    std::vector<std::string> leftovers;
    platform::files::walk(dir.path(), [&](const platform::files::WalkEntry& e) {
        // Looks through the whole folder, stores included, for temporary files that a failed write
        // did not clear away.
        if (e.path.find(".tmp-") != std::string::npos) leftovers.push_back(e.path);
        return platform::files::WalkAction::proceed;
    });
    EXPECT_TRUE(leftovers.empty());
}

// A piece that will be stored plain is judged by its sample and read whole
// only when it is sent; it is checked then, so a damaged one never goes out,
// whether it was damaged before the pack was made or while it was sent.
TEST_F(PackTest, APlainPieceDamagedBeforeOrWhileSendingIsNeverSent) {
    // The file keeps its length, so only the hash can tell. The other way of spoiling cuts the
    // file to 60,000 of its 100,000 bytes and ignores the bytes it is handed, which it takes only
    // to fit the same signature.
    const auto changeABit = [](const std::string& path, Bytes bytes) {
        bytes[50'000] ^= 1;
        ASSERT_TRUE(platform::files::writeAtomically(path, std::string(bytes.begin(), bytes.end())));
    };
    const auto cutShort = [](const std::string& path, Bytes) { ASSERT_EQ(::truncate(path.c_str(), 60'000), 0); };
    struct Case {
        const char* what;
        bool afterMaking;
        std::function<void(const std::string&, Bytes)> spoil;
    } cases[] = {
        {"a bit changed before", false, changeABit},
        {"cut short before", false, cutShort},
        {"a bit changed while sending", true, changeABit},
        {"cut short while sending", true, cutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string good = put(randomBytes(200'000, 4));
        // The position in the table gives seeds 20 to 23, so each case has a bad piece of its own,
        // unlike the good piece, which is the same every time.
        const Bytes noise = randomBytes(100'000, unsigned(&c - cases) + 20);
        const std::string bad = put(noise);
        if (!c.afterMaking) c.spoil(store.pathOf(bad), noise);
        // A keep limit of 0 means the pieces are read from the store again when they are sent.
        // Making the stream succeeds even if the piece is already damaged, since it has not been
        // read whole yet.
        auto stream = Pack::Stream::make({good, bad}, store, 0);
        ASSERT_TRUE(stream) << stream.error().message;
        if (c.afterMaking) c.spoil(store.pathOf(bad), noise);
        // The buffer has room for both pieces, 300,000 bytes together, so a stream that filled it
        // before checking would hand out damaged bytes in one read.
        Bytes buffer(1 << 20);
        std::optional<platform::Error> failed;
        std::size_t sent = 0;
        for (;;) {
            auto got = stream->read(buffer.data(), buffer.size());
            if (!got) {
                failed = got.error();
                break;
            }
            if (*got == 0) break;
            sent += *got;
        }
        ASSERT_TRUE(failed) << "all " << sent << " bytes went out";
        EXPECT_EQ(failed->message, "A piece of a file on this computer is damaged (" + bad.substr(0, 10) + ").");
        // 200,000 is the length of the good piece. Fewer bytes are allowed, because the failure
        // may come before that piece is handed over.
        EXPECT_LE(sent, 200'000u) << "no byte of the damaged piece";
        EXPECT_FALSE(store.has(bad)) << "a damaged piece is removed, so that it is made again";
    }
}

// Starts each test with a sound pack of three rows: deflated, raw, deflated. Tests then alter
// either the file or a copy of the rows and expect reading to stop with the sentence for that row.
class DamagedPackTest : public PackTest {
protected:
    std::string first, second, third;
    std::vector<PackEntry> rows;
    std::string packFile;

    void SetUp() override {
        first = put(bytesOf(std::string(4000, '1') + "first"));
        second = put(randomBytes(4000, 9));
        third = put(bytesOf(std::string(4000, '3') + "third"));
        packFile = dir / "change.pack";
        rows = *Pack::write({first, second, third}, store, packFile);
        // The tests below pick rows by these forms, so this and the next check stop them if the
        // writer ever chose otherwise.
        ASSERT_LT(rows[0].size, rows[0].plain);
        ASSERT_EQ(rows[1].size, rows[1].plain);
    }
    std::string sentence(const std::string& id) {
        return "A piece of a file from your Vault is damaged (" + id.substr(0, 10) +
               "). Try again; if this stays, that file can't be brought back from your Vault: copy it from another computer that has it.";
    }
    // Takes the rows as an argument so that altered ones can be passed. It checks the full
    // sentence, so the message must name the piece that failed and not merely report a failure.
    void expectDamaged(const std::vector<PackEntry>& entries, const std::string& id, const char* what) {
        auto read = Pack::read(packFile, entries, fresh);
        ASSERT_FALSE(read) << what;
        EXPECT_EQ(read.error().message, sentence(id)) << what;
    }
};

TEST_F(DamagedPackTest, AlteredBytesStopAtTheirRowAfterEarlierRowsAreStored) {
    std::string bytes = *platform::files::readFile(packFile);
    // One bit changes inside the raw piece. Its length still agrees with the row, so only
    // comparing the hash can find it.
    bytes[static_cast<std::size_t>(rows[1].offset + 17)] ^= 0x01;
    ASSERT_TRUE(platform::files::writeAtomically(packFile, bytes));
    expectDamaged(rows, second, "raw piece altered");
    // Rows are read in the order given and stored one at a time. The first was sound and stays,
    // the second is refused, and the third is not reached.
    EXPECT_TRUE(fresh.has(first));
    EXPECT_FALSE(fresh.has(second));
    EXPECT_FALSE(fresh.has(third));
}

TEST_F(DamagedPackTest, AlteredDeflatedBytes) {
    std::string bytes = *platform::files::readFile(packFile);
    // A changed bit in the middle of a deflated piece may break the stream or merely give other
    // bytes. Both must end in the same sentence.
    bytes[static_cast<std::size_t>(rows[2].offset + rows[2].size / 2)] ^= 0x40;
    ASSERT_TRUE(platform::files::writeAtomically(packFile, bytes));
    expectDamaged(rows, third, "deflated piece altered");
    EXPECT_FALSE(fresh.has(third));
}

TEST_F(DamagedPackTest, ShorterFileThanTheRowsSay) {
    // Takes one byte off the last row. The two rows before it are still whole and are stored.
    ASSERT_EQ(::truncate(packFile.c_str(), rows[2].offset + rows[2].size - 1), 0);
    expectDamaged(rows, third, "cut short");
    EXPECT_TRUE(fresh.has(first) && fresh.has(second));
}

TEST_F(DamagedPackTest, RowsThatLie) {
    struct Case {
        const char* what;
        void (*spoil)(PackEntry&);
    } cases[] = {
        {"wrong plain length", [](PackEntry& r) { r.plain += 1; }},
        {"wrong identifier", [](PackEntry& r) { r.id = Model::sha256("someone else"); }},
        {"negative offset", [](PackEntry& r) { r.offset = -5; }},
        {"negative size", [](PackEntry& r) { r.size = -1; }},
        {"negative plain", [](PackEntry& r) { r.plain = -1; }},
        {"offset past the end", [](PackEntry& r) { r.offset = 1'000'000; }},
        {"enormous plain", [](PackEntry& r) { r.plain = std::numeric_limits<std::int64_t>::max(); }},
        {"enormous offset", [](PackEntry& r) { r.offset = std::numeric_limits<std::int64_t>::max(); }},
        {"raw marked as deflated", [](PackEntry& r) { r.size -= 1; }},
    };
    for (const Case& c : cases) {
        // Each lie is told about the deflated row and about the raw one, since they are read in
        // different ways. Taking one from the raw row's size makes it differ from the plain
        // length, so its bytes are then treated as DEFLATE.
        for (std::size_t index : {std::size_t{0}, std::size_t{1}}) {
            std::vector<PackEntry> entries = {rows[index]};
            c.spoil(entries[0]);
            auto read = Pack::read(packFile, entries, fresh);
            ASSERT_FALSE(read) << c.what << " row " << index;
            // The sentence names the identifier that the row claims. For the wrong identifier case
            // that is the altered one, so it is taken from the spoiled copy.
            EXPECT_EQ(read.error().message, sentence(entries[0].id)) << c.what << " row " << index;
        }
    }
    EXPECT_FALSE(fresh.has(first) || fresh.has(second) || fresh.has(third));

    // An enormous size reads to the end of the file: a raw piece then has the
    // wrong length; a deflated one ends where its stream ends, and what it
    // gives is still checked before it is stored.
    std::vector<PackEntry> raw = {rows[1]};
    // The size no longer equals the plain length, so by the rule above this row stops counting as
    // raw.
    raw[0].size = std::numeric_limits<std::int64_t>::max();
    auto read = Pack::read(packFile, raw, fresh);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, sentence(second));
    std::vector<PackEntry> deflated = {rows[0]};
    deflated[0].size = std::numeric_limits<std::int64_t>::max();
    read = Pack::read(packFile, deflated, fresh);
    ASSERT_FALSE(read) << "no stored piece is that long";
    EXPECT_EQ(read.error().message, sentence(first));
}

// No piece is longer than a chunk. A row that says otherwise is refused before
// it is read or inflated, even when its bytes and identifier agree: a small
// pack could otherwise make its reader inflate gigabytes.
TEST_F(PackTest, ARowLargerThanAPieceIsRefusedBeforeItIsInflated) {
    // One byte over the limit is the smallest length that must be refused. Being all zeros, it
    // deflates to very little, so the small stored size gives no hint of what it holds.
    const VaultCrypto::Bytes big(static_cast<std::size_t>(Model::chunkSize) + 1, 0);
    const std::string id = Model::sha256(big);
    const VaultCrypto::Bytes deflated = *Deflate::compress(big);
    struct Row {
        const char* name;
        const VaultCrypto::Bytes& stored;
    };
    // Each row only refers to its bytes, which is sound because both buffers live outside the
    // loop.
    for (const Row& row : {Row{"deflated", deflated}, Row{"raw", big}}) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.write(std::string(row.name) + ".pack",
                                           std::string(row.stored.begin(), row.stored.end()));
        // Everything in this row is true: the offset, both lengths and the hash. Only the length
        // rule can refuse it, and the same sentence is used as for damage.
        const PackEntry entry{id, 0, static_cast<std::int64_t>(row.stored.size()),
                              static_cast<std::int64_t>(big.size())};

        auto read = Pack::read(file, {entry}, fresh);

        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, "A piece of a file from your Vault is damaged (" + id.substr(0, 10) +
                                            "). Try again; if this stays, that file can't be brought back from your Vault: copy it from another computer that has it.");
        EXPECT_FALSE(fresh.has(id));
    }
}

TEST_F(DamagedPackTest, AMissingPackFileIsTheFileSystemsError) {
    auto read = Pack::read(dir / "nowhere.pack", rows, fresh);
    ASSERT_FALSE(read);
    // The system's own error code comes through, so a caller can tell a pack that is not there
    // from one that is damaged.
    EXPECT_EQ(read.error().code, ENOENT);
}

}  // namespace
