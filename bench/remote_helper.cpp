// git clone and git push through the remote helper against the loopback
// vault, beside the same work over file:// and through a plain
// `git bundle create` + `git clone` of the bundle, in one run on one
// repository.
//
//   bench_remote_helper [--commits N] [--kib N] [--runs N]   (defaults 5000, 14, 3)
//
// The history is N commits on main, each rewriting one of 500 files with
// about --kib KiB, half incompressible bytes and half text-like lines, so the
// packed repository is about 50 MB with the defaults. Every push goes to a
// new, empty vault repository (and a new bare repository for file://); every
// clone starts from nothing. The helper runs as git starts it: the built
// program on PATH, its grant named by the environment. Times are medians over
// the runs; the page cache is warm for every contender.

#include "platform/Services.h"
#include "bench/VaultBench.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/VaultCrypto.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bench::median;
using bench::timed;

constexpr const char* kToken = "bench-token";

std::string content(std::size_t size, std::mt19937_64& random) {
    static const char* const words[] = {"const", "return", "function", "value", "index", "result",
                                        "string", "class", "import", "export", "async", "error"};
    std::string out(size / 2, '\0');
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(out.data() + i, &v, 8);
    }
    while (out.size() < size) {
        out += words[random() % 12];
        out += (random() % 8 == 0) ? '\n' : ' ';
    }
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t commits = bench::argument(argc, argv, "--commits", 5000);
    const std::size_t kib = bench::argument(argc, argv, "--kib", 14);
    const std::size_t runs = std::max<std::size_t>(1, bench::argument(argc, argv, "--runs", 3));

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing_support::TempDir work("oz-bench-remote-");
    const std::string bin = work / "bin";
    (void)platform::files::makeFolders(bin);
    if (::symlink(OZ_REMOTE_HELPER, (bin + "/git-remote-ostrel").c_str()) != 0) return 1;

    testing_support::VaultServiceEmulator service(kToken);
    const auto key = VaultCrypto::SymmetricKey::random();
    const nlohmann::json grant{{"space", "git"}, {"server", service.baseURL()}, {"token", kToken},
                               {"key", VaultCrypto::base64Encode(key.view())}, {"email", "bench@example.com"},
                               {"grant", "g"}};
    if (!platform::files::writeAtomically(work / "grant.json", grant.dump(), 0600)) return 1;
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("OSTREL_GIT_GRANT", (work / "grant.json").c_str(), 1);
    ::setenv("HOME", work.path().c_str(), 1);
    ::setenv("TMPDIR", work.path().c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::unsetenv("GIT_DIR");
    platform::installServices(platform::Services::fromProcess());

    const std::string source = work / "source";
    std::printf("making %zu commits of about %zu KiB ...\n", commits, kib);
    std::mt19937_64 random(20);
    bench::makeHistory(source, commits, [&](std::size_t i) {
        return std::pair{"files/" + std::to_string(i % 500) + ".txt", content(kib * 1024 + (random() % 1024), random)};
    });
    timed("git count-objects -vH | grep size-pack", source);

    std::vector<double> push, pushFile, clone, cloneFile, bundle;
    std::uint64_t uploaded = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string n = std::to_string(run);
        timed("git init -q --bare " + work / ("bare" + n + ".git"), "/");
        pushFile.push_back(timed("git push -q " + ("file://" + work / ("bare" + n + ".git")) + " main", source));
        const auto before = bench::uploadedBytes(service);
        push.push_back(timed("git push -q ostrel://bench-" + n + " main 2>/dev/null", source));
        uploaded = bench::uploadedBytes(service) - before;

        cloneFile.push_back(timed("git clone -q file://" + source + " file-clone" + n, work.path()));
        clone.push_back(timed("git clone -q ostrel://bench-" + n + " vault-clone" + n, work.path()));
        bundle.push_back(timed("git -C " + source + " bundle create -q " + work / ("all" + n + ".bundle") +
                                   " HEAD main && git clone -q " + work / ("all" + n + ".bundle") + " bundle-clone" + n,
                               work.path()));
        // The clones must be the same history, or the times mean nothing.
        timed("test \"$(git -C vault-clone" + n + " rev-parse main)\" = \"$(git -C file-clone" + n +
                  " rev-parse main)\"",
              work.path());
        for (const auto& folder : {"file-clone", "vault-clone", "bundle-clone"})
            (void)platform::files::removeTree(work / (folder + n));
        (void)platform::files::removeTree(work / ("bare" + n + ".git"));
        std::remove((work / ("all" + n + ".bundle")).c_str());
        std::printf("run %zu: push %.2f s (file:// %.2f s), clone %.2f s (file:// %.2f s, bundle %.2f s)\n", run + 1,
                    push.back(), pushFile.back(), clone.back(), cloneFile.back(), bundle.back());
    }

    std::printf("medians over %zu runs: push ostrel:// %.2f s, file:// %.2f s; clone ostrel:// %.2f s, file:// %.2f s, "
                "bundle create+clone %.2f s; one push uploads %.1f MB\n",
                runs, median(push), median(pushFile), median(clone), median(cloneFile), median(bundle),
                double(uploaded) / 1e6);
    std::printf("summary: clone_over_file=%.2f push_over_file=%.2f\n", median(clone) / median(cloneFile),
                median(push) / median(pushFile));
    return 0;
}
