#pragma once
// Small helpers shared by the production map and entry point tests.

#include "projects/ProductionMap.h"
#include "projects/Project.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace production_test {

inline Project projectAt(const std::string& folder, std::vector<ProjectKind> kinds, bool hasGit = false) {
    return Project{.url = folder, .kinds = std::move(kinds), .hasGit = hasGit};
}

// A file set in a stable order, for comparing.
inline std::vector<std::string> sorted(const ProductionReader::FileSet& set) {
    std::vector<std::string> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace production_test
