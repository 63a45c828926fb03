// Saving a folder as versions against the loopback vault, beside
// `tar | gzip` and `git add -A && git commit` of the same tree in the same
// run: the first save, then a save after changing 1 % of the files, with the
// bytes uploaded and the peak memory; then a clone into a new folder beside
// `git clone --no-local`, an export beside `git bundle create --all`, and the
// most the temporary folder held during the first save. Then the big tree:
// the same tree plus --big files of 5 MiB of random bytes (what a build
// folder or media add), saved first into a new project beside a new git
// repository. restic and borg, when installed, back up both trees into new
// repositories of their own in the same run (their default compression).
//
//   bench_versions_save [--mib N] [--files N] [--big N] [--runs N]   (defaults 1024, 10000, 100, 1)
//
// The tree is half incompressible bytes and half text-like lines, so DEFLATE
// has real work on one half and nothing to gain on the other. Each run starts
// from an empty piece store and a new repository; git starts from a new
// repository. Times are medians over the runs. The page cache is warm for
// every contender (the tree was just written).

#include "bench/VaultBench.h"
#include "platform/Files.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/Keys.h"
#include "versions/projects/Export.h"
#include "versions/projects/Project.h"
#include "versions/store/GitAPI.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Child {
    double seconds = 0;
    long peakKiB = 0;
    int status = 0;
};

// A shell command (bench only), timed, with the peak memory of its processes.
Child runShell(const std::string& command, const std::string& folder) {
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return Child{secondsSince(start), usage.ru_maxrss, status};
}

const char* const kWords[] = {"const", "return", "function", "value", "index", "result", "string", "class",
                              "import", "export", "default", "async", "await", "error", "vector", "config"};

void fillRandom(std::string& out, std::size_t size, std::mt19937_64& random) {
    out.resize(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t v = random();
        std::memcpy(out.data() + i, &v, 8);
    }
    for (std::size_t i = size - size % 8; i < size; ++i) out[i] = char(random());
}

void fillText(std::string& out, std::size_t size, std::mt19937_64& random) {
    out.clear();
    while (out.size() < size) {
        std::uint64_t v = random();
        out += kWords[v & 15];
        out += ' ';
        out += kWords[(v >> 4) & 15];
        out += " = ";
        out += std::to_string((v >> 8) % 100000);
        out += ";\n";
    }
    out.resize(size);
}

// Adds `count` files of 5 MiB of random bytes below big/.
void addBigFiles(const std::string& root, std::size_t count) {
    std::mt19937_64 random(11);
    std::string content;
    (void)platform::files::makeFolders(root + "/big");
    for (std::size_t i = 0; i < count; ++i) {
        fillRandom(content, std::size_t(5) << 20, random);
        std::ofstream(root + "/big/r" + std::to_string(i) + ".bin", std::ios::binary)
            .write(content.data(), std::streamsize(content.size()));
    }
}

bool installed(const char* program) {
    return runShell(std::string("command -v ") + program + " >/dev/null 2>&1", "/").status == 0;
}

// A peer's first backup of `root` into a new repository below `work`; the
// repository is made before the clock starts. Nothing when the peer is not
// installed or fails.
std::optional<Child> peerBackup(const std::string& peer, const std::string& root, const std::string& work,
                                const std::string& tag) {
    const std::string repo = work + "/" + peer + "-repo" + tag;
    std::string init, backup;
    if (peer == "restic") {
        const std::string base = "RESTIC_PASSWORD=bench restic -q --cache-dir '" + work + "/restic-cache" + tag +
                                 "' -r '" + repo + "' ";
        init = base + "init";
        backup = base + "backup --exclude .ostrel --exclude .git .";
    } else {
        const std::string base = "BORG_PASSPHRASE=bench BORG_BASE_DIR='" + work + "/borg-base" + tag + "' borg ";
        init = base + "init -e repokey '" + repo + "'";
        backup = base + "create --exclude .ostrel --exclude .git '" + repo + "::first' .";
    }
    if (runShell(init + " >/dev/null 2>&1", root).status != 0) return std::nullopt;
    Child ran = runShell(backup + " >/dev/null 2>&1", root);
    (void)platform::files::removeTree(repo);
    (void)platform::files::removeTree(work + "/restic-cache" + tag);
    (void)platform::files::removeTree(work + "/borg-base" + tag);
    if (ran.status != 0) {
        std::fprintf(stderr, "%s failed (%d)\n", peer.c_str(), ran.status);
        return std::nullopt;
    }
    return ran;
}

struct Tree {
    std::vector<std::string> paths;
    std::vector<std::size_t> sizes;
    std::uint64_t bytes = 0;
};

Tree makeTree(const std::string& root, std::uint64_t totalBytes, std::size_t files) {
    Tree tree;
    std::mt19937_64 random(7);
    std::vector<double> weights(files);
    double sum = 0;
    for (auto& w : weights) sum += (w = 0.2 + double(random() % 1000) / 500.0);
    std::string content;
    for (std::size_t i = 0; i < files; ++i) {
        auto size = std::size_t(double(totalBytes) * weights[i] / sum);
        std::string path = "d" + std::to_string(i % 40) + "/s" + std::to_string(i % 7) + "/f" + std::to_string(i) +
                           (i % 2 ? ".bin" : ".txt");
        if (i % 2) fillRandom(content, size, random);
        else fillText(content, size, random);
        (void)platform::files::makeFolders(platform::files::parent(root + "/" + path));
        std::ofstream(root + "/" + path, std::ios::binary).write(content.data(), std::streamsize(size));
        tree.paths.push_back(path);
        tree.sizes.push_back(size);
        tree.bytes += size;
    }
    return tree;
}

// Rewrites every hundredth file with new content of the same size.
std::uint64_t changeOnePercent(const std::string& root, const Tree& tree, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uint64_t changed = 0;
    std::string content;
    for (std::size_t i = 0; i < tree.paths.size(); i += 100) {
        if (i % 2) fillRandom(content, tree.sizes[i], random);
        else fillText(content, tree.sizes[i], random);
        std::ofstream(root + "/" + tree.paths[i], std::ios::binary).write(content.data(), std::streamsize(content.size()));
        changed += tree.sizes[i];
    }
    return changed;
}

// Bytes of the regular files below `folder` (no links followed).
std::uint64_t bytesBelow(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) total += it->file_size(sizeError);
    }
    return total;
}

// The most the folder held at any moment while it was watched, sampled every
// few milliseconds.
class PeakWatch {
public:
    explicit PeakWatch(std::string folder) : folder_(std::move(folder)), thread_([this] { watch(); }) {}
    ~PeakWatch() { stop(); }
    std::uint64_t stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    void watch() {
        while (!done_) {
            peak_ = std::max(peak_.load(), bytesBelow(folder_));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    std::string folder_;
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> peak_{0};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = bench::argument(argc, argv, "--mib", 1024);
    const std::size_t fileCount = bench::argument(argc, argv, "--files", 10000);
    const std::size_t runs = std::max<std::size_t>(1, bench::argument(argc, argv, "--runs", 1));
    const std::size_t bigFiles = bench::argument(argc, argv, "--big", 100);
    const bool haveRestic = installed("restic"), haveBorg = installed("borg");

    testing_support::TempDir work("oz-bench-save-");
    // The emulated vault keeps what it receives in a folder of its own, made
    // before the run's temporary folder is set, so that folder holds only
    // what a save put there.
    testing_support::VaultServiceEmulator service("bench-token");
    const std::string temporary = work / "tmp";
    (void)platform::files::makeFolders(temporary, 0700);
    testing_support::ScopedTmpdir tmpdir(temporary);
    const std::string root = work / "tree";
    std::printf("writing %zu files, %zu MiB ...\n", fileCount, mib);
    const Tree tree = makeTree(root, std::uint64_t(mib) << 20, fileCount);
    ::setenv("OSTREL_TRASH_FOLDER", (work / "trash").c_str(), 1);

    auto vault = std::make_shared<VaultGit>(
        Grant{"bench@example.com", service.baseURL(), "bench-token", VaultCrypto::SymmetricKey::random(), "g"});
    const Author author{"Bench", "bench@example.com"};
    const long basePeak = peakKiB();
    const std::string gitUser = "git -c user.name=b -c user.email=b@x ";

    std::vector<double> first, second, tarTimes, gitTimes, gitChangeTimes, clones, gitClones, exports, bundles;
    std::uint64_t firstUpload = 0, changeUpload = 0, changedBytes = 0, tmpPeak = 0;
    long firstPeak = 0, changePeak = 0, tarPeak = 0, gitPeak = 0;
    std::vector<double> restics, borgs, bigFirst, bigGits, bigRestics, bigBorgs;
    long bigPeak = 0, resticPeak = 0, borgPeak = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string tag = std::to_string(run);
        (void)platform::files::removeTree(root + "/.ostrel");
        (void)platform::files::removeTree(root + "/.git");
        ::setenv("OSTREL_GIT_CACHE", (work / ("cache" + tag)).c_str(), 1);
        std::uint64_t before = bench::uploadedBytes(service);
        PeakWatch watch(temporary);
        auto start = Clock::now();
        auto project = versions::Project::start(root, "bench " + tag, vault);
        if (!project) return std::fprintf(stderr, "start: %s\n", project.error().message.c_str()), 1;
        auto saved = project->save("first", author);
        if (!saved) return std::fprintf(stderr, "save: %s\n", saved.error().message.c_str()), 1;
        first.push_back(secondsSince(start));
        tmpPeak = std::max(tmpPeak, watch.stop());
        firstUpload = bench::uploadedBytes(service) - before;
        firstPeak = peakKiB();

        auto git = runShell("git init -q && git add -A && " + gitUser + "commit -qm first", root);
        if (git.status != 0) std::fprintf(stderr, "git failed (%d)\n", git.status);
        gitTimes.push_back(git.seconds);
        gitPeak = std::max(gitPeak, git.peakKiB);
        if (haveRestic)
            if (auto restic = peerBackup("restic", root, work.path(), tag)) restics.push_back(restic->seconds);
        if (haveBorg)
            if (auto borg = peerBackup("borg", root, work.path(), tag)) borgs.push_back(borg->seconds);

        // The same change for both: ours sees it, then git does.
        changedBytes = changeOnePercent(root, tree, unsigned(100 + run));
        before = bench::uploadedBytes(service);
        start = Clock::now();
        auto again = project->save("change", author);
        if (!again) return std::fprintf(stderr, "save: %s\n", again.error().message.c_str()), 1;
        second.push_back(secondsSince(start));
        changeUpload = bench::uploadedBytes(service) - before;
        changePeak = peakKiB();
        auto gitChange = runShell("git add -A && " + gitUser + "commit -qm change", root);
        gitChangeTimes.push_back(gitChange.seconds);
        Work::clean();

        // A clone on a computer that has none of the pieces yet, against a
        // clone of the same tree that copies git's objects the ordinary way.
        ::setenv("OSTREL_GIT_CACHE", (work / ("clone-cache" + tag)).c_str(), 1);
        start = Clock::now();
        auto cloned = versions::Project::clone("bench " + tag, work / ("clone" + tag), vault);
        if (!cloned) return std::fprintf(stderr, "clone: %s\n", cloned.error().message.c_str()), 1;
        clones.push_back(secondsSince(start));
        Work::clean();
        gitClones.push_back(runShell("git clone -q --no-local . " + (work / ("git-clone" + tag)), root).seconds);

        start = Clock::now();
        auto exported = Export::bundle(*project, work / ("export" + tag + ".bundle"));
        if (!exported) return std::fprintf(stderr, "export: %s\n", exported.error().message.c_str()), 1;
        exports.push_back(secondsSince(start));
        Work::clean();
        bundles.push_back(runShell("git bundle create -q " + (work / ("git" + tag + ".bundle")) + " --all", root).seconds);

        auto tar = runShell("tar -cf - --exclude=./.ostrel --exclude=./.git . | gzip -c > /dev/null", root);
        tarTimes.push_back(tar.seconds);
        tarPeak = std::max(tarPeak, tar.peakKiB);
        for (const auto& name : {"clone" + tag, "git-clone" + tag, "export" + tag + ".bundle", "git" + tag + ".bundle",
                                 "clone-cache" + tag})
            (void)platform::files::removeTree(work / name);

        // The big tree, from nothing: a new project and piece store, a new
        // git repository, new peer repositories.
        if (bigFiles > 0) {
            addBigFiles(root, bigFiles);
            (void)platform::files::removeTree(root + "/.ostrel");
            (void)platform::files::removeTree(root + "/.git");
            ::setenv("OSTREL_GIT_CACHE", (work / ("big-cache" + tag)).c_str(), 1);
            start = Clock::now();
            auto big = versions::Project::start(root, "big " + tag, vault);
            if (!big) return std::fprintf(stderr, "start: %s\n", big.error().message.c_str()), 1;
            auto bigSaved = big->save("first", author);
            if (!bigSaved) return std::fprintf(stderr, "save: %s\n", bigSaved.error().message.c_str()), 1;
            bigFirst.push_back(secondsSince(start));
            bigPeak = peakKiB();
            Work::clean();
            auto bigGit = runShell("git init -q && git add -A && " + gitUser + "commit -qm first", root);
            bigGits.push_back(bigGit.seconds);
            if (haveRestic)
                if (auto restic = peerBackup("restic", root, work.path(), tag)) {
                    bigRestics.push_back(restic->seconds);
                    resticPeak = std::max(resticPeak, restic->peakKiB);
                }
            if (haveBorg)
                if (auto borg = peerBackup("borg", root, work.path(), tag)) {
                    bigBorgs.push_back(borg->seconds);
                    borgPeak = std::max(borgPeak, borg->peakKiB);
                }
            (void)platform::files::removeTree(root + "/.git");
            (void)platform::files::removeTree(root + "/big");
            (void)platform::files::removeTree(work / ("big-cache" + tag));
        }
    }
    (void)platform::files::removeTree(root + "/.git");

    const double ours = median(first), git = median(gitTimes);
    const double change = median(second), gitChange = median(gitChangeTimes);
    const double clone = median(clones), gitClone = median(gitClones);
    const double exportTime = median(exports), bundle = median(bundles);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("tree: %zu files, %llu bytes\n", tree.paths.size(), (unsigned long long)tree.bytes);
    std::printf("%-34s %10s %16s %14s\n", "", "seconds", "uploaded bytes", "peak MiB");
    std::printf("%-34s %10.2f %16llu %14.1f\n", "first save", ours, (unsigned long long)firstUpload, firstPeak / 1024.0);
    std::printf("%-34s %10.2f %16llu %14.1f\n", "save after changing 1 % of files", change,
                (unsigned long long)changeUpload, changePeak / 1024.0);
    std::printf("%-34s %10.2f %16s %14.1f\n", "tar | gzip", median(tarTimes), "-", tarPeak / 1024.0);
    std::printf("%-34s %10.2f %16s %14.1f\n", "git add -A && git commit", git, "-", gitPeak / 1024.0);
    std::printf("%-34s %10.2f\n", "git add -A && git commit (1 %)", gitChange);
    std::printf("%-34s %10.2f\n", "clone into a new folder", clone);
    std::printf("%-34s %10.2f\n", "git clone --no-local", gitClone);
    std::printf("%-34s %10.2f\n", "export (2 versions)", exportTime);
    std::printf("%-34s %10.2f\n", "git bundle create --all", bundle);
    if (!restics.empty()) std::printf("%-34s %10.2f\n", "restic backup (first)", median(restics));
    if (!borgs.empty()) std::printf("%-34s %10.2f\n", "borg create (first)", median(borgs));
    if (bigFiles > 0) {
        std::printf("big tree: the tree plus %zu files of 5 MiB of random bytes\n", bigFiles);
        std::printf("%-34s %10.2f %16s %14.1f\n", "first save (big)", median(bigFirst), "-", bigPeak / 1024.0);
        std::printf("%-34s %10.2f\n", "git add -A && git commit (big)", median(bigGits));
        if (!bigRestics.empty())
            std::printf("%-34s %10.2f %16s %14.1f\n", "restic backup (big)", median(bigRestics), "-", resticPeak / 1024.0);
        if (!bigBorgs.empty())
            std::printf("%-34s %10.2f %16s %14.1f\n", "borg create (big)", median(bigBorgs), "-", borgPeak / 1024.0);
    }
    std::printf("peak of the temporary folder during the first save: %llu bytes\n", (unsigned long long)tmpPeak);
    std::printf("peak memory of this process before saving: %.1f MiB (the emulated vault runs inside it)\n",
                basePeak / 1024.0);
    std::printf("changed bytes: %llu (%zu files); runs: %zu (medians)\n", (unsigned long long)changedBytes,
                (tree.paths.size() + 99) / 100, runs);
    std::printf("summary: first_save_over_git=%.2f change_over_git=%.2f clone_over_git=%.2f export_over_bundle=%.2f "
                "tmp_peak_over_pack=%.3f change_upload_bytes=%llu changed_bytes=%llu",
                ratio(ours, git), ratio(change, gitChange), ratio(clone, gitClone), ratio(exportTime, bundle),
                firstUpload > 0 ? double(tmpPeak) / double(firstUpload) : 0.0, (unsigned long long)changeUpload,
                (unsigned long long)changedBytes);
    // A ratio whose peer did not run prints as "-".
    auto key = [](const char* name, double a, const std::vector<double>& peer) {
        if (peer.empty()) std::printf(" %s=-", name);
        else std::printf(" %s=%.2f", name, a / median(peer));
    };
    key("big_save_over_git", median(bigFirst), bigGits);
    key("big_save_over_restic", median(bigFirst), bigRestics);
    key("big_save_over_borg", median(bigFirst), bigBorgs);
    key("save_over_restic", ours, restics);
    key("save_over_borg", ours, borgs);
    // Our peak includes the emulated vault, which runs in this process.
    if (resticPeak > 0) std::printf(" peak_over_restic=%.2f", double(std::max(bigPeak, firstPeak)) / double(resticPeak));
    else std::printf(" peak_over_restic=-");
    std::printf("\n");
    return 0;
}
