#include "platform/ToolPlaces.h"

#include "platform/Environment.h"

namespace platform::toolplaces {
namespace {

struct Mapping {
    std::string_view macPlace;     // as the tables write it: one folder, or a prefix ending in "/"
    std::string Environment::*xdgFolder;  // the Linux folder, when home is the environment's
    std::string_view xdgDefault;          // that folder relative to any other home
    std::string_view linuxPlace;   // what takes macPlace's place under the Linux folder
};

// Single folders first: a tool that names its folder differently on Linux
// (Yarn writes "yarn" there) must win over the general prefix.
constexpr Mapping mappings[] = {
    {"Library/Caches/Yarn", &Environment::cacheHome, ".cache", "yarn"},
    {"Library/Caches/", &Environment::cacheHome, ".cache", ""},
    {"Library/pnpm/", &Environment::dataHome, ".local/share", "pnpm/"},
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
    const Environment& e = environment();
    if (home == e.home) return e.*m.xdgFolder;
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
