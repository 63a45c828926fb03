#pragma once
// Copies of one project: clones of the same repository (equal root commit)
// and folders whose names read like a copy ("shop old", "shop 2").

#include "projects/Project.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ProjectDuplicates {

inline constexpr std::array<std::string_view, 8> copyWords = {
    "copy", "old", "backup", "bak", "orig", "original", "duplicate", "previous"};

// Whether a folder name reads like a copy: a copy word among its words, or a
// last word of 0 to 9 written after a space ("shop 2", not "shop2" or "shop 10").
bool looksLikeCopy(std::string_view name);

// Sets every project's looksLikeCopy from its name, and gives each project
// that shares its root commit with others the others' URLs, in list order.
// Runs no processes.
void mark(std::vector<Project>& projects);

}  // namespace ProjectDuplicates
