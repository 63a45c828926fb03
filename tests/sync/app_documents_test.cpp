/*
 * Checks how the app's state becomes sync documents and back. read builds a document's body from
 * the app's fields and compares them with what was kept from earlier, to stamp changes and mark
 * removals; apply takes a merged body, updates the app and keeps a mirror in the state store.
 * Because changes are found by comparison, several tests call read once just to have something to
 * compare with later. The last test joins two computers through sync engines and an emulated vault
 * instead of handing bodies over directly.
 */
#include "sync/AppDocuments.h"

#include "language/L.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "sync/SyncEngine.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

namespace files = platform::files;
using testing_support::TempDir;
using ZoruSync::AppDocuments;
using ZoruSync::AppSyncState;
using ZoruSync::GitProject;

namespace {

// The app in a few fields.
struct FakeApp : AppSyncState {
    std::map<std::string, SyncJSON> prefs{{"menuBar", true}, {"checkWeekly", true}};
    std::vector<std::string> folders;
    std::vector<Day> days;
    std::int64_t total = 0;
    int historyWrites = 0;
    int applied = 0;

    std::map<std::string, SyncJSON> preferences() const override { return prefs; }
    void setPreference(const std::string& key, const SyncJSON& value) override { prefs[key] = value; }
    std::vector<std::string> extraFolders() const override { return folders; }
    void setExtraFolders(const std::vector<std::string>& f) override { folders = f; }
    std::vector<Day> history() const override { return days; }
    void replaceHistory(const std::vector<Day>& d) override {
        days = d;
        ++historyWrites;
    }
    std::int64_t freed() const override { return total; }
    void preferencesApplied() override { ++applied; }
};

// Counts what is written, to see that an unchanged read writes nothing.
struct CountingState : SyncStateStore {
    SyncMemoryState kept;
    int writes = 0;
    std::optional<std::string> string(const std::string& key) const override { return kept.string(key); }
    void set(const std::optional<std::string>& value, const std::string& key) override {
        ++writes;
        kept.set(value, key);
    }
};

// One computer with its own home, app fields, state store and documents. docs is built from app,
// state, home and id, so it has to be declared after them. Its clock callback reads the clock
// member through this, so a test can move time by changing the number, and the object must stay
// where it was made.
struct Computer {
    explicit Computer(std::string name = "this-computer") : id(std::move(name)) {}
    std::string id;
    TempDir home;
    FakeApp app;
    std::shared_ptr<SyncMemoryState> state = std::make_shared<SyncMemoryState>();
    // Seconds since 2001-01-01 UTC; 800'000'000 falls on 2026-05-09.
    double clock = 800'000'000;
    AppDocuments docs{app, state.get(), home.path(), id, [this] { return VaultDate{clock}; }};
    const std::string& device() const { return id; }
};

SyncBody listOf(std::map<std::string, SyncItem> items) { return SyncBody::list(std::move(items)); }
// The stamp is one second after the start of 2001, far older than a Computer's clock.
SyncItem live(SyncJSON value) { return SyncItem(std::move(value), VaultDate{1}, "other"); }
SyncJSON pathValue(const std::string& path) { return SyncJSON(SyncJSON::Object{{"path", path}}); }

TEST(AppDocuments, AReadWithNothingChangedIsTheSameBodyAndIsKeptOnce) {
    FakeApp app;
    CountingState state;
    TempDir home;
    app.folders = {home.mkdir("code/a")};
    app.days = {{"2026-12-01", 5000}};
    app.total = 42;
    double clock = 800'000'000;
    AppDocuments docs(app, &state, home.path(), "me", [&] { return VaultDate{clock}; });

    for (const auto& name : ZoruSync::whitelist().rules) {
        SCOPED_TRACE(name.first);
        auto first = docs.read(name.first);
        ASSERT_TRUE(first.has_value());
        // Counted after the first read, which may have to store its bookkeeping; it is the second
        // that must write nothing.
        const int writes = state.writes;
        // Time moves on, so a read that stamped unchanged values afresh would give a different
        // body.
        clock += 100;
        EXPECT_EQ(docs.read(name.first), first);
        EXPECT_EQ(state.writes, writes);
    }
    EXPECT_FALSE(docs.read("lastScan").has_value());
}

TEST(AppDocuments, UntouchedBuiltInSwitchesLoseToAChoiceMadeElsewhere) {
    Computer c;
    auto body = c.docs.read("preferences");
    ASSERT_TRUE(body && body->asSettings());
    EXPECT_EQ(body->asSettings()->at("menuBar").stamp.seconds, -978307200.0) << "1970-01-01 UTC";

    // The app does not say when a switch was changed, so the read that notices it supplies the
    // stamp: 800'000'060 here.
    c.app.prefs["menuBar"] = false;
    c.clock += 60;
    body = c.docs.read("preferences");
    EXPECT_EQ(body->asSettings()->at("menuBar").stamp.seconds, c.clock);
    EXPECT_EQ(body->asSettings()->at("checkWeekly").stamp.seconds, -978307200.0);

    c.app.prefs.erase("appearance");
    c.app.prefs["appearance"] = "dark";
    // This read records the value. After the erase below the app no longer has it, so the next
    // read can take it from the record alone.
    c.docs.read("preferences");
    c.app.prefs.erase("appearance");
    EXPECT_TRUE(c.docs.read("preferences")->asSettings()->count("appearance")) << "a cleared value stays synced";
}

TEST(AppDocuments, FoldersRemovedHereAreTombstonedAndOthersFoldersStay) {
    Computer c;
    const std::string a = c.home.mkdir("a"), b = c.home.mkdir("b");
    c.app.folders = {a, b};
    // This first read records a and b as this computer's own, keyed ~/a and ~/b. Without it, b's
    // later absence would not look like a removal.
    auto merged = *c.docs.read("extraFolders")->asList();
    merged.insert_or_assign("~/elsewhere", live(pathValue("~/elsewhere")));
    c.docs.apply("extraFolders", listOf(merged));
    ASSERT_EQ(c.app.folders, (std::vector<std::string>{a, b}));

    c.app.folders = {a};
    auto body = c.docs.read("extraFolders");
    const auto& items = *body->asList();
    EXPECT_TRUE(items.at("~/b").deleted);
    EXPECT_FALSE(items.at("~/a").deleted);
    // ~/elsewhere is missing from the app's list too, but it never was in it, so it stays as it
    // came, stamp included.
    EXPECT_EQ(items.at("~/elsewhere"), live(pathValue("~/elsewhere"))) << "not this computer's to remove";

    c.app.folders = {a, b};
    // Later than the tombstone's stamp, so that adding the folder again is the newer of the two
    // changes.
    c.clock += 5;
    EXPECT_FALSE(c.docs.read("extraFolders")->asList()->at("~/b").deleted);
}

// Folders synced from elsewhere are joined only when they exist inside this
// home; anything else is reported missing and never added to the list.
TEST(AppDocuments, AppliedFoldersJoinTheListOnlyWhenTheyExistInsideHome) {
    Computer c;
    const std::string mine = c.home.mkdir("mine"), there = c.home.mkdir("there"), gone = c.home.mkdir("gone");
    TempDir outside;
    c.app.folders = {mine, gone};
    // Covers the ways an entry can go: ~/mine is already listed and is not added twice, ~/there is
    // added, ~/gone leaves the list although its folder still exists, and the rest are reported
    // missing. The last key climbs out of home by way of the two dots, and it is the key, not the
    // value x, that is reported.
    c.docs.apply("extraFolders",
                 listOf({{"~/mine", live(pathValue("~/mine"))},
                         {"~/there", live(pathValue("~/there"))},
                         {"~/gone", SyncItem::tombstone(VaultDate{2}, "other")},
                         {"~/absent", live(pathValue("~/absent"))},
                         {outside.path(), live(pathValue(outside.path()))},
                         {"~/../" + files::lastComponent(outside.path()), live(pathValue("x"))}}));

    EXPECT_EQ(c.app.folders, (std::vector<std::string>{mine, there}));
    // In byte order of the keys: / sorts before ~, and the dot in ~/.. before the a in ~/absent.
    EXPECT_EQ(c.docs.missingFolders(),
              (std::vector<std::string>{outside.path(), "~/../" + files::lastComponent(outside.path()), "~/absent"}));
    (void)gone;
}

TEST(AppDocuments, HistoryKeepsTheSixtyLatestDaysAndIsNotRewrittenWhenEqual) {
    Computer c;
    std::map<std::string, SyncStamped> items;
    for (int i = 1; i <= 75; ++i) {
        char day[24];  // room for any int, so the compiler sees no cut
        // Months of 28 days keep each date valid: 29 gives 2026-02-01 and 75 gives 2026-03-19.
        std::snprintf(day, sizeof day, "2026-%02d-%02d", 1 + (i - 1) / 28, 1 + (i - 1) % 28);
        items.insert_or_assign(day, SyncStamped(SyncJSON(SyncJSON::Object{{"day", day}, {"safeToFree", i}}),
                                                VaultDate{double(i)}, "other"));
    }
    // Has the latest date but no usable number. It must be dropped before the cut to sixty, or it
    // would take a place and leave 59 days.
    items.insert_or_assign("2026-12-31", SyncStamped(SyncJSON(SyncJSON::Object{{"safeToFree", std::nan("")}}),
                                                     VaultDate{1}, "other"));
    c.docs.apply("history", SyncBody::appendOnly(items, 60));
    ASSERT_EQ(c.app.days.size(), 60u);
    EXPECT_EQ(c.app.days.front().safeToFree, 16);
    EXPECT_EQ(c.app.days.back().day, "2026-03-19");
    EXPECT_EQ(c.app.historyWrites, 1);

    items.erase("2026-12-31");
    // Keys sort by date, so skipping 15 leaves the same days, 16 to 75, that the app already
    // holds.
    std::map<std::string, SyncStamped> latest(std::next(items.begin(), 15), items.end());
    c.docs.apply("history", SyncBody::appendOnly(latest, 60));
    EXPECT_EQ(c.app.historyWrites, 1) << "equal to the local file";

    c.app.days.clear();
    EXPECT_EQ(c.docs.read("history"), SyncBody::appendOnly(latest, 60)) << "an empty file never clears it";
}

TEST(AppDocuments, BytesFreedCountsOtherComputersAndNeverLowersThisOne) {
    Computer c;
    c.app.total = 10;
    c.docs.apply("bytesFreed", SyncBody::counters({{c.device(), 30}, {"a", 5}, {"b", 7}}));
    EXPECT_EQ(c.docs.freedElsewhere(), 12);
    // 12 from elsewhere plus the 10 the app reports. The vault's 30 for this computer is not used
    // here, but read keeps it, since a counter must not go down.
    EXPECT_EQ(c.docs.freedEverywhere(), 22);
    EXPECT_EQ(c.docs.read("bytesFreed")->asCounters()->at(c.device()), 30);

    // The plain sum would overflow a signed 64-bit integer.
    c.docs.apply("bytesFreed", SyncBody::counters({{"a", std::numeric_limits<std::int64_t>::max()}, {"b", 7}}));
    EXPECT_EQ(c.docs.freedEverywhere(), std::numeric_limits<std::int64_t>::max()) << "saturates";
}

TEST(AppDocuments, ProjectsOnlyGrowAndMissingOnesAreThoseWithoutAFolder) {
    Computer c;
    c.home.mkdir("here");
    EXPECT_TRUE(c.docs.noteProjects({{"r1", "Here", "~/here"}}));
    EXPECT_FALSE(c.docs.noteProjects({{"r1", "Here", "~/here"}}));
    c.docs.read("gitProjects");
    // An empty list means nothing new was seen; it does not remove r1.
    c.docs.noteProjects({});
    auto body = c.docs.read("gitProjects");
    EXPECT_EQ(ZoruSync::projects(*body->asList()), (std::vector<GitProject>{{"r1", "Here", "~/here"}}));

    auto merged = *body->asList();
    merged.insert_or_assign("r2", live(SyncJSON(SyncJSON::Object{{"name", "Away"}, {"path", "~/away"}})));
    // Without a path there is no folder to look for, so r3 is not reported; r2 is, because ~/away
    // does not exist.
    merged.insert_or_assign("r3", live(SyncJSON(SyncJSON::Object{{"name", "No path"}})));
    c.docs.apply("gitProjects", listOf(merged));
    EXPECT_EQ(c.docs.missingProjects(), (std::vector<GitProject>{{"r2", "Away", "~/away"}}));
}

TEST(AppDocuments, MirrorsComeBackAtStartAndABadOneIsIgnored) {
    Computer c;
    c.docs.apply("extraFolders", listOf({{"~/absent", live(pathValue("~/absent"))}}));
    c.docs.apply("bytesFreed", SyncBody::counters({{"a", 5}}));
    c.state->set("not json", "mirror.history");

    // A second object over the same store plays a restart: what it knows of ~/absent and the count
    // of 5 can come from the stored mirrors alone.
    AppDocuments again(c.app, c.state.get(), c.home.path(), c.device());
    again.loadMirrors();
    EXPECT_EQ(again.missingFolders(), std::vector<std::string>{"~/absent"});
    EXPECT_EQ(again.freedElsewhere(), 5);
    EXPECT_EQ(again.mirrors().count("history"), 0u);
}

TEST(AppDocumentsProjects, TheMarkerNeedsStringsAndBringingBackStaysInHome) {
    TempDir home, elsewhere;
    home.write("p/.ostrel/state.json", R"({"project": "repo-1", "name": "P", "other": 1})");
    // The project is a number here, not a string, so the folder is not taken for a project.
    home.write("q/.ostrel/state.json", R"({"project": 7, "name": "Q"})");
    EXPECT_EQ(ZoruSync::gitProject(home / "p", home.path()), (GitProject{"repo-1", "P", "~/p"}));
    EXPECT_FALSE(ZoruSync::gitProject(home / "q", home.path()));

    // Links that look like plain folders but lead where a clone must not go.
    ASSERT_TRUE(platform::files::makeFolders(home / ".local/bin"));
    std::filesystem::create_symlink(home / ".local/bin", home / "tools");
    std::filesystem::create_symlink(elsewhere.path(), home / "shared");
    // Set elsewhere than its default, the config home is no hidden folder.
    auto environment = platform::Environment::sandboxed(home.path());
    environment.configHome = home / "settings";
    // Folders on PATH, one of them not made yet and one reached through a link.
    ASSERT_TRUE(platform::files::makeFolders(home / "apps/bin"));
    std::filesystem::create_symlink(home / "apps", home / "programs");
    // go/bin does not exist yet, so it has to be matched by path. programs/bin and apps/bin are
    // one folder, so a request for apps/bin is recognised only once the link in the PATH entry is
    // resolved.
    environment.programFolders = {home / "go/bin", "/usr/bin", home / "programs/bin"};
    platform::ScopedEnvironment scoped(environment);

    enum class Refused { no, outsideHome, runsOrHides };
    struct Case {
        std::string name, path;
        Refused refused;
        // There are three outcomes: an error, success with a folder to clone into, or success with
        // nothing to do because the folder is there already.
        bool clone;
    } cases[] = {
        {"already there", "~/p", Refused::no, false},
        {"missing parents", "~/deep/down/r", Refused::no, true},
        {"a dot inside a name", "~/Developer/site.example/r", Refused::no, true},
        {"absolute outside home", "/etc/r", Refused::outsideHome, false},
        {"climbs out of home", "~/../r", Refused::outsideHome, false},
        {"home itself", "~", Refused::outsideHome, false},
        {"on the login PATH", "~/.local/bin/r", Refused::runsOrHides, false},
        {"desktop start-up", "~/.config/autostart/r", Refused::runsOrHides, false},
        {"shell start-up", "~/.bashrc.d/r", Refused::runsOrHides, false},
        {"hidden deeper down", "~/Developer/.hooks/r", Refused::runsOrHides, false},
        {"the home bin", "~/bin/r", Refused::runsOrHides, false},
        {"the config home set elsewhere", "~/settings/autostart/r", Refused::runsOrHides, false},
        {"a link into a start-up folder", "~/tools/r", Refused::runsOrHides, false},
        {"a link out of home", "~/shared/r", Refused::outsideHome, false},
        {"through a link in home to the root", "~/z:/home", Refused::outsideHome, false},
        {"through a link in home to the root, not made yet", "~/z:/srv/r", Refused::outsideHome, false},
        {"through a link that stays in home", "~/alias/r", Refused::no, true},
        {"a folder on PATH not made yet", "~/go/bin", Refused::runsOrHides, false},
        {"inside a folder on PATH", "~/go/bin/r", Refused::runsOrHides, false},
        {"a folder on PATH through its link", "~/apps/bin", Refused::runsOrHides, false},
        {"beside a folder on PATH", "~/go/src/r", Refused::no, true},
    };
    // z: is an ordinary name here, linked to the root, so ~/z:/srv/r means /srv/r. The end of a
    // path may not exist, and the part that does still has to be resolved.
    ASSERT_EQ(::symlink("/", (home / "z:").c_str()), 0);
    ASSERT_EQ(::symlink((home / "p").c_str(), (home / "alias").c_str()), 0);
    L::ScopedLanguageForTesting english{false};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto folder = ZoruSync::bringBackFolder({"r", "R", row.path}, home.path());
        ASSERT_EQ(!folder.ok(), row.refused != Refused::no);
        if (!folder.ok()) {
            const std::string& why = folder.error().message;
            EXPECT_NE(why.find(row.refused == Refused::outsideHome ? "isn't inside your home folder"
                                                                   : "is a hidden or start-up folder"),
                      std::string::npos)
                << why;
            EXPECT_NE(why.find("choose where it should go"), std::string::npos) << why;
            continue;
        }
        EXPECT_EQ(folder->has_value(), row.clone);
    }
    // What follows -- is an operand to git, so an id that starts with a dash is not read as an
    // option.
    EXPECT_EQ(ZoruSync::cloneArguments({"-c=core.pager=x", "X", "~/x"}, home / "x"),
              (std::vector<std::string>{"clone", "--", "-c=core.pager=x", home / "x"}));
}

// Two computers with one vault: a change on either reaches the other.
TEST(AppDocumentsSync, TwoComputersKeepSettingsFoldersHistoryAndCountersEqual) {
    testing_support::VaultServiceEmulator service;
    const auto key = VaultCrypto::SymmetricKey::random();
    Computer one("one"), two("two");
    // The callbacks hold the computer by reference, and the engine shares its state store with the
    // documents. Both computers are declared before the engines and so outlive them.
    const auto engineFor = [&](Computer& c) {
        VaultSpace space("zoru", key, VaultAPI(service.baseURL(), "zoru", "emulator-token"));
        auto engine = std::make_unique<SyncEngine>(std::move(space), c.device(), ZoruSync::whitelist(), nullptr,
                                                   c.state);
        engine->read = [&c](const std::string& doc) { return c.docs.read(doc); };
        engine->apply = [&c](const std::string& doc, const SyncBody& body) { c.docs.apply(doc, body); };
        return engine;
    };
    auto first = engineFor(one), second = engineFor(two);

    one.app.prefs["menuBar"] = false;
    one.app.prefs["appearance"] = "dark";
    one.app.folders = {one.home.mkdir("code")};
    // Without this folder, two would report ~/code as missing instead of adding it.
    two.home.mkdir("code");
    one.app.days = {{"2026-12-01", 900}};
    one.app.total = 100;
    // one must sync first: it uploads what two then fetches. The way back below runs in the
    // opposite order.
    ASSERT_TRUE(first->sync().ok());
    ASSERT_TRUE(second->sync().ok());
    // two still had its untouched true, stamped 1970, so one's choice is the newer.
    EXPECT_EQ(two.app.prefs.at("menuBar"), SyncJSON(false));
    EXPECT_EQ(two.app.prefs.at("appearance"), SyncJSON("dark"));
    EXPECT_EQ(two.app.folders, std::vector<std::string>{two.home / "code"});
    EXPECT_EQ(two.app.days, one.app.days);
    EXPECT_EQ(two.docs.freedElsewhere(), 100);

    two.app.prefs["checkWeekly"] = false;
    two.app.total = 7;
    ASSERT_TRUE(second->sync().ok());
    ASSERT_TRUE(first->sync().ok());
    EXPECT_EQ(one.app.prefs.at("checkWeekly"), SyncJSON(false));
    EXPECT_EQ(one.app.prefs.at("menuBar"), SyncJSON(false));
    EXPECT_EQ(one.docs.freedEverywhere(), 107);
}

}  // namespace
