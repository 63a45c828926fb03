// Scan benchmark: builds a fixed synthetic tree of projects in a temporary
// folder, then times the folder-size walk against du and a cold and a warm
// scan. Not a test: it prints figures, it asserts nothing.
//
// "Cold" here means: the first measurement in this process, with our size
// cache empty. The kernel's inode and directory caches are warm for every
// contender (the tree was just written and dropping caches needs root), so
// du runs first and every walk is repeated; the best of the rounds is the
// fairer comparison.

#include "platform/Services.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Process.h"
#include "platform/ThreadPool.h"
#include "projects/Bytes.h"
#include "projects/GitCheck.h"
#include "projects/GitFacts.h"
#include "projects/ProjectFinder.h"
#include "projects/ProjectReader.h"
#include "projects/Scan.h"
#include "projects/SizeCache.h"
#include "testing/ProcessFakes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace files = platform::files;

// Same numbers on every run: a small linear congruential generator.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct Tree {
    Random random;
    long filesWritten = 0;
    std::string filler = std::string(4096, 'x');

    void file(const std::string& path, int bytes) {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        if (bytes > 0 && ::write(fd, filler.data(), static_cast<std::size_t>(bytes)) < 0) {
        }
        ::close(fd);
        ++filesWritten;
    }
    std::string folder(const std::string& path) {
        (void)files::makeFolders(path);
        return path;
    }
    // `count` files of 0..maxBytes spread over sub-folders `fanout` wide.
    void spread(const std::string& base, int count, int fanout, int maxBytes, const char* ending) {
        for (int i = 0; i < count; ++i) {
            std::string dir = folder(base + "/d" + std::to_string(i % fanout) + "/e" + std::to_string(i % 3));
            file(dir + "/f" + std::to_string(i) + ending, random.below(maxBytes));
        }
    }
    void sources(const std::string& project, const char* ending, int count) {
        spread(project + "/src", count, 6, 3000, ending);
    }

    void node(const std::string& p) {
        file(p + "/package.json", 400);
        file(p + "/package-lock.json", 3000);
        sources(p, ".js", 60);
        for (int k = 0; k < 45; ++k) spread(folder(p + "/node_modules/pkg" + std::to_string(k)), 35, 3, 2000, ".js");
    }
    void rust(const std::string& p) {
        file(p + "/Cargo.toml", 200);
        sources(p, ".rs", 50);
        spread(p + "/target/debug/deps", 800, 10, 4000, ".rlib");
    }
    void python(const std::string& p) {
        file(p + "/pyproject.toml", 300);
        file(p + "/requirements.txt", 100);
        sources(p, ".py", 60);
        folder(p + "/.venv");
        file(p + "/.venv/pyvenv.cfg", 80);
        spread(p + "/.venv/lib/python3.11/site-packages", 1000, 20, 3000, ".py");
        spread(p + "/src/__pycache__", 30, 1, 1000, ".pyc");
    }
    void cmake(const std::string& p) {
        file(p + "/CMakeLists.txt", 500);
        sources(p, ".cpp", 120);
        spread(p + "/build", 700, 12, 4000, ".o");  // not clutter by the table: walked like sources
    }
    void go(const std::string& p) {
        file(p + "/go.mod", 100);
        sources(p, ".go", 200);
    }

    void project(const std::string& p, int index) {
        switch (index % 5) {
            case 0: node(p); break;
            case 1: rust(p); break;
            case 2: python(p); break;
            case 3: cmake(p); break;
            default: go(p); break;
        }
    }
};

int run(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    platform::ProcessRequest request;
    request.executable = argv.at(0);
    request.arguments.assign(argv.begin() + 1, argv.end());
    if (!cwd.empty()) request.workingDirectory = cwd;
    request.captureError = false;
    return platform::runProcess(request).status;
}

void makeRepository(const std::string& project, const std::string& marker) {
    run({"git", "init", "-q", project});
    run({"git", "-C", project, "add", marker, "src"});
    run({"git", "-C", project, "commit", "-q", "-m", "first"});
}

// Counts the git children of a scan; the real runner does the work.
class CountingRunner : public platform::ProcessRunner {
public:
    std::atomic<long> count{0};
    platform::ProcessOutput run(const platform::ProcessRequest& request) override {
        ++count;
        return platform::systemRunner().run(request);
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& first, const platform::ProcessRequest& second) override {
        count += 2;
        return platform::systemRunner().pipe(first, second);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double seconds(const std::function<void()>& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The size of a folder measured by one walk per direct entry, on the pool.
std::int64_t pooledSize(const std::string& root) {
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") entries.push_back(root + "/" + name);
        }
        ::closedir(dir);
    }
    auto sizes = platform::parallelMap<std::int64_t>(entries.size(), [&](std::size_t i) { return Bytes::size(entries[i]); });
    std::int64_t total = 0;
    for (auto s : sizes) total += s;
    return total;
}

std::int64_t outsideSize(const std::vector<std::string>& argv) {
    platform::ProcessRequest request;
    request.executable = argv.at(0);
    request.arguments.assign(argv.begin() + 1, argv.end());
    request.captureError = false;
    auto out = platform::runProcess(request);
    return std::strtoll(out.output.c_str(), nullptr, 10);
}

void compareWalks(const std::string& root) {
    std::int64_t du = 0, ours = 0, pooled = 0;
    double bestDu = 1e9, bestOurs = 1e9, bestPooled = 1e9;
    for (int round = 0; round < 3; ++round) {
        double tDu = seconds([&] { du = outsideSize({"du", "-sb", root}); });
        double tOurs = seconds([&] { ours = Bytes::size(root); });
        double tPooled = seconds([&] { pooled = pooledSize(root); });
        std::printf("  round %d: du -sb %.3f s, Bytes::size (one core) %.3f s, pooled %.3f s\n", round + 1, tDu, tOurs, tPooled);
        bestDu = std::min(bestDu, tDu);
        bestOurs = std::min(bestOurs, tOurs);
        bestPooled = std::min(bestPooled, tPooled);
    }
    std::printf("  bytes: du -sb %lld (counts folders' own sizes too), Bytes::size %lld, pooled %lld\n",
                static_cast<long long>(du), static_cast<long long>(ours), static_cast<long long>(pooled));
    std::printf("  best: du %.3f s, ours %.3f s (ratio ours/du %.2f), pooled %.3f s (ratio %.2f) on %u threads\n", bestDu,
                bestOurs, bestOurs / bestDu, bestPooled, bestPooled / bestDu, platform::hardwareThreads());
    if (auto gdu = platform::findExecutable("gdu")) {
        double t = seconds([&] { run({*gdu, "--non-interactive", "--show-apparent-size", root}); });
        std::printf("  gdu --non-interactive --show-apparent-size: %.3f s (ratio ours/gdu %.2f)\n", t, bestOurs / t);
    } else {
        std::printf("  gdu: not installed\n");
    }
}

// The first scan of a new process, with the caches the last one kept: what a
// user waits for after starting the app. Prints "relaunch <seconds>
// <git children>" for the process that started it.
int relaunched(const std::string& root, const std::string& home) {
    CountingRunner counting;
    platform::ScopedServices countGit(testing_support::withRunner(counting));
    Scan::Outcome outcome;
    const double time = seconds([&] { outcome = Scan::run({.roots = {root}, .home = home}); });
    std::printf("relaunch %.6f %ld %zu\n", time, counting.count.load(), outcome.projects.size());
    return 0;
}

}  // namespace

// With a folder argument the tree is built there once and kept, so repeated
// runs (and profilers) can skip the build. A second argument "--relaunch"
// makes the process the one started after a restart.
int main(int argc, char** argv) {
    const bool keep = argc > 1;
    const bool relaunch = argc > 2 && std::string(argv[2]) == "--relaunch";
    auto made = keep ? platform::Result<std::string>(std::string(argv[1])) : files::makeTempFolder("oz-bench-scan-");
    if (!made) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string base = *made;
    const bool reuse = keep && files::exists(base + "/home/Projects");
    const std::string home = base + "/home";
    const std::string root = home + "/Projects";
    // Keep git, the caches and the tool-cache lookup inside the temporary home.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    platform::installServices(platform::Services::fromProcess());
    files::makeFolders(root).ok();
    // Written once: a rewritten setting file rightly makes every remembered
    // git answer be asked again.
    if (!reuse)
        files::writeAtomically(home + "/.gitconfig", "[user]\n\tname = Bench\n\temail = bench@example.invalid\n[init]\n\tdefaultBranch = main\n").ok();

    if (relaunch) return relaunched(root, home);

    Tree tree;
    const int projects = 320;
    double built = reuse ? 0 : seconds([&] {
        for (int i = 0; i < projects; ++i) {
            std::string group = root + "/client" + std::to_string(i % 16) + (i % 3 == 0 ? "/apps" : "");
            std::string project = tree.folder(group + "/project-" + std::to_string(i));
            tree.project(project, i);
            if (i % 9 == 0) makeRepository(project, i % 5 == 0 ? "package.json" : ".");
        }
        for (int i = 0; i < 4; ++i) {
            std::string from = root + "/client0/apps/project-" + std::to_string(i * 144);
            run({"git", "clone", "-q", from, root + "/clones/copy-" + std::to_string(i)});
        }
    });
    std::printf("tree: %d projects, %ld files written, %.1f s to build, under %s\n", projects, tree.filesWritten, built,
                base.c_str());

    if (!std::getenv("OZ_BENCH_SCAN_ONLY")) {
        std::printf("folder-size walk of the whole tree (du first, then ours; 3 rounds):\n");
        compareWalks(root);
    }

    // A reused tree keeps the caches of the last run: start cold all the same.
    run({"rm", "-f", platform::places::supportFolder() + "/Sizes.json", platform::places::supportFolder() + "/LargeFiles.json",
         platform::places::supportFolder() + "/GitFacts.json"});
    CountingRunner counting;
    platform::ScopedServices countGit(testing_support::withRunner(counting));
    long before = peakKilobytes();
    Scan::Outcome cold;
    double coldTime = seconds([&] { cold = Scan::run({.roots = {root}, .home = home}); });
    long coldGit = counting.count.exchange(0);
    long afterCold = peakKilobytes();
    long repositories = 0;
    for (const auto& p : cold.projects) repositories += p.hasGit ? 1 : 0;

    // Warm: the size cache and the git answers are remembered. Several runs,
    // the median reported, since the machine is shared.
    constexpr int rounds = 7;
    std::vector<double> warmTimes, floorTimes;
    Scan::Outcome warm;
    long warmGit = 0;
    for (int round = 0; round < rounds; ++round) {
        counting.count.store(0);
        warmTimes.push_back(seconds([&] { warm = Scan::run({.roots = {root}, .home = home}); }));
        warmGit = counting.count.load();
        // The floor: the same warm scan with the git check left out.
        floorTimes.push_back(seconds([&] {
            (void)Scan::run({.roots = {root},
                             .home = home,
                             .read = [](const std::string& folder) { return ProjectReader::read(folder); }});
        }));
    }
    const double warmTime = median(warmTimes), floorTime = median(floorTimes);
    std::printf("git children: %ld in the cold scan (%.1f per repository), %ld in a warm one (%.1f per repository), "
                "%ld repositories\n",
                coldGit, repositories ? double(coldGit) / repositories : 0.0, warmGit,
                repositories ? double(warmGit) / repositories : 0.0, repositories);
    std::printf("scan: cold %.3f s (%zu projects), warm %.3f s median of %d (%zu projects), no-git floor %.3f s "
                "median; warm / floor %.2f\n",
                coldTime, cold.projects.size(), warmTime, rounds, warm.projects.size(), floorTime,
                warmTime / floorTime);
    std::int64_t total = 0;
    for (const auto& p : cold.projects) total += p.size;
    std::printf("scan: projects hold %lld bytes, clutter %lld bytes; same result warm: %s\n", static_cast<long long>(total),
                static_cast<long long>(cold.clutterSize()), cold.projects == warm.projects ? "yes" : "NO");
    // The remembered answers against git asked afresh, for every repository.
    GitFacts::reset();
    const auto now = platform::Clock::now();
    long differ = 0;
    for (const auto& p : warm.projects)
        if (p.hasGit && GitFacts::report(p.url, now) != GitCheck::report(p.url, now)) ++differ;
    for (const auto& p : warm.projects)
        if (p.hasGit && GitFacts::report(p.url, now) != GitCheck::report(p.url, now)) ++differ;
    std::printf("remembered git answers that differ from git asked afresh: %ld\n", differ);
    std::printf("peak resident memory: %ld KiB before the scans, %ld KiB after the cold scan, %ld KiB after the warm ones\n",
                before, afterCold, peakKilobytes());

    // After a restart: a new process with the caches this one kept, several
    // times, the median reported.
    std::vector<double> relaunchTimes;
    long relaunchGit = -1;
    for (int round = 0; round < 5; ++round) {
        platform::ProcessRequest again;
        again.executable = "/proc/self/exe";
        again.arguments = {base, "--relaunch"};
        again.captureError = false;
        const auto out = platform::runProcess(again);
        double time = 0;
        long children = -1;
        std::size_t found = 0;
        if (std::sscanf(out.output.c_str(), "relaunch %lf %ld %zu", &time, &children, &found) != 3 ||
            found != warm.projects.size()) {
            std::fprintf(stderr, "the relaunched scan failed: %s\n", out.output.c_str());
            return 1;
        }
        relaunchTimes.push_back(time);
        relaunchGit = std::max(relaunchGit, children);
    }
    const double relaunchTime = median(relaunchTimes);
    std::printf("scan after a restart: %.3f s median of %zu, %ld git children at most; relaunch / warm %.2f\n",
                relaunchTime, relaunchTimes.size(), relaunchGit, relaunchTime / warmTime);
    std::printf("summary: warm_s=%.3f floor_s=%.3f git_children_warm=%ld repositories=%ld relaunch_s=%.3f "
                "git_children_relaunch=%ld cold_children_per_repo=%.1f\n",
                warmTime, floorTime, warmGit, repositories, relaunchTime, relaunchGit,
                repositories ? double(coldGit) / repositories : 0.0);

    if (!keep) run({"rm", "-rf", "--", base});  // far quicker than a careful walk for 300,000 files
    return 0;
}
