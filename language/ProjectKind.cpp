/*
 * Works out what kinds of project a folder holds from names alone, without reading a file's
 * contents, and supplies the fixed texts and tint of a kind. Two separate routes lead to a kind:
 * kinds() looks for marker files in names the caller already has and may give several, while
 * language() lists folders itself, counts source endings and gives at most one. The accessors look
 * a kind up in one constant table by its numeric value, so the enum and the table must keep the
 * same order.
 */
#include "language/ProjectKind.h"

#include "language/L.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sys/stat.h>

namespace {

// The views point at string literals, so what rawValue(), logo() and symbol() return stays valid
// for the whole run.
struct Row {
    ProjectKind::Value kind;
    std::string_view raw;
    std::string_view label;
    std::string_view logo;
    std::string_view symbol;
    ProjectKind::Tint tint;
};

constexpr Row rows[] = {
    {ProjectKind::node, "node", "JavaScript", "javascript", "curlybraces", {0.98, 0.83, 0.32}},
    {ProjectKind::swift, "swift", "Swift", "swift", "swift", {1.0, 0.52, 0.32}},
    {ProjectKind::xcode, "xcode", "Xcode", "xcode", "swift", {1.0, 0.52, 0.32}},
    {ProjectKind::rust, "rust", "Rust", "rust", "gearshape.2.fill", {0.93, 0.55, 0.38}},
    {ProjectKind::python, "python", "Python", "python", "chevron.left.forwardslash.chevron.right", {0.4, 0.66, 1.0}},
    {ProjectKind::go, "go", "Go", "go", "hare.fill", {0.33, 0.84, 0.9}},
    {ProjectKind::gradle, "gradle", "Android", "android", "iphone.gen3", {0.45, 0.86, 0.55}},
    {ProjectKind::ruby, "ruby", "Ruby", "ruby", "diamond.fill", {0.95, 0.38, 0.45}},
    {ProjectKind::php, "php", "PHP", "php", "server.rack", {0.6, 0.6, 1.0}},
    {ProjectKind::dotnet, "dotnet", ".NET", "dotnet", "square.stack.3d.up.fill", {0.69, 0.48, 1.0}},
    {ProjectKind::flutter, "flutter", "Flutter", "flutter", "bird.fill", {0.36, 0.75, 1.0}},
    {ProjectKind::cmake, "cmake", "C and C++", "cplusplus", "hammer.fill", {0.6, 0.7, 0.8}},
    {ProjectKind::git, "git", "Git", "git", "point.3.connected.trianglepath.dotted", {0.43, 0.55, 1.0}},
};

// Indexes without a search or a bounds check: a row moved or left out would give later kinds
// another kind's texts.
const Row& rowOf(ProjectKind kind) { return rows[static_cast<ProjectKind::Value>(kind)]; }

template <class Names>
bool anyEndsWith(const Names& names, std::initializer_list<std::string_view> endings) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return std::any_of(endings.begin(), endings.end(),
                           [&](std::string_view ending) { return name.ends_with(ending); });
    });
}

// Markers are compared lower-cased; project-file endings as written.
template <class Names>
std::vector<ProjectKind> kindsOf(const Names& names) {
    // Lower-casing the names lets "Package.swift" match, but it also means a marker passed to
    // `has` must itself be written in lower case.
    std::set<std::string> lower;
    for (const auto& name : names) lower.insert(platform::text::lowerASCII(name));
    auto has = [&](std::initializer_list<std::string_view> markers) {
        return std::any_of(markers.begin(), markers.end(),
                           [&](std::string_view m) { return lower.count(std::string(m)) > 0; });
    };
    // The order of the checks sets the order of the result, whatever order the names come in, and
    // each kind is added at most once: "CMakeLists.txt", "setup.py" and "package.json" give node,
    // python, cmake.
    std::vector<ProjectKind> kinds;
    if (has({"package.json", "deno.json"})) kinds.push_back(ProjectKind::node);
    if (has({"package.swift"})) kinds.push_back(ProjectKind::swift);
    if (anyEndsWith(names, {".xcodeproj", ".xcworkspace"})) kinds.push_back(ProjectKind::xcode);
    if (has({"cargo.toml"})) kinds.push_back(ProjectKind::rust);
    if (has({"pyproject.toml", "setup.py", "setup.cfg", "pipfile", "requirements.txt"})) {
        kinds.push_back(ProjectKind::python);
    }
    if (has({"go.mod"})) kinds.push_back(ProjectKind::go);
    if (has({"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts", "pom.xml"})) {
        kinds.push_back(ProjectKind::gradle);
    }
    if (has({"gemfile"})) kinds.push_back(ProjectKind::ruby);
    if (has({"composer.json"})) kinds.push_back(ProjectKind::php);
    if (anyEndsWith(names, {".csproj", ".sln", ".fsproj"})) kinds.push_back(ProjectKind::dotnet);
    if (has({"pubspec.yaml"})) kinds.push_back(ProjectKind::flutter);
    if (has({"cmakelists.txt"})) {
        kinds.push_back(ProjectKind::cmake);
    } else if (kinds.empty() && std::find(names.begin(), names.end(), ".git") != names.end()) {
        // Git is the last resort, reported only when no other marker matched: ".git" beside
        // "Cargo.toml" gives rust alone.
        kinds.push_back(ProjectKind::git);
    }
    return kinds;
}

// Case counts here, so "main.PY" has no kind. The dot is part of each ending, so "a.tsx" does not
// match ".ts" and the order of the entries does not matter.
std::optional<ProjectKind> kindByEnding(std::string_view name) {
    static const std::pair<std::string_view, ProjectKind::Value> endings[] = {
        {".swift", ProjectKind::swift}, {".py", ProjectKind::python}, {".go", ProjectKind::go},
        {".rs", ProjectKind::rust},     {".rb", ProjectKind::ruby},   {".php", ProjectKind::php},
        {".ts", ProjectKind::node},     {".tsx", ProjectKind::node},  {".js", ProjectKind::node},
        {".mjs", ProjectKind::node},
    };
    for (const auto& [ending, kind] : endings) {
        if (name.ends_with(ending)) return kind;
    }
    return std::nullopt;
}

// lstat describes a link itself and not its target, so a link to a folder gives false, as does a
// missing path.
bool isRealFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const std::array<ProjectKind, 13>& ProjectKind::allCases() {
    static const std::array<ProjectKind, 13> cases{node, swift, xcode, rust, python, go, gradle,
                                                   ruby, php,   dotnet, flutter, cmake, git};
    return cases;
}

// Exact match only: "Node" or an empty text gives nothing.
std::optional<ProjectKind> ProjectKind::fromRaw(std::string_view raw) {
    for (const Row& row : rows) {
        if (row.raw == raw) return row.kind;
    }
    return std::nullopt;
}

std::vector<ProjectKind> ProjectKind::kinds(const std::set<std::string>& names) { return kindsOf(names); }
std::vector<ProjectKind> ProjectKind::kinds(const std::vector<std::string>& names) { return kindsOf(names); }

std::optional<ProjectKind> ProjectKind::language(const std::string& folder) {
    std::vector<std::string> names = platform::files::names(folder);
    for (const char* sub : {"Sources", "src", "app", "lib"}) {
        std::string path = folder + "/" + sub;
        if (!isRealFolder(path)) continue;  // never through a link out of the project
        auto more = platform::files::names(path);
        // Repeated names are kept, so a "main.go" in both "src" and "lib" counts twice. Only these
        // four subfolders are added, not the folders inside them.
        names.insert(names.end(), more.begin(), more.end());
    }
    std::map<Value, int> counts;
    for (const auto& name : names) {
        if (auto kind = kindByEnding(name)) ++counts[*kind];
    }
    std::optional<ProjectKind> best;
    int bestCount = 0;
    // Ties go to the kind first in table order (the map's order), so the
    // answer does not depend on directory order.
    for (const auto& [kind, count] : counts) {
        // Strictly greater, so a later kind with an equal count does not replace an earlier one:
        // two Swift and two Python files give swift. With no known ending the map is empty and the
        // result is nothing.
        if (count > bestCount) {
            best = kind;
            bestCount = count;
        }
    }
    return best;
}

std::string_view ProjectKind::rawValue() const { return rowOf(*this).raw; }

std::string ProjectKind::label() const {
    // This label contains an ordinary word, "and", so it is chosen by language here and not read
    // from the table; the other labels are the same in both languages.
    if (value_ == cmake) return L::t("C and C++", "C و C++");
    return std::string(rowOf(*this).label);
}

std::string_view ProjectKind::logo() const { return rowOf(*this).logo; }
std::string_view ProjectKind::symbol() const { return rowOf(*this).symbol; }
ProjectKind::Tint ProjectKind::tint() const { return rowOf(*this).tint; }
