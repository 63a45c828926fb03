// Entry points and the import trace of JavaScript and Python projects.
#include "projects/EntryPoints.h"

#include "platform/Text.h"
#include "projects/detail/ImportScan.h"
#include "projects/detail/InsightText.h"
#include "projects/detail/Json5.h"
#include "projects/detail/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace ProductionReader {
namespace {

using projects::detail::Pattern;
using projects::detail::RegexMatch;

// substr() cuts at the end of `s`, so text shorter than the prefix compares unequal instead of
// reading past its end.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The result points into `path` and must not outlive it.
std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// NSString's stringByDeletingLastPathComponent for project-relative paths.
std::string folderOf(std::string_view path) {
    // "src/a.ts" gives "src"; a file at the top gives an empty string, which stands for the
    // project folder throughout this code.
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// With an empty folder no slash is added: the listed paths are project-relative, so "/a.ts" would
// match none of them.
std::string appendingComponent(const std::string& folder, std::string_view component) {
    return folder.empty() ? std::string(component) : folder + "/" + std::string(component);
}

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string without(std::string_view text, std::string_view characters) {
    std::string out;
    for (const char c : text)
        if (characters.find(c) == std::string_view::npos) out.push_back(c);
    return out;
}

// Trimmed of spaces and tabs, then cut before its first space.
std::string firstWord(std::string_view piece) {
    const auto begin = piece.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    // "numpy as np" becomes "numpy", which drops the alias of a Python import.
    piece = piece.substr(begin, piece.find_last_not_of(" \t") - begin + 1);
    return std::string(piece.substr(0, piece.find(' ')));
}

// The order is a priority: resolveJS takes the first hit, so a .ts file wins over a .js file with
// the same stem.
constexpr std::array<std::string_view, 9> resolveExtensions = {"ts", "tsx", "js", "jsx", "mjs",
                                                                "cjs", "json", "vue", "svelte"};

// ---- package.json -----------------------------------------------------------

void visitString(const std::string& value, const FileSet& files, FileSet& entries) {
    // Splits a value into shell-like words and keeps those that are listed files. The script "node
    // ./server.js && echo ok" yields server.js if it is listed; the other words match nothing and
    // drop out.
    std::string token;
    const auto flush = [&] {
        if (token.empty()) return;
        // Listed paths carry no leading "./", so it has to go before the lookup.
        std::string path = startsWith(token, "./") ? token.substr(2) : token;
        if (files.count(path)) entries.insert(std::move(path));
        token.clear();
    };
    for (const char c : value) {
        if (std::string_view(" \t;&|\"'").find(c) != std::string_view::npos) flush();
        else token.push_back(c);
    }
    // The last word has no separator after it, so it is still pending here.
    flush();
}

// Depth-first in document order, without recursion: the text is untrusted
// and may nest deeply.
void visit(const nlohmann::json& root, const FileSet& files, FileSet& entries) {
    // The stack holds pointers into `root`, which therefore must stay unchanged during the walk.
    std::vector<const nlohmann::json*> stack = {&root};
    while (!stack.empty()) {
        const nlohmann::json* value = stack.back();
        stack.pop_back();
        if (value->is_string()) {
            visitString(value->get_ref<const std::string&>(), files, entries);
            continue;
        }
        if (!value->is_array() && !value->is_object()) continue;
        std::vector<const nlohmann::json*> children;
        for (const auto& child : *value) children.push_back(&child);
        // Pushed in reverse, so that the first child is on top and gets visited next.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// ---- tsconfig.json / jsconfig.json --------------------------------------------

std::optional<std::string> stringsHead(const nlohmann::ordered_json& value) {
    // One element that isn't a string rejects the whole array. Of several fallback targets, only
    // the first is used.
    if (!value.is_array() || value.empty()) return std::nullopt;
    for (const auto& element : value)
        if (!element.is_string()) return std::nullopt;
    return value.front().get<std::string>();
}

void aliasesOf(const std::string& text, std::vector<Alias>& out) {
    const auto parsed = projects::detail::parseJSON5(text);
    if (!parsed || !parsed->is_object()) return;
    const auto options = parsed->find("compilerOptions");
    if (options == parsed->end() || !options->is_object()) return;
    std::string base = ".";
    if (const auto baseUrl = options->find("baseUrl"); baseUrl != options->end() && baseUrl->is_string())
        base = baseUrl->get<std::string>();
    if (startsWith(base, "./")) base = base.substr(2);
    // A base of "." is the project folder itself, written as an empty string here, so targets get
    // no "./" in front.
    if (base == ".") base.clear();
    if (const auto paths = options->find("paths"); paths != options->end() && paths->is_object()) {
        for (const auto& [key, value] : paths->items()) {
            const auto first = stringsHead(value);
            if (!first) continue;
            std::string target = without(*first, "*");
            if (startsWith(target, "./")) target = target.substr(2);
            if (!base.empty()) target = base + "/" + target;
            out.push_back({without(key, "*"), std::move(target)});
        }
    }
    // Without a base folder there is no empty-prefix rule, so a bare name such as "react" stays a
    // package instead of being looked up in the project.
    if (!base.empty()) out.push_back({"", base + "/"});
}

// ---- Imports -------------------------------------------------------------------

std::optional<std::string> jsCandidate(const std::string& specifier, const std::string& folder,
                                       const std::vector<Alias>& aliases) {
    // The joined path may still hold dots, as in "src/./a"; the caller passes it through
    // normalise().
    if (startsWith(specifier, ".")) return appendingComponent(folder, specifier);
    // Named prefixes are tried first, in list order, and the first match wins, not the longest.
    // With "@/" standing for "src/", "@/x" becomes "src/x". The empty prefix matches any
    // specifier, so it has to wait for the second loop; otherwise the base folder of tsconfig.json
    // would hide the prefixes of jsconfig.json.
    for (const auto& alias : aliases)
        if (!alias.prefix.empty() && startsWith(specifier, alias.prefix))
            return alias.target + specifier.substr(alias.prefix.size());
    for (const auto& alias : aliases)
        if (alias.prefix.empty()) return alias.target + specifier;
    return std::nullopt;  // a package
}

// A specifier passes through three steps, alias, normalise and lookup, and is dropped silently at
// the first one without a result: a package, a path above the project, or a file not in the list.
void jsImports(std::string_view text, const std::string& folder, const FileSet& files,
               const std::vector<Alias>& aliases, std::vector<std::string>& out) {
    projects::detail::jsSpecifiers(text, [&](std::string_view specifier) {
        const auto candidate = jsCandidate(std::string(specifier), folder, aliases);
        const auto normal = candidate ? normalise(*candidate) : std::nullopt;
        const auto found = normal ? resolveJS(*normal, files) : std::nullopt;
        if (found) out.push_back(*found);
    });
}

void append(std::vector<std::string>& out, std::vector<std::string> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Handles both import forms. A match without `module` is a plain import with a comma-separated
// list; one with `module` is a from-import.
void pyImports(std::string_view text, const std::string& folder, const FileSet& files,
               std::vector<std::string>& out) {
    projects::detail::pythonImports(text, [&](const projects::detail::PythonImport& match) {
        if (!match.module) {
            if (!match.modules) return;
            // "import a.b as x, c" looks up "a/b" and "c".
            for (const auto& piece : projects::detail::split(*match.modules, ','))
                append(out, pythonFiles(replaced(firstWord(piece), '.', '/'), files));
            return;
        }
        const std::string base = pythonModule(*match.module, folder);
        // The module itself counts, and each imported name may be a submodule as well: "from pkg
        // import x" looks up pkg and also pkg/x. Names that are functions or classes simply match
        // no file.
        append(out, pythonFiles(base, files));
        if (!match.names) return;
        for (const auto& piece : projects::detail::split(without(*match.names, "()"), ',')) {
            const std::string name = firstWord(piece);
            // A star names no submodule, and a trailing comma inside parentheses can leave an
            // empty piece.
            if (name.empty() || name == "*") continue;
            // The base is empty for "from . import x" in a top-level file, where the name alone is
            // the path.
            append(out, pythonFiles(base.empty() ? name : base + "/" + name, files));
        }
    });
}

// ---- The trace -------------------------------------------------------------------

FileSet conventionalEntries(const FileSet& files) {
    // Matched as full project-relative paths, so "src/index.ts" counts but
    // "packages/a/src/index.ts" does not.
    static constexpr std::array<std::string_view, 10> names = {
        "src/index", "src/main", "src/server", "src/app", "src/App", "index", "main", "server", "app", "lib/index"};
    static constexpr std::array<std::string_view, 6> extensions = {"ts", "tsx", "js", "jsx", "mjs", "cjs"};
    FileSet entries;
    for (const auto name : names)
        for (const auto extension : extensions) {
            std::string path = std::string(name) + "." + std::string(extension);
            if (files.count(path)) entries.insert(std::move(path));
        }
    return entries;
}

// Compared with the last path component, so these names count at any depth, unlike the JavaScript
// ones.
bool isPythonEntryName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> names = {
        "main.py", "app.py", "manage.py", "wsgi.py", "asgi.py", "__main__.py", "setup.py", "conftest.py"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Every file reached from `entries`. A reached file that exists but could
// not be read to its end goes to `unread`: what it imports is unknown.
FileSet traced(const std::string& folder, const FileSet& entries, const FileSet& files,
               const std::vector<Alias>& aliases, std::vector<std::string>& unread) {
    // A path enters `seen` when it is queued, not when it is read. So each file is queued at most
    // once, and import cycles come to an end.
    FileSet seen = entries;
    std::vector<std::string> work(entries.begin(), entries.end());
    while (!work.empty()) {
        const std::string path = std::move(work.back());
        work.pop_back();
        Unread why{};
        const auto text = readInProject(folder, path, defaultLimit, &why);
        if (!text && why != Unread::notThere) unread.push_back(path);
        if (!text) continue;
        // The insert copies the path and has to come before the move into the work list, which
        // leaves `found` without its text.
        for (auto& found : imports(*text, path, files, aliases))
            if (seen.insert(found).second) work.push_back(std::move(found));
    }
    return seen;
}

}  // namespace

// Parsing runs without exceptions: malformed text gives a discarded value and so no entries. The
// empty text that traceEntries passes when there is no package.json ends the same way.
FileSet packageEntries(std::string_view packageText, const FileSet& files) {
    FileSet entries;
    const auto parsed = nlohmann::json::parse(packageText.begin(), packageText.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return entries;
    for (const char* key : {"main", "module", "browser", "bin", "exports", "scripts", "types", "typings"})
        if (const auto value = parsed.find(key); value != parsed.end()) visit(*value, files, entries);
    return entries;
}

// The line cli = "pkg.cli:main" gives the module pkg/cli, which is tried as a file and as a
// package, at the top and under src. The pattern runs over the raw text, so the TOML is not parsed
// and the section doesn't matter.
FileSet pythonScriptEntries(std::string_view pyprojectText, const FileSet& files) {
    FileSet entries;
    const Pattern script(R"re(=\s*["']([A-Za-z0-9_.]+):[A-Za-z0-9_]+["'])re");
    if (!script.valid()) return entries;
    script.forEach(pyprojectText, [&](const RegexMatch& match) {
        if (match.groups.size() < 2 || !match.groups[1]) return;
        const std::string m = replaced(*match.groups[1], '.', '/');
        for (std::string path : {m + ".py", "src/" + m + ".py", m + "/__init__.py", "src/" + m + "/__init__.py"})
            if (files.count(path)) entries.insert(std::move(path));
    });
    return entries;
}

// tsconfig.json comes first, and jsCandidate takes the first match, so its rules win where both
// files define the same prefix.
std::vector<Alias> pathAliases(const std::string& folder) {
    std::vector<Alias> aliases;
    for (const char* name : {"tsconfig.json", "jsconfig.json"})
        if (const auto text = readInProject(folder, name)) aliasesOf(*text, aliases);
    return aliases;
}

std::vector<std::string> imports(std::string_view text, const std::string& path, const FileSet& files,
                                 const std::vector<Alias>& aliases) {
    std::vector<std::string> out;
    const std::string folder = folderOf(path);
    // The scanners read UTF-8; ill-formed bytes read as U+FFFD, as a text
    // decoder would give them.
    std::string repaired;
    // `repaired` lives outside this branch because `text` becomes a view of it, which must stay
    // valid while the scanners run.
    if (!platform::text::isValidUTF8(text)) text = repaired = platform::text::repairUTF8(text);
    if (lowercased(pathExtension(path)) == "py") pyImports(text, folder, files, out);
    else jsImports(text, folder, files, aliases, out);
    return out;
}

// Tries ever looser readings and stops at the first hit. "src/a" prefers src/a.ts to
// src/a/index.ts. The stem step serves TypeScript sources that import the compiled name:
// "src/a.js" finds src/a.ts when no src/a.js is listed.
std::optional<std::string> resolveJS(const std::string& path, const FileSet& files) {
    if (files.count(path)) return path;
    for (const auto extension : resolveExtensions)
        if (std::string candidate = path + "." + std::string(extension); files.count(candidate)) return candidate;
    for (const auto extension : resolveExtensions)
        if (std::string candidate = path + "/index." + std::string(extension); files.count(candidate))
            return candidate;
    const std::string extension = pathExtension(path);
    if (extension.empty()) return std::nullopt;
    // The extra 1 is the dot: "src/a.js" has 8 characters, and 8 - 2 - 1 leaves "src/a".
    const std::string stem = path.substr(0, path.size() - extension.size() - 1);
    if (stem.empty() || stem.back() == '/') return std::nullopt;  // ".eslintrc" has no stem
    for (const auto other : resolveExtensions)
        if (std::string candidate = stem + "." + std::string(other); files.count(candidate)) return candidate;
    return std::nullopt;
}

// "src/./a/../b" becomes "src/b", while "a/../../b" gives nothing, because the second ".." finds
// no component left to remove.
std::optional<std::string> normalise(std::string_view path) {
    std::vector<std::string> kept;
    for (auto& piece : projects::detail::split(path, '/')) {
        if (piece == ".") continue;
        if (piece == "..") {
            if (kept.empty()) return std::nullopt;
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(piece));
    }
    std::string joined;
    for (const auto& piece : kept) joined += (joined.empty() ? "" : "/") + piece;
    return joined;
}

// One leading dot means the file's own folder, and each further dot climbs one level. "..util.io"
// in a file inside "pkg/sub" gives "pkg/util/io". Climbing stops at the project folder, whose
// parent is again the empty string.
std::string pythonModule(std::string_view module, std::string_view folder) {
    if (!startsWith(module, ".")) return replaced(std::string(module), '.', '/');
    // A module made only of dots has no other character, so the search returns npos; min() turns
    // that into the length, and the rest becomes empty.
    const std::size_t dots = std::min(module.find_first_not_of('.'), module.size());
    std::string base(folder);
    for (std::size_t i = 1; i < dots; ++i) base = folderOf(base);
    const std::string rest = replaced(std::string(module.substr(dots)), '.', '/');
    if (rest.empty()) return base;
    if (base.empty()) return rest;
    return base + "/" + rest;
}

// Returns all matches, where resolveJS stops at the first: if the same module is listed both at
// the top and under src, both files count as reached.
std::vector<std::string> pythonFiles(std::string_view module, const FileSet& files) {
    const std::string p(module);
    std::vector<std::string> found;
    for (std::string path : {p + ".py", p + "/__init__.py", "src/" + p + ".py", "src/" + p + "/__init__.py"})
        if (files.count(path)) found.push_back(std::move(path));
    return found;
}

// Collects the entries from all sources, traces their imports, then marks what was reached as
// live. The entries are settled before liveFiles grows, because files already live also become
// entries; in the reverse order, merely imported files would be reported as entry points.
void traceEntries(const std::string& folder, const std::optional<std::string>& packageText,
                  const FileSet& fileSet, ProductionMap& map) {
    FileSet entries = packageEntries(packageText.value_or(""), fileSet);
    entries.merge(conventionalEntries(fileSet));
    for (const auto& path : map.files) {
        if (isPythonEntryName(lastComponent(path))) entries.insert(path);
        if (map.liveFiles.count(path) && sourceExtensions().count(lowercased(pathExtension(path))))
            entries.insert(path);
    }
    entries.merge(pythonScriptEntries(readInProject(folder, "pyproject.toml").value_or(""), fileSet));
    // Copied out and sorted, so the reported order doesn't depend on how the set stores its paths.
    map.entryPoints.assign(entries.begin(), entries.end());
    std::sort(map.entryPoints.begin(), map.entryPoints.end());

    for (const auto& path : traced(folder, entries, fileSet, pathAliases(folder), map.unreadSources))
        map.liveFiles.insert(path);
    std::sort(map.unreadSources.begin(), map.unreadSources.end());
    // Importing pkg.mod runs pkg/__init__.py without naming it, so the trace may not reach these
    // files although they are used.
    for (const auto& path : map.files)
        if (lastComponent(path) == "__init__.py") map.liveFiles.insert(path);
}

}  // namespace ProductionReader
