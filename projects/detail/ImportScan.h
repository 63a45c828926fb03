#pragma once
// The import statements of JavaScript and Python files, found in one pass over
// the text. Each scanner gives exactly what the import rule's regular
// expression gives (searched over the whole text, ICU semantics), but in time
// linear in the text's length, so no file can stop a trace part-way:
//
// JavaScript:
//   (?:import|export)[^'"`;]*?from\s*['"]([^'"]+)['"]
//   |import\s*\(?\s*['"]([^'"]+)['"]
//   |require\(\s*['"]([^'"]+)['"]
// Python (a "^" matches at the start of every line):
//   ^\s*(?:from\s+([.A-Za-z0-9_]+)\s+import\s+([A-Za-z0-9_, ()*]+)
//         |import\s+([A-Za-z0-9_., ]+))
//
// "\s" is Unicode white space. The text must be valid UTF-8; the views given
// to the callbacks point into it.

#include <functional>
#include <optional>
#include <string_view>

namespace projects::detail {

// Calls `each` with the specifier of every match, in order (the one group
// that took part).
void jsSpecifiers(std::string_view text, const std::function<void(std::string_view)>& each);

// One match of the Python rule: a from-import has `module` and `names`, a
// plain import has `modules`.
struct PythonImport {
    std::optional<std::string_view> module;
    std::optional<std::string_view> names;
    std::optional<std::string_view> modules;
};
void pythonImports(std::string_view text, const std::function<void(const PythonImport&)>& each);

}  // namespace projects::detail
