// Throughput of the vault cryptography beside the raw AES-256-GCM limit of
// this machine, as `openssl speed -evp aes-256-gcm` measures it on one core
// in the same run, and locking a file beside `cp` of the same file.
//
//   bench_crypto [MiB]     (default 1024)

#include "vault/crypto/VaultCrypto.h"

#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of a few runs: the figure closest to what the code can do.
template <class F>
double bestSeconds(int runs, F&& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        work();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// Standard output of a program that succeeded; standard error is dropped.
std::optional<std::string> runCapturing(const std::vector<std::string>& argv) {
    platform::ProcessRequest request;
    request.executable = argv.front();
    request.arguments.assign(argv.begin() + 1, argv.end());
    request.captureError = false;
    auto out = platform::runProcess(request);
    if (!out.succeeded()) return std::nullopt;
    return std::move(out.output);
}

// Bytes per second of `openssl speed -evp aes-256-gcm` at one block size, from
// its machine-readable "+F:<n>:AES-256-GCM:<bytes/s>" line.
std::optional<double> opensslSpeed(int blockBytes) {
    std::optional<std::string> out = runCapturing(
        {"openssl", "speed", "-mr", "-seconds", "3", "-bytes", std::to_string(blockBytes), "-evp", "aes-256-gcm"});
    if (!out) return std::nullopt;
    std::size_t at = out->find("+F:");
    if (at == std::string::npos) return std::nullopt;
    std::size_t last = out->find_last_of(':', out->find('\n', at));
    return std::strtod(out->c_str() + last + 1, nullptr);
}

void writeSource(const fs::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    VaultCrypto::Bytes block = VaultCrypto::randomBytes(1 << 20);
    for (std::size_t done = 0; done < bytes; done += block.size()) {
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(std::min(block.size(), bytes - done)));
    }
}

void printRow(const char* what, double bytesPerSecond, std::optional<double> limit) {
    std::printf("%-34s %10.1f MB/s", what, bytesPerSecond / 1e6);
    if (limit) std::printf("   %5.1f%% of raw AES-GCM (%.1f MB/s)", 100.0 * bytesPerSecond / *limit, *limit / 1e6);
    std::printf("\n");
}

// Reads the file and writes a copy through one 4 MiB buffer, as locking does
// minus the cipher: the file-system share of the locking time.
void copyThrough(const fs::path& from, const fs::path& to) {
    std::vector<char> buffer(VaultCrypto::chunkSize);
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out) std::abort();
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same file copied by cp, locked and unlocked, round after round, so the
// three figures share the machine's state; medians of the rounds.
void benchFiles(const fs::path& folder, std::size_t mib, std::optional<double> limit) {
    const std::size_t size = mib << 20;
    const fs::path plain = folder / "plain", locked = folder / "locked", back = folder / "back";
    const fs::path copy = folder / "copy";
    writeSource(plain, size);
    VaultCrypto::SymmetricKey key = VaultCrypto::SymmetricKey::random();
    const char* id = "7a0b2c4d-6e8f-4a1b-9c2d-3e4f5a6b7c8d";
    std::vector<double> cpS, throughS, lockS, unlockS;
    bool ok = true;
    for (int round = 0; round < 5; ++round) {
        cpS.push_back(bestSeconds(1, [&] { ok &= runCapturing({"cp", plain.string(), copy.string()}).has_value(); }));
        fs::remove(copy);
        throughS.push_back(bestSeconds(1, [&] { copyThrough(plain, copy); }));
        fs::remove(copy);
        lockS.push_back(bestSeconds(1, [&] { ok &= bool(VaultCrypto::lockFile(plain, locked, id, key)); }));
        unlockS.push_back(bestSeconds(1, [&] { ok &= bool(VaultCrypto::unlockFile(locked, back, id, key)); }));
        fs::remove(back);
    }
    if (!ok) std::printf("cp, lockFile or unlockFile FAILED\n");
    const double cp = median(cpS), lock = median(lockS), unlock = median(unlockS);
    std::string label = "cp " + std::to_string(mib) + " MiB";
    printRow(label.c_str(), double(size) / cp, std::nullopt);
    label = "copy through 4 MiB (no cipher)";
    printRow(label.c_str(), double(size) / median(throughS), std::nullopt);
    label = "lockFile " + std::to_string(mib) + " MiB";
    printRow(label.c_str(), double(size) / lock, limit);
    label = "unlockFile " + std::to_string(mib) + " MiB";
    printRow(label.c_str(), double(size) / unlock, limit);
    std::printf("medians of 5 rounds in %s: cp %.3f s, lockFile %.3f s, unlockFile %.3f s\n", folder.c_str(), cp, lock,
                unlock);
    std::printf("summary: lock_over_cp=%.2f unlock_over_cp=%.2f\n", lock / cp, unlock / cp);
}

void benchRecords(std::optional<double> limit) {
    const int count = 200000;
    VaultCrypto::Bytes record = VaultCrypto::randomBytes(4096);
    VaultCrypto::SymmetricKey key = VaultCrypto::SymmetricKey::random();
    const std::string label = "item:7a0b2c4d-6e8f-4a1b-9c2d-3e4f5a6b7c8d";
    std::string box;
    double sealS = bestSeconds(3, [&] {
        for (int i = 0; i < count; ++i) box = VaultCrypto::seal(record, key, label);
    });
    bool ok = true;
    double openS = bestSeconds(3, [&] {
        for (int i = 0; i < count; ++i) ok &= bool(VaultCrypto::open(box, key, label));
    });
    if (!ok) std::printf("open FAILED\n");
    printRow("seal 4 KiB records (with Base64)", 4096.0 * count / sealS, limit);
    printRow("open 4 KiB records (with Base64)", 4096.0 * count / openS, limit);
    std::printf("%-34s %10.2f us / %.2f us per record\n", "seal / open", 1e6 * sealS / count, 1e6 * openS / count);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t mib = argc > 1 ? std::size_t(std::atol(argv[1])) : 1024;
    // Files on a memory file system when there is one, as the source is in
    // the page cache: the figures then compare work, not a disk.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "oz-bench-crypto-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path folder = pattern;

    std::optional<double> limit16k = opensslSpeed(16384);
    std::optional<double> limit4k = opensslSpeed(4096);
    if (!limit16k || !limit4k) std::printf("openssl speed could not be run; ratios left out\n");
    benchFiles(folder, mib, limit16k);
    benchRecords(limit4k);
    std::printf("(file rows against 16 KiB blocks of openssl speed, record rows against 4 KiB blocks)\n");
    fs::remove_all(folder);
    return 0;
}
