// Content-derived identifiers: once a version is stored under its identifier,
// the tree text and the version text are a file format. The golden values
// below were computed outside this code from the texts written out in full.

#include "versions/store/Manifest.h"
#include "versions/store/Model.h"
#include "versions/store/Version.h"

#include <gtest/gtest.h>

namespace {

// The SHA-256 of no bytes at all. A manifest without entries and a path selection that matches
// nothing both hash an empty text, so the tests below expect this same value from them.
const std::string emptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Makes an entry of a single piece: the hash of the content is both the entry's id and its one
// chunk, and the size is counted in bytes. Empty content still gets one chunk, the hash of
// nothing. It does no cutting, so it suits only content that fits in one chunk.
Entry fileEntry(const std::string& path, const std::string& content, Entry::Mode mode = Entry::Mode::file) {
    std::string id = Model::sha256(content);
    return Entry(path, mode, static_cast<std::int64_t>(content.size()), id, {id});
}

// Paths chosen so that byte order matters: "-" < "." < "/" < "0", upper case
// before lower case, and a composed non-ASCII name last.
Manifest goldenManifest() {
    // The entries are listed out of path order on purpose, so the golden tree value can only come
    // out if the manifest puts them in order itself.
    return Manifest(std::vector<Entry>{
        fileEntry("link", "README.md", Entry::Mode::link),
        fileEntry("bin/run", "#!/bin/sh\n", Entry::Mode::exec),
        fileEntry("\xC3\xA9.txt", "d"),
        fileEntry("a/b.txt", "b"),
        fileEntry("README.md", "hello\n"),
        fileEntry("a.txt", "a"),
        fileEntry("a-b", "c"),
    });
}

// The tree id of goldenManifest(). Changing a path, mode or content up there changes this value,
// and with it the version ids further down, which hash it as their tree line.
const std::string goldenTree = "f3063575e013fb5ff8923d4d451f9088e42ae067627d699edde778334fd44887";

// 2024-03-05T14:07:09Z, three quarters of a second in.
constexpr Model::Time goldenTime = 731'340'429.75;
// The name and address are written into the version text, so the golden version ids hold only for
// exactly these two strings.
const Author ada{"Ada Lovelace", "ada@example.com"};

TEST(ModelTest, IdentifiersAreLowerCaseHexSha256OfBytesOrText) {
    // A default string_view has a null data pointer as well as length zero, so this also covers
    // hashing without a buffer.
    EXPECT_EQ(Model::sha256(std::string_view()), emptySha);
    EXPECT_EQ(Model::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    VaultCrypto::Bytes bytes{0x00, 0xff, 0x10};
    // The length must be given: the literal starts with a zero byte, and a view made from the bare
    // pointer would stop there and be empty.
    EXPECT_EQ(Model::sha256(bytes), Model::sha256(std::string_view("\x00\xff\x10", 3)));
    // Each byte gives two digits, so leading zeros stay: 0x0a becomes "0a", not "a".
    EXPECT_EQ(Model::hex(VaultCrypto::Bytes{0x00, 0x0a, 0xf0, 0xff}), "000af0ff");
    EXPECT_EQ(Model::chunkSize, 1'048'576);
    EXPECT_EQ(Model::version, "ostrel-1");
    EXPECT_EQ(Model::chunking, "fixed-1m");
}

TEST(ModelTest, TreeIdentifierGolden) {
    EXPECT_EQ(Manifest().treeID(), emptySha);
    EXPECT_EQ(goldenManifest().treeID(), goldenTree);
}

TEST(ModelTest, TreeIdentifierIgnoresSizeAndPiecesAndInsertionOrder) {
    Manifest manifest = goldenManifest();
    // The tree text holds neither size nor chunk list, so the same content cut into other pieces
    // keeps its tree id. Delta does compare both fields, as AnyFieldChangeListsTheEntry shows.
    manifest.entries["README.md"].size = 999;
    manifest.entries["README.md"].chunks = {emptySha, emptySha};
    EXPECT_EQ(manifest.treeID(), goldenTree);

    Manifest golden = goldenManifest();
    std::vector<Entry> reversed;
    // The entries are kept sorted by path, so walking them from the back feeds the constructor the
    // exact reverse of the order the tree text needs.
    for (auto it = golden.entries.rbegin(); it != golden.entries.rend(); ++it) reversed.push_back(it->second);
    EXPECT_EQ(Manifest(reversed).treeID(), goldenTree);

    // The manifest still carries the odd size and chunks from above. They were just shown not to
    // count, so the new id is due to the mode alone.
    manifest.entries["bin/run"].mode = Entry::Mode::file;
    EXPECT_NE(manifest.treeID(), goldenTree);
    Manifest added = goldenManifest();
    // An empty file adds no content but is still an entry, so the tree differs from one without
    // it.
    added.entries.emplace("z", fileEntry("z", ""));
    EXPECT_NE(added.treeID(), goldenTree);
}

TEST(ModelTest, TreeOrderComparesComposedForms) {
    // "e" + combining acute sorts as the composed "é" (after "f"), not by its
    // raw bytes (before "f").
    Manifest manifest(std::vector<Entry>{fileEntry("e\xCC\x81.txt", "g"), fileEntry("f.txt", "f")});
    // Raw, the first path starts with 0x65, below the 0x66 of "f". Composed, it starts with 0xC3,
    // above it. Sorting by raw bytes would swap the two entries and give another hash.
    EXPECT_EQ(manifest.treeID(), "37e4404895fc56ac3d363673879ec0d9cdead11348082c3924a13243d3077da3");
    // Asked both ways round, because a strict order must say yes to one direction and no to the
    // other. The arguments are raw paths, so the composing happens inside the comparison.
    EXPECT_TRUE(Model::pathLess("f.txt", "e\xCC\x81.txt"));
    EXPECT_FALSE(Model::pathLess("e\xCC\x81.txt", "f.txt"));
}

// Paths are keyed by their composed form, so these bytes are what a stored
// tree was built from: every row must stay exactly as it is.
TEST(ModelTest, ComposedFormIsExactForEveryKindOfText) {
    // The texts are std::string with explicit lengths where needed, since a plain literal would
    // end at its zero byte. Literals such as "Stra\xC3\x9F" "e" are split because a hex escape
    // would otherwise take the following "e" as one more digit.
    const struct {
        const char* name;
        std::string text, composed;
    } rows[] = {
        {"empty", "", ""},
        {"ascii", "src/Main.cpp", "src/Main.cpp"},
        {"ascii with a nul byte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"precomposed e acute", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"decomposed e acute", "cafe\xCC\x81.txt", "caf\xC3\xA9.txt"},
        {"hangul jamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},
        // Shadda (class 33) before fatha (class 30) is put in canonical order.
        {"arabic harakat reordered", "\xD8\xA8\xD9\x91\xD9\x8E", "\xD8\xA8\xD9\x8E\xD9\x91"},
        // Compatibility forms stay: only canonical composition applies to paths.
        {"fi ligature", "\xEF\xAC\x81le", "\xEF\xAC\x81le"},
        {"arabic lam-alef ligature", "\xEF\xBB\xBB", "\xEF\xBB\xBB"},
        {"capital I with dot", "\xC4\xB0", "\xC4\xB0"},
        {"sharp s", "Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e"},
        {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"cut-short sequence", "x\xC3", "x\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"non-ascii with a nul byte", std::string("\xC3\x89\0E\xCC\x81", 6), std::string("\xC3\x89\0\xC3\x89", 5)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Malformed UTF-8 is not refused. Each stray byte in these rows turns into U+FFFD (EF BF
        // BD), so the three bytes of the encoded surrogate become three replacement characters,
        // nine bytes in all.
        EXPECT_EQ(Model::composed(row.text), row.composed);
    }
}

TEST(ModelTest, InputIdentifierTakesPathsAtOrBelowTheGivenOnes) {
    Manifest manifest = goldenManifest();
    // "a" takes a/b.txt but neither a.txt nor a-b.
    EXPECT_EQ(manifest.inputID({"a"}), "2dd31edc4b67e3758afe9a495eb4ee044f7767f95c6c229a9c28fc6d4bd447fd");
    // A slash at the end makes no difference to what a folder path takes.
    EXPECT_EQ(manifest.inputID({"a/"}), manifest.inputID({"a"}));
    EXPECT_EQ(manifest.inputID({"link", "bin/", "README.md"}),
              "7968b6d4aaebe0b10baf84513d90e3ccd47c5092de7c5443ef4e67099b442dff");
    // "READ" is the start of README.md but not a whole name in the path, so it takes nothing, and
    // a path that matches nothing is no error.
    EXPECT_EQ(manifest.inputID({"nothing", "READ"}), emptySha);
    EXPECT_EQ(manifest.inputID({}), emptySha);
    // Between them these seven paths take every entry, with "a" and "bin" standing for folders.
    // The id then equals the tree id, so both hash the same text, and the order in which the paths
    // are given does not matter.
    EXPECT_EQ(manifest.inputID({"a", "a.txt", "a-b", "README.md", "bin", "link", "\xC3\xA9.txt"}), goldenTree);
}

TEST(ModelTest, VersionTextAndIdentifierGolden) {
    std::string message = "F\xC3\xB6rsta utkast\n\nmed \xC3\xA5\xC3\xA4\xC3\xB6";  // 26 bytes, 22 characters
    // Every header line ends in a line break, but the message goes last exactly as given, with
    // none added. It may hold blank lines of its own, so the length before it, counted in bytes,
    // says how much text belongs to it.
    std::string expected = "ostrel-1 version\n"
                           "tree " + goldenTree + "\n"
                           "author Ada Lovelace <ada@example.com>\n"
                           "time 2024-03-05T14:07:09Z\n"
                           "message 26\n" + message;
    EXPECT_EQ(Version::text(goldenTree, {}, ada, goldenTime, message), expected);
    Version version(goldenTree, {}, ada, goldenTime, message);
    EXPECT_EQ(version.id, "d14376a3d5b695b96875656ee2bd5686e5c5c9b88f0c0ab54dd88c9187cc75da");
    EXPECT_EQ(version.shortID(), "d14376a3d5");
    EXPECT_EQ(version.tree, goldenTree);
    // The field keeps the .75 even though the text, and so the id, holds only the whole second.
    EXPECT_EQ(version.time, goldenTime);
    EXPECT_FALSE(version.origin.has_value());
}

TEST(ModelTest, ParentsAreWrittenInGivenOrderAndAnEmptyMessageEndsTheText) {
    std::string p1 = Model::sha256("parent one"), p2 = Model::sha256("parent two");
    // Each parent gets a line of its own between tree and author. The golden test above has no
    // parents, and its text has no parent line at all.
    std::string text = Version::text(goldenTree, {p1, p2}, ada, goldenTime, "");
    EXPECT_EQ(text, "ostrel-1 version\ntree " + goldenTree + "\nparent " + p1 + "\nparent " + p2 +
                        "\nauthor Ada Lovelace <ada@example.com>\ntime 2024-03-05T14:07:09Z\nmessage 0\n");
    EXPECT_EQ(Version::makeID(goldenTree, {p1, p2}, ada, goldenTime, ""),
              "26f73934d55067f86f31a381b486382f0f66c9ab15d2d683bd622d13756ebe86");
    // Swapping the parents gives another version: their order is part of the identity and must not
    // be sorted or otherwise changed on the way to storage.
    EXPECT_EQ(Version::makeID(goldenTree, {p2, p1}, ada, goldenTime, ""),
              "7442ecc68c070ff352b2ed5d88b8a8c0f53becb6d2183ec97a0da7080601ae73");
}

TEST(ModelTest, OnlyWholeSecondsCountAndDeltaOriginAreNotPartOfTheIdentifier) {
    Version a(goldenTree, {}, ada, 731'340'429.0, "m");
    // This differs from the first version in three ways: almost a full second later, with a delta
    // and with an origin. Both times are written as 14:07:09, so the ids still match; 430.0 is the
    // next second and gives a new id.
    Version b(goldenTree, {}, ada, 731'340'429.999, "m", Delta{{fileEntry("x", "x")}, {"y"}},
              std::map<std::string, std::string>{{"git", "abc"}});
    EXPECT_EQ(a.id, b.id);
    Version c(goldenTree, {}, ada, 731'340'430.0, "m");
    EXPECT_NE(a.id, c.id);
    // Only the end of the address differs, which is enough for another id.
    Version d(goldenTree, {}, Author{"Ada Lovelace", "ada@example.org"}, 731'340'429.0, "m");
    EXPECT_NE(a.id, d.id);
}

TEST(ModelTest, ClockText) {
    // Times are seconds from the start of 2001 in UTC, so 1970 lies 978,307,200 seconds before
    // zero. 68,083,200 is 788 days: 365 for 2001, 365 for 2002 and 58 more, which is 28 February
    // 2003. Adding 86,399 gives that day's last second.
    struct Case {
        Model::Time time;
        const char* text;
    } cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        {-0.25, "2000-12-31T23:59:59Z"},  // the fraction goes towards the earlier second
        {-978'307'200, "1970-01-01T00:00:00Z"},
        {goldenTime, "2024-03-05T14:07:09Z"},
        {68'083'200.0 + 86'399, "2003-02-28T23:59:59Z"},
        {1e300, "9999-12-31T23:59:59Z"},   // beyond four-digit years: held at the end
        {-1e300, "0000-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Version::clock(c.time), c.text) << c.time;
        // The text has a fixed width of 20 characters even for the extreme times, because those
        // are held at the first or last four-digit year.
        EXPECT_EQ(Version::clock(c.time).size(), 20u);
    }
}

TEST(ModelTest, TitleIsTheFirstNonEmptyLine) {
    struct Case {
        const char* message;
        const char* title;
    } cases[] = {
        {"\n\nFirst\nSecond", "First"},
        {"", ""},
        {"\n\n\n", ""},
        {"Only", "Only"},
        {"One line\n", "One line"},
        {"  indented\nnext", "  indented"},
        // Messages written on Windows or old Macs end their lines otherwise.
        {"\r\nFirst", "First"},
        {"First\r\nSecond", "First"},
        {"\r\rFirst\rSecond", "First"},
        {"\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        Version version(goldenTree, {}, ada, 0, c.message);
        // Both CR and LF end a line, alone or as a pair. Empty lines at the start are skipped,
        // spaces at the start of a line are kept, and a message of nothing but line breaks has an
        // empty title.
        EXPECT_EQ(version.title(), c.title) << c.message;
        // The id still covers the message byte for byte.
        EXPECT_EQ(version.message, c.message);
        EXPECT_EQ(version.id, Model::sha256(Version::text(goldenTree, {}, ada, 0, c.message)));
    }
    Version shortId;
    // An id shorter than the usual ten characters comes back whole.
    shortId.id = "abc";
    EXPECT_EQ(shortId.shortID(), "abc");
}

TEST(ManifestTest, DeltaBetweenEqualManifestsIsEmpty) {
    EXPECT_TRUE(goldenManifest().delta(goldenManifest()).isEmpty());
    EXPECT_TRUE(Manifest().delta(Manifest()).isEmpty());
}

TEST(ManifestTest, DeltaFromAndToEmptyListsEverythingInPathOrder) {
    Manifest full = goldenManifest();
    // The receiver is the newer state and the argument the older one. The delta is what must be
    // applied to the argument to reach the receiver.
    Delta added = full.delta(Manifest());
    std::vector<std::string> order = {"README.md", "a-b", "a.txt", "a/b.txt", "bin/run", "link", "\xC3\xA9.txt"};
    ASSERT_EQ(added.changed.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(added.changed[i].path, order[i]);
    EXPECT_TRUE(added.removed.empty());

    // Removals are listed by path alone, in the same order as changes.
    Delta gone = Manifest().delta(full);
    EXPECT_TRUE(gone.changed.empty());
    EXPECT_EQ(gone.removed, order);
}

TEST(ManifestTest, AnyFieldChangeListsTheEntry) {
    Manifest old = goldenManifest();
    // Each case alters one field of a.txt and leaves the others alone, so a comparison that
    // skipped that field would give an empty delta and fail here.
    struct Case {
        const char* what;
        void (*change)(Entry&);
    } cases[] = {
        {"mode", [](Entry& e) { e.mode = Entry::Mode::exec; }},
        {"size", [](Entry& e) { e.size += 1; }},
        {"id", [](Entry& e) { e.id = Model::sha256("other"); }},
        {"pieces", [](Entry& e) { e.chunks.push_back(e.chunks.front()); }},
    };
    for (const Case& c : cases) {
        Manifest updated = old;
        c.change(updated.entries["a.txt"]);
        Delta delta = updated.delta(old);
        ASSERT_EQ(delta.changed.size(), 1u) << c.what;
        EXPECT_EQ(delta.changed[0], updated.entries["a.txt"]) << c.what;
        EXPECT_TRUE(delta.removed.empty());
        EXPECT_EQ(old.applying(delta), updated) << c.what;
    }
}

TEST(ManifestTest, ApplyingTheDeltaRebuildsTheNewManifest) {
    Manifest old = goldenManifest();
    Manifest updated = old;
    updated.entries.erase("a.txt");
    updated.entries.erase("link");
    // The key must be the entry's own path: a delta carries only the entries, so applying it files
    // each one under the path it holds.
    updated.entries["new/file"] = fileEntry("new/file", "new");
    updated.entries["README.md"] = fileEntry("README.md", "changed\n");
    Delta delta = updated.delta(old);
    // New and replaced entries share the changed list. README.md was replaced, so it appears there
    // and not among the removals.
    EXPECT_EQ(delta.removed, (std::vector<std::string>{"a.txt", "link"}));
    ASSERT_EQ(delta.changed.size(), 2u);
    EXPECT_EQ(delta.changed[0].path, "README.md");
    EXPECT_EQ(delta.changed[1].path, "new/file");

    Manifest copy = old;
    EXPECT_EQ(copy.applying(delta), updated);
    EXPECT_EQ(copy, old);  // applying leaves the receiver alone
    copy.apply(delta);
    EXPECT_EQ(copy, updated);
}

TEST(ManifestTest, RemovalsComeFirstAndLaterChangesWin) {
    Manifest manifest = goldenManifest();
    Entry first = fileEntry("a.txt", "first"), second = fileEntry("a.txt", "second");
    // The delta removes a.txt and also sets it twice. Were removals applied last, the file would
    // be gone; as it is, the second entry stays. Removing a path that is not there does nothing.
    manifest.apply(Delta{{first, second}, {"a.txt", "not-there"}});
    EXPECT_EQ(manifest.entries.at("a.txt"), second);
    EXPECT_EQ(manifest.entries.size(), goldenManifest().entries.size());
}

TEST(ManifestTest, ModeRawTexts) {
    EXPECT_EQ(rawValue(Entry::Mode::file), "file");
    EXPECT_EQ(rawValue(Entry::Mode::exec), "exec");
    EXPECT_EQ(rawValue(Entry::Mode::link), "link");
    EXPECT_EQ(modeFromRaw("exec"), Entry::Mode::exec);
    // Only the exact texts are accepted: no change of case, no trimming of the space in "exec ",
    // and no numeric modes.
    for (const char* bad : {"", "File", "dir", "100644", "exec "}) EXPECT_FALSE(modeFromRaw(bad)) << bad;
}

}  // namespace
