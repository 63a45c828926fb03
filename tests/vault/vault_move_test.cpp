/*
 * Moves folders into the vault against an emulated service and checks that originals leave their
 * place only after the stored copies have read back the same. The fixture saves a grant and builds
 * a destination on it; a test then makes node_modules folders, calls VaultMove::move, and looks at
 * the outcome, the vault's listing, the originals and the temporary folder. The progress callback
 * is also the tests' way into a running move: at a chosen step it requests a stop or swaps a
 * stored file. The tests therefore depend on how a move divides its fractions.
 */
#include "vault/VaultMove.h"

#include "cleanup/Journal.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "testing/TempDir.h"
#include "testing/VaultAppGrant.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/VaultConnection.h"
#include "vault/crypto/VaultCrypto.h"
#include "vault/detail/DateText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;
using testing_support::TempDir;
using testing_support::VaultServiceEmulator;
using Kind = Clutter::Kind;

namespace {

using testing_support::tree;

platform::ProcessOutput run(const std::string& program, std::vector<std::string> arguments) {
    platform::ProcessRequest request;
    request.executable = program;
    request.arguments = std::move(arguments);
    return platform::runProcess(request);
}

// A linear congruential generator: the same seed gives the same bytes on each run. Unsigned
// overflow wraps by definition, and the byte is taken from bit 16 upwards because the lowest bits
// of such a generator repeat after a short cycle.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

class VaultMoveTest : public ::testing::Test {
protected:
    // The members below are built before this body runs, so service already has an address for the
    // grant. The grant is stored before the destination is made, so it is there however early the
    // destination looks for it.
    VaultMoveTest() {
        auto grant = testing_support::vaultGrant("nonce", "zoru", service.baseURL());
        grant["token"] = "emulator-token";
        store->saved["zoru"] = grant.dump();
        destination = std::make_unique<VaultDestination>("zoru", "ostrel-code", store);
    }

    // A node_modules folder of project `project` with a few kinds of entry.
    Clutter modules(const std::string& project, std::int64_t size = 100) {
        // The size is just the figure the Clutter claims, so a test can pass 1200 or -1 and see
        // how the move counts it. data.bin is seeded with the length of the project name: "alpha"
        // and "beta" get different bytes, while "a" and "b" get the same ones and differ in
        // index.js.
        const std::string folder = home.dir().mkdir(project + "/node_modules");
        home.dir().write(project + "/node_modules/pkg/index.js", "module.exports = '" + project + "';\n");
        home.dir().write(project + "/node_modules/pkg/data.bin", randomBytes(300'000, project.size()));
        // Two entries that packing can easily change: an empty folder may be dropped, and a link
        // may be replaced by the file it points to.
        home.dir().mkdir(project + "/node_modules/empty");
        home.dir().symlink("pkg/index.js", project + "/node_modules/main.js");
        return Clutter{folder, Kind::nodeModules, size, "npm install", "note"};
    }

    // The space's entries outside the vault's trash.
    std::vector<VaultEntry> listed() {
        // A failed listing is recorded as a test failure before it becomes an empty list, so a
        // test that expects an empty list can't pass by accident.
        auto entries = destination->list();
        EXPECT_TRUE(entries.ok());
        return entries.ok() ? *entries : std::vector<VaultEntry>{};
    }

    bool workFolderLeft() const {
        for (const auto& name : files::names(tmp.path()))
            if (name.starts_with(VaultMove::workFolderPrefix)) return true;
        return false;
    }

    // Brings a stored copy back the way a user would: restore, then unzip.
    std::map<std::string, std::string> broughtBack(const VaultEntry& entry, const std::string& folderName) {
        // Stored copies share the name node_modules.zip, so an entry is restored into a folder
        // named after its id. A failed restore gives an empty map, which matches no folder with
        // files in it.
        const std::string into = back.mkdir(entry.id);
        auto zip = destination->restore(entry, into);
        EXPECT_TRUE(zip.ok()) << (zip.ok() ? "" : zip.error().message);
        if (!zip.ok()) return {};
        EXPECT_TRUE(run("unzip", {"-q", *zip, "-d", into + "/out"}).succeeded());
        return tree(into + "/out/" + folderName);
    }

    testing_support::FakeHome home;
    TempDir tmp;
    testing_support::ScopedTmpdir scopedTmp{tmp.path()};
    TempDir back;
    VaultServiceEmulator service;
    std::shared_ptr<MemoryGrantStore> store = std::make_shared<MemoryGrantStore>();
    std::unique_ptr<VaultDestination> destination;
    L::ScopedLanguageForTesting english{false};
    SystemTrash desktop;
};

TEST_F(VaultMoveTest, FoldersMovedAndBroughtBackAreByteIdentical) {
    Clutter a = modules("alpha", 1200);
    Clutter b = modules("beta", -1);  // not measured: counts 0, still moved
    const auto before = std::vector{tree(a.url), tree(b.url)};
    const std::string date = vault::detail::dateText(VaultDate::now(), VaultSavedFrom::DateStyle::mediumStyle,
                                                     vault::detail::userDateLocale());

    auto outcome = VaultMove::move(destination.get(), {a, b}, "Move to Vault", {}, desktop, platform::systemRunner());

    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome->saved, (std::vector<std::string>{"node_modules", "node_modules"}));
    // 1200 for alpha plus 0 for beta; adding beta's -1 as it stands would give 1199.
    EXPECT_EQ(outcome->bytes, 1200);
    ASSERT_TRUE(outcome->batch.has_value());
    EXPECT_EQ(outcome->batch->title, "Move to Vault");
    ASSERT_EQ(outcome->batch->entries.size(), 2u);
    EXPECT_FALSE(files::exists(a.url));
    EXPECT_FALSE(files::exists(b.url));
    EXPECT_EQ(tree(outcome->batch->entries[0].inTrash), before[0]) << "Undo puts back what was there";
    EXPECT_FALSE(workFolderLeft());

    auto entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.record.title, "node_modules, " + date);
        EXPECT_EQ(entry.record.notes, "");
        ASSERT_TRUE(entry.record.file.has_value());
        EXPECT_EQ(entry.record.file->name, "node_modules.zip");
    }
    // Newest first: b's copy, then a's.
    EXPECT_EQ(broughtBack(entries[1], "node_modules"), before[0]);
    EXPECT_EQ(broughtBack(entries[0], "node_modules"), before[1]);
}

// Two folders get a share of 0.5 each. Saving fills the first 0.8 of a share and checking stands
// at 0.9 of it, so the first folder saves up to 0.4 and checks at 0.45, and the second saves up to
// 0.5 + 0.4 = 0.9 and checks at 0.95.
TEST_F(VaultMoveTest, StepsTellEachFolderAsItsShareOfTheWhole) {
    Clutter a = modules("a"), b = modules("b");
    std::vector<std::pair<std::string, double>> steps;
    auto outcome = VaultMove::move(destination.get(), {a, b}, "t", {}, desktop, platform::systemRunner(),
                                   [&](const std::string& text, double f) { steps.emplace_back(text, f); });
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;

    // A folder's saving steps run within their share and end where the save
    // reports 1; the other steps stand at one fraction each.
    struct Expected {
        std::string text;
        double from, to;
    };
    const std::vector<Expected> expected = {
        {"Packing node_modules", 0, 0},     {"Saving node_modules to Vault", 0, 0.4},
        {"Checking node_modules in Vault", 0.45, 0.45}, {"Packing node_modules", 0.5, 0.5},
        {"Saving node_modules to Vault", 0.5, 0.9},     {"Checking node_modules in Vault", 0.95, 0.95}};
    std::vector<Expected> seen;
    for (const auto& [text, f] : steps) {
        // Consecutive saving steps fold into one row that keeps the first and the latest fraction.
        // Both folders have the same name, but the checking and packing steps between them keep
        // their savings apart. A packing or checking step reported twice makes a row of its own
        // and fails the size check.
        if (!seen.empty() && seen.back().text == text && text.starts_with("Saving")) {
            EXPECT_GE(f, seen.back().to) << "fractions never go back";
            seen.back().to = f;
        } else {
            seen.push_back({text, f, f});
        }
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].text, expected[i].text);
        // The first saving step may lie anywhere in its range, but the last one must match. The
        // 1e-9 allows for rounding.
        EXPECT_GE(seen[i].from, expected[i].from - 1e-9);
        EXPECT_LE(seen[i].from, expected[i].to + 1e-9);
        EXPECT_NEAR(seen[i].to, expected[i].to, 1e-9);
    }
}

TEST_F(VaultMoveTest, WithoutAVaultNothingIsMadeAndAnEmptyListAsksNothing) {
    Clutter a = modules("a");
    const auto before = files::names(tmp.path());
    auto refused = VaultMove::move(nullptr, {a}, "t", {}, desktop, platform::systemRunner());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Ostrel Vault isn't on this computer.");
    EXPECT_EQ(files::names(tmp.path()), before);

    int steps = 0;
    auto empty = VaultMove::move(destination.get(), {}, "t", {}, desktop, platform::systemRunner(),
                                 [&](const std::string&, double) { ++steps; });
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->saved.empty());
    EXPECT_EQ(empty->bytes, 0);
    EXPECT_FALSE(empty->batch.has_value());
    EXPECT_EQ(steps, 0);
    // Covers both calls above, the refused move and the empty one, and also shows that building
    // the destination sends nothing.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(workFolderLeft());
}

// Puts a different file of the same size in the vault's place for the newest
// stored copy, sealed as the client would seal it, so only the digest can
// tell them apart.
void swapStoredCopy(VaultServiceEmulator& service, const VaultDestination& destination, const std::string& work) {
    // Comparing the dates as text finds the latest row as long as the rows write them in one
    // layout, year first.
    nlohmann::json newest;
    for (const auto& [id, row] : service.rows())
        if (newest.is_null() || row.value("updated", "") > newest.value("updated", "")) newest = row;
    auto entry = VaultSpace::unlock(newest, destination.connectedSpace()->key(), std::nullopt);
    ASSERT_TRUE(entry.ok());
    // Must run while the move is checking, when its zip is still in the work folder and the row is
    // already stored. One flipped bit in the middle keeps the length. A failed ASSERT leaves only
    // this helper, not the calling test, but still marks that test as failed.
    auto bytes = files::readFile(work + "/node_modules.zip");
    ASSERT_TRUE(bytes.ok());
    std::string changed = *bytes;
    changed[changed.size() / 2] ^= 0x01;
    const std::string plain = work + "/changed";
    ASSERT_TRUE(files::writeAtomically(plain, changed).ok());
    auto stored = service.storedFile(entry->id);
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(VaultCrypto::lockFile(plain, *stored, entry->id, entry->key).ok());
}

TEST_F(VaultMoveTest, ACopyThatReadsBackDifferentIsTakenOutAndNothingGoesToTheTrash) {
    Clutter a = modules("a"), b = modules("b"), c = modules("c");
    std::vector<std::string> texts;
    auto outcome = VaultMove::move(destination.get(), {a, b, c}, "t", {}, desktop, platform::systemRunner(),
                                   [&](const std::string& text, double f) {
        texts.push_back(text);
        // With three folders a share is 1/3 and checking stands at 0.9 of it: a at 0.3, b at 1/3 +
        // 0.3 = 0.633, c at 0.967. The window picks b alone. The step is reported before the copy
        // is read back, which is what makes the swap count.
        if (text.starts_with("Checking") && f > 0.6 && f < 0.7) {  // b's check
            for (const auto& name : files::names(tmp.path()))
                if (name.starts_with(VaultMove::workFolderPrefix)) swapStoredCopy(service, *destination, tmp / name);
        }
    });

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message,
              "The copy of node_modules in Vault didn't match, so it was taken out again and the original stayed.");
    auto entries = listed();
    ASSERT_EQ(entries.size(), 1u) << "a's proven copy stays";
    // The rows are a's and b's: a copy that doesn't match is trashed, not purged, and c never got
    // a row.
    EXPECT_EQ(service.rows().size(), 2u);
    for (const auto& [id, row] : service.rows())
        EXPECT_EQ(row.contains("trashed"), id != entries[0].id) << "b's copy is in the vault's trash";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Packing node_modules"), 2) << "c is never packed";
    // Even a's original stays, although its copy was proven: one bad copy keeps the whole move out
    // of the desktop trash.
    for (const auto& folder : {a, b, c}) EXPECT_TRUE(files::exists(folder.url + "/pkg/data.bin"));
    EXPECT_TRUE(Journal::load().empty());
    EXPECT_FALSE(workFolderLeft());
}

// unzip gives a tab or a line feed back as nothing, so "a\tb" would come
// back as "ab" and land on the file of that name: such a folder is never
// packed, and nothing of any folder of the move is stored or moved.
TEST_F(VaultMoveTest, ANameUnzipWouldGiveBackUnderAnotherNameStopsTheMoveBeforeAnythingIsStored) {
    // The message shows a control character as the picture at U+2400 plus its code: tab is 9,
    // hence U+2409, and line feed is 10, hence U+240A. If a folder has the odd name, the path
    // stops at that folder, as in the third case.
    struct Case {
        const char* name;
        std::string odd, plain;  // below node_modules of the second project
        std::string shown;
    } cases[] = {
        {"a tab", "pkg/a\tb.js", "pkg/ab.js", "pkg/a\u2409b.js"},
        {"a line feed", "pkg/line\nfeed.js", "pkg/linefeed.js", "pkg/line\u240Afeed.js"},
        {"a control character in a folder's name", "dir\x01x/f.js", "dirx/f.js", "dir\u2401x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first folder has ordinary names, so a move that checked names folder by folder would
        // have stored it before reaching the second. The case name keeps projects apart, as the
        // cases share one home folder.
        Clutter first = modules(std::string("first ") + c.name);
        Clutter second = modules(std::string("second ") + c.name);
        home.dir().write(std::string("second ") + c.name + "/node_modules/" + c.odd, "odd");
        home.dir().write(std::string("second ") + c.name + "/node_modules/" + c.plain, "plain");
        const auto before = std::vector{tree(first.url), tree(second.url)};

        auto outcome = VaultMove::move(destination.get(), {first, second}, "t", {}, desktop, platform::systemRunner());

        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message, c.shown + " in node_modules has a control character in its name, which zip can't "
                                                     "keep, so nothing was moved.");
        EXPECT_TRUE(listed().empty());
        EXPECT_TRUE(service.rows().empty());
        EXPECT_EQ(tree(first.url), before[0]);
        EXPECT_EQ(tree(second.url), before[1]);
        EXPECT_TRUE(Journal::load().empty());
        EXPECT_FALSE(workFolderLeft());
    }
}

// However an unproven copy ends, the vault lists nothing of it and the
// original stays where it was.
TEST_F(VaultMoveTest, AFailedOrStoppedCopyLeavesNothingListedAndTheOriginalInPlace) {
    // A case breaks the move either by making the service answer one request with an error or by
    // asking for a stop from the progress callback. A stopWhileSavingAt of 2 is beyond the last
    // fraction and so never matches, while 0 matches the first saving step.
    struct Case {
        std::string name;
        std::function<void(VaultServiceEmulator&)> arrange;
        bool stopWhileChecking = false;
        double stopWhileSavingAt = 2;  // past this fraction of the whole move
        bool stopped = false;
    };
    // A single folder has the whole move as its share, so the save's 0.35 arrives as 0.8 * 0.35 =
    // 0.28; the 1e-9 keeps rounding from missing it. When reading back fails, the copy is already
    // committed, so the move has to take it out of the listing again.
    const std::vector<Case> cases = {
        {"the upload is refused", [](VaultServiceEmulator& s) { s.answerNext("commit", 500, R"({"error":"Full."})"); }},
        {"reading back fails",
         [](VaultServiceEmulator& s) { s.answerNext("download", 500, R"({"error":"Busy."})"); }},
        {"stopped while locking", {}, false, 0, true},
        // The save reports 0.35 once the row is put, just before the upload.
        {"stopped during the upload", {}, false, 0.8 * 0.35 - 1e-9, true},
        {"stopped while checking", {}, true, 2, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The distance from the start of the vector is the case's index, giving p-0 to p-4. This
        // needs row to be a reference into the vector, not a copy.
        Clutter a = modules("p-" + std::to_string(&row - cases.data()));
        if (row.arrange) row.arrange(service);
        std::stop_source stop;
        auto outcome = VaultMove::move(destination.get(), {a}, "t", {}, desktop, platform::systemRunner(),
                                       [&](const std::string& text, double f) {
                                           if ((text.starts_with("Saving") && f >= row.stopWhileSavingAt) ||
                                               (row.stopWhileChecking && text.starts_with("Checking")))
                                               stop.request_stop();
                                       },
                                       stop.get_token());

        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().stopped, row.stopped) << outcome.error().message;
        EXPECT_TRUE(listed().empty());
        EXPECT_TRUE(files::exists(a.url + "/pkg/data.bin"));
        EXPECT_TRUE(Journal::load().empty());
        EXPECT_FALSE(workFolderLeft());
    }
}

TEST(VaultMoveZip, AFolderWhoseNameLooksLikeAnOptionIsPackedAsItself) {
    // zip would read a bare -r as its option for recursion. unzip -Z1 prints just the entry names,
    // one per line, so the comparison shows that the name was kept and that nothing else was
    // packed.
    TempDir dir;
    dir.write("-r/inside.txt", "kept");
    ASSERT_TRUE(VaultMove::zipFolder(dir / "-r", dir / "out.zip", platform::systemRunner()));
    auto output = run("unzip", {"-Z1", dir / "out.zip"});
    EXPECT_EQ(output.output, "-r/\n-r/inside.txt\n");
    EXPECT_FALSE(VaultMove::zipFolder(dir / "missing", dir / "none.zip", platform::systemRunner()));
    EXPECT_FALSE(files::exists(dir / "none.zip"));
}

}  // namespace
