// Upload and download of one large file through the vault client against the
// loopback emulator, with the growth of the process's peak memory. Both sides
// stream, so the peak should grow by a few MiB whatever the file size.
//
//   bench_vault_transfer [MiB]     (default 256)

#include "platform/Services.h"
#include "platform/Ids.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/VaultAPI.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Writes a file of repeated bytes, registers it with put, uploads it to the target put returned,
// commits it, then asks for a download address and fetches it back. Each step needs the one
// before, and a failed call ends the program with status 1. Only the two transfers are timed.
// Memory growth is the difference between two readings of the process's high-water mark, before
// the upload and after the download.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string lowerUUID() {
    std::string id = platform::newUUID();
    // tolower is undefined for negative values other than EOF, hence the cast where char is
    // signed.
    for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::atol(argv[1]) : 256;
    const std::uint64_t size = std::uint64_t(mib) * 1024 * 1024;
    testing_support::TempDir folder("oz-bench-vault-");
    const std::string file = folder / "big.locked";
    {
        std::ofstream out(file, std::ios::binary);
        // Repeating one 1 MiB piece keeps the file's size out of memory, and the block closes the
        // stream before the upload reads the file.
        const std::string piece(1024 * 1024, 'v');
        for (long i = 0; i < mib; ++i) out << piece;
    }
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    platform::installServices(platform::Services::fromProcess());
    testing_support::VaultServiceEmulator service("bench-token");
    VaultAPI api(service.baseURL(), "zoru", "bench-token");
    const std::string id = lowerUUID();
    auto put = api.call("put", {{"id", id}, {"space", "zoru"}, {"data", "d"}, {"key", "k"}, {"type", "file"},
                                {"size", size}});
    if (!put.ok()) return std::fprintf(stderr, "put: %s\n", put.error().message.c_str()), 1;
    // The mark never falls, so it is read after the setup, whose own peak then does not count as
    // growth.
    const long before = peakKiB();

    auto start = Clock::now();
    if (auto sent = api.upload(file, put->at("upload")); !sent.ok()) {
        return std::fprintf(stderr, "upload: %s\n", sent.error().message.c_str()), 1;
    }
    const double up = secondsSince(start);
    if (auto done = api.call("commit", {{"id", id}}); !done.ok()) return 1;
    auto address = api.call("download", {{"id", id}});
    if (!address.ok()) return 1;
    // Restarted here so that the commit and the address request stay out of the download rate.
    start = Clock::now();
    auto fetched = api.download(address->at("url").get<std::string>());
    if (!fetched.ok()) return std::fprintf(stderr, "download: %s\n", fetched.error().message.c_str()), 1;
    const double down = secondsSince(start);
    ::unlink(fetched->c_str());

    std::printf("file %ld MiB: upload %.0f MiB/s, download %.0f MiB/s, peak memory grew by %ld KiB\n", mib,
                double(mib) / up, double(mib) / down, peakKiB() - before);
    return 0;
}
