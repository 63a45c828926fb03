// Throughput of the versions store's hot paths during a folder scan and a
// push: splitting a file into stored pieces, writing a pack, and asking the
// ignore rules about many paths.
//
//   bench_versions_store [MiB]     (default 64)

#include "platform/Files.h"
#include "versions/store/ChunkStore.h"
#include "versions/store/Ignore.h"
#include "versions/store/Pack.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is never set back or forward, so a change of the system time during a run can't
// distort a figure.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Half random, half text-like, so the pack sees both stored forms.
std::string content(std::size_t size) {
    // The fixed seed gives the same bytes on every run, so the figures of two runs are for the
    // same input.
    std::mt19937 generator(42);
    std::string out(size, '\0');
    // Blocks of 1 MiB alternate: the even ones are random, the odd ones repeat the 23 letters from
    // a to w. With a size of 1 there is only a random block.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = (i / 1'048'576) % 2 ? static_cast<char>('a' + (i % 23)) : static_cast<char>(generator() & 0xff);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    auto folder = platform::files::makeTempFolder("oz-bench-store-");
    if (!folder) return 1;
    std::string file = *folder + "/input";
    if (!platform::files::writeAtomically(file, content(mib << 20))) return 1;

    ChunkStore store(*folder + "/chunks");
    Clock::time_point start = Clock::now();
    auto split = Chunks::split(file, store);
    double splitSeconds = secondsSince(start);
    if (!split) return 1;
    start = Clock::now();
    // The same file again, with the store as the first split left it, so this times a split whose
    // pieces are already there.
    auto again = Chunks::split(file, store);
    double againSeconds = secondsSince(start);
    start = Clock::now();
    auto rows = Pack::write(split->chunks, store, *folder + "/change.pack");
    double packSeconds = secondsSince(start);
    if (!again || !rows) return 1;
    std::printf("split (new pieces)   %8.1f MiB/s\n", mib / splitSeconds);
    std::printf("split (all present)  %8.1f MiB/s\n", mib / againSeconds);
    std::printf("pack write           %8.1f MiB/s\n", mib / packSeconds);

    const Ignore ignore(Ignore::parse(
        "node_modules/\n*.log\n/dist\nbuild/\n**/tmp\n*.pyc\n.env\ncoverage/\n*.o\n!keep.o\n.idea/\n*.swp\n"
        "target/\nvendor/**\n*.class\n"));
    const int paths = 100'000;
    int ignored = 0;
    start = Clock::now();
    // Each path differs, and an index divisible by 10 ends in .log, so 10,000 of the 100,000 carry
    // the extension named by *.log. Building the string is part of the time.
    for (int i = 0; i < paths; ++i)
        ignored += ignore.ignores("src/module" + std::to_string(i % 100) + "/sub/file" + std::to_string(i) +
                                      (i % 10 ? ".cpp" : ".log"),
                                  false);
    // Seconds times 1e6 over the number of paths: 0.05 s for 100,000 paths prints 0.50.
    std::printf("ignore               %8.2f us per path (%d of %d ignored)\n", secondsSince(start) * 1e6 / paths,
                ignored, paths);
    (void)platform::files::removeTree(*folder);
    return 0;
}
