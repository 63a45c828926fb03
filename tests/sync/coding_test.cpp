/*
 * Pins down three pieces of the sync layer that can be checked without a service: the packed byte
 * form of a document, its text form with fingerprints and times, and the sentences and identities
 * of sync errors. The packing tests build their expected or damaged bytes by hand from a five-byte
 * header plus a payload, with zlib called directly, so a mistake shared by pack and unpack can't
 * hide. Each test makes its own input and keeps no state, so the order they run in doesn't matter.
 */
#include "sync/SyncCoding.h"
#include "sync/SyncError.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length goes first, highest byte first, then the form: header(10000, 1) gives 0, 0, 0x27,
// 0x10, 1.
Bytes header(std::uint32_t length, std::uint8_t form) {
    return {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length), form};
}

// A raw DEFLATE stream made independently of the packer.
Bytes deflated(const std::string& data) {
    z_stream stream{};
    // Negative window bits ask zlib for a bare DEFLATE stream, with no zlib header or checksum
    // around it.
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below has room to end
    // the stream; the buffer is cut to the bytes really written afterwards.
    Bytes out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Checks which error it is as well as that unpacking failed, so a refusal for another reason
// doesn't pass.
bool isDamaged(const platform::Result<std::string>& result) {
    return !result.ok() && SyncError::is(result.error(), SyncError::Case::damaged);
}

TEST(SyncPack, EmptyDataIsFiveZeroBytes) {
    EXPECT_EQ(SyncPack::pack(""), Bytes(5, 0));
    auto back = SyncPack::unpack(Bytes(5, 0));
    // ASSERT rather than EXPECT, because the next line reads the result's value, which exists only
    // on success.
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back->empty());
}

TEST(SyncPack, DataThatDoesNotShrinkIsStored) {
    // Ten different characters leave DEFLATE no repeats to use, so the form byte stays 0 and the
    // payload is the text itself.
    const std::string data = "q7#Zk!0x@L";
    Bytes expected = header(10, 0);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(SyncPack::pack(data), expected);
}

TEST(SyncPack, RepeatedDataIsCompressedAndComesBack) {
    const std::string data(10000, 'a');
    const Bytes packed = SyncPack::pack(data);
    // The slice on the next line reads five bytes, so a shorter result has to end the test here.
    ASSERT_GT(packed.size(), 5u);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 5), header(10000, 1));
    EXPECT_LT(packed.size(), 100u);
    auto back = SyncPack::unpack(packed);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, data);
}

TEST(SyncPack, RandomDocumentsRoundTrip) {
    // The fixed seed gives the same documents on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t size : {1u, 63u, 64u, 1000u, 70000u}) {
        std::string data(size, '\0');
        // The literal holds 12 characters, so the index runs from 0 to 11 and never reaches its
        // closing null.
        for (char& c : data) c = char("{}\"abc:,0123"[random() % 12]);
        auto back = SyncPack::unpack(SyncPack::pack(data));
        ASSERT_TRUE(back.ok()) << size;
        EXPECT_EQ(*back, data);
    }
}

TEST(SyncPack, UnpackingRefusesDamagedForms) {
    // 4194304 bytes is exactly 4 MiB and must still unpack; the rows below declare one byte more
    // and must fail.
    Bytes stored4MiB = header(4194304, 0);
    stored4MiB.resize(5 + 4194304, 'x');
    EXPECT_TRUE(SyncPack::unpack(stored4MiB).ok());

    Bytes shortStored = header(10, 0);
    shortStored.resize(5 + 9, 'x');
    Bytes compressedShort = header(100, 1);
    // A valid stream of 50 bytes under a header that promises 100, so only the count of inflated
    // bytes can give it away.
    const Bytes stream = deflated(std::string(50, 'z'));
    compressedShort.insert(compressedShort.end(), stream.begin(), stream.end());
    // The low three bits of 0xff mark a final block of the reserved type 3, which no DEFLATE
    // decoder accepts.
    Bytes garbage = header(100, 1);
    garbage.insert(garbage.end(), {0xff, 0xfe, 0xfd, 0xfc});
    const std::pair<const char*, Bytes> rows[] = {
        {"four bytes", Bytes(4, 0)},
        {"declares more than 4 MiB", header(4194305, 0)},
        {"declares more than 4 MiB, compressed", header(0xFFFFFFFF, 1)},
        {"stored payload one byte short", shortStored},
        {"stream gives fewer bytes than declared", compressedShort},
        {"not a DEFLATE stream", garbage},
    };
    for (const auto& [name, packed] : rows) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isDamaged(SyncPack::unpack(packed)));
    }
}

TEST(SyncPack, AnyNonZeroFormIsCompressedAndOnlyTheDeclaredLengthIsKept) {
    // The form is 2 where pack writes 1 for compressed data; unpack must inflate it all the same.
    Bytes packed = header(50, 2);
    const Bytes stream = deflated(std::string(50, 'k'));
    packed.insert(packed.end(), stream.begin(), stream.end());
    auto back = SyncPack::unpack(packed);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, std::string(50, 'k'));

    // A stream that would inflate far beyond what it declares stops there.
    Bytes bomb = header(16, 1);
    // Ten million bytes sit behind a header that declares 16, and the result must be just the
    // first 16.
    const Bytes big = deflated(std::string(10'000'000, 'b'));
    bomb.insert(bomb.end(), big.begin(), big.end());
    auto cut = SyncPack::unpack(bomb);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(*cut, std::string(16, 'b'));
}

TEST(SyncCoding, FingerprintIsHexAndIgnoresBuildOrder) {
    SyncBody::Settings one, two;
    one.emplace("a", SyncStamped(1, VaultDate{1}, "d"));
    one.emplace("b", SyncStamped(2, VaultDate{1}, "d"));
    two.emplace("b", SyncStamped(2, VaultDate{1}, "d"));
    two.emplace("a", SyncStamped(1, VaultDate{1}, "d"));
    const std::string print = SyncCoding::fingerprint(SyncBody::settings(one));
    EXPECT_EQ(print.size(), 64u);
    EXPECT_EQ(print.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(print, SyncCoding::fingerprint(SyncBody::settings(two)));
    // Dropping one entry has to change the fingerprint, or a constant would pass the checks above.
    EXPECT_NE(print, SyncCoding::fingerprint(SyncBody::stampedSettings({{"a", 1}}, VaultDate{1}, "d")));
}

// A blob whose value is `depth` arrays inside each other; the body and its
// stamped value are two more levels.
std::string nestedBlob(int depth, const std::string& inner = "") {
    // `inner` lands in the innermost array: depth 1 with the text "x" gives ["x"].
    return R"({"kind":"blob","value":{"device":"d","stamp":1,"value":)" + std::string(std::size_t(depth), '[') + inner +
           std::string(std::size_t(depth), ']') + "}}";
}

// Reading is recursive: a document from another computer nested a million
// deep overflowed the stack.
TEST(SyncCoding, NestingDeeperThanTheLimitIsRefusedBeforeReading) {
    // maxDepth - 2 arrays plus the two outer levels come to exactly maxDepth, which still reads.
    // In the last row the brackets are text, and the escaped quote among them doesn't end that
    // text; taken as its end, the 204 brackets after it would count as nesting.
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } rows[] = {
        {"at the limit", nestedBlob(SyncCoding::maxDepth - 2), true},
        {"one over", nestedBlob(SyncCoding::maxDepth - 1), false},
        {"a million deep", nestedBlob(1000000), false},
        {"brackets inside a text", nestedBlob(1, R"("[[[[{{{{\"[[[[)" + std::string(200, '[') + "\""), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto body = SyncCoding::decode(row.text);
        EXPECT_EQ(body.ok(), row.reads);
        if (body.ok()) {
            // What was read must also be readable once written again, so encoding can't push a
            // document at the limit over it.
            EXPECT_TRUE(SyncCoding::decode(SyncCoding::encode(*body)).ok());
        }
    }
}

TEST(SyncCoding, ServerClockTextHasMilliseconds) {
    const platform::TimePoint when{std::chrono::milliseconds(1714566600250)};
    EXPECT_EQ(SyncCoding::iso(when), "2024-05-01T12:30:00.250Z");
    EXPECT_EQ(SyncCoding::isoDate("2024-05-01T12:30:00.250Z"), when);
    // Text that isn't a date gives no value rather than some default time.
    EXPECT_FALSE(SyncCoding::isoDate("yesterday").has_value());
}

TEST(SyncError, SentencesTable) {
    // Sizes are cut down to whole KB of 1024 bytes: 50000 / 1024 is 48.8 and reads 48, and 1023
    // reads 0.
    const std::pair<SyncError, const char*> rows[] = {
        {SyncError::conflictAgain("history"), "history kept changing on another computer. It will sync next time."},
        {SyncError::notListed("x"), "x isn't on the sync list, so it stayed on this computer."},
        {SyncError::keyNotListed("preferences", "k"), "k in preferences isn't on the sync list, so nothing was sent."},
        {SyncError::looksLikeToken("preferences", 40), "Something in preferences looks like a key or token, so nothing was sent."},
        {SyncError::kindMismatch("list", "settings"), "Two computers disagree about a document's shape (list and settings)."},
        {SyncError::tooBig("history", 50000), "history is too big to sync (48 KB)."},
        {SyncError::tooBig("history", 1023), "history is too big to sync (0 KB)."},
        {SyncError::paused("Your Ostrel account is a but your Vault is b."), "Your Ostrel account is a but your Vault is b."},
        {SyncError::conflict(), "This changed on another computer. Trying again."},
        {SyncError::damaged(), "A synced document was changed or damaged, so it was left out."},
        {SyncError::notConnected(), "Connect Ostrel Vault to keep this on your other computers."},
    };
    for (const auto& [error, sentence] : rows) {
        SCOPED_TRACE(sentence);
        EXPECT_EQ(error.description(), sentence);
        EXPECT_EQ(error.error().message, sentence);
        // The case has to survive the change into a plain platform error, since callers get only
        // that.
        EXPECT_EQ(SyncError::caseOf(error.error()), error.kind());
    }
    // A failure made directly through platform::fail must not be taken for a sync error.
    EXPECT_FALSE(SyncError::caseOf(platform::fail("other", -11001)).has_value());
}

}  // namespace
