/*
 * Drives a VaultAPI client against an emulated vault service and checks both ends: what the client
 * returns, and what the emulator recorded of the request. A fixture shares one emulator, client,
 * temporary folder and space key within a test. Records are sealed before they go up with "put"
 * and opened again from the rows "items" gives back. Files take a longer path: lock, put, upload,
 * commit, then download and unlock. Failures come back as platform errors, which the tests turn
 * into VaultError values to compare code and wording.
 */
#include "vault/VaultAPI.h"

#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/SignedTransfer.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/VaultRecord.h"
#include "vault/crypto/VaultCrypto.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <future>
#include <set>
#include <thread>

namespace {

using nlohmann::json;
using testing_support::TempDir;
using testing_support::ScopedTmpdir;
using testing_support::VaultServiceEmulator;
using namespace std::chrono_literals;

// Given to both the emulator and the fixture's client, so calls through that client are
// authorised.
constexpr const char* token = "tok-3f9a-very-secret";
// Expected for a 503 whatever its body says, and for a 404 whose body has no "error" key.
constexpr const char* comingSoon = "Ostrel Vault is coming soon.";
// Expected when a failing answer has no usable error text, such as a null or a number under
// "error".
constexpr const char* wentWrong = "Something went wrong. Try again.";

// Recovers the VaultError carried inside a platform error. The check is EXPECT rather than ASSERT
// because ASSERT can't be used in a function that returns a value; a foreign error is therefore
// recorded as a failure and damaged() stands in for it.
VaultError vaultError(const platform::Error& error) {
    std::optional<VaultError> found = VaultError::from(error);
    EXPECT_TRUE(found) << error.message;
    return found.value_or(VaultError::damaged());
}


// Names come in the order readdir gives them, unsorted. A folder that can't be opened yields an
// empty list, just like an empty one.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Reads in binary so that locked bytes arrive unaltered. A file that can't be opened reads as
// empty text.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One spelling of the id is used in the request body, the labels and the transfer paths the tests
// look up.
std::string lowerId() { return VaultLabels::lowerAscii(platform::newUUID()); }

// Member order matters here: the client needs the emulator's address and the timeouts, and the
// temporary-folder override needs the folder's path, so those are declared first. Destruction runs
// the other way, so the client goes before the emulator it talks to.
class VaultAPITest : public ::testing::Test {
protected:
    VaultServiceEmulator service{token};
    TempDir tmp{"oz-vault-tmp-"};
    ScopedTmpdir tmpdir{tmp.path()};
    // Kept as a member so that tests building a client of their own use the same short limits.
    VaultAPI::Timeouts quick{2s, 2s};
    VaultAPI api{service.baseURL(), "zoru", token, quick};
    // Made anew for each test; openRow can open only rows whose item key was sealed with this same
    // key.
    VaultCrypto::SymmetricKey spaceKey = VaultCrypto::SymmetricKey::random();

    // A record row sealed the way the vault space seals it.
    json lockedBody(const VaultRecord& record, const std::string& id, const VaultCrypto::SymmetricKey& itemKey) {
        // Two layers: the item key seals the record, and the space key seals the item key. Both
        // labels are built from the id, so openRow must use the row's own id to open them. An
        // unset travelSafe goes out as false. Callers still have to add the type and a version or
        // size.
        return {{"id", id},
                {"space", "zoru"},
                {"data", VaultCrypto::seal(VaultCrypto::viewOf(record.encoded()), itemKey, VaultLabels::itemBodyLabel(id))},
                {"key", VaultCrypto::sealKey(itemKey, spaceKey, VaultLabels::itemKeyLabel(id))},
                {"travel", record.travelSafe.value_or(false)}};
    }

    // Reverses lockedBody from the outside in: the key box has to be opened first, since it holds
    // the key for the data. A record that can't be decoded gives a placeholder note, so the
    // caller's comparison has something to look at.
    VaultRecord openRow(const json& row) {
        const std::string id = row.at("id");
        auto itemKey = VaultCrypto::openKey(row.at("key").get<std::string>(), spaceKey, VaultLabels::itemKeyLabel(id));
        EXPECT_TRUE(itemKey.ok());
        auto bytes = VaultCrypto::open(row.at("data").get<std::string>(), *itemKey, VaultLabels::itemBodyLabel(id));
        EXPECT_TRUE(bytes.ok());
        auto record = VaultRecord::decode(std::string(bytes->begin(), bytes->end()));
        EXPECT_TRUE(record.ok());
        return record.ok() ? *record : VaultRecord(VaultRecord::Kind::note, "unreadable", std::nullopt);
    }

    // A failed call is recorded as a test failure and read as an empty list; an answer without
    // "items" also gives an empty list.
    json listed() {
        auto answer = api.call("items");
        EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
        return answer.ok() ? answer->value("items", json::array()) : json::array();
    }

    // The temporary folder also holds files the tests write themselves, so only names that start
    // with the download prefix count.
    std::vector<std::string> downloadsLeft() {
        std::vector<std::string> left;
        for (const std::string& name : namesIn(tmp.path())) {
            if (name.rfind("ostrel-vault-", 0) == 0) left.push_back(name);
        }
        return left;
    }
};

TEST_F(VaultAPITest, ActionCarriesCommonKeysJsonTypeAndBearerToken) {
    // The caller's own "app" and "from" are passed on purpose: the client must overwrite them with
    // its fixed values, while "since" goes through unchanged.
    auto answer = api.call("items", json{{"since", "2024-01-01T00:00:00.000Z"}, {"app", "other"}, {"from", "me"}});
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_TRUE(answer->at("items").is_array());
    EXPECT_TRUE(answer->at("now").is_string());

    auto seen = service.lastRequest("/api/vault/items");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->headers["content-type"], "application/json");
    EXPECT_EQ(seen->headers["authorization"], std::string("Bearer ") + token);
    json sent = json::parse(seen->body);
    // Comparing the whole object also catches an extra key that a check of single keys would miss.
    EXPECT_EQ(sent, (json{{"since", "2024-01-01T00:00:00.000Z"}, {"app", "vault"}, {"from", "zoru"}}));
}

TEST_F(VaultAPITest, WithoutTokenNoAuthorizationHeaderAndTheServiceRefuses) {
    // With no token the header must be missing altogether, not sent with an empty value.
    VaultAPI anonymous(service.baseURL(), "zoru", std::nullopt, quick);
    auto answer = anonymous.call("me");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(vaultError(answer.error()), VaultError::server(401, "Your vault session has ended. Connect again."));
    // The request did reach the emulator, so the 401 is the service's refusal and not a check made
    // in the client.
    auto seen = service.lastRequest("/api/vault/me");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headers.count("authorization"), 0u);
}

TEST_F(VaultAPITest, BaseAddressWithAPathKeepsIt) {
    // Nothing is put between the two texts, so this relies on baseURL() ending in a slash. The
    // action path is then added after the base path, giving /v2/api/vault/me.
    VaultAPI nested(service.baseURL() + "v2", "zoru", token, quick);
    (void)nested.call("me");
    // Only the path asked for matters; the answer to the call is dropped.
    EXPECT_TRUE(service.lastRequest("/v2/api/vault/me"));
}

TEST_F(VaultAPITest, StatusRulesOfAnAnswer) {
    struct Case {
        int status;
        std::string body;
        std::optional<VaultError> error;  // none: success
    };
    // The rows pin the order of the rules. Only 200 is a success, so 201 and 204 fail even with a
    // harmless body. 503 wins over any error text. A 404 shows the service's text if "error" is a
    // string, "coming soon" if the key is absent or the body isn't JSON, and the general sentence
    // if the key is there but null.
    const std::vector<Case> cases = {
        {503, R"({"error":"Down for maintenance"})", VaultError::server(503, comingSoon)},
        {404, "{}", VaultError::server(404, comingSoon)},
        {404, "not json", VaultError::server(404, comingSoon)},
        {404, R"({"message":"x"})", VaultError::server(404, comingSoon)},
        {404, R"({"error":"No such item."})", VaultError::server(404, "No such item.")},
        {404, R"({"error":null})", VaultError::server(404, wentWrong)},
        {500, R"({"error":7})", VaultError::server(500, wentWrong)},
        {500, "", VaultError::server(500, wentWrong)},
        {409, R"({"error":"Changed elsewhere."})", VaultError::server(409, "Changed elsewhere.")},
        {201, R"({"item":{}})", VaultError::server(201, wentWrong)},
        {204, "", VaultError::server(204, wentWrong)},
        {401, R"({"error":"Connect again."})", VaultError::server(401, "Connect again.")},
        {200, "[1,2]", std::nullopt},
        {200, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // The prepared answer is for the next "purge" call, so it has to be set up again before
        // each one.
        service.answerNext("purge", c.status, c.body);
        auto answer = api.call("purge", json{{"id", lowerId()}});
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        if (c.error) {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(vaultError(answer.error()), *c.error);
            // The platform error's message must be the same sentence the VaultError itself
            // describes, since that is what callers can show.
            EXPECT_EQ(answer.error().message, c.error->description());
        } else {
            ASSERT_TRUE(answer.ok());
            // A 200 whose body is empty or not an object still counts as success and reads as an
            // empty object.
            EXPECT_EQ(*answer, json::object());
        }
    }
}

// An answer is held whole before it is read: one longer than any the service
// hands out is cut off there and is a bad answer, its length declared or not.
TEST_F(VaultAPITest, AnAnswerPastTheLimitIsABadAnswer) {
    // The rows lie on both sides of the limit, and row.taken says whether the client should accept
    // that length.
    for (const auto& row : testing_support::answersAround(platform::transfer::maxActionAnswerBytes)) {
        SCOPED_TRACE(row.name);
        service.answerNextLong("items", row.answer);
        auto answer = api.call("items");
        if (row.taken) {
            ASSERT_TRUE(answer.ok()) << answer.error().message;
            // The text around the padding, {"pad":""}, takes 10 bytes, so an answer of 100 bytes
            // would hold 90 bytes of padding.
            EXPECT_EQ((*answer)["pad"].get_ref<const std::string&>().size(), row.answer.bytes - 10);
        } else {
            ASSERT_FALSE(answer.ok());
            // Code 0 is no HTTP status: it marks an answer that could not be used, whatever status
            // came with it.
            EXPECT_EQ(vaultError(answer.error()), VaultError::server(0, "Bad answer."));
        }
    }
}

TEST_F(VaultAPITest, RecordSavedListedReplacedTrashedRestoredAndPurged) {
    const std::string id = lowerId();
    const auto itemKey = VaultCrypto::SymmetricKey::random();
    VaultRecord record(VaultRecord::Kind::login, "Mail", std::nullopt);
    // The record was made without a field list, so this relies on a login record starting out with
    // at least three fields.
    record.fields[2].value = "hunter2";

    json body = lockedBody(record, id, itemKey);
    body["type"] = "record";
    // Version 0 says the item is new; the service stores it as version 1.
    body["version"] = 0;
    auto saved = api.call("put", body);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_EQ(saved->at("item").at("version"), 1);

    json rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["from"], "zoru");
    EXPECT_EQ(openRow(rows[0]), record);

    // Replacing needs the version last seen; a stale one is a conflict.
    record.notes = "changed";
    body = lockedBody(record, id, itemKey);
    body["type"] = "record";
    // The version sent is the one last seen, not the one wanted. The first put matches the stored
    // 1 and moves the item on, so the same body sent a second time is out of date and gets a 409.
    body["version"] = 1;
    ASSERT_TRUE(api.call("put", body).ok());
    auto stale = api.call("put", body);
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(vaultError(stale.error()), VaultError::server(409, "This item was changed elsewhere."));
    EXPECT_EQ(openRow(listed()[0]).notes, "changed");

    ASSERT_TRUE(api.call("trash", json{{"id", id}}).ok());
    // A trashed item stays in the list with a text under "trashed". Restoring removes the key
    // altogether, and only purging removes the row.
    EXPECT_TRUE(listed()[0]["trashed"].is_string());
    ASSERT_TRUE(api.call("restore", json{{"id", id}}).ok());
    EXPECT_FALSE(listed()[0].contains("trashed"));
    ASSERT_TRUE(api.call("purge", json{{"id", id}}).ok());
    EXPECT_TRUE(listed().empty());

    // After a purge the id is unknown, and the 404 carries the service's own sentence instead of
    // "coming soon".
    auto gone = api.call("trash", json{{"id", id}});
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(vaultError(gone.error()), VaultError::server(404, "No such item."));
}

TEST_F(VaultAPITest, LockedFileTravelsUpAndDownStreamedAndUnlocksToTheSameBytes) {
    // Bigger than two locked-file pieces and many transfer pieces.
    std::string plain(9 * 1024 * 1024 + 12345, '\0');
    // Each byte is worked out from its index, so the contents are the same on every run: index 0
    // gives 0, and index 1 gives 2654435761 >> 13 = 324027, whose low byte is 0xbb.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = char((i * 2654435761u) >> 13);
    const std::string source = tmp.write("report.pdf", plain);
    const std::string id = lowerId();
    const auto itemKey = VaultCrypto::SymmetricKey::random();
    const std::string locked = tmp / "report.locked";
    ASSERT_TRUE(VaultCrypto::lockFile(source, locked, id, itemKey).ok());
    // 9449529 plain bytes make three pieces, so the locked size is 4 + 9449529 + 3 * 28 = 9449617.
    const std::uint64_t lockedSize = VaultCrypto::lockedSize(plain.size());

    VaultRecord record(VaultRecord::Kind::file, "report.pdf", std::vector<VaultRecord::Field>{}, "",
                       VaultRecord::FileInfo{"report.pdf", std::int64_t(plain.size())});
    json body = lockedBody(record, id, itemKey);
    body["type"] = "file";
    // The service is told the locked size, which is what it will receive; the plain size travels
    // only inside the sealed record.
    body["size"] = lockedSize;
    // The order is fixed: put answers with the upload details, upload sends the bytes there, and
    // commit makes the service check and keep them.
    auto put = api.call("put", body);
    ASSERT_TRUE(put.ok()) << put.error().message;
    ASSERT_TRUE(api.upload(locked, put->at("upload")).ok());
    const std::string lockedBytes = contentsOf(locked);
    auto committed = api.call("commit", json{{"id", id}});
    ASSERT_TRUE(committed.ok()) << committed.error().message;
    EXPECT_EQ(committed->at("item").at("size"), lockedSize);
    EXPECT_EQ(contentsOf(*service.storedFile(id)), lockedBytes);

    auto upload = service.lastRequest("/upload/" + id);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->method, "PUT");
    EXPECT_EQ(upload->bodySize, lockedSize);
    EXPECT_EQ(upload->headers["content-type"], "application/octet-stream");
    // The bearer token belongs to vault actions only; neither the upload nor the download may
    // carry it.
    EXPECT_EQ(upload->headers.count("authorization"), 0u);

    // The action gives only an address. Fetching it is a second step, which writes to a new
    // temporary file and returns its path.
    auto address = api.call("download", json{{"id", id}});
    ASSERT_TRUE(address.ok());
    auto fetched = api.download(address->at("url").get<std::string>());
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    EXPECT_EQ(platform::files::parent(*fetched), tmp.path());
    const std::string name = platform::files::lastComponent(*fetched);
    EXPECT_EQ(name.rfind("ostrel-vault-", 0), 0u);
    // The prefix "ostrel-vault-" is 13 characters long, so the rest of the name has to be the UUID
    // alone.
    EXPECT_TRUE(platform::isUUID(name.substr(13)));
    EXPECT_EQ(name.substr(13).find_first_of("abcdef"), std::string::npos);  // upper-case UUID text
    EXPECT_EQ(downloadsLeft(), std::vector<std::string>{name});  // the caller's to delete
    auto download = service.lastRequest("/files/" + id);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->headers.count("authorization"), 0u);

    const std::string restored = tmp / "restored.pdf";
    ASSERT_TRUE(VaultCrypto::unlockFile(*fetched, restored, id, itemKey).ok());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two texts of 9 MiB.
    EXPECT_TRUE(contentsOf(restored) == plain);
}

TEST_F(VaultAPITest, CommitWithAWrongChecksumIsRefused) {
    const std::string id = lowerId();
    const std::string file = tmp.write("x.locked", "locked bytes");
    json body = lockedBody(VaultRecord(VaultRecord::Kind::file, "x", std::vector<VaultRecord::Field>{}), id,
                           VaultCrypto::SymmetricKey::random());
    body["type"] = "file";
    // "locked bytes" is exactly 12 bytes long, so the size agrees and only the checksum can cause
    // the refusal.
    body["size"] = 12;
    auto put = api.call("put", body);
    ASSERT_TRUE(put.ok());
    ASSERT_TRUE(api.upload(file, put->at("upload")).ok());
    // The checksum is optional in a commit; when given, it has the shape of SHA-256 in hex, 64
    // digits.
    auto commit = api.call("commit", json{{"id", id}, {"sha256", std::string(64, '0')}});
    ASSERT_FALSE(commit.ok());
    EXPECT_EQ(vaultError(commit.error()), VaultError::server(409, "The uploaded file doesn't match."));
}

TEST_F(VaultAPITest, BodyThatIsNotJSONFailsBeforeAnythingIsSent) {
    // These two bytes are not valid UTF-8, so the JSON writer refuses the text. The call must hand
    // that back as an error instead of letting the exception out.
    auto answer = api.call("put", json{{"data", std::string("\xff\xfe")}});
    ASSERT_FALSE(answer.ok());
    EXPECT_FALSE(VaultError::from(answer.error()));  // the writer's failure, not the service's
    EXPECT_FALSE(answer.error().message.empty());
    EXPECT_FALSE(service.lastRequest("/api/vault/put"));
}

TEST_F(VaultAPITest, OneClientServesOverlappingRequests) {
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 8; ++i) {
        // launch::async makes each call run on its own thread, so the eight requests really can
        // overlap on the one client. Each uses its own id and item key.
        results.push_back(std::async(std::launch::async, [this, i] {
            const std::string id = lowerId();
            json body = lockedBody(VaultRecord(VaultRecord::Kind::note, "n" + std::to_string(i), std::nullopt), id,
                                   VaultCrypto::SymmetricKey::random());
            body["type"] = "record";
            body["version"] = 0;
            auto saved = api.call("put", body);
            // A failure returns its message in place of the id. Equal messages fall together in
            // the set below, so the count drops under eight.
            return saved.ok() ? saved->at("item").at("id").get<std::string>() : saved.error().message;
        }));
    }
    std::set<std::string> ids;
    // get() waits for each save, so the list is read only after all eight have ended.
    for (auto& result : results) ids.insert(result.get());
    EXPECT_EQ(ids.size(), 8u);
    std::set<std::string> titles;
    // Opening a row needs its key, data and id to belong together, so this also shows that no
    // request's body got mixed with another's.
    for (const json& row : listed()) titles.insert(openRow(row).title);
    EXPECT_EQ(titles, (std::set<std::string>{"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"}));
}

}  // namespace
