// A project with a long history, as `ostrel-git` runs on it, beside git on
// the same history in one run: `status` beside `git status`, and `export`
// beside `git bundle create --all`. The history is a git repository of N
// commits brought in by `ostrel-git import` (timed too, against nothing).
//
//   bench_versions_history [--versions N] [--files N] [--runs N]   (defaults 5000, 300, 5)
//
// Each commit rewrites one of the files with about 1 KiB of text-like lines.
// Every command is the built program as a user starts it, against the
// loopback vault, its grant named by the environment; times are medians over
// the runs and the page cache is warm for every contender. The first status
// of each side after the import is timed apart and left out of the medians,
// so that both sides are compared with their own caches warm; the runs begin
// once the import's files are more than two seconds old. The folder is
// unchanged between runs, so `status` finds nothing to say and each export
// writes the whole history again.

#include "bench/VaultBench.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/VaultCrypto.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using bench::median;

constexpr const char* kToken = "bench-token";

double quiet(const std::string& command, const std::string& folder) { return bench::timed(command, folder, false); }

std::string lines(std::size_t size, std::mt19937_64& random) {
    static const char* const words[] = {"const", "return", "function", "value", "index", "result",
                                        "string", "class", "import", "export", "async", "error"};
    std::string out;
    while (out.size() < size) {
        out += words[random() % 12];
        out += (random() % 8 == 0) ? '\n' : ' ';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t commits = bench::argument(argc, argv, "--versions", 5000);
    const std::size_t files = std::max<std::size_t>(1, bench::argument(argc, argv, "--files", 300));
    const std::size_t runs = std::max<std::size_t>(1, bench::argument(argc, argv, "--runs", 5));

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing_support::TempDir work("oz-bench-history-");
    testing_support::VaultServiceEmulator service(kToken);
    const auto key = VaultCrypto::SymmetricKey::random();
    const nlohmann::json grant{{"space", "git"}, {"server", service.baseURL()}, {"token", kToken},
                               {"key", VaultCrypto::base64Encode(key.view())}, {"email", "bench@example.com"},
                               {"grant", "g"}};
    if (!platform::files::writeAtomically(work / "grant.json", grant.dump(), 0600)) return 1;
    ::setenv("OSTREL_GIT_GRANT", (work / "grant.json").c_str(), 1);
    ::setenv("OSTREL_GIT_CACHE", (work / "cache").c_str(), 1);
    ::setenv("OSTREL_TRASH_FOLDER", (work / "trash").c_str(), 1);
    ::setenv("HOME", work.path().c_str(), 1);
    ::setenv("TMPDIR", work.path().c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::unsetenv("GIT_DIR");
    platform::installServices(platform::Services::fromProcess());

    const std::string tool = OZ_OSTREL_GIT;
    const std::string source = work / "history";
    std::printf("making %zu commits over %zu files ...\n", commits, files);
    std::mt19937_64 random(5);
    bench::makeHistory(source, commits, [&](std::size_t i) {
        return std::pair{"src/" + std::to_string(i % files) + ".txt", lines(1024 + random() % 512, random)};
    });

    const double import = quiet(tool + " import " + source, work.path());
    const auto imported = std::chrono::steady_clock::now();
    // The first status after the import meets caches the import has only just
    // written, and git's first an index written together with the files it
    // lists, whose entries it checks again: each is timed once, apart, and the
    // runs below compare both sides warm.
    const double firstStatus = quiet(tool + " status", source);
    const double firstGitStatus = quiet("git status", source);
    // A record file written less than two seconds before it is read is
    // hashed again on every load rather than trusted by its identity (its
    // change time could still be shared by a later change); the runs below
    // start once the import's files are past that, as a user's next status
    // would be, so that they measure the steady state and not that window.
    std::this_thread::sleep_until(imported + std::chrono::milliseconds(2500));
    std::vector<double> status, gitStatus, exports, bundles;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string n = std::to_string(run);
        status.push_back(quiet(tool + " status", source));
        gitStatus.push_back(quiet("git status", source));
        exports.push_back(quiet(tool + " export " + work / ("ours" + n + ".bundle"), source));
        bundles.push_back(quiet("git bundle create -q " + work / ("git" + n + ".bundle") + " --all", source));
        quiet("git bundle verify -q " + work / ("ours" + n + ".bundle"), source);
        for (const auto& name : {"ours", "git"}) std::remove((work / (name + n + ".bundle")).c_str());
        std::printf("run %zu: status %.3f s (git %.3f s), export %.2f s (git bundle %.2f s)\n", run + 1,
                    status.back(), gitStatus.back(), exports.back(), bundles.back());
    }
    std::printf("import of %zu commits: %.2f s; the first status after it %.3f s (git's first %.3f s)\n", commits,
                import, firstStatus, firstGitStatus);
    std::printf("medians over %zu runs: status %.3f s, git status %.3f s; export %.2f s, git bundle create %.2f s\n",
                runs, median(status), median(gitStatus), median(exports), median(bundles));
    std::printf("summary: versions=%zu status_over_git=%.2f export_over_bundle=%.2f\n", commits,
                median(status) / median(gitStatus), median(exports) / median(bundles));
    return 0;
}
