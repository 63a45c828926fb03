#include "platform/ToolPlaces.h"

#include <cstdlib>

namespace platform::toolplaces {
namespace {

struct Mapping {
    std::string_view macPlace;     // as the tables write it: one folder, or a prefix ending in "/"
    std::string_view xdgVariable;  // the variable naming the Linux folder
    std::string_view xdgDefault;   // that folder relative to home when unset
    std::string_view linuxPlace;   // what takes macPlace's place under the Linux folder
};

// Single folders first: a tool that names its folder differently on Linux
// (Yarn writes "yarn" there) must win over the general prefix.
constexpr Mapping mappings[] = {
    {"Library/Caches/Yarn", "XDG_CACHE_HOME", ".cache", "yarn"},
    {"Library/Caches/", "XDG_CACHE_HOME", ".cache", ""},
    {"Library/pnpm/", "XDG_DATA_HOME", ".local/share", "pnpm/"},
};

const Mapping* mappingOf(std::string_view relative) {
    for (const auto& m : mappings) {
        if (relative.substr(0, m.macPlace.size()) != m.macPlace) continue;
        // A single folder maps itself and what lies below it, not a longer name.
        const bool whole = m.macPlace.back() == '/' || relative.size() == m.macPlace.size() ||
                           relative[m.macPlace.size()] == '/';
        if (whole) return &m;
    }
    return nullptr;
}

std::string mapped(const Mapping& m, std::string_view relative) {
    return std::string(m.linuxPlace) + std::string(relative.substr(m.macPlace.size()));
}

std::string xdgFolder(const Mapping& m, const std::string& home) {
    const char* value = std::getenv(std::string(m.xdgVariable).c_str());
    if (value && value[0] == '/') return value;
    return home + "/" + std::string(m.xdgDefault);
}

}  // namespace

std::string locate(std::string_view relative, const std::string& home) {
    const Mapping* m = mappingOf(relative);
    if (!m) return home + "/" + std::string(relative);
    return xdgFolder(*m, home) + "/" + mapped(*m, relative);
}

std::string defaultRelative(std::string_view relative) {
    const Mapping* m = mappingOf(relative);
    if (!m) return std::string(relative);
    return std::string(m->xdgDefault) + "/" + mapped(*m, relative);
}

}  // namespace platform::toolplaces
