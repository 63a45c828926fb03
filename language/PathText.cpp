#include "language/PathText.h"

#include "platform/Places.h"

#include <mutex>
#include <optional>

namespace PathText {

namespace {
std::mutex homeMutex;
std::optional<std::string> homePath;
}  // namespace

std::string home() {
    std::lock_guard lock(homeMutex);
    if (!homePath) homePath = platform::places::home();
    return *homePath;
}

void setHome(std::string home) {
    std::lock_guard lock(homeMutex);
    homePath = std::move(home);
}

std::string short_(std::string_view path) {
    std::string base = home();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) return std::string(path);  // no home: nothing to shorten
    if (path == base) return "~";
    if (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/') {
        return "~" + std::string(path.substr(base.size()));
    }
    return std::string(path);
}

}  // namespace PathText
