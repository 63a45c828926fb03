// The app's vault space against the loopback service emulator: rows sealed
// and opened, listing, records and files saved, files restored, the vault's
// trash, conflicts, damaged rows, progress, temporary files and secrets.
#include "vault/VaultSpace.h"

#include "platform/Files.h"
#include "platform/Ids.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/VaultFiles.h"
#include "vault/VaultUsage.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/SafetyWords.h"
#include "vault/crypto/VaultError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <future>
#include <stop_token>
#include <iomanip>
#include <sstream>
#include <thread>

namespace {

using nlohmann::json;
using testing_support::TempDir;
using testing_support::ScopedTmpdir;
using testing_support::VaultServiceEmulator;
using VaultCrypto::SymmetricKey;
using namespace std::chrono_literals;

// Given to both the emulator and the client, and distinctive enough to be searched for in printed
// text and error messages further down.
constexpr const char* token = "tok-5e2b-never-shown";


std::string lower(std::string text) { return VaultLabels::lowerAscii(text); }
// Rows and labels use the lower-case form of an id, so tests that compare ids or build labels
// themselves start from that form.
std::string newId() { return lower(platform::newUUID()); }

// A file that can't be opened gives an empty string and no error, so a comparison with expected
// contents is what reveals it.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Lower-case hex, 64 characters. The width is set again for each byte because setw holds for one
// output only, and the cast to int prints a number instead of a character.
std::string hexSha256(const std::string& path) {
    std::string bytes = contentsOf(path);
    auto digest = VaultCrypto::Primitive::sha256(VaultCrypto::viewOf(bytes));
    std::ostringstream out;
    for (auto b : digest) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return out.str();
}

VaultRecord note(const std::string& title) {
    return VaultRecord(VaultRecord::Kind::note, title, std::nullopt, "body of " + title);
}

// Empty when the error is not one of the vault's own, for example a plain file error that carries
// an errno code.
std::optional<VaultError> vaultError(const platform::Error& error) { return VaultError::from(error); }

// True only for a failure of the damaged kind; success and other failures both give false, so the
// caller's message has to say which input it was.
template <class T>
bool failsDamaged(const platform::Result<T>& result) {
    return !result.ok() && isDamaged(result.error());
}

// Folds the result into one number that a test can compare: 0 for success, -1 for a failure that
// didn't come from a server answer, otherwise the HTTP status. An expected 409 thus fails on
// success as well as on a dropped connection.
template <class T>
int serverStatus(const platform::Result<T>& result) {
    if (result.ok()) return 0;
    auto found = vaultError(result.error());
    return (found && found->kind() == VaultError::Case::server) ? found->status() : -1;
}

class VaultSpaceTest : public ::testing::Test {
protected:
    // Declaration order is construction order: space takes the address of service and the key
    // declared above it, and TMPDIR is pointed at tmp once tmp exists. Moving these lines around
    // would use members before they are built.
    VaultServiceEmulator service{token};
    TempDir tmp{"oz-vspace-tmp-"};
    TempDir work{"oz-vspace-work-"};  // made before TMPDIR points into `tmp`, which must stay empty
    ScopedTmpdir tmpdir{tmp.path()};
    SymmetricKey spaceKey = SymmetricKey::random();
    VaultSpace space{"zoru", spaceKey, VaultAPI(service.baseURL(), "zoru", token, VaultAPI::Timeouts{5s, 5s})};

    // A row as the service returns it, sealed by this space.
    json row(const VaultRecord& record, const std::string& id, const std::string& updated,
             const SymmetricKey& itemKey = SymmetricKey::random()) {
        // lockedBody gives only what a client sends. The fields added below are the ones a listing
        // reads besides, so a test can set the date that decides the order. Without an item key
        // from the caller, a row gets a random one of its own.
        json r = space.lockedBody(record, id, itemKey);
        r["updated"] = updated;
        r["created"] = updated;
        r["from"] = "zoru";
        r["version"] = 3;
        return r;
    }

    // The prepared answer serves a single call, so a test that lists twice has to prepare it
    // twice. It also bypasses the emulator's own rows.
    void answerItems(const json& rows) { service.answerNext("items", 200, json{{"items", rows}}.dump()); }

    // TMPDIR points at tmp, so this shows what the code under test has left in the temporary
    // folder. An empty result is what the tests expect after success and failure alike.
    std::vector<std::string> tempLeftovers() const { return platform::files::names(tmp.path()); }
    std::string leftoverText() const {
        std::string out;
        for (const auto& name : tempLeftovers()) out += name + " ";
        return out;
    }

    // Keeps the order of the entries, so comparing the titles checks the sorting as well as the
    // selection.
    std::vector<std::string> titles(const std::vector<VaultEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.record.title);
        return out;
    }
};

// ---- Sealing and opening rows ---------------------------------------------------

TEST_F(VaultSpaceTest, LockedBodyHasExactlyFiveKeysAndOpensBackUnderTheSpaceKey) {
    VaultRecord record = note("Door code");
    std::string id = newId();
    SymmetricKey itemKey = SymmetricKey::random();
    json body = space.lockedBody(record, id, itemKey);
    // The JSON object iterates its keys in alphabetical order, so comparing the whole list catches
    // an extra key as well as a lost one. Anything added here would reach the service in readable
    // form.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "id", "key", "space", "travel"}));
    EXPECT_EQ(body["id"], id);
    EXPECT_EQ(body["space"], "zoru");
    EXPECT_EQ(body["travel"], false);
    // The title must not be readable in the sealed text.
    EXPECT_EQ(body["data"].get<std::string>().find("Door code"), std::string::npos);

    // Bound to its id by the two labels of the shared label list.
    auto key = VaultCrypto::openKey(body["key"].get<std::string>(), spaceKey, VaultLabels::itemKeyLabel(id));
    ASSERT_TRUE(key.ok());
    // Compared inside EXPECT_TRUE, which on failure prints the expression and not the two keys.
    EXPECT_TRUE(*key == itemKey);
    EXPECT_TRUE(VaultCrypto::open(body["data"].get<std::string>(), itemKey, VaultLabels::itemBodyLabel(id)).ok());

    // With the space key and no item key, unlock first opens the sealed item key and then the
    // record with it, the path a listed row takes.
    auto entry = VaultSpace::unlock(body, spaceKey, std::nullopt);
    ASSERT_TRUE(entry.ok()) << entry.error().message;
    EXPECT_EQ(entry->record, record);
    EXPECT_TRUE(entry->key == itemKey);

    // The travel mark is sent in the clear beside the sealed data, so it has to follow the
    // record's own flag.
    record.travelSafe = true;
    EXPECT_EQ(space.lockedBody(record, id, itemKey)["travel"], true);
    // An upper-case id binds to the same labels as its lower-case text.
    std::string upper = platform::newUUID();
    json fromUpper = space.lockedBody(record, upper, itemKey);
    EXPECT_EQ(fromUpper["id"], lower(upper));
    EXPECT_TRUE(VaultSpace::unlock(fromUpper, spaceKey, std::nullopt).ok());
}

TEST_F(VaultSpaceTest, RowsThatDoNotOpenAreDamaged) {
    SymmetricKey itemKey = SymmetricKey::random();
    std::string id = newId();
    // Both rows are sealed with the same item key and the same space key. When data or key is
    // swapped between them, the key still fits and only the label made from the id tells the rows
    // apart.
    json good = space.lockedBody(note("a"), id, itemKey);
    json other = space.lockedBody(note("b"), newId(), itemKey);
    // Builds one broken row at a time from the good one. A discarded value means that the key is
    // erased, which keeps "no key" apart from "key null", where the key is present with a null
    // value.
    auto with = [&](const char* key, json value) {
        json r = good;
        if (value.is_discarded()) r.erase(key);
        else r[key] = value;
        return r;
    };
    const json gone = json(json::value_t::discarded);
    struct Case {
        const char* what;
        json row;
    } cases[] = {
        {"no id", with("id", gone)},
        {"id not text", with("id", 5)},
        {"id not a UUID", with("id", "not-a-uuid")},
        {"no data", with("data", gone)},
        {"data not text", with("data", json::array())},
        {"no key", with("key", gone)},
        {"key null", with("key", nullptr)},
        {"data of another item", with("data", other["data"])},
        {"key of another item", with("key", other["key"])},
        {"another item's id", with("id", other["id"])},
        {"not Base64", with("data", "%%%")},
        {"not an object", json::array({1, 2})},
    };
    for (const auto& c : cases) EXPECT_TRUE(failsDamaged(VaultSpace::unlock(c.row, spaceKey, std::nullopt))) << c.what;
    // The row itself is intact here; a different space key fails at the sealed item key and is
    // reported in the same way as a damaged row.
    EXPECT_TRUE(failsDamaged(VaultSpace::unlock(good, SymmetricKey::random(), std::nullopt))) << "wrong space key";
    // A given item key is used instead of the sealed one, but "key" stays required.
    EXPECT_TRUE(VaultSpace::unlock(good, std::nullopt, itemKey).ok());
    EXPECT_TRUE(failsDamaged(VaultSpace::unlock(with("key", gone), std::nullopt, itemKey)));
    // With a given item key the sealed one isn't consulted, so a wrong one fails when the data is
    // opened.
    EXPECT_TRUE(failsDamaged(VaultSpace::unlock(good, std::nullopt, SymmetricKey::random())));
}

TEST_F(VaultSpaceTest, SealedTextThatIsNotARecordFailsWithTheDecoderError) {
    SymmetricKey itemKey = SymmetricKey::random();
    std::string id = newId();
    json r = space.lockedBody(note("a"), id, itemKey);
    // Sealed with the right key and label, so it opens without complaint and the failure can come
    // only from decoding: a record's kind can't be the number 7.
    r["data"] = VaultCrypto::seal(VaultCrypto::viewOf("{\"kind\": 7}"), itemKey, VaultLabels::itemBodyLabel(id));
    auto entry = VaultSpace::unlock(r, spaceKey, std::nullopt);
    // The code matters to callers: it marks text that opened but couldn't be read as a record,
    // whereas a row that doesn't open counts as damaged.
    ASSERT_FALSE(entry.ok());
    EXPECT_EQ(entry.error().code, vaultRecordUnreadableCode);
}

TEST_F(VaultSpaceTest, RestOfARowTakesItsDefaults) {
    SymmetricKey key = SymmetricKey::random();
    // Taken before the call, so that a date filled in with the current time can be recognised: it
    // can't be earlier than this.
    auto before = platform::Clock::now();
    // An empty object is enough here because the id, record and key are passed in. The other
    // fields fall back to their defaults instead of failing the row.
    VaultEntry bare = VaultSpace::entry(json::object(), "id", note("x"), key);
    EXPECT_EQ(bare.space, "vault");
    EXPECT_EQ(bare.from, "vault");
    EXPECT_EQ(bare.size, 0);
    EXPECT_EQ(bare.version, 1);
    EXPECT_FALSE(bare.trashed);
    EXPECT_FALSE(bare.sharedBy);
    EXPECT_GE(bare.updated, before);

    // A size with a fraction is cut, not rounded: 12.9 becomes 12.
    json full = {{"space", "zoru"},   {"from", "vault-app"}, {"size", 12.9}, {"version", 7},
                 {"created", "2024-05-01T09:30:00.250Z"}, {"updated", "2024-05-02T09:30:00.500Z"},
                 {"trashed", "2024-05-03T00:00:00.000Z"}};
    VaultEntry e = VaultSpace::entry(full, "id", note("x"), key);
    EXPECT_EQ(e.space, "zoru");
    EXPECT_EQ(e.from, "vault-app");
    EXPECT_EQ(e.size, 12);
    EXPECT_EQ(e.version, 7);
    EXPECT_EQ(e.created, *platform::parseISO8601("2024-05-01T09:30:00.250Z"));
    EXPECT_EQ(e.updated, *platform::parseISO8601("2024-05-02T09:30:00.500Z"));
    ASSERT_TRUE(e.trashed);
    EXPECT_EQ(*e.trashed, *platform::parseISO8601("2024-05-03T00:00:00.000Z"));

    // Any text in "trashed" puts the row in the trash, even when it can't be read as a date; null,
    // a number and a boolean do not. An unreadable date thus can't bring a trashed row back into
    // the listing.
    struct Trash {
        json value;
        bool trashed;
    } trashCases[] = {{nullptr, false}, {5, false}, {true, false}, {"yesterday", true}};
    for (const auto& c : trashCases) {
        VaultEntry t = VaultSpace::entry(json{{"trashed", c.value}}, "id", note("x"), key);
        EXPECT_EQ(t.trashed.has_value(), c.trashed) << c.value.dump();
        if (t.trashed) {
            EXPECT_GE(*t.trashed, before);  // unparsable text: trashed now
        }
    }
    // Unlike the size, a version is not cut to a whole number: 2.5 falls back to 1, as do text and
    // null.
    for (json version : {json(2.5), json("4"), json(nullptr)})
        EXPECT_EQ(VaultSpace::entry(json{{"version", version}}, "id", note("x"), key).version, 1) << version.dump();
}

TEST(VaultSpaceDate, OnlyInternetDateTimeWithFractionalSecondsIsRead) {
    auto before = platform::Clock::now();
    json known = "2024-05-01T09:30:00.250Z";
    EXPECT_EQ(VaultSpace::date(&known), *platform::parseISO8601("2024-05-01T09:30:00.250Z"));
    // The offset is applied: 11:30 at two hours ahead of UTC is 09:30 UTC.
    json offset = "2024-05-01T11:30:00.250+02:00";
    EXPECT_EQ(VaultSpace::date(&offset), *platform::parseISO8601("2024-05-01T09:30:00.250Z"));
    // A valid ISO date without fractional seconds is refused too. Refused values give the current
    // time and no error, as does a null pointer below.
    for (json value : {json("2024-05-01T09:30:00Z"), json("2024-05-01"), json("later"), json(""),
                       json(1700000000), json(nullptr), json::object()}) {
        EXPECT_GE(VaultSpace::date(&value), before) << value.dump();
    }
    EXPECT_GE(VaultSpace::date(nullptr), before);
}

// ---- Listing -------------------------------------------------------------------

TEST_F(VaultSpaceTest, ListingOpensTheSpaceSortsNewestFirstAndLeavesBadRowsOut) {
    // The row keeps its id and sealed key but takes its data from a row with another id and item
    // key. It has the latest date, so it would come first if it were let through.
    json damaged = row(note("damaged"), newId(), "2024-05-09T00:00:00.000Z");
    damaged["data"] = row(note("other"), newId(), "2024-05-09T00:00:00.000Z")["data"];
    json foreign = row(note("other space"), newId(), "2024-05-08T00:00:00.000Z");
    // This row is sealed under the same space key and would open, so only its space name keeps it
    // out.
    foreign["space"] = "sync";
    json trashed = row(note("trashed"), newId(), "2024-05-07T00:00:00.000Z");
    trashed["trashed"] = "2024-05-07T00:00:00.000Z";
    json noId = row(note("no id"), newId(), "2024-05-06T00:00:00.000Z");
    noId.erase("id");
    // The two ties have the same date, and the damaged row, the row without an id and the plain
    // string stand between good ones. The listing has to skip them and go on instead of failing as
    // a whole.
    json rows = json::array({row(note("old"), newId(), "2024-01-01T00:00:00.000Z"), damaged, foreign, trashed,
                             row(note("tie 1"), newId(), "2024-03-01T00:00:00.000Z"), noId, "not an object",
                             row(note("tie 2"), newId(), "2024-03-01T00:00:00.000Z"),
                             row(note("new"), newId(), "2024-04-01T00:00:00.000Z")});
    answerItems(rows);
    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok()) << listed.error().message;
    // Rows of the same date keep the order of the answer: tie 1 stays before tie 2, which a sort
    // that isn't stable would not promise.
    EXPECT_EQ(titles(*listed), (std::vector<std::string>{"new", "tie 1", "tie 2", "old"}));

    answerItems(rows);
    auto all = space.list(true);
    ASSERT_TRUE(all.ok());
    // Asking for the trash adds the trashed row at its place by date and still leaves out the
    // damaged and foreign ones.
    EXPECT_EQ(titles(*all), (std::vector<std::string>{"trashed", "new", "tie 1", "tie 2", "old"}));
    EXPECT_EQ(service.lastRequest("/api/vault/items")->body.find("\"since\""), std::string::npos);
}

TEST_F(VaultSpaceTest, ListingEdgesOfTheRow) {
    // Neither a row without "updated" nor one with whole seconds has a date the listing can read.
    // Both count as updated now and so sort before the row of June 2025, even though one of them
    // names January 2024.
    json noUpdated = row(note("no updated"), newId(), "2024-01-01T00:00:00.000Z");
    noUpdated.erase("updated");
    json wholeSeconds = row(note("whole seconds"), newId(), "2024-01-01T00:00:00Z");
    json noSpace = row(note("no space"), newId(), "2025-01-01T00:00:00.000Z");
    noSpace.erase("space");
    answerItems(json::array({row(note("dated"), newId(), "2025-06-01T00:00:00.000Z"), noUpdated, wholeSeconds, noSpace}));
    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok());
    // Without a readable date a row counts as updated now, so it comes first.
    ASSERT_EQ(listed->size(), 3u);
    // Only the last place is checked, because the order of the other two hangs on the moment at
    // which each was read.
    EXPECT_EQ(listed->back().record.title, "dated");

    // A row without a space belongs to "vault". It was left out of the zoru listing above and
    // shows up here; the same space key is used because the row was sealed under it.
    VaultSpace vault("vault", spaceKey, space.api());
    answerItems(json::array({noSpace}));
    auto inVault = vault.list(false);
    ASSERT_TRUE(inVault.ok());
    EXPECT_EQ(titles(*inVault), (std::vector<std::string>{"no space"}));
}

TEST_F(VaultSpaceTest, ListingAnswersWithoutItemsAreEmptyAndFailedCallsFail) {
    // No items, a number and an object in their place: an answer of the wrong shape counts as an
    // empty listing, whereas the 503 below must come through as an error.
    for (const char* body : {"{}", "{\"items\": 5}", "{\"items\": {\"a\": 1}}"}) {
        service.answerNext("items", 200, body);
        auto listed = space.list(true);
        ASSERT_TRUE(listed.ok()) << body;
        EXPECT_TRUE(listed->empty()) << body;
    }
    service.answerNext("items", 503, "{\"error\": \"Down for maintenance.\"}");
    EXPECT_EQ(serverStatus(space.list(false)), 503);
}

// ---- Records ---------------------------------------------------------------------

TEST_F(VaultSpaceTest, RecordIsSavedListedAndReplacedWithItsVersion) {
    auto saved = space.save(note("Alarm"));
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    // The request is read back from the emulator to check what was sent; the saved entry is
    // checked separately, as it is built from the answer. Version 0 in the request means a new
    // item, and the service answers with version 1.
    json sent = json::parse(service.lastRequest("/api/vault/put")->body);
    EXPECT_EQ(sent["type"], "record");
    EXPECT_EQ(sent["version"], 0);
    EXPECT_EQ(sent["from"], "zoru");
    EXPECT_EQ(saved->version, 1);
    EXPECT_EQ(saved->space, "zoru");
    EXPECT_EQ(saved->from, "zoru");
    EXPECT_TRUE(platform::isUUID(saved->id));
    EXPECT_EQ(saved->id, lower(saved->id));

    VaultRecord changed = saved->record;
    changed.notes = "changed";
    // Passing the earlier entry makes this a replacement: its id and version go along, so the
    // service can compare version 1 with the one it holds and answer with 2.
    auto replaced = space.save(changed, *saved);
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    sent = json::parse(service.lastRequest("/api/vault/put")->body);
    EXPECT_EQ(sent["version"], 1);
    EXPECT_EQ(sent["id"], saved->id);
    EXPECT_EQ(replaced->id, saved->id);
    EXPECT_EQ(replaced->version, 2);
    EXPECT_TRUE(replaced->key == saved->key);  // the item keeps its key

    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().record.notes, "changed");
}

TEST_F(VaultSpaceTest, ReplacingAStaleVersionIsAConflictAndChangesNothing) {
    auto saved = space.save(note("Shared"));
    ASSERT_TRUE(saved.ok());
    // This save goes from version 1 to 2 and stands for another computer, which started from the
    // same entry.
    VaultRecord elsewhere = saved->record;
    elsewhere.notes = "from the other computer";
    ASSERT_TRUE(space.save(elsewhere, *saved).ok());

    VaultRecord mine = saved->record;
    mine.notes = "mine";
    // The entry still says version 1 while the service is at 2, so the save is refused with 409.
    // The refusal must reach the caller, who alone can decide between the two texts.
    auto stale = space.save(mine, *saved);
    EXPECT_EQ(serverStatus(stale), 409);
    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().record.notes, "from the other computer");
}

TEST_F(VaultSpaceTest, SaveWithoutAUsableItemInTheAnswerIsDamaged) {
    // A status of 200 isn't enough: without an item that can be opened, the save has no entry to
    // return and reports damage.
    for (const char* body : {"{}", "{\"item\": {\"id\": \"x\"}}", "{\"item\": 4}"}) {
        service.answerNext("put", 200, body);
        EXPECT_TRUE(failsDamaged(space.save(note("a")))) << body;
    }
}

TEST_F(VaultSpaceTest, ReplacingAFileEntrySendsTheFileType) {
    // The type follows the entry being replaced, not the new record, which is a note here. The
    // prepared answer {} makes the save itself fail; its result is dropped because only the
    // request matters.
    std::string file = work.write("notes.txt", "hello");
    auto stored = space.saveFile(file, std::nullopt, "");
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    service.answerNext("put", 200, "{}");
    (void)space.save(note("now a note"), *stored);
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/put")->body)["type"], "file");
}

// ---- Files -----------------------------------------------------------------------

TEST_F(VaultSpaceTest, FileIsLockedUploadedCommittedAndRestoredToTheSameBytes) {
    // The pattern goes through all 256 byte values, since 31 is odd, so a transfer that mishandles
    // a zero or a high byte can't pass.
    std::string contents(300000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 31 + 7);
    std::string file = work.write("Quarterly report.pdf", contents);
    std::vector<double> steps;
    std::vector<std::string> whileSending;  // the temporary folder once "put" has answered
    // The callback is the only moment at which the locked copy can be seen on disk. The comparison
    // with 0.35 is exact because that step is a fixed fraction and not a computed one.
    auto stored = space.saveFile(file, "Q3", "keep", [&](double f) {
        steps.push_back(f);
        if (f == 0.35) whileSending = tempLeftovers();
    });
    ASSERT_TRUE(stored.ok()) << stored.error().message;

    EXPECT_TRUE(stored->isFile());
    EXPECT_EQ(stored->record.title, "Q3");
    EXPECT_EQ(stored->record.notes, "keep");
    EXPECT_TRUE(stored->record.fields.empty());
    ASSERT_TRUE(stored->record.file);
    EXPECT_EQ(stored->record.file->name, "Quarterly report.pdf");
    EXPECT_EQ(stored->record.file->size, std::int64_t(contents.size()));
    // The entry's size is that of the locked file, while the record's file info above keeps the
    // plain size.
    EXPECT_EQ(stored->size, std::int64_t(VaultCrypto::lockedSize(contents.size())));
    json put = json::parse(service.lastRequest("/api/vault/put")->body);
    EXPECT_EQ(put["type"], "file");
    // A file save sends no version, whereas a record save always carries one.
    EXPECT_FALSE(put.contains("version"));
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/commit")->body)["id"], stored->id);
    // The temporary file carries the id in upper case although the entry has it in lower case, so
    // the expected name has to be converted.
    std::string upperId = stored->id;
    for (char& c : upperId) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(whileSending, (std::vector<std::string>{"ostrel-vault-" + upperId + ".locked"}));

    // What the service holds is the locked form, not the plain bytes.
    auto held = service.storedFile(stored->id);
    ASSERT_TRUE(held);
    std::string lockedBytes = contentsOf(*held);
    EXPECT_EQ(lockedBytes.rfind("OVF1", 0), 0u);
    // A slice of 64 plain bytes must not turn up anywhere in the stored file.
    EXPECT_EQ(lockedBytes.find(contents.substr(1000, 64)), std::string::npos);

    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // Locking takes up the range to 0.3. The three steps after it are fixed: the row is put at
    // 0.35, the upload has ended at 0.95 and the commit at 1.0. The fourth step from the end is
    // therefore the last one of the locking.
    EXPECT_LE(steps[steps.size() - 4], 0.3);
    EXPECT_EQ(std::vector<double>(steps.end() - 3, steps.end()), (std::vector<double>{0.35, 0.95, 1.0}));
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();

    // Restored from a listed entry rather than from the one that saveFile returned, which shows
    // that the row alone holds what a restore needs.
    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    std::vector<double> back;
    std::string folder = work.mkdir("out");
    auto restored = space.restore(listed->front(), folder, [&](double f) { back.push_back(f); });
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    EXPECT_EQ(*restored, folder + "/Quarterly report.pdf");
    EXPECT_EQ(contentsOf(*restored), contents);
    ASSERT_GE(back.size(), 3u);
    // The first report comes at 0.6, and the unlocking runs from there to 1.0.
    EXPECT_EQ(back.front(), 0.6);
    EXPECT_EQ(back.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(back.begin(), back.end()));
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();

    // A second restore does not overwrite the first.
    auto again = space.restore(listed->front(), folder);
    ASSERT_TRUE(again.ok());
    // The number goes before the extension, so the second copy keeps its type.
    EXPECT_EQ(*again, folder + "/Quarterly report 2.pdf");
}

// A transfer the service holds part-way is stopped from here: the upload's
// row is never committed, so the vault lists nothing, and the restore puts
// nothing in the folder; neither leaves a temporary file or counts as a
// failure.
TEST_F(VaultSpaceTest, AStoppedTransferLeavesNothingListedNorRestored) {
    // One MiB, four times the 256 KiB at which the service holds a transfer, so the stop meets it
    // part-way in both directions.
    const std::string contents(1024 * 1024, 's');
    auto kept = space.saveFile(work.write("kept.bin", contents), std::nullopt, "");
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    const std::string folder = work.mkdir("back");
    enum class Way { upload, restore };
    for (const Way way : {Way::upload, Way::restore}) {
        SCOPED_TRACE(way == Way::upload ? "upload" : "restore");
        std::stop_source source;
        service.holdTransfersAt(256 * 1024);
        // Runs on a thread of its own because the call blocks while the service holds the
        // transfer, and this thread has to request the stop.
        auto pending = std::async(std::launch::async, [&]() -> platform::Status {
            if (way == Way::upload) {
                auto saved = space.saveFile(work.write("big.bin", contents), std::nullopt, "", {}, source.get_token());
                return saved.ok() ? platform::Status() : platform::Status(saved.error());
            }
            auto restored = space.restore(*kept, folder, {}, source.get_token());
            return restored.ok() ? platform::Status() : platform::Status(restored.error());
        });
        // Waiting for the hold makes sure that bytes are already under way; an earlier stop would
        // test only the start of the call.
        ASSERT_TRUE(service.waitForHold(10s));
        source.request_stop();
        // The result is awaited before the hold is released, so the call has to end by the stop
        // itself and not because the transfer went on.
        const platform::Status result = pending.get();
        service.releaseHold();
        EXPECT_TRUE(result.wasStopped()) << (result.ok() ? "done" : result.error().message);
        auto listed = space.list(false);
        ASSERT_TRUE(listed.ok());
        // In both rounds the listing holds just the file saved before the loop: the stopped upload
        // adds nothing and the stopped restore takes nothing away.
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ(listed->front().id, kept->id);
        EXPECT_TRUE(platform::files::names(folder).empty());
        EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
    }
}

// The temporary folder is shared with every other user: while a restore
// unlocks, nothing of it there is open to them, and the restored file is the
// user's own.
TEST_F(VaultSpaceTest, RestoredBytesAreNeverOpenToOtherUsers) {
    ::umask(022);  // the usual one, which leaves new files readable by all
    std::string contents(3 * 1024 * 1024 + 5, 'p');
    auto stored = space.saveFile(work.write("secrets.env", contents), std::nullopt, "");
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    std::vector<std::string> open;
    // Counts the entries that were looked at. Without it the test would pass if no progress step
    // fell into the unlocking or if the temporary folder were empty then.
    std::size_t looked = 0;
    auto restored = space.restore(*stored, work.mkdir("out"), [&](double f) {
        // Fractions between 0.6 and 1.0 belong to the unlocking, the time when plain bytes lie on
        // disk.
        if (f <= 0.6 || f >= 1.0) return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path())) {
            ++looked;
            // symlink_status gives the permissions of the entry itself; for a link, status would
            // give those of its target.
            auto mode = entry.symlink_status().permissions();
            if ((mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
                std::filesystem::perms::none)
                open.push_back(entry.path().string());
        }
    });

    ASSERT_TRUE(restored.ok()) << restored.error().message;
    EXPECT_GT(looked, 0u) << "the unlock was never watched";
    // open.front() is evaluated only when the check fails, and then the list has an entry, so it
    // isn't called on an empty one.
    EXPECT_TRUE(open.empty()) << open.front();
    struct stat info {};
    ASSERT_EQ(::stat(restored->c_str(), &info), 0);
    // The mask 07777 also covers the set-id and sticky bits, so the mode has to be exactly 0600.
    // With the umask of 022 an ordinary new file would come out as 0644.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(contentsOf(*restored), contents);
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
}

TEST_F(VaultSpaceTest, UntitledFileTakesItsNameAndAMissingFileSendsNothing) {
    auto stored = space.saveFile(work.write("a.txt", "x"), std::nullopt, "");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->record.title, "a.txt");

    // Counting requests before and after shows that the missing file is noticed before the service
    // hears of the save. The error keeps the system's ENOENT, so the caller can tell it from a
    // service failure.
    std::size_t before = service.requests().size();
    auto missing = space.saveFile(work / "gone.txt", std::nullopt, "");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(service.requests().size(), before);
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
}

TEST_F(VaultSpaceTest, FailedFileSavesLeaveNoTemporaryFile) {
    std::string file = work.write("b.bin", std::string(5000, 'b'));
    // The cases fail before the upload, at the commit after it, and at a commit that succeeds but
    // returns no item. A prepared answer replaces one action, and the other calls of the save
    // reach the emulator as usual.
    struct Case {
        const char* action;
        int status;
        const char* body;
        bool damaged;
    } cases[] = {
        {"put", 507, "{\"error\": \"Your vault is full.\"}", false},
        {"commit", 409, "{\"error\": \"The upload isn't complete.\"}", false},
        {"commit", 200, "{}", true},
    };
    for (const auto& c : cases) {
        service.answerNext(c.action, c.status, c.body);
        auto stored = space.saveFile(file, std::nullopt, "");
        ASSERT_FALSE(stored.ok()) << c.action;
        if (c.damaged) EXPECT_TRUE(isDamaged(stored.error())) << c.action;
        else EXPECT_EQ(serverStatus(stored), c.status) << c.action;
        EXPECT_TRUE(tempLeftovers().empty()) << leftoverText() << c.action;
    }
    // An upload refused at its address.
    service.answerNext("put", 200, json{{"upload", {{"url", service.baseURL() + "upload/x?ticket=no"}}}}.dump());
    // The put succeeds here and names an upload address whose ticket is refused, so the failure
    // falls between the two calls covered by the cases above.
    EXPECT_FALSE(space.saveFile(file, std::nullopt, "").ok());
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
}

TEST_F(VaultSpaceTest, AlreadyLockedFileIsSentWithItsChecksum) {
    std::string plain = work.write("c.txt", "already locked");
    std::string locked = work / "c.locked";
    std::string id = newId();
    SymmetricKey itemKey = SymmetricKey::random();
    // The id and key used for locking have to be the ones passed to sendLocked, because the locked
    // file is bound to both.
    ASSERT_TRUE(VaultCrypto::lockFile(plain, locked, id, itemKey).ok());
    VaultRecord record(VaultRecord::Kind::file, "c", std::vector<VaultRecord::Field>{}, "",
                       VaultRecord::FileInfo{"c.txt", 14});
    // The checksum is taken over the locked bytes, which are what the service receives and can
    // compare; it never sees the plain ones.
    std::string sha = hexSha256(locked);
    auto sent = space.sendLocked(locked, id, itemKey, record, sha);
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/put")->body)["sha256"], sha);
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/commit")->body)["sha256"], sha);
    EXPECT_EQ(sent->record, record);
    EXPECT_TRUE(platform::files::exists(locked));  // the caller's file stays

    // fetchLocked hands over a file that is still locked, and the caller has to delete it, as the
    // line after the comparison does.
    auto fetched = space.fetchLocked(*sent);
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(contentsOf(*fetched), contentsOf(locked));
    std::remove(fetched->c_str());

    // A new id needs a newly locked file. The checksum sent with it doesn't match the contents,
    // and the service refuses with 409.
    std::string other = newId();
    ASSERT_TRUE(VaultCrypto::lockFile(plain, locked, other, itemKey).ok());
    EXPECT_EQ(serverStatus(space.sendLocked(locked, other, itemKey, record, std::string(64, '0'))), 409);

    std::size_t before = service.requests().size();
    auto missing = space.sendLocked(work / "none.locked", newId(), itemKey, record, sha);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(VaultSpaceTest, RestoresThatFailLeaveNothingBehind) {
    auto stored = space.saveFile(work.write("d.txt", "twelve bytes"), std::nullopt, "");
    ASSERT_TRUE(stored.ok());
    std::string folder = work.mkdir("restore");

    // Without file info there is no name or size to restore to, so the restore fails before it
    // sends a request.
    VaultEntry noInfo = *stored;
    noInfo.record.file.reset();
    std::size_t before = service.requests().size();
    EXPECT_TRUE(failsDamaged(space.restore(noInfo, folder)));
    EXPECT_EQ(service.requests().size(), before);

    VaultEntry wrongSize = *stored;
    // The text has 12 bytes and the record now claims 13. The file downloads and unlocks with the
    // right key, so only the comparison of sizes can refuse it.
    wrongSize.record.file->size = 13;
    EXPECT_TRUE(failsDamaged(space.restore(wrongSize, folder)));

    VaultEntry wrongKey = *stored;
    // The download works as before and the failure comes at the unlocking, after the locked file
    // has reached the temporary folder, so that file has to be cleaned up too.
    wrongKey.key = SymmetricKey::random();
    EXPECT_TRUE(failsDamaged(space.restore(wrongKey, folder)));

    service.answerNext("download", 404, "{\"error\": \"No such item.\"}");
    EXPECT_EQ(serverStatus(space.restore(*stored, folder)), 404);

    EXPECT_TRUE(platform::files::names(folder).empty());
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();

    // A target folder that does not exist: the move fails, the plain file goes.
    auto nowhere = space.restore(*stored, work / "missing");
    ASSERT_FALSE(nowhere.ok());
    // The error comes from the file system and isn't turned into a vault error, so it doesn't look
    // as if the stored copy were damaged.
    EXPECT_FALSE(vaultError(nowhere.error()));
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
}

TEST_F(VaultSpaceTest, SourceThatCannotBeLockedSendsNothing) {
    std::size_t before = service.requests().size();
    // A folder can be opened by path but not locked as a file. The save fails at the locking,
    // before any request.
    EXPECT_FALSE(space.saveFile(work.mkdir("a folder"), std::nullopt, "").ok());
    EXPECT_EQ(service.requests().size(), before);
    EXPECT_TRUE(tempLeftovers().empty()) << leftoverText();
}

// ---- The vault's trash -------------------------------------------------------------

TEST_F(VaultSpaceTest, TrashRestoreAndPurge) {
    auto kept = space.save(note("kept"));
    auto gone = space.save(note("gone"));
    ASSERT_TRUE(kept.ok() && gone.ok());

    // The same entry, as it was returned by the save, serves for trash, untrash and purge; it
    // needn't be listed again in between.
    ASSERT_TRUE(space.trash(*gone).ok());
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/trash")->body)["id"], gone->id);
    EXPECT_EQ(titles(*space.list(false)), (std::vector<std::string>{"kept"}));
    auto all = space.list(true);
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 2u);
    // Both rows are still there, and only the trashed one has a date in trashed.
    for (const auto& e : *all) EXPECT_EQ(e.trashed.has_value(), e.record.title == "gone");

    ASSERT_TRUE(space.untrash(*gone).ok());
    EXPECT_EQ(space.list(false)->size(), 2u);

    // The item has just been taken out of the trash, so purging doesn't need it to be trashed
    // first. It is then gone from the listing with the trash as well, and a second purge gets 404.
    ASSERT_TRUE(space.purge(*gone).ok());
    EXPECT_EQ(titles(*space.list(true)), (std::vector<std::string>{"kept"}));
    auto again = space.purge(*gone);
    ASSERT_FALSE(again.ok());
    auto error = vaultError(again.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 404);
}

// ---- Usage and people -------------------------------------------------------------

TEST_F(VaultSpaceTest, UsageComesFromTheMeAnswer) {
    // One file and one record, so a count that mixed up the two kinds or added them together would
    // show 2 or 0.
    ASSERT_TRUE(space.saveFile(work.write("e.txt", "12345"), std::nullopt, "").ok());
    ASSERT_TRUE(space.save(note("n")).ok());
    auto usage = space.usage();
    ASSERT_TRUE(usage.ok()) << usage.error().message;
    EXPECT_EQ(usage->records, 1);
    EXPECT_EQ(usage->files, 1);
    service.answerNext("me", 200, "{}");
    EXPECT_EQ(*space.usage(), VaultUsage(json::object()));
}

TEST(VaultUsageTest, ReadsTheTableAndTakesDefaults) {
    VaultUsage empty(json::object());
    EXPECT_EQ(empty.plan, "free");
    EXPECT_EQ(empty.planName, "Ostrel Vault Free");
    EXPECT_EQ(empty.records + empty.files + empty.trashed, 0);
    EXPECT_EQ(empty.macTrashDays, 90);
    EXPECT_EQ(empty.free(), 0);
    EXPECT_EQ(empty.fraction(), 0);
    // The values from an empty answer equal those of the plain constructor, so a caller can
    // compare against defaults built either way.
    EXPECT_EQ(empty, VaultUsage("free", "Ostrel Vault Free", 0, 0, 0, false));

    // Byte figures with a fraction are cut: 1000.7 becomes 1000 and 50.5 becomes 50. Free is then
    // 1000 - 250 = 750 and the fraction 250 / 1000 = 0.25.
    VaultUsage full(json::parse(R"({"plan": "plus", "planName": "Plus", "quota": 1000.7, "used": 250,
        "records": 3, "files": 2, "trashed": 1, "byApp": {"zoru": 200, "vault": 50.5},
        "macTrash": {"bytes": 99, "unlimited": true, "days": 30}})"));
    EXPECT_EQ(full.plan, "plus");
    EXPECT_EQ(full.quota, 1000);
    EXPECT_EQ(full.used, 250);
    EXPECT_EQ(full.byApp, (std::map<std::string, std::int64_t>{{"zoru", 200}, {"vault", 50}}));
    EXPECT_EQ(full.macTrash, 99);
    EXPECT_TRUE(full.macTrashUnlimited);
    EXPECT_EQ(full.macTrashDays, 30);
    EXPECT_EQ(full.free(), 750);
    EXPECT_DOUBLE_EQ(full.fraction(), 0.25);

    VaultUsage odd(json::parse(R"({"plan": 4, "records": 2.5, "byApp": {"zoru": 1, "x": "many"},
        "macTrash": 7, "quota": 10, "used": 40})"));
    EXPECT_EQ(odd.plan, "free");
    // A count of 2.5 is refused and becomes 0, while the byte figures above are cut. One value
    // that isn't a number empties the whole byApp table, so the good entry for zoru goes too.
    EXPECT_EQ(odd.records, 0);
    EXPECT_TRUE(odd.byApp.empty());
    EXPECT_EQ(odd.macTrashDays, 90);
    // With 40 used of 10, the free space stops at 0 instead of going to -30, and the fraction
    // stops at 1.0 instead of 4.
    EXPECT_EQ(odd.free(), 0);
    EXPECT_EQ(odd.fraction(), 1.0);
    // The largest quota minus -5 would overflow a signed 64-bit number, which C++ leaves
    // undefined, so the result stays at the limit. The line below is the same at the other end,
    // where the answer is 0.
    EXPECT_EQ(VaultUsage("free", "Free", INT64_MAX, -5, 0, false).free(), INT64_MAX);
    EXPECT_EQ(VaultUsage("free", "Free", INT64_MIN, 5, 0, false).free(), 0);
}

TEST(VaultPersonTest, ReadsTheObjectAndComparesByIdAndAgreementKey) {
    auto agree = VaultCrypto::X25519PrivateKey::generate().publicKey();
    std::string sign = VaultCrypto::base64Encode(VaultCrypto::randomBytes(32));
    json object = {{"id", "u1"}, {"email", "a@example.com"},
                   {"publicKeys", {{"agree", VaultCrypto::base64Encode(agree.raw)}, {"sign", sign}}}};
    auto person = VaultPerson::from(&object);
    ASSERT_TRUE(person);
    // The safety words come from both public keys, so a change of either one can be noticed by
    // people who compare them.
    EXPECT_EQ(person->email, "a@example.com");
    EXPECT_EQ(person->safetyWords(), SafetyWords::words(agree.raw, person->sign));

    // The address and the signing key change while the id and the agreement key stay, and the two
    // still count as the same person. A caller that cares about the signing key has to compare it
    // separately.
    json moved = object;
    moved["email"] = "b@example.com";
    moved["publicKeys"]["sign"] = VaultCrypto::base64Encode(VaultCrypto::randomBytes(32));
    EXPECT_TRUE(*VaultPerson::from(&moved) == *person);
    json otherKey = object;
    otherKey["publicKeys"]["agree"] = VaultCrypto::base64Encode(VaultCrypto::X25519PrivateKey::generate().publicKey().raw);
    EXPECT_FALSE(*VaultPerson::from(&otherKey) == *person);

    EXPECT_FALSE(VaultPerson::from(nullptr));
    // update replaces one field of the good object at a time with a value of the wrong type, so
    // each refusal can be traced to that field.
    for (auto broken : {json{{"id", 1}}, json{{"email", nullptr}}, json{{"publicKeys", "x"}}}) {
        json bad = object;
        bad.update(broken);
        EXPECT_FALSE(VaultPerson::from(&bad)) << broken.dump();
    }
    // An X25519 public key has 32 bytes; 31 valid Base64-decoded bytes must still be refused.
    json shortKey = object;
    shortKey["publicKeys"]["agree"] = VaultCrypto::base64Encode(VaultCrypto::randomBytes(31));
    EXPECT_FALSE(VaultPerson::from(&shortKey));
    json badBase64 = object;
    badBase64["publicKeys"]["sign"] = "***";
    EXPECT_FALSE(VaultPerson::from(&badBase64));
}

// ---- Names -----------------------------------------------------------------------

TEST(VaultFilesTest, SafeNames) {
    // Slashes and colons become hyphens and white space at the ends goes. What is left empty, or
    // starts with a dot, gets "Restored file" in front: "../x" becomes "..-x" and then "Restored
    // file..-x", which neither climbs out of the folder nor is hidden.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b:c", "a-b-c"},   {"   ", "Restored file"},        {"", "Restored file"},
        {".env", "Restored file.env"}, {" \n report.pdf \t", "report.pdf"}, {"../x", "Restored file..-x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(VaultFiles::safeName(c.in), c.out) << c.in;
}

TEST(VaultFilesTest, FreeNamesIgnoreCase) {
    TempDir folder;
    // "report.pdf" is taken by Report.PDF and "report 2.pdf" exists, so the search goes on to 3.
    // The number stands before the last extension only, which gives "archive.tar 2.gz".
    folder.write("Report.PDF");
    folder.write("report 2.pdf");
    folder.write("notes");
    folder.write("archive.tar.gz");
    struct Case {
        const char* name;
        const char* free;
    } cases[] = {
        {"report.pdf", "report 3.pdf"}, {"notes", "notes 2"}, {"archive.tar.gz", "archive.tar 2.gz"},
        {"new.txt", "new.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(VaultFiles::freeName(c.name, folder.path()), folder / c.free) << c.name;
    // In a folder that doesn't exist nothing is taken, so the name comes back unchanged and no
    // error is raised here.
    EXPECT_EQ(VaultFiles::freeName("x.txt", folder / "missing"), folder / "missing/x.txt");
}

// ---- Secrets stay out of sight ---------------------------------------------------

TEST_F(VaultSpaceTest, KeysAndTokenAreNeverPrinted) {
    auto saved = space.save(note("secret"));
    ASSERT_TRUE(saved.ok());
    std::string keyText = VaultCrypto::base64Encode(spaceKey.view());
    std::string itemKeyText = VaultCrypto::base64Encode(saved->key.view());
    std::string shown = ::testing::PrintToString(space) + ::testing::PrintToString(*saved);
    // Finding the space's name proves that something was printed; without this check, empty output
    // would pass the searches below.
    EXPECT_NE(shown.find("zoru"), std::string::npos);
    for (const std::string& secret : {std::string(token), keyText, itemKeyText})
        EXPECT_EQ(shown.find(secret), std::string::npos);

    // Signing-in failures are the errors most likely to be shown together with the request, so the
    // message is searched for the token too.
    service.answerNext("items", 401, "{\"error\": \"Sign in again.\"}");
    auto refused = space.list(false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message.find(token), std::string::npos);
}

}  // namespace

namespace {

// The connection and the sync engine hold the same space and call it at once.
TEST_F(VaultSpaceTest, OneSpaceServesTwoThreadsAtOnce) {
    // The two threads save different items, so no version conflict can arise and a failed save
    // points to the shared space. The listing inside a thread only has to succeed, since its
    // length depends on how far the other thread has got.
    auto saveSome = [&](const std::string& prefix) {
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(space.save(note(prefix + std::to_string(i))).ok());
        EXPECT_TRUE(space.list(false).ok());
    };
    std::thread first(saveSome, "a"), second(saveSome, "b");
    first.join();
    second.join();
    // Listed after both joins, when the count is settled: 2 threads with 5 saves each make 10.
    auto listed = space.list(false);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->size(), 10u);
}

}  // namespace
