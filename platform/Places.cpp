/*
 * Folder lookups ask the current environment on each call, while the command line is copied into a
 * function-local static that arguments() and hasArgument() read; captureArguments() has to run
 * first, as both see an empty list until then.
 */
#include "platform/Places.h"

#include "platform/Environment.h"

#include <algorithm>
#include <mutex>

namespace platform::places {

namespace {

std::mutex& argumentsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& capturedArguments() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

std::string home() { return environment().home; }
std::string dataHome() { return environment().dataHome; }
std::string configHome() { return environment().configHome; }
std::string cacheHome() { return environment().cacheHome; }
std::string runtimeDir() { return environment().runtimeDir; }
std::string tempDir() { return environment().tempDir; }
std::string supportFolder() { return environment().supportFolder; }
std::string defaultsFolder() { return environment().defaultsFolder(); }

void captureArguments(int argc, const char* const* argv) {
    std::lock_guard lock(argumentsMutex());
    // Replaces any earlier capture and copies the strings, argv[0] included, so argv need not
    // outlive the call.
    capturedArguments().assign(argv, argv + argc);
}

const std::vector<std::string>& arguments() { return capturedArguments(); }

bool hasArgument(const std::string& switchText) {
    const auto& args = arguments();
    // Only a whole, case-sensitive entry matches: "--size=3" is not found by "--size".
    return std::find(args.begin(), args.end(), switchText) != args.end();
}

}  // namespace platform::places
