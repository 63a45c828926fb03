// The JSON forms travel sealed inside the vault and are read back by other
// versions of the tools: key order on writing, tolerance on reading, and
// strictness about missing or mistyped keys are all part of the format.

#include "versions/store/Json.h"

#include <gtest/gtest.h>

namespace {

using StoreJson::Json;

// The piece list names `a` twice, so code that treats it as a set would lose one. The size fits
// the pack rows in sampleMeta(): two pieces of 1'048'576 and one of 1 make 2'097'153.
Entry sampleEntry() {
    std::string a = Model::sha256("a"), b = Model::sha256("b");
    return Entry("src/m\xC3\xA4in.c", Entry::Mode::exec, 2'097'153, Model::sha256("whole"), {a, b, a});
}

// The values are chosen to strain the text form: the message holds quotes and line feeds that need
// escaping, and the time has a fraction, .75, that a double stores exactly.
Version sampleVersion(bool withOrigin) {
    // Stays empty when no origin is wanted, which must lead to a missing key and not to a null.
    std::optional<std::map<std::string, std::string>> origin;
    if (withOrigin) origin = std::map<std::string, std::string>{{"git", "0123abcd"}};
    return Version(Model::sha256("tree"), {Model::sha256("p1"), Model::sha256("p2")}, Author{"Ada", "ada@example.com"},
                   731'340'429.75, "Line one\nLine \"two\"\n", Delta{{sampleEntry()}, {"old/path", "z"}}, origin);
}

// The tests below rely on the positions: version 0 has no origin and version 1 has one. The
// versions are set first because the branches and tags take their ids from them.
ChangeMeta sampleMeta() {
    ChangeMeta meta;
    meta.versions = {sampleVersion(false), sampleVersion(true)};
    meta.names.branches = {{"main", meta.versions[1].id}, {"topic/x", meta.versions[0].id}};
    meta.names.tags = {{"v1.0", meta.versions[0].id}};
    meta.names.head = "main";
    // The rows follow each other without a gap: the first starts at 0 and takes 10, so the second
    // starts at 10.
    meta.pack = {{Model::sha256("a"), 0, 10, 1'048'576}, {Model::sha256("b"), 10, 1, 1}};
    return meta;
}

// Returns the keys in the order the object iterates them, which is what the order test compares.
// An object type that sorted its keys would put "chunking" first and fail it.
std::vector<std::string> keys(const Json& json) {
    std::vector<std::string> out;
    for (auto it = json.begin(); it != json.end(); ++it) out.push_back(it.key());
    return out;
}

// Whole key lists are compared, so an added or missing key fails just as a moved one does.
TEST(StoreJsonTest, KeysAreWrittenInFieldOrder) {
    Json meta = StoreJson::encode(sampleMeta());
    using Keys = std::vector<std::string>;
    EXPECT_EQ(keys(meta), (Keys{"format", "versions", "names", "chunking", "pack"}));
    EXPECT_EQ(keys(meta["versions"][1]),
              (Keys{"id", "tree", "parents", "author", "time", "message", "delta", "origin"}));
    // The version without an origin ends at "delta", one key earlier than the version above.
    EXPECT_EQ(keys(meta["versions"][0]), (Keys{"id", "tree", "parents", "author", "time", "message", "delta"}));
    EXPECT_EQ(keys(meta["versions"][0]["author"]), (Keys{"name", "email"}));
    EXPECT_EQ(keys(meta["versions"][0]["delta"]), (Keys{"changed", "removed"}));
    EXPECT_EQ(keys(meta["versions"][0]["delta"]["changed"][0]), (Keys{"path", "mode", "size", "id", "chunks"}));
    EXPECT_EQ(keys(meta["names"]), (Keys{"branches", "tags", "head"}));
    EXPECT_EQ(keys(meta["pack"][0]), (Keys{"id", "offset", "size", "plain"}));
    EXPECT_EQ(meta["format"], "snapshot-1");
    EXPECT_EQ(meta["chunking"], "fixed-1m");
}

// Compares literal text, so a change in spacing, key order or number form shows even if reading
// would still accept it.
TEST(StoreJsonTest, ExactTextOfSmallValues) {
    std::string id = Model::sha256("x");
    EXPECT_EQ(StoreJson::encode(Entry("a b/c", Entry::Mode::link, 3, id, {id})).dump(),
              R"({"path":"a b/c","mode":"link","size":3,"id":")" + id + R"(","chunks":[")" + id + R"("]})");
    EXPECT_EQ(StoreJson::encode(PackEntry{id, 7, 5, 9}).dump(),
              R"({"id":")" + id + R"(","offset":7,"size":5,"plain":9})");
    // An unset head leaves its key out, but empty branches and tags are still written, since
    // decoding requires both.
    EXPECT_EQ(StoreJson::encode(Names{}).dump(), R"({"branches":{},"tags":{}})");
    EXPECT_EQ(StoreJson::text(ChangeMeta{}),
              R"({"format":"snapshot-1","versions":[],"names":{"branches":{},"tags":{}},"chunking":"fixed-1m","pack":[]})");
    Json time = StoreJson::encode(sampleVersion(false))["time"];
    // The time has to remain a floating-point number; written as an integer it would lose its
    // fraction.
    EXPECT_TRUE(time.is_number_float());
    EXPECT_DOUBLE_EQ(time.get<double>(), 731'340'429.75);
}

TEST(StoreJsonTest, ChangeMetaRoundTrips) {
    ChangeMeta meta = sampleMeta();
    auto back = StoreJson::changeMeta(StoreJson::text(meta));
    // Fatal, because the lines below look inside the optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, meta);
    EXPECT_EQ(back->versions[1].origin->at("git"), "0123abcd");
    EXPECT_FALSE(back->versions[0].origin.has_value());
    // Three, not two: the repeated piece id survives the round trip.
    EXPECT_EQ(back->versions[0].delta.changed[0].chunks.size(), 3u);
}

// Decoding neither recomputes the id nor rejects one that does not fit the content. Code that
// needs the two to match has to compare them itself.
TEST(StoreJsonTest, StoredVersionIdIsTakenUnchanged) {
    Json json = StoreJson::encode(sampleVersion(false));
    json["id"] = "not-the-hash";
    auto version = StoreJson::decodeVersion(json);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->id, "not-the-hash");
}

// Unknown keys are passed over whatever their value is, here an object and an empty list, so data
// with additional keys can still be read.
TEST(StoreJsonTest, AbsentOptionalKeysStayAbsentAndUnknownKeysAreIgnored) {
    Json json = StoreJson::encode(sampleVersion(false));
    json["extra"] = {{"anything", 1}};
    auto version = StoreJson::decodeVersion(json);
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->origin.has_value());
    // Writing the version again must not turn the absent origin into a null or an empty object.
    EXPECT_FALSE(StoreJson::encode(*version).contains("origin"));

    auto names = StoreJson::decodeNames(Json::parse(R"({"tags":{"t":"1"},"x":[],"branches":{}})"));
    ASSERT_TRUE(names);
    EXPECT_FALSE(names->head.has_value());
    EXPECT_EQ(names->tags.at("t"), "1");
    // Reading does not care about key order.
    auto entry = StoreJson::decodeEntry(Json::parse(R"({"chunks":[],"id":"i","size":0,"mode":"file","path":"p"})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "p");
}

// One bad value, however deep, makes the whole result empty; there is no partial result and no
// default filled in. Types are strict as well: 10.0 is refused as an offset although it is a whole
// number, and 18446744073709551615 is refused as a size because it does not fit a signed 64-bit
// integer.
TEST(StoreJsonTest, MissingOrMistypedRequiredKeysFailTheWholeDecode) {
    Json good = StoreJson::encode(sampleMeta());
    // The starting point has to decode, or the failures below would prove nothing about the
    // spoiled key.
    ASSERT_TRUE(StoreJson::decodeChangeMeta(good));
    struct Case {
        const char* what;
        // A plain function pointer, so a lambda in the table cannot capture anything and can only
        // change the Json it is given.
        void (*spoil)(Json&);
    } cases[] = {
        {"no format (has a default in memory)", [](Json& j) { j.erase("format"); }},
        {"no chunking (has a default in memory)", [](Json& j) { j.erase("chunking"); }},
        {"no pack", [](Json& j) { j.erase("pack"); }},
        {"names not an object", [](Json& j) { j["names"] = "main"; }},
        {"names without tags", [](Json& j) { j["names"].erase("tags"); }},
        {"head a number", [](Json& j) { j["names"]["head"] = 3; }},
        {"branch value a number", [](Json& j) { j["names"]["branches"]["main"] = 1; }},
        {"entry mode unknown", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["mode"] = "dir"; }},
        {"entry mode in capitals", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["mode"] = "File"; }},
        {"entry size a string", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["size"] = "3"; }},
        {"entry size fractional", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["size"] = 1.5; }},
        {"entry size beyond 64 bits", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["size"] = 18446744073709551615ull; }},
        {"piece id a number", [](Json& j) { j["versions"][0]["delta"]["changed"][0]["chunks"][0] = 1; }},
        {"version without time", [](Json& j) { j["versions"][0].erase("time"); }},
        {"version time a string", [](Json& j) { j["versions"][0]["time"] = "2024-03-05T14:07:09Z"; }},
        {"version without id", [](Json& j) { j["versions"][0].erase("id"); }},
        {"author without email", [](Json& j) { j["versions"][0]["author"].erase("email"); }},
        {"delta without removed", [](Json& j) { j["versions"][0]["delta"].erase("removed"); }},
        {"origin a list", [](Json& j) { j["versions"][1]["origin"] = Json::array({"git"}); }},
        {"pack row without plain", [](Json& j) { j["pack"][1].erase("plain"); }},
        {"pack offset a float", [](Json& j) { j["pack"][1]["offset"] = 10.0; }},
        {"not an object", [](Json& j) { j = Json::array(); }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so exactly one fault is tested at a time.
        Json spoiled = good;
        c.spoil(spoiled);
        EXPECT_FALSE(StoreJson::decodeChangeMeta(spoiled)) << c.what;
        // Reading from text has to refuse the same faults. The dump keeps number types apart: 10.0
        // is written with its fraction and stays a float.
        EXPECT_FALSE(StoreJson::changeMeta(spoiled.dump())) << c.what << " (read from text)";
    }
    // Text that is not JSON, or is empty, gives an empty result and does not throw.
    EXPECT_FALSE(StoreJson::changeMeta("{not json"));
    EXPECT_FALSE(StoreJson::changeMeta(""));
}

// The text is read as it is parsed, never as one tree; what it accepts and
// what it makes of it must be what decoding the parsed tree gives.
TEST(StoreJsonTest, ReadingTextAgreesWithDecodingTheParsedTree) {
    const std::string good = StoreJson::text(sampleMeta());
    // Lets a case put further keys before or after the good ones. "{" + body + a second "versions"
    // + "}" is one object with that key given twice, which the Json type itself could not hold.
    const std::string body = good.substr(1, good.size() - 2);  // the keys, without the braces
    const std::string version = StoreJson::encode(sampleVersion(false)).dump();
    const std::string row = StoreJson::encode(PackEntry{Model::sha256("c"), 3, 4, 5}).dump();
    // The rows carry no expected answer; it is worked out in the loop, so a new row needs only its
    // text.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"as written", good},
        {"spaces and line breaks", " {\n" + body + "\n} \n"},
        {"unknown keys, nested, before and after", R"({"x":{"versions":[1],"pack":{}},)" + body + R"(,"y":[[{}],null,true]})"},
        {"versions given twice: the last counts", "{" + body + R"(,"versions":[)" + version + "]}"},
        {"pack given twice: the last counts", "{" + body + R"(,"pack":[)" + row + "," + row + "]}"},
        {"versions given twice, the last not a list", "{" + body + R"(,"versions":{"a":1}})"},
        {"versions a list, then given as null", "{" + body + R"(,"versions":null})"},
        {"pack not a list, then a list", R"({"pack":"none",)" + body + "}"},
        {"a version that is a number", R"({"versions":[7],)" + body.substr(body.find("\"names\"")) + "}"},
        {"a pack row that is a list", "{" + body + R"(,"pack":[[1]]})"},
        {"empty lists", R"({"format":"f","versions":[],"names":{"branches":{},"tags":{}},"chunking":"c","pack":[]})"},
        {"a list", "[" + good + "]"},
        {"a string", "\"text\""},
        {"two objects", good + good},
        {"cut short", good.substr(0, good.size() - 1)},
        {"names given twice, the last broken", "{" + body + R"(,"names":{"branches":{}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument turns exceptions off, so broken text comes back as a discarded value.
        const Json tree = Json::parse(c.text, nullptr, false);
        // Text that does not parse counts as a failed decode, so both readers can be compared on
        // broken input too.
        const auto expected = tree.is_discarded() ? std::nullopt : StoreJson::decodeChangeMeta(tree);
        const auto read = StoreJson::changeMeta(c.text);
        // Two empty results count as agreement. Being fatal, it also keeps the comparison below
        // from opening an empty `expected`.
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *expected);
        }
    }
}

TEST(StoreJsonTest, NegativeAndLargeIntegersRoundTrip) {
    // Offset, size and plain take -1 and the two ends of the signed 64-bit range. A detour through
    // a double would change the largest value, as doubles hold every integer exactly only up to
    // 2^53. Negative numbers are accepted here, so decoding makes no range check.
    PackEntry row{Model::sha256("x"), -1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    // Going through text makes the parser choose the number types anew, which handing over the
    // encoded tree directly would not test.
    auto back = StoreJson::decodePackEntry(Json::parse(StoreJson::encode(row).dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, row);
}

// Ties the JSON form to rawValue() for each of the three modes, so changing a raw value also
// changes the stored format.
TEST(StoreJsonTest, ModeJsonIsItsRawText) {
    for (auto mode : {Entry::Mode::file, Entry::Mode::exec, Entry::Mode::link}) {
        Json json = StoreJson::encode(mode);
        EXPECT_EQ(json.get<std::string>(), rawValue(mode));
        EXPECT_EQ(StoreJson::decodeMode(json), mode);
    }
    // A value of the wrong type gives an empty result, just as an unknown mode name does.
    EXPECT_FALSE(StoreJson::decodeMode(Json(1)));
}

}  // namespace
