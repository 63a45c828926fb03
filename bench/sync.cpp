// One settings-sync pass against the loopback vault service emulator: a pass
// that sends 1,000 changed entries spread over the five documents, and a pass
// with nothing to do (the common case, run after every quiet period). Prints
// the median time of each over the runs and the HTTP requests each made.
//
//   bench_sync [runs]     (default 7)

#include "sync/SyncEngine.h"
#include "testing/VaultServiceEmulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = SyncBody::Kind;

// Builds five documents from a round number, keeps them in an in-memory map and lets a sync engine
// carry them to an emulated service, timing each pass from outside. The engine reaches the map
// only through the read and apply callbacks, which share one mutex with the code that swaps in a
// new round. The whitelist and the generated bodies have to agree on document names, kinds and
// fields. Two unrecorded passes settle the first upload; after that each run makes a changed pass,
// a settling pass and an idle pass, and records only the first and last.
SyncWhitelist appWhitelist() {
    return SyncWhitelist{
        "zoru",
        {{"preferences", SyncRule(Kind::settings, std::vector<std::string>{"menuBar", "checkWeekly", "appearance", "lastDestination"})},
         {"extraFolders", SyncRule(Kind::list, std::vector<std::string>{"path"})},
         {"history", SyncRule(Kind::appendOnly, std::vector<std::string>{"day", "safeToFree"}, 60)},
         {"bytesFreed", SyncRule(Kind::counters, std::nullopt)},
         {"gitProjects", SyncRule(Kind::list, std::vector<std::string>{"name", "repo", "path"})}}};
}

// 4 settings + 400 folders + 400 projects + 60 days + 136 counters = 1,000 entries.
std::map<std::string, SyncBody> documents(int round, const std::string& device) {
    const VaultDate stamp = VaultDate::now();
    const std::string tag = std::to_string(round);
    std::map<std::string, SyncBody> docs;
    // Parity flips the first three values and the tag changes the fourth, so consecutive rounds
    // share no setting: round 1 gives false, true, dark and ~/Archives/1, round 2 gives true,
    // false, light and ~/Archives/2.
    docs.emplace("preferences", SyncBody::stampedSettings({{"menuBar", round % 2 == 0},
                                                           {"checkWeekly", round % 2 == 1},
                                                           {"appearance", round % 2 ? "dark" : "light"},
                                                           {"lastDestination", "~/Archives/" + tag}},
                                                          stamp, device));
    SyncBody::List folders, projects;
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        folders.emplace("folder-" + n, SyncItem(SyncJSON(SyncJSON::Object{{"path", "~/Code/group " + n + "/round " + tag}}), stamp, device));
        // Only repo carries the round; name and path stay the same, which is enough to make the
        // whole item differ from the last round's.
        projects.emplace("project-" + n,
                         SyncItem(SyncJSON(SyncJSON::Object{{"name", "project " + n},
                                                            {"repo", "ostrel project " + n + " " + tag},
                                                            {"path", "~/Code/project-" + n}}),
                                  stamp, device));
    }
    docs.emplace("extraFolders", SyncBody::list(std::move(folders)));
    docs.emplace("gitProjects", SyncBody::list(std::move(projects)));
    std::map<std::string, SyncStamped> days;
    for (int i = 0; i < 60; ++i) {
        char day[16];
        // Counting 28 days to a month keeps every date valid and distinct: i = 28 gives 2024-02-01
        // and i = 59 gives 2024-03-04.
        std::snprintf(day, sizeof day, "2024-%02d-%02d", 1 + i / 28, 1 + i % 28);
        days.emplace(day, SyncStamped(SyncJSON(SyncJSON::Object{{"day", day}, {"safeToFree", double(round * 1000 + i)}}), stamp, device));
    }
    docs.emplace("history", SyncBody::appendOnly(std::move(days), 60));
    SyncBody::Counters counters;
    // Each counter rises by 100 a round, so mac-5 goes from 5 in round 0 to 105 in round 1.
    for (int i = 0; i < 136; ++i) counters.emplace("mac-" + std::to_string(i), std::int64_t(round) * 100 + i);
    docs.emplace("bytesFreed", SyncBody::counters(std::move(counters)));
    return docs;
}

// Sorts its own copy and takes the upper middle for an even count: four values give index 2. The
// list must not be empty, which main ensures by making at least one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 in atoi, and the floor raises that to one run.
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);
    testing_support::VaultServiceEmulator service("bench-token");
    VaultSpace space("zoru", VaultCrypto::SymmetricKey::random(), VaultAPI(service.baseURL(), "zoru", "bench-token"));
    const std::string device = SyncEngine::newDeviceID();
    SyncEngine engine(space, device, appWhitelist());
    std::mutex lock;
    std::map<std::string, SyncBody> local = documents(0, device);
    engine.read = [&](const std::string& doc) -> std::optional<SyncBody> {
        std::lock_guard guard(lock);
        auto found = local.find(doc);
        return found == local.end() ? std::nullopt : std::optional<SyncBody>(found->second);
    };
    engine.apply = [&](const std::string& doc, const SyncBody& body) {
        std::lock_guard guard(lock);
        local.insert_or_assign(doc, body);
    };
    auto pass = [&](double& seconds) -> std::size_t {
        // Requests are counted outside the timed stretch, so reading the emulator's log adds
        // nothing to the measured time.
        const std::size_t before = service.requests().size();
        const auto start = Clock::now();
        auto outcome = engine.sync();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!outcome.ok()) {
            std::fprintf(stderr, "sync: %s\n", outcome.error().message.c_str());
            std::exit(1);
        }
        return service.requests().size() - before;
    };

    double seconds = 0;
    pass(seconds);  // the first upload of every document
    pass(seconds);  // its own rows come back once
    std::vector<double> changedTimes, idleTimes;
    std::size_t changedRequests = 0, idleRequests = 0;
    for (int run = 1; run <= runs; ++run) {
        {
            // The inner block must release the mutex before pass runs: the callbacks take the same
            // non-recursive mutex and would otherwise deadlock.
            std::lock_guard guard(lock);
            local = documents(run, device);
        }
        // Overwritten on every run, so the printed request counts are those of the last run, while
        // the times are medians.
        changedRequests = pass(seconds);
        changedTimes.push_back(seconds * 1000);
        pass(seconds);  // takes back its own five rows
        idleRequests = pass(seconds);
        idleTimes.push_back(seconds * 1000);
    }
    std::printf("changed pass (1,000 entries, 5 documents): median %.1f ms over %d runs, %zu requests\n",
                median(changedTimes), runs, changedRequests);
    std::printf("idle pass: median %.2f ms over %d runs, %zu requests\n", median(idleTimes), runs, idleRequests);
    std::printf("summary: requests_changed=%zu requests_idle=%zu\n", changedRequests, idleRequests);
    return 0;
}
