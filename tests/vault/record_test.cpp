/*
 * Pins the JSON form of a vault record and the small model around it. Most tests build a record,
 * encode it, and either inspect the parsed JSON or decode it again and compare. Reading is strict
 * about types and required keys but lenient about nulls and unknown keys, and a refused record
 * gives one error code with a sentence in the current language. The later tests cover what the
 * model supplies itself: starter fields, label lookup, the tables of kinds and places, and the
 * line that says where an entry was saved from.
 */
#include "vault/VaultRecord.h"

#include "language/L.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nlohmann::json;
using Kind = VaultRecord::Kind;

// Collects the names at one level only, so nested objects need their own call. A set makes the
// comparison independent of the order in which keys are written.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// A record with every optional part set, to prove each key round-trips.
VaultRecord fullRecord() {
    VaultRecord record(Kind::login, "Mail", std::vector<VaultRecord::Field>{{"Website", "mail.example"},
                                                                            {"Password", "hunter2", true}},
                       "first line\nsecond", VaultRecord::FileInfo{"a.pdf", 1234});
    // One date has a fraction and the other is negative, three seconds before the start of 2001.
    // Both must survive.
    record.history = std::vector<VaultRecord::Past>{{"old", VaultDate{12.5}}, {"older", VaultDate{-3}}};
    record.place = VaultRecord::Place::office;
    // The member has a trailing underscore because template is a C++ keyword; the JSON key is
    // plain "template".
    record.template_ = "tpl";
    record.project = "proj";
    record.favourite = true;
    // Set to false rather than left unset, and the key is still expected in the output. A writer
    // that skipped false values would lose the difference.
    record.family = false;
    record.travelSafe = true;
    record.trash = VaultRecord::TrashInfo{"a.pdf", "/Users/x/Documents", VaultDate{100.25}, false, "ab12"};
    // A double near 737 million moves in steps of about 0.00000012, so the literal is rounded once
    // when compiled. The round trip must return exactly that rounded number.
    record.savedFrom = VaultSavedFrom("Brave Browser", "mail.example", VaultDate{737000000.123456789});
    record.statements = VaultRecord::StatementUse{"Bank of Tests"};
    // The body includes a zero byte and 255, so code that treated it as text or stopped at a nul
    // would be caught. 0.1 has no exact binary form, which tests the number's printing.
    record.sync = VaultRecord::SyncPayload{"settings", "DEVICE-1", VaultDate{0.1}, true, {0, 1, 2, 250, 255}};
    return record;
}

TEST(VaultRecordJSON, AppDataRecordWritesOnlyTheRequiredKeysPlusSync) {
    VaultRecord record(Kind::appData, "settings", std::nullopt);
    json plain = json::parse(record.encoded());
    // The four required keys are written even when they hold nothing, and unset optional parts are
    // left out rather than written as null.
    EXPECT_EQ(keysOf(plain), (std::set<std::string>{"kind", "title", "fields", "notes"}));
    EXPECT_EQ(plain["kind"], "appData");
    EXPECT_EQ(plain["fields"], json::array());
    EXPECT_EQ(plain["notes"], "");

    // Stamp 0, deleted false and an empty body are values, not absences. Once sync is set, all
    // five of its keys are written.
    record.sync = VaultRecord::SyncPayload{"lists", "dev", VaultDate{0}, false, {}};
    json withSync = json::parse(record.encoded());
    EXPECT_EQ(keysOf(withSync), (std::set<std::string>{"kind", "title", "fields", "notes", "sync"}));
    EXPECT_EQ(keysOf(withSync["sync"]), (std::set<std::string>{"doc", "device", "stamp", "deleted", "body"}));
    EXPECT_EQ(withSync["sync"]["body"], "");  // empty data is empty text
    // The encoded record is a single line, without pretty printing.
    EXPECT_EQ(record.encoded().find('\n'), std::string::npos);
}

TEST(VaultRecordJSON, EveryPartRoundTripsWithItsOwnKeys) {
    VaultRecord record = fullRecord();
    json written = json::parse(record.encoded());
    EXPECT_EQ(keysOf(written),
              (std::set<std::string>{"kind", "title", "fields", "notes", "file", "history", "place", "template",
                                     "project", "favourite", "family", "travelSafe", "trash", "savedFrom",
                                     "statements", "sync"}));
    // Comparing whole objects also catches an extra key. The additional parentheses keep the macro
    // from splitting the argument at the commas inside the braces.
    EXPECT_EQ(written["fields"][1], (json{{"label", "Password"}, {"value", "hunter2"}, {"secret", true}}));
    EXPECT_EQ(written["file"], (json{{"name", "a.pdf"}, {"size", 1234}}));
    EXPECT_EQ(written["place"], "office");
    EXPECT_EQ(keysOf(written["trash"]),
              (std::set<std::string>{"originalName", "originalFolder", "trashedAt", "isFolder", "sha256"}));
    EXPECT_EQ(written["savedFrom"]["app"], "Brave Browser");
    EXPECT_EQ(written["statements"], (json{{"bank", "Bank of Tests"}}));
    // Bytes 0, 1, 2 give AAEC; 250 and 255 give +v8 and one = of padding. The plus sign shows that
    // the standard Base64 alphabet is used, not the URL one.
    EXPECT_EQ(written["sync"]["body"], "AAEC+v8=");

    auto read = VaultRecord::decode(record.encoded());
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a good result.
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, record);
    // Equal records must also give equal text, so reading and saving an unchanged record leaves
    // its bytes as they were.
    EXPECT_EQ(read->encoded(), record.encoded());
}

TEST(VaultRecordJSON, DatesAreSecondsSince2001AndKeepTheirExactNumber) {
    VaultRecord record(Kind::appData, "d", std::nullopt);
    record.sync = VaultRecord::SyncPayload{"settings", "dev", VaultDate{0}, false, {}};
    // The parser keeps whole numbers and fractions apart, so a stamp written as 0.0 would dump as
    // "0.0" and fail. Whole seconds are written without a decimal point.
    EXPECT_EQ(json::parse(record.encoded())["sync"]["stamp"].dump(), "0");
    record.sync->stamp = VaultDate{-1};
    EXPECT_EQ(json::parse(record.encoded())["sync"]["stamp"].dump(), "-1");

    // 2024-05-01T09:30:00.250Z from a clock time.
    auto when = platform::parseISO8601("2024-05-01T09:30:00.250Z");
    ASSERT_TRUE(when);
    // From 2001-01-01 to 2024-05-01 is 8521 days, or 736214400 seconds. Half past nine adds 34200,
    // which gives 736248600, and the milliseconds add .25.
    EXPECT_DOUBLE_EQ(VaultDate::from(*when).seconds, 736248600.25);

    // A stamp another computer wrote, with more digits than nanoseconds hold, comes
    // back as the very same number after a read and a write.
    const std::string text =
        R"({"kind":"appData","title":"t","fields":[],"notes":"","sync":{"doc":"settings","device":"d",)"
        R"("stamp":736248600.1234567,"deleted":false,"body":""}})";
    auto read = VaultRecord::decode(text);
    ASSERT_TRUE(read.ok());
    // Compared exactly, unlike the clock time above, because EXPECT_DOUBLE_EQ would accept a
    // neighbouring number and hide a lossy conversion.
    EXPECT_EQ(read->sync->stamp.seconds, 736248600.1234567);
    EXPECT_EQ(json::parse(read->encoded())["sync"]["stamp"].get<double>(), 736248600.1234567);
}

TEST(VaultRecordJSON, NullOptionalsReadAsUnsetAndUnknownKeysAreDropped) {
    // Nulls appear both at the top level and inside trash, since a nested optional has to follow
    // the same rule.
    const std::string text = R"({"kind":"note","title":"n","fields":[],"notes":"x","file":null,"place":null,)"
                             R"("favourite":null,"trash":{"originalName":"a","originalFolder":null,"trashedAt":1,)"
                             R"("isFolder":true,"sha256":"s"},"colour":"red","sync":null})";
    auto read = VaultRecord::decode(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_FALSE(read->file);
    EXPECT_FALSE(read->place);
    EXPECT_FALSE(read->favourite);
    ASSERT_TRUE(read->trash);
    EXPECT_FALSE(read->trash->originalFolder);
    // Writing the record again drops the nulls and the unknown "colour". A key this model doesn't
    // know is therefore lost as soon as the record is saved.
    json again = json::parse(read->encoded());
    EXPECT_EQ(keysOf(again), (std::set<std::string>{"kind", "title", "fields", "notes", "trash"}));
    EXPECT_FALSE(again["trash"].contains("originalFolder"));
}

TEST(VaultRecordJSON, BadRecordsAreRejectedWhole) {
    // Starting from the full record means that each part a case wants to damage is present, and
    // that the damage is the only thing wrong.
    const json good = json::parse(fullRecord().encoded());
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
    };
    // Nothing is converted: 1 is not a boolean, "12" is not a size, and names are case-sensitive.
    // A fault inside an optional part refuses the whole record instead of dropping that part,
    // which would lose data at the next save.
    const std::vector<Case> cases = {
        {"no fields", [](json& j) { j.erase("fields"); }},
        {"null fields", [](json& j) { j["fields"] = nullptr; }},
        {"no notes", [](json& j) { j.erase("notes"); }},
        {"title a number", [](json& j) { j["title"] = 3; }},
        {"kind capitalised", [](json& j) { j["kind"] = "Login"; }},
        {"appData lower case", [](json& j) { j["kind"] = "appdata"; }},
        {"unknown place", [](json& j) { j["place"] = "garden"; }},
        {"field without secret", [](json& j) { j["fields"][0].erase("secret"); }},
        {"secret as a number", [](json& j) { j["fields"][0]["secret"] = 1; }},
        {"file size as text", [](json& j) { j["file"]["size"] = "12"; }},
        {"file size a fraction", [](json& j) { j["file"]["size"] = 1.5; }},
        {"file without name", [](json& j) { j["file"].erase("name"); }},
        {"date as text", [](json& j) { j["history"][0]["changed"] = "2024-01-01"; }},
        {"trash without sha256", [](json& j) { j["trash"].erase("sha256"); }},
        {"sync body not Base64", [](json& j) { j["sync"]["body"] = "a*b="; }},
        {"sync body unpadded", [](json& j) { j["sync"]["body"] = "AAEC+v8"; }},
        {"savedFrom without at", [](json& j) { j["savedFrom"].erase("at"); }},
        {"history not an array", [](json& j) { j["history"] = json::object(); }},
        {"favourite as text", [](json& j) { j["favourite"] = "yes"; }},
        {"statements without bank", [](json& j) { j["statements"] = json::object(); }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so an earlier fault can't be the reason a later one is
        // refused.
        json spoilt = good;
        c.spoil(spoilt);
        auto read = VaultRecord::decode(spoilt.dump());
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.error().code, vaultRecordUnreadableCode) << c.what;
        EXPECT_FALSE(read.error().message.empty());
    }
    // The first text is valid JSON but not an object; the second is not JSON at all. Both must
    // come back as a failed result, since an exception leaving decode would fail the test.
    EXPECT_FALSE(VaultRecord::decode("[1,2]").ok());
    EXPECT_FALSE(VaultRecord::decode("not json").ok());
}

TEST(VaultRecordJSON, BytesThatAreNotUTF8AreWrittenAsReplacementCharacters) {
    // The byte 0xff never occurs in UTF-8, and by default the JSON library throws when asked to
    // write such text. The encoder has to replace it instead, so the original byte is gone after a
    // round trip.
    VaultRecord record(VaultRecord::Kind::note, std::string("bad \xff end"), std::nullopt);
    auto read = VaultRecord::decode(record.encoded());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->title, "bad \uFFFD end");
}

TEST(VaultRecordJSON, TheUnreadableSentenceFollowsTheLanguage) {
    {
        // The inner block ends the Arabic setting before the English one is made, so the two never
        // overlap.
        L::ScopedLanguageForTesting arabic(true);
        auto read = VaultRecord::decode("{}");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "تعذّرت قراءة سجل الخزنة هذا لأنه ليس بالشكل المتوقع.");
    }
    L::ScopedLanguageForTesting english(false);
    auto read = VaultRecord::decode("{}");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, "This vault record couldn't be read because it isn't in the expected form.");
}

TEST(VaultRecordModel, StarterFieldsFollowTheKind) {
    // Passing nullopt asks for the kind's starter fields. An explicit empty list, as tested
    // further down, means no fields and must not be filled in.
    VaultRecord login(Kind::login, "x", std::nullopt);
    ASSERT_EQ(login.fields.size(), 3u);
    EXPECT_EQ(login.fields[0], (VaultRecord::Field{"Website", "", false}));
    EXPECT_EQ(login.fields[1], (VaultRecord::Field{"Username", "", false}));
    EXPECT_EQ(login.fields[2], (VaultRecord::Field{"Password", "", true}));
    EXPECT_EQ(login.value("Password"), "");
    // Some starter fields come with a value already chosen, while those of a login start empty.
    EXPECT_EQ(VaultRecord(Kind::identity, "x", std::nullopt).value("Type"), "Passport");
    EXPECT_EQ(VaultRecord(Kind::wifi, "x", std::nullopt).value("Security"), "WPA2/WPA3");
    EXPECT_TRUE(VaultRecord(Kind::login, "x", std::vector<VaultRecord::Field>{}).fields.empty());
    for (Kind kind : {Kind::note, Kind::file, Kind::appData}) {
        EXPECT_TRUE(VaultRecord(kind, "x", std::nullopt).fields.empty());
    }
    VaultRecord card(Kind::card, "x", std::nullopt);
    // Only the number, order and secrecy of the card's fields are pinned here: the second, fourth
    // and fifth are secret.
    std::vector<bool> secrets;
    for (const auto& field : card.fields) secrets.push_back(field.secret);
    EXPECT_EQ(secrets, (std::vector<bool>{false, true, false, true, true}));
}

TEST(VaultRecordModel, ValueFindsTheFirstExactLabel) {
    // Labels need not be unique. Lookup returns the first match, so the order of the fields
    // matters.
    VaultRecord record(Kind::note, "x",
                       std::vector<VaultRecord::Field>{{"Password", "one"}, {"Password", "two"}, {"Caf\u00e9", "nfc"}});
    EXPECT_EQ(record.value("Password"), "one");
    // Lookup is case-sensitive, and no match gives nullopt, which differs from the empty string of
    // a field that exists but is blank.
    EXPECT_EQ(record.value("password"), std::nullopt);
    EXPECT_EQ(record.value("Cafe\u0301"), "nfc");  // canonically equivalent
    EXPECT_EQ(record.value("Cafe"), std::nullopt);
}

TEST(VaultRecordModel, KindsAndPlacesCarryTheirTable) {
    // The visible list is one shorter because it leaves out appData, which is last in the full
    // list. A new kind changes both counts.
    ASSERT_EQ(VaultRecord::allKinds().size(), 14u);
    EXPECT_EQ(VaultRecord::allKinds().back(), Kind::appData);
    ASSERT_EQ(VaultRecord::visibleKinds().size(), 13u);
    EXPECT_EQ(VaultRecord::visibleKinds().back(), Kind::file);
    for (Kind kind : VaultRecord::allKinds()) {
        // Going to the raw name and back would also fail if two kinds shared a name.
        EXPECT_EQ(VaultRecord::kindFromRaw(VaultRecord::rawValue(kind)), kind);
    }
    struct Row {
        Kind kind;
        const char *raw, *name, *plural, *symbol;
    };
    // Raw names are what the JSON stores, so changing one makes saved records unreadable. The
    // display names are separate: "login" is shown as "Password".
    const std::vector<Row> rows = {
        {Kind::login, "login", "Password", "Passwords", "key.fill"},
        {Kind::zoru, "zoru", "PIN or code", "PINs and codes", "circle.grid.3x3.fill"},
        {Kind::wifi, "wifi", "Wi-Fi network", "Wi-Fi", "wifi"},
        {Kind::secret, "secret", "API key", "API keys", "key.horizontal.fill"},
        {Kind::recovery, "recovery", "Recovery codes", "Recovery codes", "lifepreserver.fill"},
        {Kind::appData, "appData", "App data", "App data", "app.badge"},
        {Kind::note, "note", "Secure note", "Secure notes", "note.text"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VaultRecord::rawValue(row.kind), row.raw);
        EXPECT_EQ(VaultRecord::name(row.kind), row.name);
        EXPECT_EQ(VaultRecord::plural(row.kind), row.plural);
        EXPECT_EQ(VaultRecord::symbol(row.kind), row.symbol);
    }
    EXPECT_EQ(VaultRecord::kindFromRaw("LOGIN"), std::nullopt);
    EXPECT_EQ(VaultRecord::placeFromRaw("home"), VaultRecord::Place::home);
    EXPECT_EQ(VaultRecord::placeFromRaw("Home"), std::nullopt);
    EXPECT_EQ(VaultRecord::name(VaultRecord::Place::office), "Office");
    EXPECT_EQ(VaultRecord::symbol(VaultRecord::Place::home), "house.fill");
}

TEST(VaultSavedFromTest, AppNamesAndTheProvenanceLine) {
    // Chrome's channels and Chromium share one short name. Matching is case-sensitive, and a name
    // without a rule, such as "Safari", is returned as it is.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Google Chrome", "Chrome"}, {"Google Chrome Beta", "Chrome"}, {"Google Chrome Canary", "Chrome"},
        {"Chromium", "Chrome"},      {"Brave Browser", "Brave"},       {"Microsoft Edge", "Edge"},
        {"Safari", "Safari"},        {"google chrome", "google chrome"},
    };
    for (const auto& [app, name] : names) EXPECT_EQ(VaultSavedFrom(app, "s").appName(), name) << app;

    // Noon UTC, so the day is the same in any time zone the tests run in.
    auto noon = platform::parseISO8601("2024-03-05T12:00:00Z");
    ASSERT_TRUE(noon);
    VaultSavedFrom from("Brave Browser", "example.org", VaultDate::from(*noon));
    using Style = VaultSavedFrom::DateStyle;
    EXPECT_EQ(from.line(Style::mediumStyle, "en_US"), "Saved from Brave \u00B7 example.org \u00B7 Mar 5, 2024");
    EXPECT_EQ(from.line(Style::shortStyle, "en_US"), "Saved from Brave \u00B7 example.org \u00B7 3/5/24");
    EXPECT_EQ(from.line(Style::longStyle, "en_GB"), "Saved from Brave \u00B7 example.org \u00B7 5 March 2024");
    // The parts are joined without skipping empty ones, so a line without a date ends in a
    // separator and a blank, and an empty site leaves two separators in a row.
    EXPECT_EQ(from.line(Style::noStyle, "en_US"), "Saved from Brave \u00B7 example.org \u00B7 ");
    EXPECT_EQ(VaultSavedFrom("Safari", "", VaultDate::from(*noon)).line(Style::mediumStyle, "en_US"),
              "Saved from Safari \u00B7  \u00B7 Mar 5, 2024");
}

}  // namespace
