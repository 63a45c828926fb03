#pragma once
// Entry points of a JavaScript or Python project and the files their imports
// reach. Only files of the project's list are ever read, each at most once,
// through ProductionReader::readInProject (bounded, inside the folder).

#include "projects/ProductionMap.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProductionReader {

// An import specifier that begins with `prefix` stands for `target` followed
// by the rest of the specifier. An empty prefix is the base-folder alias.
struct Alias {
    std::string prefix;
    std::string target;
    bool operator==(const Alias&) const = default;
};

// Files named by package.json's main, module, browser, bin, exports, scripts,
// types and typings (strict JSON; anything else gives nothing).
FileSet packageEntries(std::string_view packageText, const FileSet& files);

// Modules named as "module.path:function" script targets in pyproject.toml.
FileSet pythonScriptEntries(std::string_view pyprojectText, const FileSet& files);

// The aliases of tsconfig.json, then jsconfig.json, at the top of `folder`
// (comments, trailing commas and unquoted keys allowed).
std::vector<Alias> pathAliases(const std::string& folder);

// The project files that `text` (the file at `path`) imports, in the order
// found; a path may come more than once. Python rules for ".py", JavaScript
// rules for everything else.
std::vector<std::string> imports(std::string_view text, const std::string& path,
                                 const FileSet& files, const std::vector<Alias>& aliases);

// The listed file a JavaScript import of `path` names: itself, with one of
// the nine extensions, its index file, or its stem with another extension.
std::optional<std::string> resolveJS(const std::string& path, const FileSet& files);

// `path` without "." and ".." components and empty pieces; nothing when ".."
// climbs above the project folder.
std::optional<std::string> normalise(std::string_view path);

// The module path ("/" between components) of a from-import of `module`
// written in a file inside `folder`.
std::string pythonModule(std::string_view module, std::string_view folder);

// The listed files of a module path: p.py, p/__init__.py, src/p.py,
// src/p/__init__.py, in this order.
std::vector<std::string> pythonFiles(std::string_view module, const FileSet& files);

// Step of the read for a JavaScript or Python project: sets
// `map.entryPoints` and adds every traced file (and every __init__.py) to
// `map.liveFiles`. `map.files` and `map.liveFiles` must hold the list and the
// live files found so far.
void traceEntries(const std::string& folder, const std::optional<std::string>& packageText,
                  const FileSet& fileSet, ProductionMap& map);

}  // namespace ProductionReader
