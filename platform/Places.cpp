#include "platform/Places.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform::places {

namespace {

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& overrideFolder() {
    static std::optional<std::string> folder;
    return folder;
}
std::vector<std::string>& capturedArguments() {
    static std::vector<std::string> args;
    return args;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG variables must be absolute to count; a relative one is ignored, as the
// base-directory specification asks.
std::string xdg(const char* name, const char* fallbackBelowHome) {
    std::string value = environment(name);
    if (!value.empty() && value.front() == '/') return files::standardize(value);
    return files::join(home(), fallbackBelowHome);
}

}  // namespace

std::string home() {
    std::string value = environment("HOME");
    if (!value.empty()) return files::standardize(value);
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }
std::string configHome() { return xdg("XDG_CONFIG_HOME", ".config"); }
std::string cacheHome() { return xdg("XDG_CACHE_HOME", ".cache"); }

std::string runtimeDir() {
    std::string value = environment("XDG_RUNTIME_DIR");
    return (!value.empty() && value.front() == '/') ? value : tempDir();
}

std::string tempDir() {
    std::string value = environment("TMPDIR");
    return (!value.empty() && value.front() == '/') ? files::standardize(value) : "/tmp";
}

std::string supportFolder() {
    {
        std::lock_guard lock(stateMutex());
        if (overrideFolder()) return *overrideFolder();
    }
    return files::join(dataHome(), "Ostrel Zoru");
}

void setSupportFolderOverride(std::optional<std::string> folder) {
    std::lock_guard lock(stateMutex());
    overrideFolder() = std::move(folder);
}

std::string defaultsFolder() { return files::join(configHome(), "ostrel"); }

void captureArguments(int argc, const char* const* argv) {
    std::lock_guard lock(stateMutex());
    capturedArguments().assign(argv, argv + argc);
}

const std::vector<std::string>& arguments() { return capturedArguments(); }

bool hasArgument(const std::string& switchText) {
    const auto& args = arguments();
    return std::find(args.begin(), args.end(), switchText) != args.end();
}

}  // namespace platform::places
