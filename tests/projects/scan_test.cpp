#include "projects/Scan.h"

#include "ScanFixtures.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "projects/SizeCache.h"
#include "projects/ToolCaches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using testing_support::git;
using testing_support::GitHome;
using scan_fixtures::newRepo;

// Steps as they arrive, from any thread.
struct Recorder {
    std::mutex lock;
    std::vector<Scan::Step> steps;
    Scan::StepCallback callback() {
        return [this](const Scan::Step& step) {
            std::lock_guard guard(lock);
            steps.push_back(step);
        };
    }
    std::vector<Scan::Found> found() {
        std::vector<Scan::Found> out;
        for (const auto& s : steps)
            if (auto* f = std::get_if<Scan::Found>(&s)) out.push_back(*f);
        return out;
    }
    std::vector<Scan::Reading> reading() {
        std::vector<Scan::Reading> out;
        for (const auto& s : steps)
            if (auto* r = std::get_if<Scan::Reading>(&s)) out.push_back(*r);
        return out;
    }
};

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override { SizeCache::reset(); }
    void TearDown() override { SizeCache::reset(); }

    std::string project(const std::string& relative) {
        home.dir().write(relative + "/package.json", "{}");
        return home / relative;
    }

    GitHome home;
};

TEST_F(ScanTest, StepsAndResultsFollowTheWalkWhateverTheTiming) {
    std::string a = project("code/alpha");
    std::string b = project("code/beta");
    std::string c = project("code/gamma");
    Recorder recorder;
    std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::set<std::thread::id> foundThreads;
    auto callback = [&](const Scan::Step& step) {
        if (std::holds_alternative<Scan::Found>(step)) {
            std::lock_guard guard(lock);
            foundThreads.insert(std::this_thread::get_id());
        }
        recorder.callback()(step);
    };
    // The first folder found is read slowest, so it finishes last.
    auto slowFirst = [&](const std::string& folder) {
        if (folder == a) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return Scan::readOne(folder, platform::Clock::now());
    };
    auto result = Scan::run({.roots = {home / "code"}, .toolCaches = false, .home = home.path(), .step = callback, .read = slowFirst});

    EXPECT_EQ(recorder.found(), (std::vector<Scan::Found>{{"alpha", 1}, {"beta", 2}, {"gamma", 3}}));
    EXPECT_EQ(foundThreads, std::set<std::thread::id>{caller});
    ASSERT_EQ(result.projects.size(), 3u);
    EXPECT_EQ(result.projects[0].url, a);
    EXPECT_EQ(result.projects[1].url, b);
    EXPECT_EQ(result.projects[2].url, c);

    auto reading = recorder.reading();
    ASSERT_EQ(reading.size(), 3u);
    std::multiset<int> done;
    for (const auto& r : reading) {
        EXPECT_EQ(r.of, 3);
        done.insert(r.done);
    }
    EXPECT_EQ(done, (std::multiset<int>{1, 2, 3}));
    // Every found step comes before any reading step.
    EXPECT_TRUE(std::holds_alternative<Scan::Found>(recorder.steps[2]));
    if (platform::hardwareThreads() > 1) {
        EXPECT_EQ(reading.back().name, "alpha");
    }
}

std::string textOf(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stop asked for before the scan, or by the first read itself: the scan
// comes back stopped, no read begins once the stop was asked for, and the size
// cache file keeps what it held although the cache had new entries to save.
// The same scan left alone reads everything and saves the cache.
TEST_F(ScanTest, AStoppedScanSaysSoReadsNoMoreAndSavesNoCache) {
    // More folders than the scan has threads: each thread can have begun at
    // most one read before it sees the stop.
    const std::size_t threads = platform::hardwareThreads();
    const std::size_t folders = threads + 2;
    for (std::size_t i = 0; i < folders; ++i) project("code/p" + std::to_string(100 + i));
    const std::string sizes = platform::places::supportFolder() + "/Sizes.json";

    enum class Stop { never, before, byFirstRead };
    struct Row {
        const char* name;
        Stop stop;
    };
    for (const Row row : {Row{"never stopped", Stop::never}, Row{"stopped before it began", Stop::before},
                          Row{"stopped by its first read", Stop::byFirstRead}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(platform::files::makeFolders(platform::places::supportFolder()).ok());
        std::ofstream(sizes) << "{}";
        SizeCache::reset();
        (void)SizeCache::size(home / "code");  // loads the cache: a save would now write the file
        std::stop_source source;
        if (row.stop == Stop::before) source.request_stop();
        std::atomic<int> reads{0};
        auto read = [&](const std::string& folder) {
            ++reads;
            if (row.stop == Stop::byFirstRead) source.request_stop();
            return Scan::readOne(folder, platform::Clock::now());
        };
        Recorder recorder;
        auto result = Scan::run({.roots = {home / "code"},
                                 .toolCaches = false,
                                 .home = home.path(),
                                 .step = recorder.callback(),
                                 .read = read},
                                source.get_token());

        const auto readCount = static_cast<std::size_t>(reads.load());
        switch (row.stop) {
        case Stop::never:
            EXPECT_FALSE(result.wasStopped());
            EXPECT_EQ(readCount, folders);
            EXPECT_NE(textOf(sizes), "{}");
            break;
        case Stop::before:
            EXPECT_TRUE(result.wasStopped());
            EXPECT_EQ(readCount, 0u);
            EXPECT_TRUE(recorder.steps.empty());
            EXPECT_EQ(textOf(sizes), "{}");
            break;
        case Stop::byFirstRead:
            EXPECT_TRUE(result.wasStopped());
            EXPECT_LE(readCount, threads);
            EXPECT_EQ(textOf(sizes), "{}");
            break;
        }
    }
}

TEST_F(ScanTest, NoRootsGiveNoStepsAndNoProjects) {
    Recorder recorder;
    auto result = Scan::run({.toolCaches = false, .home = home.path(), .step = recorder.callback()});
    EXPECT_TRUE(recorder.steps.empty());
    EXPECT_TRUE(result.projects.empty());
    EXPECT_FALSE(result.derivedData.has_value());
    EXPECT_TRUE(result.caches.empty());
    EXPECT_TRUE(result.roots.empty());
}

TEST_F(ScanTest, MissingRootsAndEmptyDerivedDataGiveNothing) {
    home.dir().mkdir("DerivedData");
    std::vector<std::string> roots = {home / "missing"};
    auto result = Scan::run({.roots = roots, .derivedData = home / "DerivedData", .toolCaches = false, .home = home.path()});
    EXPECT_TRUE(result.projects.empty());
    EXPECT_FALSE(result.derivedData.has_value());
    EXPECT_EQ(result.roots, roots);
    EXPECT_FALSE(Scan::run({.derivedData = home / "nowhere", .toolCaches = false, .home = home.path()}).derivedData.has_value());
}

// A tool cache of exactly the threshold, as a sparse file: no disk used.
void bigCache(const std::string& folder) {
    ASSERT_TRUE(platform::files::makeFolders(folder).ok());
    testing_support::sparseFile(folder + "/blob", ToolCaches::threshold);
}

TEST_F(ScanTest, ToolCachesOnlyWhenAskedFor) {
    std::string cache = ToolCaches::location(ToolCaches::known().front(), home.path());
    bigCache(cache);
    EXPECT_TRUE(Scan::run({.toolCaches = false, .home = home.path()}).caches.empty());
    auto result = Scan::run({.home = home.path()});
    ASSERT_EQ(result.caches.size(), 1u);
    EXPECT_EQ(result.caches[0].url, cache);
    EXPECT_EQ(result.clutterSize(), ToolCaches::threshold);
}

TEST_F(ScanTest, ClutterSizeCountsUnmeasuredAsNothing) {
    Scan::Outcome result;
    Project project;
    project.clutter = {Clutter{"/p/wt", Clutter::Kind::worktree, -1, "", ""}};
    result.projects = {project};
    EXPECT_EQ(result.clutterSize(), 0);
    result.projects[0].clutter.push_back(Clutter{"/p/node_modules", Clutter::Kind::nodeModules, 40, "", ""});
    result.derivedData = Clutter{"/dd", Clutter::Kind::derivedData, 2, "", ""};
    result.caches = {Clutter{"/c", Clutter::Kind::toolCache, -1, "", ""}, Clutter{"/d", Clutter::Kind::toolCache, 8, "", ""}};
    EXPECT_EQ(result.clutterSize(), 50);
}

TEST_F(ScanTest, FullScanRelatesCopiesAndSavesTheSizeCache) {
    std::string shop = newRepo(home / "Projects/shop");
    home.dir().write("Projects/shop/node_modules/dep/index.js", std::string(123, 'x'));
    git(shop, {"worktree", "add", "-q", "-b", "feature", home / "Projects/shop-feature"});
    testing_support::run({"git", "clone", "-q", shop, home / "Projects/shop 2"});
    auto result = Scan::run({.roots = {home / "Projects"}, .toolCaches = false, .home = home.path()});

    ASSERT_EQ(result.projects.size(), 3u);
    const Project& main = result.projects[0];
    const Project& copy = result.projects[1];
    EXPECT_EQ(main.url, shop);
    EXPECT_EQ(copy.name(), "shop 2");
    EXPECT_EQ(result.projects[2].name(), "shop-feature");  // a worktree folder is a project of its own
    ASSERT_TRUE(main.git.has_value());
    EXPECT_EQ(main.git->commitCount, 1);
    EXPECT_TRUE(copy.looksLikeCopy);
    EXPECT_EQ(copy.sameRepositoryAs, (std::vector<std::string>{shop, home / "Projects/shop-feature"}));
    ASSERT_EQ(main.clutter.size(), 2u);
    EXPECT_EQ(main.clutter[0].kind, Clutter::Kind::nodeModules);
    EXPECT_EQ(main.clutter[0].size, 123);
    EXPECT_EQ(main.clutter[1].kind, Clutter::Kind::worktree);
    EXPECT_EQ(main.clutter[1].size, -1);
    // "shop" has no remote, but its clone's remote-tracking branch holds its
    // newest commit: backed up there.
    EXPECT_EQ(main.backedUpVia, "shop 2");
    EXPECT_EQ(main.notSyncedVia, 0);
    EXPECT_FALSE(copy.backedUpVia.has_value());
    EXPECT_TRUE(platform::files::exists(platform::places::supportFolder() + "/Sizes.json"));
}

// A repository unpacked with its .git into a scanned folder names programs
// for git to run (filters, fsmonitor, text conversion, external diff, pager).
// Scanning it, its worktree check included, runs none of them, and still
// counts the changed file.
TEST_F(ScanTest, ScanningRunsNoProgramTheRepositoryNames) {
    const std::string shop = newRepo(home / "Projects/shop");
    const std::string linked = home / "Projects/shop-wt";
    git(shop, {"worktree", "add", "-q", "-b", "feature", linked});
    const std::string markers = home / "markers";
    testing_support::armRepository(shop, markers);
    home.dir().write("Projects/shop/README.md", "jello\n");       // same size: only content tells
    home.dir().write("Projects/shop-wt/README.md", "hello\n");    // rewritten as it was: still clean

    auto result = Scan::run({.roots = {home / "Projects"}, .toolCaches = false, .home = home.path()});

    EXPECT_EQ(testing_support::namesIn(markers), std::vector<std::string>{});
    ASSERT_EQ(result.projects.size(), 2u);
    ASSERT_TRUE(result.projects[0].git.has_value());
    EXPECT_EQ(result.projects[0].git->uncommitted, 1);
    ASSERT_TRUE(result.projects[1].git.has_value());
    EXPECT_EQ(result.projects[1].git->uncommitted, 0);
    const auto spare = std::count_if(result.projects[0].clutter.begin(), result.projects[0].clutter.end(),
                                     [&](const Clutter& c) { return c.url == linked; });
    EXPECT_EQ(spare, 1) << "the clean worktree is spare";

    // The trap itself works: a plain git status springs it.
    (void)testing_support::tryGit(shop, {"status", "--porcelain"});
    EXPECT_NE(testing_support::namesIn(markers), std::vector<std::string>{});
}

// A linked worktree beside its repository: its own folder is never its
// clutter, and the two are not copies of each other (the clone still is).
TEST_F(ScanTest, ALinkedWorktreeIsNeitherItsOwnClutterNorACopyOfItsRepository) {
    std::string shop = newRepo(home / "Projects/shop");
    const std::string feature = home / "Projects/shop-feature";
    git(shop, {"worktree", "add", "-q", "-b", "feature", feature});
    testing_support::run({"git", "clone", "-q", shop, home / "Projects/shop 2"});
    auto result = Scan::run({.roots = {home / "Projects"}, .toolCaches = false, .home = home.path()});

    ASSERT_EQ(result.projects.size(), 3u);
    const Project& main = result.projects[0];
    const Project& linked = result.projects[2];
    ASSERT_EQ(linked.url, feature);
    for (const auto& item : linked.clutter) EXPECT_NE(item.url, feature) << "its own folder as clutter";
    EXPECT_TRUE(linked.busyWorktrees.empty());
    EXPECT_TRUE(linked.worktrees.empty());
    EXPECT_EQ(main.sameRepositoryAs, std::vector<std::string>{home / "Projects/shop 2"});
    EXPECT_EQ(linked.sameRepositoryAs, std::vector<std::string>{home / "Projects/shop 2"});
    const auto worktreeRows = std::count_if(main.clutter.begin(), main.clutter.end(),
                                            [&](const Clutter& c) { return c.url == feature; });
    EXPECT_EQ(worktreeRows, 1);
}

}  // namespace
