#pragma once
// Small pieces shared by the benchmarks that run against the loopback vault.

#include "platform/Process.h"
#include "testing/VaultServiceEmulator.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace bench {

// The number after `name` on the command line, else `fallback`.
inline std::size_t argument(int argc, char** argv, const std::string& name, std::size_t fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::size_t(std::strtoull(argv[i + 1], nullptr, 10));
    return fallback;
}

// Bytes the service received through signed git uploads.
inline std::uint64_t uploadedBytes(const testing_support::VaultServiceEmulator& service) {
    std::uint64_t total = 0;
    for (const auto& one : service.requests())
        if (one.path.rfind("/git-upload/", 0) == 0) total += one.bodySize;
    return total;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A shell command (bench only) in a folder, its output passed through to
// ours when `shown`, else thrown away; its time, or a stop on failure.
inline double timed(const std::string& command, const std::string& folder, bool shown = true) {
    platform::ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", shown ? command : command + " >/dev/null 2>&1"};
    request.workingDirectory = folder;
    request.shareError = shown;
    if (shown) request.onOutput = [](std::string_view chunk) { std::fwrite(chunk.data(), 1, chunk.size(), stdout); };
    const auto start = std::chrono::steady_clock::now();
    const auto out = platform::runProcess(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!out.succeeded()) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return seconds;
}

// A git repository at `folder` with `commits` commits on main, made through
// git fast-import (far quicker than one commit process per commit, and the
// same objects): commit i is "change i" and writes the file and content that
// `change(i)` gives.
inline void makeHistory(const std::string& folder, std::size_t commits,
                        const std::function<std::pair<std::string, std::string>(std::size_t)>& change) {
    timed("git init -q -b main " + folder, "/", false);
    const std::string stream = folder + ".fi";
    {
        std::ofstream out(stream, std::ios::binary);
        for (std::size_t i = 0; i < commits; ++i) {
            const std::string message = "change " + std::to_string(i) + "\n";
            const auto [path, body] = change(i);
            out << "commit refs/heads/main\n"
                << "committer Bench <bench@example.com> " << (1700000000 + i * 60) << " +0000\n"
                << "data " << message.size() << "\n"
                << message << "M 100644 inline " << path << "\n"
                << "data " << body.size() << "\n"
                << body << "\n";
        }
    }
    timed("git fast-import --quiet < " + stream + " && git repack -adq && git checkout -q main", folder, false);
    std::remove(stream.c_str());
}

}  // namespace bench
