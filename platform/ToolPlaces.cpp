#include "platform/ToolPlaces.h"

#include <cstdlib>

namespace platform::toolplaces {
namespace {

struct Mapping {
    std::string_view macPrefix;    // as the tables write it
    std::string_view xdgVariable;  // the variable naming the Linux folder
    std::string_view xdgDefault;   // that folder relative to home when unset
    std::string_view keep;         // prefix kept under the Linux folder
};

constexpr Mapping mappings[] = {
    {"Library/Caches/", "XDG_CACHE_HOME", ".cache", ""},
    {"Library/pnpm/", "XDG_DATA_HOME", ".local/share", "pnpm/"},
};

const Mapping* mappingOf(std::string_view relative) {
    for (const auto& m : mappings)
        if (relative.substr(0, m.macPrefix.size()) == m.macPrefix) return &m;
    return nullptr;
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
    return xdgFolder(*m, home) + "/" + std::string(m->keep) +
           std::string(relative.substr(m->macPrefix.size()));
}

std::string defaultRelative(std::string_view relative) {
    const Mapping* m = mappingOf(relative);
    if (!m) return std::string(relative);
    return std::string(m->xdgDefault) + "/" + std::string(m->keep) +
           std::string(relative.substr(m->macPrefix.size()));
}

}  // namespace platform::toolplaces
