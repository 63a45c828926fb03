// The vault repository store against the loopback service: names and keys,
// sealed listings, chains with the records cache and the lean fetch, pushed
// changes with locked files, and the failures a user meets.

#include "versions/store/VaultGit.h"

#include "platform/Ids.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/ToolSecrets.h"
#include "../VaultTestSupport.h"
#include "ToolTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <stop_token>

namespace {

using nlohmann::json;
using tool_tests::VaultTest;

const std::string kBadAnswer = "Bad answer from the server.";

// A file that can't be opened reads as an empty string, just like an empty file.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Ids are lowered because the store hands them back in lower case, and the tests compare them as
// text.
std::string lowerId() { return VaultLabels::lowerAscii(platform::newUUID()); }

// Keeps the order of the listing, so comparing the result also checks the sorting.
std::vector<std::string> namesOf(const std::vector<Repository>& repositories) {
    std::vector<std::string> out;
    for (const auto& repository : repositories) out.push_back(repository.name);
    return out;
}

class VaultGitTest : public VaultTest {
protected:
    // On failure the test is marked failed but goes on with an empty Repository, so a caller that
    // needs a real one will show further failures after the first.
    Repository make(const std::string& name) {
        auto made = vault.create(name);
        EXPECT_TRUE(made) << (made ? "" : made.error().message);
        return made ? *made : Repository{};
    }

    // A change without a file, expecting the repository's current tip.
    std::string pushRecord(const Repository& repository, const std::string& meta) {
        // The tip is asked for each time because a push doesn't update the caller's Repository.
        // Two calls with the same value therefore still chain: the first expects no tip, the
        // second expects the first change's id.
        auto chain = vault.chain(repository);
        EXPECT_TRUE(chain);
        auto id = vault.push(repository, std::nullopt, meta, chain ? chain->repository.tip : std::nullopt, "snapshot");
        EXPECT_TRUE(id) << (id ? "" : id.error().message);
        return id ? *id : std::string();
    }

    // An entry as another vault client would make it, under `key`.
    json entry(const std::string& name, const VaultCrypto::SymmetricKey& grantKey) {
        // The id is part of both labels below, so the sealed name and key open only together with
        // this id.
        const std::string id = lowerId();
        // There are two layers: the grant's key seals the repository's key, and the repository's
        // key seals the name. A reader opens them in that order, so a wrong grant key already
        // stops at the first.
        auto repositoryKey = VaultCrypto::SymmetricKey::random();
        return {{"id", id},
                {"name", VaultCrypto::seal(VaultCrypto::viewOf(name), repositoryKey, VaultLabels::repositoryNameLabel(id))},
                {"key", VaultCrypto::sealKey(repositoryKey, grantKey, VaultLabels::repositoryKeyLabel(id))}};
    }
};

TEST(VaultGitNames, CleanNamesAndKeys) {
    struct Row {
        std::string typed, clean;
    };
    const std::vector<Row> rows = {
        {"  ostrel::team%2Fapp.GIT  ", "team-app"},
        {"ostrel://ostrel::x", "x"},
        {"ostrel://Team/App.git/", "Team-App"},
        {"OSTREL://Shop", "Shop"},
        {"ostrel::ostrel://x", "ostrel:--x"},  // each prefix is dropped once, in its order
        {"100%", "100%"},              // not percent-encoding: kept as typed
        {"a%FFb", "a%FFb"},            // decodes to bytes that are not UTF-8: kept
        {"\u00a0\u2028Notes\t\n", "Notes"},
        {"\u3000Notes\u2029\u0085", "Notes"},       // ideographic space, paragraph separator, NEL
        {"\u200bNotes\u200b", "\u200bNotes\u200b"},  // a zero-width space is a format character, not a blank
        {"///deep/in/side///", "deep-in-side"},
        {"app.git.git", "app.git"},
        {"   ", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(VaultGit::cleanName(row.typed), row.clean);
    }
    // The key decides whether two names count as the same: letters are lowered, beyond ASCII too,
    // and spaces and underscores become dashes. A dot is left alone, so "my.app" and "my-app" can
    // exist side by side.
    EXPECT_EQ(VaultGit::key("My App"), "my-app");
    EXPECT_EQ(VaultGit::key("my_app"), "my-app");
    EXPECT_EQ(VaultGit::key("MY-APP"), "my-app");
    EXPECT_EQ(VaultGit::key("ÜBER Café"), "über-café");
    EXPECT_EQ(VaultGit::key("\u0130ZM\u0130R"), "i\u0307zmi\u0307r");  // root locale: no Turkish rules
    EXPECT_NE(VaultGit::key("my.app"), VaultGit::key("my-app"));
}

TEST_F(VaultGitTest, CreatedRepositoriesListWithTheirNameAndKeyWhileTheServiceSeesNeither) {
    Repository made = make("ostrel://Shop Front.git");
    EXPECT_EQ(made.name, "Shop Front");
    // A repository has no tip until its first change is pushed.
    EXPECT_FALSE(made.tip);
    EXPECT_FALSE(made.trashed);
    EXPECT_EQ(made.label(), VaultLabels::lowerAscii(made.id));

    // The request body is all the service learns about the name, so the checks read it there and
    // not from the store's own answer.
    auto sent = json::parse(service.lastRequest("/api/git/create")->body);
    EXPECT_EQ(sent["id"], made.id);
    EXPECT_EQ(sent["name"].get<std::string>().find("Shop"), std::string::npos);
    // Opening the sent name with the repository's key and the label for its id shows that it was
    // sealed under exactly those two.
    auto name = VaultCrypto::open(sent["name"].get<std::string>(), made.key, VaultLabels::repositoryNameLabel(made.id));
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name->begin(), name->end()), "Shop Front");

    auto listed = vault.repositories();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].id, made.id);
    EXPECT_EQ((*listed)[0].name, "Shop Front");
    // The listing starts from the grant's key alone, so an equal key here means that the sealed
    // one made the round trip through the service.
    EXPECT_TRUE((*listed)[0].key == made.key);
}

TEST_F(VaultGitTest, NamesAreTakenByKeyTheTrashIncluded) {
    Repository first = make("My App");
    ASSERT_TRUE(vault.trash(first));

    // "My App" and "my_app" share the key "my-app". The refusal quotes the existing repository in
    // its own spelling, and being in the trash doesn't free the name.
    auto again = vault.create("my_app");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "There's already a repository called My App in your Vault.");

    const std::size_t before = service.requests().size();
    // Nothing is left of this name once the blanks and the prefix are gone, so it counts as empty.
    auto nameless = vault.create(" ostrel:// ");
    ASSERT_FALSE(nameless);
    EXPECT_EQ(nameless.error().message, "Give the repository a name.");
    EXPECT_EQ(service.requests().size(), before);  // refused before asking anything

    // The answer has two levels: the outer one says whether the lookup worked, the inner one
    // whether a repository was found. Not finding one is a success with nothing inside.
    auto found = vault.find("MY-APP");
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
    auto foundInTrash = vault.find("MY-APP", true);
    ASSERT_TRUE(foundInTrash && *foundInTrash);
    EXPECT_EQ((*foundInTrash)->id, first.id);
    EXPECT_TRUE((*foundInTrash)->trashed);
}

TEST_F(VaultGitTest, FreeNamesCountUpPastTakenKeys) {
    make("App");
    Repository second = make("app 2");
    ASSERT_TRUE(vault.trash(second));
    // "App" is taken, and "App 2" has the key "app-2", which the trashed "app 2" still holds, so
    // counting goes on to "App 3".
    auto free = vault.freeName("App");
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, "App 3");
    // A free name comes back without a number, but cleaned the way create would clean it.
    auto untaken = vault.freeName("ostrel://Other.git");
    ASSERT_TRUE(untaken);
    EXPECT_EQ(*untaken, "Other");
    EXPECT_EQ(vault.repositories(true)->size(), 2u);  // asking made nothing
}

TEST_F(VaultGitTest, ListingsSkipWhatDoesNotOpenAndSortByName) {
    const auto foreignKey = VaultCrypto::SymmetricKey::random();
    // Planted before "Alpha", so the order checked below can't simply be the order of planting.
    git().plant(entry("beta", grant.key));
    // Sealed under a key the grant doesn't have. Such an entry is left out, and the rest of the
    // listing still comes through.
    git().plant(entry("Not mine", foreignKey));
    json alpha = entry("Alpha", grant.key);
    // Both false here and null on the next entry mean that the repository is not in the trash; the
    // date given to "gamma" means that it is.
    alpha["trashed"] = false;
    git().plant(alpha);
    json lower = entry("alpha", grant.key);
    lower["trashed"] = nullptr;
    // A tip that is no UUID costs the entry only its tip: the repository is still listed, as one
    // without changes.
    lower["tip"] = "not a uuid";
    git().plant(lower);
    json gone = entry("gamma", grant.key);
    gone["trashed"] = "2026-12-01T10:00:00.000Z";
    git().plant(gone);
    json bent = entry("delta", grant.key);
    bent["name"] = bent["key"];  // sealed with the wrong label
    git().plant(bent);
    // Entries with an unusable id or a name that isn't text are skipped in the same way as those
    // that don't open.
    git().plant(json{{"id", "not-a-uuid"}, {"name", "x"}, {"key", "y"}});
    git().plant(json{{"id", lowerId()}, {"name", 1}, {"key", "y"}});

    auto live = vault.repositories();
    ASSERT_TRUE(live) << live.error().message;
    EXPECT_EQ(namesOf(*live), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    // Index 1 is the lower-case "alpha", the entry planted with the unusable tip.
    EXPECT_FALSE((*live)[1].tip);
    auto all = vault.repositories(true);
    ASSERT_TRUE(all);
    EXPECT_EQ(namesOf(*all), (std::vector<std::string>{"Alpha", "alpha", "beta", "gamma"}));
    EXPECT_TRUE((*all)[3].trashed);
}

TEST_F(VaultGitTest, TrashAndRestoreMoveARepositoryBetweenLists) {
    Repository made = make("Notes");
    ASSERT_TRUE(vault.trash(made));
    EXPECT_TRUE(vault.repositories()->empty());
    // The value from before the trashing is enough to restore with; it needn't be listed again
    // first.
    ASSERT_TRUE(vault.restore(made));
    EXPECT_EQ(namesOf(*vault.repositories()), std::vector<std::string>{"Notes"});
}

TEST_F(VaultGitTest, ChainsComeOldestFirstWithRecordsOpened) {
    Repository made = make("Chain");
    const std::string a = pushRecord(made, "first record");
    const std::string b = pushRecord(made, "second record");

    auto chain = vault.chain(made);
    ASSERT_TRUE(chain) << chain.error().message;
    ASSERT_EQ(chain->changes.size(), 2u);
    EXPECT_EQ(chain->repository.tip, b);
    EXPECT_FALSE(made.tip);  // the given value is not changed
    const Change& first = chain->changes[0];
    const Change& second = chain->changes[1];
    EXPECT_EQ(first.id, a);
    EXPECT_FALSE(first.parent);
    EXPECT_EQ(first.meta, "first record");
    // The first change has no parent and is marked full; the second builds on it and is not.
    EXPECT_TRUE(first.full);
    EXPECT_EQ(second.parent, a);
    EXPECT_EQ(second.meta, "second record");
    EXPECT_FALSE(second.full);
    EXPECT_EQ(second.format, "snapshot");
    // Neither change carries a file, so there is no size to report and no link to fetch from.
    EXPECT_EQ(second.size, 0);
    EXPECT_FALSE(second.url);

    // Records of another repository's key do not open.
    Repository other = make("Other");
    // With the id of "Chain" but the key of "Other", the fetch finds real changes whose records
    // don't open. Unlike a listing, which skips such entries, a chain fails as a whole, since
    // leaving a change out would break the line of parents.
    other.id = made.id;
    auto foreign = vault.chain(other);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().message, VaultError::damaged().description());
}

TEST_F(VaultGitTest, TheRecordsCacheLetsALeanFetchLeaveRecordsOut) {
    Repository made = make("Cached");
    const std::string a = pushRecord(made, "one");
    const std::string b = pushRecord(made, "two");
    const std::string records = temp / "cache/records";

    // Nothing held: no "lean" even with a records folder; every record kept.
    ASSERT_TRUE(vault.chain(made, {}, records));
    // A lean fetch needs both a records folder and ids the caller already holds. With nothing
    // held, the service has to send every record.
    EXPECT_FALSE(json::parse(service.lastRequest("/api/git/fetch")->body).contains("lean"));
    // The cache has one file per change, named by the change's id and holding the opened record.
    EXPECT_EQ(contentsOf(records + "/" + a), "one");
    EXPECT_EQ(contentsOf(records + "/" + b), "two");
    struct stat info {};
    ASSERT_EQ(::stat(records.c_str(), &info), 0);
    // The records lie here unsealed, so the folder is open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Both held: the service leaves both records out, the cache fills in.
    auto lean = vault.chain(made, {a, b}, records);
    ASSERT_TRUE(lean) << lean.error().message;
    auto sent = json::parse(service.lastRequest("/api/git/fetch")->body);
    EXPECT_EQ(sent["lean"], true);
    EXPECT_EQ(sent["have"].size(), 2u);
    ASSERT_EQ(lean->changes.size(), 2u);
    EXPECT_EQ(lean->changes[1].meta, "two");
    // The record was read from the cache into meta, so there is no file left for the caller to
    // look at.
    EXPECT_FALSE(lean->changes[1].kept);

    // Left for the caller to read: the file is named, nothing read.
    auto left = vault.chain(made, {a, b}, records, true);
    // The last argument hands the reading to the caller: kept then names the cache file and meta
    // stays empty, so code using this mode has to look at kept first.
    ASSERT_TRUE(left) << left.error().message;
    ASSERT_EQ(left->changes.size(), 2u);
    EXPECT_EQ(left->changes[1].kept, records + "/" + b);
    EXPECT_EQ(left->changes[1].meta, "");
}

TEST_F(VaultGitTest, ALeanFetchMissingACachedRecordAsksOnceMoreForEverything) {
    Repository made = make("Refetch");
    const std::string a = pushRecord(made, "one");
    const std::string records = temp / "records";

    for (const bool leaveKept : {false, true}) {
        SCOPED_TRACE(leaveKept ? "kept records left to the caller" : "kept records read");
        // The folder is removed in each round because the second fetch writes the record back;
        // without this the next round would find it and never ask twice.
        ASSERT_TRUE(platform::files::removeTree(records));
        // Counted inside the loop, as pushRecord and the round before have made fetches of their
        // own.
        const std::size_t before = seen("/api/git/fetch").size();
        auto chain = vault.chain(made, {a}, records, leaveKept);
        ASSERT_TRUE(chain) << chain.error().message;
        auto fetches = seen("/api/git/fetch");
        // Exactly two more fetches: the lean one, whose missing record the cache can't supply, and
        // one for everything. More would mean it keeps retrying.
        ASSERT_EQ(fetches.size(), before + 2);
        EXPECT_EQ(json::parse(fetches[before].body)["lean"], true);
        auto second = json::parse(fetches[before + 1].body);
        EXPECT_FALSE(second.contains("lean"));
        // With nothing listed as held, the service has no reason to leave a record out.
        EXPECT_TRUE(second["have"].empty());
        EXPECT_EQ(chain->changes.at(0).meta, "one");
        // Holds even when kept records are left to the caller: this record came with the answer,
        // so it is in meta.
        EXPECT_FALSE(chain->changes.at(0).kept);
        EXPECT_EQ(contentsOf(records + "/" + a), "one");
    }
}

TEST_F(VaultGitTest, MalformedChainsAreBadAnswers) {
    Repository made = make("Odd");
    const std::string a = lowerId();
    const std::string sealed = VaultCrypto::seal(VaultCrypto::viewOf("r"), made.key, VaultLabels::changeLabel(a));
    struct Row {
        const char* name;
        json changes;
        std::optional<std::string> records;
    };
    const std::vector<Row> rows = {
        {"an empty entry", json::array({json::object()}), std::nullopt},
        {"an id that is no UUID", json::array({{{"id", "x"}, {"meta", sealed}}}), std::nullopt},
        {"a missing record outside a lean fetch", json::array({{{"id", a}}}), std::nullopt},
        {"a missing record with an empty cache and nothing held", json::array({{{"id", a}}}), temp / "empty-cache"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The prepared answer is used once. The repository itself has no changes, so a second
        // fetch would give an empty chain and not the error expected below.
        git().answerNext("fetch", 200, json{{"repo", {{"tip", a}}}, {"changes", row.changes}}.dump());
        auto chain = vault.chain(made, {}, row.records);
        ASSERT_FALSE(chain);
        EXPECT_EQ(chain.error().message, kBadAnswer);
    }
}

TEST_F(VaultGitTest, AnswersAreReadLeniently) {
    Repository made = make("Lenient");
    const std::string a = lowerId();
    const std::string upper = platform::newUUID();
    const std::string sealed = VaultCrypto::seal(VaultCrypto::viewOf("r"), made.key, VaultLabels::changeLabel(a));
    const std::string records = temp / "records";
    // The cached text differs from the "r" in the answer, so the checks below can tell which of
    // the two was used.
    temp.write("records/" + a, "kept before");
    git().answerNext("fetch", 200,
                     json{{"repo", {{"tip", upper}}},
                          {"changes",
                           {{{"id", a}, {"meta", sealed}, {"parent", "nope"}, {"format", 3}, {"size", 12.9},
                             {"full", "yes"}, {"url", 5}}}}}
                         .dump());
    auto chain = vault.chain(made, {}, records);
    ASSERT_TRUE(chain) << chain.error().message;
    EXPECT_EQ(chain->repository.tip, VaultLabels::lowerAscii(upper));
    const Change& change = chain->changes.at(0);
    EXPECT_EQ(change.meta, "r");  // the answer's record wins...
    EXPECT_EQ(contentsOf(records + "/" + a), "kept before");  // ...and the kept file stays as it was
    EXPECT_FALSE(change.parent);
    // Optional fields of the wrong type fall back and don't fail the chain: the number 3 as format
    // becomes "snapshot", 12.9 as size is cut to 12, "yes" as full counts as false, and the
    // unusable parent and link are dropped.
    EXPECT_EQ(change.format, "snapshot");
    EXPECT_EQ(change.size, 12);
    EXPECT_FALSE(change.full);
    EXPECT_FALSE(change.url);

    // Changes that are no list count as none, and without a "repo" there is no tip. Only a broken
    // entry within the list makes a bad answer.
    git().answerNext("fetch", 200, R"({"changes": "none"})");
    auto empty = vault.chain(made);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->changes.empty());
    EXPECT_FALSE(empty->repository.tip);
}

TEST_F(VaultGitTest, PushedFilesTravelLockedAndComeBackWhole) {
    Repository made = make("Files");
    std::string content;
    // The alphabet repeated makes a pattern that is easy to look for: if the stored file still
    // held "abcdefghij", it would have travelled unlocked.
    for (int i = 0; i < 5000; ++i) content += static_cast<char>('a' + i % 26);
    const std::string file = temp.write("pack", content);
    std::vector<std::string> steps;
    auto pushed = vault.push(made, file, "meta", std::nullopt, "snapshot",
                             [&](const std::string& step) { steps.push_back(step); });
    ASSERT_TRUE(pushed) << pushed.error().message;
    const auto lockedSize = VaultCrypto::lockedSize(content.size());
    // Sizes are shown in thousands of bytes: 5000 gives "5.0 KB", where counting by 1024 would
    // give 4.9.
    EXPECT_EQ(steps, (std::vector<std::string>{"Locking 5.0 KB", "Sending 5.0 KB to your Vault"}));

    auto sent = json::parse(service.lastRequest("/api/git/push")->body);
    // The service is told the size of the locked file, which is what it will receive, and not that
    // of the content.
    EXPECT_EQ(sent["size"], lockedSize);
    // No tip was expected, so this is a first change: it is marked full, and "expect" is left out
    // of the request.
    EXPECT_EQ(sent["full"], true);
    EXPECT_FALSE(sent.contains("expect"));
    EXPECT_EQ(sent["change"], *pushed);
    EXPECT_TRUE(service.lastRequest("/api/git/commit"));
    auto stored = git().changeFile(*pushed);
    ASSERT_TRUE(stored);
    EXPECT_EQ(contentsOf(*stored).find("abcdefghij"), std::string::npos);
    // The locked copy made for sending is gone once the push is over; the same check after unlock
    // covers the fetched one.
    EXPECT_TRUE(tool_tests::workFiles().empty());

    auto chain = vault.chain(made);
    ASSERT_TRUE(chain);
    const Change& change = chain->changes.at(0);
    EXPECT_EQ(change.size, std::int64_t(lockedSize));
    ASSERT_TRUE(change.url);
    steps.clear();
    const std::string back = temp / "back";
    ASSERT_TRUE(vault.unlock(change, made, back, [&](const std::string& step) { steps.push_back(step); }));
    EXPECT_EQ(contentsOf(back), content);
    EXPECT_EQ(steps, std::vector<std::string>{"Fetching 5.0 KB from your Vault"});
    EXPECT_TRUE(tool_tests::workFiles().empty());
}

TEST_F(VaultGitTest, PushesWithoutAFileOrWithAnEmptyOne) {
    Repository made = make("Sizes");
    auto bare = vault.push(made, std::nullopt, "names only", std::nullopt, "snapshot");
    ASSERT_TRUE(bare);
    auto sent = json::parse(service.lastRequest("/api/git/push")->body);
    EXPECT_EQ(sent["size"], 0);
    // Without a file there is nothing to upload and so no "commit". This has to be checked before
    // the next push, which does send a file.
    EXPECT_FALSE(service.lastRequest("/api/git/commit"));

    auto empty = vault.push(made, temp.write("empty", ""), "empty file", *bare, "snapshot");
    ASSERT_TRUE(empty) << empty.error().message;
    sent = json::parse(service.lastRequest("/api/git/push")->body);
    // An empty file is still a file: it is locked and sent, and the size given is that of its
    // locked form.
    EXPECT_EQ(sent["size"], VaultCrypto::lockedSize(0));
    EXPECT_EQ(sent["full"], false);
    EXPECT_EQ(sent["expect"], *bare);
    auto chain = vault.chain(made);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->repository.tip, *empty);
    ASSERT_TRUE(vault.unlock(chain->changes.at(1), made, temp / "empty-back"));
    EXPECT_EQ(contentsOf(temp / "empty-back"), "");
}

TEST_F(VaultGitTest, AStaleTipIsRefusedWithTheServicesSentence) {
    Repository made = make("Race");
    const std::string a = pushRecord(made, "one");
    const std::string b = pushRecord(made, "two");
    // Two ways to be out of date: expecting the change before the current tip, and expecting a
    // repository without changes.
    for (const std::optional<std::string>& stale : {std::optional<std::string>(a), std::optional<std::string>()}) {
        auto late = vault.push(made, temp.write("pack", "content"), "late", stale, "snapshot");
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error().message, testing_support::VaultGitService::staleTip);
    }
    EXPECT_EQ(vault.chain(made)->repository.tip, b);
    // The refusals came although a file was to be sent, and no locked copy may stay behind then
    // either.
    EXPECT_TRUE(tool_tests::workFiles().empty());
}

TEST_F(VaultGitTest, AFailedUploadLeavesNoLockedCopyAndCommitsNothing) {
    Repository made = make("Broken");
    git().failNextUpload(500);
    auto pushed = vault.push(made, temp.write("pack", "content"), "meta", std::nullopt, "snapshot");
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message, "The upload didn't finish. Try again.");
    EXPECT_FALSE(service.lastRequest("/api/git/commit"));
    EXPECT_TRUE(tool_tests::workFiles().empty());
    // A change joins the chain with its "commit", so the push whose upload broke off is not to be
    // seen.
    EXPECT_TRUE(vault.chain(made)->changes.empty());

    // An answer without an upload address is no usable answer either.
    git().answerNext("push", 200, "{}");
    auto unsent = vault.push(made, temp.write("pack", "content"), "meta", std::nullopt, "snapshot");
    ASSERT_FALSE(unsent);
    EXPECT_EQ(unsent.error().message, kBadAnswer);
    EXPECT_TRUE(tool_tests::workFiles().empty());
}

// A stop asked as the push locks its file or as it starts sending: nothing
// reaches the service's upload, no "commit" is made, the chain stays empty
// and the locked copy is gone; the push is stopped, not failed.
TEST_F(VaultGitTest, AStoppedPushSendsNothingAndCommitsNothing) {
    for (const std::string at : {"Locking", "Sending"}) {
        SCOPED_TRACE(at);
        // A new repository for each round, under its own name, as create refuses a name already
        // taken.
        Repository made = make("Stopped " + at);
        std::stop_source source;
        // The stop is asked from within the push's own progress call, so it falls at a known step
        // and the test depends on no timing. Searching at position 0 only makes rfind a test for
        // the beginning: "Locking" matches the locking step and not the sending one.
        const auto progress = [&](const std::string& step) {
            if (step.rfind(at, 0) == 0) source.request_stop();
        };
        auto pushed = vault.push(made, temp.write("pack", std::string(100000, 'p')), "meta", std::nullopt, "snapshot",
                                 progress, source.get_token());
        // A stop is a result of its own beside success and failure, so callers can keep quiet
        // about it and not show an error.
        EXPECT_TRUE(pushed.wasStopped()) << (pushed ? *pushed : pushed.error().message);
        // File contents go up by PUT, so no such request means that not a byte of the file was
        // sent.
        for (const auto& request : service.requests()) EXPECT_NE(request.method, "PUT") << request.path;
        EXPECT_FALSE(service.lastRequest("/api/git/commit"));
        EXPECT_TRUE(vault.chain(made)->changes.empty());
        EXPECT_TRUE(tool_tests::workFiles().empty());
    }
}

TEST_F(VaultGitTest, UnlockingNeedsALinkAndAnUndamagedFile) {
    Repository made = make("Unlock");
    Change linkless;
    linkless.id = lowerId();
    // A Change starts without a link, as one pushed without a file has none; unlock refuses it
    // with a sentence of its own.
    auto none = vault.unlock(linkless, made, temp / "out");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "The server gave no link for a change.");

    auto pushed = vault.push(made, temp.write("pack", "secret"), "meta", std::nullopt, "snapshot");
    ASSERT_TRUE(pushed);
    auto chain = vault.chain(made);
    ASSERT_TRUE(chain);
    Change change = chain->changes.at(0);
    change.id = lowerId();  // the file is bound to its own change id
    // Key, link and bytes are all right here and only the id differs, which is enough to make the
    // file count as damaged.
    auto wrong = vault.unlock(change, made, temp / "out");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, VaultError::damaged().description());
    // A failed unlock leaves nothing at the target path that could be taken for the content.
    EXPECT_FALSE(platform::files::exists(temp / "out"));
    EXPECT_TRUE(tool_tests::workFiles().empty());
}

TEST_F(VaultGitTest, GitRepositoriesCarryRefs) {
    Repository made = make("Mirror");
    Refs refs{{{"refs/heads/main", std::string(40, 'a')}, {"refs/tags/v1", std::string(40, 'b')}}, "refs/heads/main"};
    // This form of push takes refs where the other takes a record and a format: the refs become
    // the record, and the format is "git-bundle".
    auto pushed = vault.push(made, temp.write("bundle", "bundle bytes"), refs, std::nullopt);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(json::parse(service.lastRequest("/api/git/push")->body)["format"], "git-bundle");
    auto chain = vault.chain(made);
    ASSERT_TRUE(chain);
    const Change& change = chain->changes.at(0);
    EXPECT_EQ(change.format, "git-bundle");
    auto back = change.refs();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, refs);

    // Without a head the member is left out, not written as null, though reading takes both.
    // Writing doesn't check ids either: "1" goes out here, while fromJSON takes full ids only.
    Refs headless{{{"refs/heads/x", "1"}}, std::nullopt};
    EXPECT_EQ(json::parse(headless.json()), (json{{"refs", {{"refs/heads/x", "1"}}}}));
    // Refused in turn: a record without "refs", an id that is a number, a head that is a number,
    // and text that is no JSON.
    for (const char* notRefs : {R"({"format": "snapshot-1"})", R"({"refs": {"a": 1}})", R"({"refs": {}, "head": 2})", "nope"}) {
        SCOPED_TRACE(notRefs);
        EXPECT_FALSE(Refs::fromJSON(notRefs));
    }
    EXPECT_EQ(Refs::fromJSON(R"({"refs": {}, "head": null})")->head, std::nullopt);
}

// Ref names and ids go to git as protocol lines: only what git's own rules
// take passes, so a record can't add lines or break every fetch.
TEST(RefsRecord, NamesFollowGitsRulesAndIdsAreFullObjectIds) {
    struct Row {
        const char* name;
        bool allowed;
    } names[] = {
        {"refs/heads/main", true},         {"refs/tags/v1.0", true},         {"refs/heads/feature/ü", true},
        {"refs/heads/a-b_c+d", true},      {"HEAD", false},                  {"refs/heads/", false},
        {"refs//heads", false},            {"refs/heads/a..b", false},       {"refs/heads/.hidden", false},
        {"refs/heads/x.lock", false},      {"refs/heads/x.", false},         {"refs/heads/a@{1}", false},
        {"refs/heads/a b", false},         {"refs/heads/a~1", false},        {"refs/heads/a^", false},
        {"refs/heads/a:b", false},         {"refs/heads/a?", false},         {"refs/heads/a*", false},
        {"refs/heads/a[b", false},         {"refs/heads/a\\b", false},       {"refs/heads/a\nb", false},
        {"refs/heads/a\x7f", false},       {"refs/heads/a\x1b[2J", false},   {"", false},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Refs::allowedName(row.name), row.allowed);
        // Each name is also put into a record with a good id, so fromJSON has to refuse just what
        // allowedName refuses.
        const json record = {{"refs", {{row.name, std::string(40, 'a')}}}};
        EXPECT_EQ(bool(Refs::fromJSON(record.dump())), row.allowed);
    }
    // The length is given because the name holds a zero byte: 11 characters of "refs/heads/", then
    // "a", the zero and "b" make 14. As a plain C string it would end after "a" and be allowed.
    EXPECT_FALSE(Refs::allowedName(std::string("refs/heads/a\0b", 14)));
    // A full id is 40 or 64 lower-case hex digits, the lengths of SHA-1 and SHA-256. One digit
    // more or less, a capital, a "g" or a line break in the last place is refused.
    struct Id {
        std::string id;
        bool allowed;
    } ids[] = {
        {std::string(40, 'a'), true}, {std::string(64, '0'), true},  {std::string(39, 'a'), false},
        {std::string(41, 'a'), false}, {std::string(40, 'A'), false}, {std::string(39, 'a') + "g", false},
        {"", false},                   {std::string(39, 'a') + "\n", false},
    };
    for (const auto& row : ids) {
        SCOPED_TRACE(row.id);
        const json record = {{"refs", {{"refs/heads/main", row.id}}}};
        EXPECT_EQ(bool(Refs::fromJSON(record.dump())), row.allowed);
    }
    // The refs are empty, so the head alone can cause the refusal. The message shows its line
    // break as a backslash and an n, which keeps the name from starting a new line in the user's
    // terminal.
    const json badHead = {{"refs", json::object()}, {"head", "refs/heads/x\n@refs/heads/y HEAD"}};
    auto refused = Refs::fromJSON(badHead.dump());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Your Vault holds a ref whose name git doesn't allow: refs/heads/x\\n@refs/heads/y HEAD. Nothing of it "
              "was passed to git.");
}

TEST_F(VaultGitTest, A401AsksToConnectAgainAndLeavesTheKeptGrantForConnectToReplace) {
    // Unset for this test, so that the grant comes from the secret store and not from what the
    // variable would name.
    tool_tests::ScopedVariable noFile("OSTREL_GIT_GRANT", std::nullopt);
    auto secrets = platform::SecretStore::memory();
    // The grant is complete and has a key of 32 bytes; only its token is one the service doesn't
    // accept.
    const std::string kept = json{{"space", "git"},
                                  {"server", service.baseURL()},
                                  {"token", "revoked-token"},
                                  {"key", VaultCrypto::base64Encode(VaultCrypto::Bytes(32, 9))}}
                                 .dump();
    ToolSecrets::save(*secrets, kept, std::string(Grant::service), std::string(Grant::account));
    // Refuses whoever answers on the app's socket, so no new grant can come from there and the
    // kept one has to be used.
    class NoVaultApp final : public PeerCheck {
    public:
        platform::Status check(int) const override { return platform::fail("no"); }
    } noApp;
    auto opened = VaultGit::open(Grant::Sources{*secrets, noApp});
    // Opening succeeds with the kept grant as it is; that its token has ended shows with the first
    // request.
    ASSERT_TRUE(opened) << opened.error().message;
    auto listed = opened->repositories();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "Your Vault connection has ended. Run: ostrel-git connect");
    // The ended grant stays stored unchanged, since replacing it is left to the connect command
    // named in the message.
    EXPECT_EQ(ToolSecrets::load(*secrets, std::string(Grant::service), std::string(Grant::account)), kept);
}

}  // namespace
