// Several computers, each on its own clock, against one vault service
// emulator: whatever the clocks say, whatever odd answers the service gives
// and however often a computer restarts, every computer and the service end
// with the same documents, and nothing is lost that a document's kind keeps
// (counters, list entries never removed, history days, the latest setting).

#include "SyncMachine.h"

#include "sync/SyncCoding.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <set>

namespace {

using namespace sync_test;
using testing_support::VaultServiceEmulator;

constexpr double hour = 3600;
constexpr double day = 86400;
const char* const couldNotSync = "Couldn't sync just now. It will try again.";

// One clock, moved on by the test, read by the service as it is and by each
// computer with its own skew (negative: behind the service).
class Clocks {
public:
    explicit Clocks(VaultServiceEmulator& service) {
        service.setClock([this] { return at(0); });
    }
    platform::TimePoint at(double skew) const {
        return base_ + std::chrono::milliseconds(elapsed_.load() + std::llround(skew * 1000));
    }
    void advance(double seconds) { elapsed_ += std::llround(seconds * 1000); }
    void set(Machine& machine, double skew) {
        machine.clock = [this, skew] { return at(skew); };
        machine.engine->clock = machine.clock;
    }
    std::string serviceText(double ahead) const { return SyncCoding::iso(at(ahead)); }

private:
    const platform::TimePoint base_ = platform::Clock::now();
    std::atomic<long long> elapsed_{0};
};

// Documents as encoded text, so a difference reads plainly in a failure.
std::map<std::string, std::string> texts(const std::map<std::string, SyncBody>& docs) {
    std::map<std::string, std::string> out;
    for (const auto& [doc, body] : docs) out.emplace(doc, SyncCoding::encode(body));
    return out;
}

SyncJSON setting(const Machine& machine, const std::string& key) {
    auto prefs = machine.get("preferences");
    if (!prefs || !prefs->asSettings() || !prefs->asSettings()->count(key)) return SyncJSON(nullptr);
    return prefs->asSettings()->at(key).value;
}

class SyncConvergence : public ::testing::Test {
protected:
    // The app's edits, each stamped with the editing computer's clock.
    void set(Machine& m, const std::string& key, SyncJSON value) {
        SyncBody::Settings entries;
        if (auto prefs = m.get("preferences"); prefs && prefs->asSettings()) entries = *prefs->asSettings();
        entries.insert_or_assign(key, SyncStamped(std::move(value), m.now(), m.device));
        m.put("preferences", SyncBody::settings(std::move(entries)));
    }
    void listEdit(Machine& m, const std::string& key, std::optional<std::string> path) {
        SyncBody::List entries;
        if (auto list = m.get("extraFolders"); list && list->asList()) entries = *list->asList();
        entries.insert_or_assign(key, path ? SyncItem(SyncJSON(SyncJSON::Object{{"path", *path}}), m.now(), m.device)
                                           : SyncItem::tombstone(m.now(), m.device));
        m.put("extraFolders", SyncBody::list(std::move(entries)));
    }
    std::int64_t count(Machine& m, std::int64_t by) {
        SyncBody::Counters counters;
        if (auto body = m.get("bytesFreed"); body && body->asCounters()) counters = *body->asCounters();
        counters[m.device] += by;
        m.put("bytesFreed", SyncBody::counters(counters));
        return counters[m.device];
    }
    void addDay(Machine& m, const std::string& key, int n) {
        std::map<std::string, SyncStamped> days;
        if (auto body = m.get("history"); body && body->asAppendOnly()) days = body->asAppendOnly()->items;
        days.insert_or_assign(key, SyncStamped(SyncJSON(SyncJSON::Object{{"day", key}, {"safeToFree", double(n)}}), m.now(), m.device));
        m.put("history", SyncBody::appendOnly(std::move(days), 60));
    }

    // One pass; the service's clock then moves on a second, as it would
    // between passes (a row stored in the very millisecond of a listing's
    // "now" comes in the next listing again, which merges absorb but which
    // would hide a lost row).
    bool pass(Machine& m) {
        auto outcome = m.engine->sync();
        clocks.advance(1);
        EXPECT_TRUE(outcome.ok()) << outcome.error().message;
        return outcome.ok();
    }

    // Passes on every computer in turn until one whole round stores and
    // applies nothing and no pass fails.
    bool settle(const std::vector<Machine*>& machines, int rounds = 12) {
        for (int round = 0; round < rounds; ++round) {
            bool quiet = true;
            for (Machine* m : machines) {
                auto outcome = m->engine->sync();
                if (!outcome.ok() || outcome->pushed != 0 || outcome->applied != 0) quiet = false;
                clocks.advance(1);
            }
            if (quiet) return true;
        }
        return false;
    }
    void expectConverged(const std::vector<Machine*>& machines) {
        const auto server = texts(serverDocuments(service, spaceKey));
        for (std::size_t i = 0; i < machines.size(); ++i) {
            SCOPED_TRACE("computer " + std::to_string(i));
            EXPECT_EQ(texts(machines[i]->docs()), server);
        }
    }

    VaultServiceEmulator service;
    VaultCrypto::SymmetricKey spaceKey = VaultCrypto::SymmetricKey::random();
    Clocks clocks{service};
    Machine a{service, spaceKey};
    Machine b{service, spaceKey};
    Machine c{service, spaceKey};
};

// ---- A listing that is not one ------------------------------------------------

struct BadListing {
    const char* name;
    std::string body;  // "@" stands for a service time an hour ahead
    friend void PrintTo(const BadListing& answer, std::ostream* out) { *out << answer.body; }
};

class SyncBadListing : public SyncConvergence, public ::testing::WithParamInterface<BadListing> {};

// B misses one listing to an answer that cannot be one. Taken as an empty
// listing, it moved B's cursor past A's rows for good: B never received them,
// and B's next change to a document A had stored kept conflicting.
TEST_P(SyncBadListing, KeepsTheCursorAndTheMissedRowsComeNextTime) {
    clocks.set(a, 0);
    clocks.set(b, -300);
    set(a, "appearance", "dark");
    ASSERT_TRUE(pass(a));
    count(b, 2);
    ASSERT_TRUE(pass(b));
    clocks.advance(10);
    listEdit(a, "k1", "~/Code");
    count(a, 5);
    ASSERT_TRUE(pass(a));  // merges B's counter in and stores the sum
    clocks.advance(10);

    std::string body = GetParam().body;
    if (auto at = body.find('@'); at != std::string::npos) body.replace(at, 1, clocks.serviceText(hour));
    service.answerNext("items", 200, body);
    const auto cursor = b.engine->cursor();
    auto failed = b.engine->sync();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(b.engine->status(), couldNotSync);
    EXPECT_EQ(b.engine->cursor(), cursor);
    EXPECT_EQ(b.state->string("cursor"), cursor);

    clocks.advance(10);
    count(b, 1);
    auto next = b.engine->sync();
    ASSERT_TRUE(next.ok()) << next.error().message;
    EXPECT_TRUE(b.get("extraFolders").has_value());
    ASSERT_TRUE(settle({&a, &b}));
    expectConverged({&a, &b});
    EXPECT_EQ(b.get("bytesFreed")->total(), 8);
    EXPECT_EQ(b.get("extraFolders")->items().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncBadListing,
                         ::testing::Values(BadListing{"NotJSON", "<html>busy</html>"},
                                           BadListing{"NoList", R"({"now": "@"})"},
                                           BadListing{"ListOfAnotherShape", R"({"items": {}, "now": "@"})"},
                                           BadListing{"NoClock", R"({"items": []})"},
                                           BadListing{"ClockNotText", R"({"items": [], "now": 5})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Stamps older than what others hold ----------------------------------------

struct Skew {
    const char* name;
    double seconds;
    friend void PrintTo(const Skew& skew, std::ostream* out) { *out << skew.seconds << " s"; }
};

class SyncClockBehind : public SyncConvergence, public ::testing::WithParamInterface<Skew> {};

// A computer whose clock runs behind stores a value older than the one the
// others hold. They keep theirs, rightly, and must then send it back: left
// alone, the service and the computer behind kept the older value for good.
TEST_P(SyncClockBehind, TheNewerValueGoesBackToTheServiceAndTheComputerBehind) {
    clocks.set(a, GetParam().seconds);
    clocks.set(b, 0);
    clocks.set(c, 90);
    set(b, "appearance", "dark");
    ASSERT_TRUE(pass(b));
    ASSERT_TRUE(pass(a));
    ASSERT_TRUE(pass(c));
    clocks.advance(60);
    set(a, "appearance", "light");  // stamped before B's edit by A's clock
    ASSERT_TRUE(pass(a));
    ASSERT_TRUE(settle({&a, &b, &c}));
    expectConverged({&a, &b, &c});
    EXPECT_EQ(setting(a, "appearance"), SyncJSON("dark"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, SyncClockBehind,
                         ::testing::Values(Skew{"FiveMinutesBehind", -300}, Skew{"SteppedBackTwoHours", -2 * hour}),
                         [](const auto& info) { return std::string(info.param.name); });

// C's clock runs a day ahead. Its edit reaches the others pulled back to the
// service's time, so A's edit an hour later wins there; C's own copy kept
// its future stamp and won every merge, so A's later edit was lost on every
// computer once C sent its copy back.
TEST_F(SyncConvergence, AClockADayAheadDoesNotOutliveALaterEditElsewhere) {
    clocks.set(a, 0);
    clocks.set(b, -300);
    clocks.set(c, day);
    set(c, "appearance", "dark");
    listEdit(c, "k1", "~/Code");
    ASSERT_TRUE(pass(c));
    ASSERT_TRUE(pass(a));
    ASSERT_TRUE(pass(b));
    clocks.advance(hour);
    set(a, "appearance", "light");
    listEdit(b, "k1", std::nullopt);  // removed an hour after C added it, by the service's time
    ASSERT_TRUE(pass(a));
    ASSERT_TRUE(pass(b));
    ASSERT_TRUE(settle({&a, &b, &c}));
    expectConverged({&a, &b, &c});
    EXPECT_EQ(setting(c, "appearance"), SyncJSON("light"));
    EXPECT_TRUE(c.get("extraFolders")->asList()->at("k1").deleted);
    // C's own copy holds no stamp from the future any more.
    const VaultDate limit = VaultDate::from(clocks.at(SyncEngine::futureAllowance));
    EXPECT_LE(c.get("preferences")->asSettings()->at("appearance").stamp, limit);
}

// ---- A restore offer left unanswered ----------------------------------------------

// A new computer fetched everything for the restore offer and was closed
// before restoring. Its next pass stored its built-in defaults over the
// service's documents without merging them: the folder list was emptied on
// the service and on the new computer, while A kept its folders.
TEST_F(SyncConvergence, AFetchThatWasNeverRestoredIsMergedBeforeAnythingIsSent) {
    clocks.set(a, 0);
    clocks.set(c, -300);
    set(a, "appearance", "dark");
    set(a, "menuBar", false);
    listEdit(a, "k1", "~/Code");
    listEdit(a, "k2", "~/Notes");
    count(a, 7);
    ASSERT_TRUE(pass(a));
    clocks.advance(60);

    // C's built-in defaults, stamped at the start of 1970.
    const VaultDate epoch = VaultDate::from(platform::TimePoint{});
    c.put("preferences", SyncBody::stampedSettings({{"appearance", "auto"}, {"menuBar", true}, {"checkWeekly", true}}, epoch, c.device));
    c.put("extraFolders", SyncBody::list({}));
    c.put("bytesFreed", SyncBody::counters({{c.device, 0}}));
    auto fetched = c.engine->fetchAll();
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(fetched->size(), 3u);
    c.start();  // closed before restoring
    ASSERT_TRUE(pass(c));
    EXPECT_EQ(setting(c, "appearance"), SyncJSON("dark"));
    ASSERT_TRUE(settle({&a, &c}));
    expectConverged({&a, &c});
    EXPECT_EQ(setting(a, "menuBar"), SyncJSON(false));
    EXPECT_EQ(setting(a, "checkWeekly"), SyncJSON(true));  // only C had it
    EXPECT_EQ(a.get("extraFolders")->items().size(), 2u);
    EXPECT_EQ(a.get("bytesFreed")->total(), 7);
}

// ---- A store answered with something that is not an answer ------------------------

class SyncBadStoreAnswer : public SyncConvergence, public ::testing::WithParamInterface<BadListing> {};

// The scripted answer stands in for the store: nothing was kept. Counted as
// stored, the document was never sent again and B never received it.
TEST_P(SyncBadStoreAnswer, IsNotCountedAsStored) {
    set(a, "appearance", "dark");
    service.answerNext("put", 200, GetParam().body);
    auto failed = a.engine->sync();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(a.engine->status(), couldNotSync);
    EXPECT_FALSE(a.state->string("pushed.preferences").has_value());
    EXPECT_FALSE(a.state->string("version.preferences").has_value());
    auto next = a.engine->sync();
    ASSERT_TRUE(next.ok()) << next.error().message;
    EXPECT_EQ(next->pushed, 1);
    ASSERT_TRUE(pass(b));
    EXPECT_EQ(setting(b, "appearance"), SyncJSON("dark"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncBadStoreAnswer,
                         ::testing::Values(BadListing{"NotJSON", "<html>stored?</html>"}, BadListing{"NoItem", "{}"},
                                           BadListing{"ItemNotAnObject", R"({"item": 3})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A row that cannot merge ----------------------------------------------------------

// B's preferences read as a list while its pull merges (so the row is left
// for later) and as settings by the time it pushes. The version of the row it
// could not merge was taken all the same, so B's older setting went over A's
// newer one on the service unmerged, and stayed there.
TEST_F(SyncConvergence, ARowThatCouldNotMergeIsNotStoredOverBeforeItIsMerged) {
    set(b, "appearance", "light");
    clocks.advance(10);
    set(a, "appearance", "dark");
    ASSERT_TRUE(pass(a));
    int reads = 0;
    b.engine->read = [&](const std::string& doc) -> std::optional<SyncBody> {
        if (doc == "preferences" && ++reads == 1) return SyncBody::list({});
        return b.get(doc);
    };
    auto outcome = b.engine->sync();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), SyncError::kindMismatch("list", "settings").error());
    b.start();
    ASSERT_TRUE(settle({&a, &b}));
    expectConverged({&a, &b});
    EXPECT_EQ(setting(b, "appearance"), SyncJSON("dark"));
}

// ---- Many rounds at random -----------------------------------------------------------

struct RandomRun {
    const char* name;
    unsigned seed;
    // Skews of the three computers; with `farOff` one runs far ahead and one
    // steps back hours once, so only what no clock can undo is checked.
    std::array<double, 3> skews;
    bool farOff;
    friend void PrintTo(const RandomRun& run, std::ostream* out) { *out << "seed " << run.seed; }
};

class SyncRandomRounds : public SyncConvergence, public ::testing::WithParamInterface<RandomRun> {};

// Edits of every kind, passes, odd answers and refused stores, restarts, and
// new installs that fetch for the restore offer and restore or drop it. Then
// passes until quiet: the same documents everywhere, and what must be kept is.
TEST_P(SyncRandomRounds, EndConvergedWithNothingLost) {
    const RandomRun& run = GetParam();
    std::mt19937 random(run.seed);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<Machine*> machines = {&a, &b, &c};
    std::vector<double> skews(run.skews.begin(), run.skews.end());
    for (std::size_t i = 0; i < machines.size(); ++i) clocks.set(*machines[i], skews[i]);

    struct Write {
        VaultDate stamp;
        std::string device;
        SyncJSON value;
    };
    std::map<std::string, std::vector<Write>> writes;  // by setting
    std::map<std::string, std::int64_t> counters;      // the last value each computer wrote
    std::set<std::string> kept, removed, days;         // list keys added, removed; history days
    std::vector<bool> fresh(machines.size(), false);   // installed anew and not yet synced
    bool stepped = false;
    int serial = 0;

    auto write = [&](Machine& m, const std::string& key, SyncJSON value) {
        writes[key].push_back({m.now(), m.device, value});
        set(m, key, std::move(value));
    };
    // Odd answers, each given to the next call of its action, whoever makes
    // it ("@": a listing with only a clock, an hour ahead); the last two rows
    // refuse the next one or two stores with a conflict instead.
    const struct {
        const char* action;
        int status;
        const char* body;
    } oddAnswers[] = {{"items", 200, "<html>"}, {"items", 200, R"({"items": []})"}, {"items", 200, "@"},
                      {"items", 503, R"({"error": "Busy."})"}, {"put", 200, "<html>"}, {"put", 200, "{}"},
                      {"put", 503, R"({"error": "Busy."})"}, {"conflict", 1, ""}, {"conflict", 2, ""}};
    for (int round = 0; round < 150; ++round) {
        const std::size_t who = std::size_t(below(int(machines.size())));
        Machine& m = *machines[who];
        const int roll = below(100);
        if (roll < 45) {
            ++serial;
            switch (below(5)) {
            case 0: {
                static const char* const keys[] = {"menuBar", "checkWeekly", "appearance", "lastDestination"};
                const std::string key = keys[below(4)];
                write(m, key, key == "appearance" || key == "lastDestination" ? SyncJSON("value " + std::to_string(serial))
                                                                              : SyncJSON(bool(serial % 2)));
                break;
            }
            case 1: {
                const std::string key = "folder-" + std::to_string(serial);
                listEdit(m, key, "~/Code/" + key);
                kept.insert(key);
                break;
            }
            case 2: {
                auto list = m.get("extraFolders");
                if (!list || list->items().empty()) break;
                auto live = list->items();
                auto it = live.begin();
                std::advance(it, below(int(live.size())));
                listEdit(m, it->first, std::nullopt);
                removed.insert(it->first);
                break;
            }
            case 3:
                if (!fresh[who]) counters[m.device] = count(m, 1 + below(100));
                break;
            case 4:
                if (days.size() < 50) {
                    const std::string key = "day-" + std::to_string(serial);
                    addDay(m, key, serial);
                    days.insert(key);
                }
                break;
            }
        } else if (roll < 85) {
            if (below(4) == 0) {
                const auto& odd = oddAnswers[below(int(std::size(oddAnswers)))];
                if (std::string(odd.action) == "conflict") {
                    service.forceConflicts(odd.status);
                } else if (std::string(odd.body) == "@") {
                    service.answerNext(odd.action, odd.status, R"({"now": ")" + clocks.serviceText(hour) + "\"}");
                } else {
                    service.answerNext(odd.action, odd.status, odd.body);
                }
            }
            if (m.engine->sync().ok()) fresh[who] = false;
        } else if (roll < 92) {
            m.start();  // a restart keeps the bookkeeping, the documents and the clock
        } else if (roll < 96 && !fresh[who]) {
            // A new install on a computer whose changes had all been stored:
            // built-in defaults, then the restore offer, taken or dropped.
            if (!m.engine->sync().ok()) continue;
            m.reinstall();
            fresh[who] = true;
            const VaultDate epoch = VaultDate::from(platform::TimePoint{});
            for (const auto& [key, value] : std::map<std::string, SyncJSON>{{"appearance", "auto"}, {"menuBar", true}}) {
                writes[key].push_back({epoch, m.device, value});
            }
            m.put("preferences", SyncBody::stampedSettings({{"appearance", "auto"}, {"menuBar", true}}, epoch, m.device));
            m.put("extraFolders", SyncBody::list({}));
            auto all = m.engine->fetchAll();
            if (all.ok() && below(2) == 0) (void)m.engine->restore(*all);
        } else if (run.farOff && !stepped) {
            skews[1] -= 3 * hour;  // B's clock is stepped back
            clocks.set(b, skews[1]);
            stepped = true;
        }
        clocks.advance(1 + below(90));
    }

    ASSERT_TRUE(settle(machines, 20));
    expectConverged(machines);
    auto live = [&](const std::string& doc) {
        auto body = a.get(doc);
        return body ? body->items() : std::map<std::string, SyncJSON>();
    };
    const auto folders = live("extraFolders");
    for (const auto& key : kept) {
        if (!removed.count(key)) {
            EXPECT_TRUE(folders.count(key)) << key;
        }
    }
    const auto history = live("history");
    for (const auto& key : days) EXPECT_TRUE(history.count(key)) << key;
    const auto freed = a.get("bytesFreed");
    for (const auto& [device, value] : counters) {
        ASSERT_TRUE(freed && freed->asCounters()->count(device));
        EXPECT_EQ(freed->asCounters()->at(device), value);
    }
    if (run.farOff) return;
    // With every clock within the allowance, each setting holds its latest
    // write by stamp (equal stamps: the greater device).
    for (const auto& [key, all] : writes) {
        const Write* best = &all.front();
        for (const Write& w : all) {
            if (w.stamp > best->stamp || (w.stamp == best->stamp && w.device > best->device)) best = &w;
        }
        EXPECT_EQ(setting(a, key), best->value) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncRandomRounds,
                         ::testing::Values(RandomRun{"NearClocks1", 1, {0, -300, 240}, false},
                                           RandomRun{"NearClocks2", 2, {0, -300, 240}, false},
                                           RandomRun{"NearClocks3", 3, {-120, 0, 600}, false},
                                           RandomRun{"FarClocks1", 4, {0, -2 * hour, day}, true},
                                           RandomRun{"FarClocks2", 5, {0, -300, day}, true},
                                           RandomRun{"FarClocks3", 6, {300, -day, day}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
