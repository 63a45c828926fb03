#pragma once
// Names in the file manager's order: numbers compared by value, letter case
// and accents aside ("app2" before "app10").

#include <string>

bool naturalLess(const std::string& a, const std::string& b);
