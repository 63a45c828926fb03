/*
 * Recognises folders that tools can make again, such as dependency folders, build output and
 * caches, and says how each comes back. A folder's kind is decided from its own name, for
 * ambiguous names also from its siblings' names or a marker file inside. That kind and the same
 * sibling names then choose the rebuild command and its explanation. One table ties kinds to their
 * stored text and serves lookups in both directions. Xcode's derived data, download caches and
 * worktrees are not found by folder name here, so callers must set those kinds themselves.
 */
#include "projects/Project.h"

#include "language/L.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "projects/ToolCaches.h"

#include <sys/stat.h>

#include <array>
#include <utility>

namespace {

// The view points at string literals, so it stays valid for the whole run.
struct KindRow {
    Clutter::Kind kind;
    std::string_view raw;
};

// The size is spelled out, so it has to grow with the table: too many rows fail to compile, while
// a missing row would leave a value-initialised one with empty text that fromRawValue("") would
// match. Row order is also the order of allKinds().
constexpr std::array<KindRow, 15> kindRows = {{
    {Clutter::Kind::nodeModules, "node_modules"},
    {Clutter::Kind::next, ".next"},
    {Clutter::Kind::nuxt, ".nuxt"},
    {Clutter::Kind::turbo, ".turbo"},
    {Clutter::Kind::parcel, ".parcel-cache"},
    {Clutter::Kind::svelteKit, ".svelte-kit"},
    {Clutter::Kind::pods, "Pods"},
    {Clutter::Kind::venv, "Python environment"},
    {Clutter::Kind::pycache, "__pycache__"},
    {Clutter::Kind::rustTarget, "Rust build"},
    {Clutter::Kind::gradle, ".gradle"},
    {Clutter::Kind::swiftBuild, "Swift build"},
    {Clutter::Kind::derivedData, "Xcode DerivedData"},
    {Clutter::Kind::toolCache, "Download cache"},
    {Clutter::Kind::worktree, "Worktree"},
}};

bool has(const std::set<std::string>& names, std::string_view name) {
    return names.count(std::string(name)) > 0;
}

// Names that settle the kind by themselves, without looking at siblings or into the folder.
std::optional<Clutter::Kind> unconditional(std::string_view name) {
    using K = Clutter::Kind;
    static constexpr std::array<std::pair<std::string_view, K>, 8> rows = {{
        {"node_modules", K::nodeModules}, {".next", K::next}, {".nuxt", K::nuxt},
        {".turbo", K::turbo}, {".parcel-cache", K::parcel}, {".svelte-kit", K::svelteKit},
        {"__pycache__", K::pycache}, {".gradle", K::gradle},
    }};
    for (const auto& [n, kind] : rows)
        if (n == name) return kind;
    return std::nullopt;
}

// Python's venv module writes pyvenv.cfg at the top of each environment, which tells one from
// another folder called "env" and from a plain ".env" file.
bool isPythonEnvironment(const std::string& folder) {
    return platform::files::exists(folder + "/pyvenv.cfg");
}

// The first lock file found picks the package manager, in the order pnpm, yarn, bun; npm is the
// default. With both pnpm-lock.yaml and yarn.lock the answer is "pnpm install".
Clutter::Rebuild nodeModules(const std::set<std::string>& siblings) {
    std::string command = "npm install";
    if (has(siblings, "pnpm-lock.yaml")) command = "pnpm install";
    else if (has(siblings, "yarn.lock")) command = "yarn install";
    else if (has(siblings, "bun.lockb") || has(siblings, "bun.lock")) command = "bun install";
    // The other commands were chosen because their lock file exists, so only npm can get here
    // without one. Its versions then come from the ranges in package.json.
    if (command == "npm install" && !has(siblings, "package-lock.json"))
        return {command, L::t("Installed again from package.json", "يُثبَّت مجددًا من package.json")};
    return {command, L::t("Installed again from the lock file", "يُثبَّت مجددًا من ملف القفل")};
}

// For ".venv" beside requirements.txt this gives "python3 -m venv .venv && .venv/bin/pip install
// -r requirements.txt". When both files exist, requirements.txt wins over pyproject.toml; with
// neither, the command makes an empty environment.
std::string venvCommand(const std::string& name, const std::set<std::string>& siblings) {
    std::string command = "python3 -m venv " + name;
    if (has(siblings, "requirements.txt"))
        command += " && " + name + "/bin/pip install -r requirements.txt";
    else if (has(siblings, "pyproject.toml"))
        command += " && " + name + "/bin/pip install -e .";
    return command;
}

}  // namespace

const std::vector<Clutter::Kind>& Clutter::allKinds() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all;
        for (const auto& row : kindRows) all.push_back(row.kind);
        return all;
    }();
    return kinds;
}

// Empty when the kind has no row in the table.
std::string_view Clutter::rawValue(Kind kind) {
    for (const auto& row : kindRows)
        if (row.kind == kind) return row.raw;
    return {};
}

// The comparison is exact, including case; text that matches no row gives nothing.
std::optional<Clutter::Kind> Clutter::fromRawValue(std::string_view raw) {
    for (const auto& row : kindRows)
        if (row.raw == raw) return row.kind;
    return std::nullopt;
}

// Kinds whose raw text is already a folder or product name show it unchanged in both languages;
// only descriptive names are translated.
std::string Clutter::label(Kind kind) {
    switch (kind) {
    case Kind::venv: return L::t("Python environment", "بيئة Python");
    case Kind::rustTarget: return L::t("Rust build", "ملفات بناء Rust");
    case Kind::swiftBuild: return L::t("Swift build", "ملفات بناء Swift");
    case Kind::toolCache: return L::t("Download cache", "ذاكرة التنزيل المؤقتة");
    case Kind::worktree: return L::t("Worktree", "نسخة عمل");
    default: return std::string(rawValue(kind));
    }
}

// A tool cache is named from its whole path by ToolCaches, since its last component alone may say
// little. Other kinds show the folder's name, taken after standardizing the path.
std::string Clutter::name() const {
    if (kind == Kind::toolCache) return ToolCaches::name(url);
    return platform::files::lastComponent(platform::files::standardize(url));
}

// `siblings` holds the names beside `folder`, not the names inside it. Nothing is returned for a
// familiar name whose evidence is missing.
std::optional<Clutter::Kind> Clutter::kindOf(const std::string& folder,
                                             const std::set<std::string>& siblings) {
    const std::string name = platform::files::lastComponent(platform::files::standardize(folder));
    if (auto kind = unconditional(name)) return kind;
    if (name == "Pods")
        return has(siblings, "Podfile") || has(siblings, "Podfile.lock") ? std::optional(Kind::pods)
                                                                         : std::nullopt;
    // "target" is a common folder name, so it counts as Rust output only with Cargo.toml beside
    // it; "Pods" and ".build" get the same kind of check.
    if (name == "target")
        return has(siblings, "Cargo.toml") ? std::optional(Kind::rustTarget) : std::nullopt;
    if (name == ".build")
        return has(siblings, "Package.swift") ? std::optional(Kind::swiftBuild) : std::nullopt;
    if (name == ".venv" || name == "venv" || name == "env" || name == ".env")
        return isPythonEnvironment(folder) ? std::optional(Kind::venv) : std::nullopt;
    return std::nullopt;
}

// An empty command means there is nothing to run, because the tool fills the folder again by
// itself. `siblings` matters only for node_modules and Python environments, and `folder` only
// where its name or cache row is needed.
Clutter::Rebuild Clutter::rebuildFor(Kind kind, const std::string& folder,
                                     const std::set<std::string>& siblings) {
    const std::string name = platform::files::lastComponent(platform::files::standardize(folder));
    switch (kind) {
    case Kind::nodeModules: return nodeModules(siblings);
    case Kind::next:
        return {"npm run build", L::t("Next.js makes it again on the next build", "يعيد Next.js إنشاءه في البناء التالي")};
    case Kind::nuxt:
        return {"npm run build", L::t("Nuxt makes it again on the next build", "يعيد Nuxt إنشاءه في البناء التالي")};
    case Kind::turbo:
        return {"", L::t("Turborepo's cache fills again as you build", "تمتلئ ذاكرة Turborepo المؤقتة مجددًا أثناء البناء")};
    case Kind::parcel:
        return {"", L::t("Parcel's cache fills again as you build", "تمتلئ ذاكرة Parcel المؤقتة مجددًا أثناء البناء")};
    case Kind::svelteKit:
        return {"npx svelte-kit sync", L::t("SvelteKit makes it again when it runs", "يعيد SvelteKit إنشاءه عند تشغيله")};
    case Kind::pods:
        return {"pod install", L::t("CocoaPods installs it again from the Podfile", "يثبّته CocoaPods مجددًا من Podfile")};
    case Kind::venv:
        return {venvCommand(name, siblings), L::t("A fresh Python environment", "بيئة Python جديدة")};
    case Kind::pycache:
        return {"", L::t("Python makes it again by itself", "تعيد Python إنشاءه تلقائيًا")};
    case Kind::rustTarget:
        return {"cargo build", L::t("Cargo builds it again", "يعيد Cargo بناءه")};
    case Kind::gradle:
        return {"./gradlew build", L::t("Gradle makes it again on the next build", "يعيد Gradle إنشاءه في البناء التالي")};
    case Kind::swiftBuild:
        return {"swift build", L::t("Swift builds it again", "يعيد Swift بناءه")};
    case Kind::derivedData:
        return {"", L::t("Xcode makes it again on the next build", "يعيد Xcode إنشاءه في البناء التالي")};
    case Kind::toolCache: {
        // No row is found for a folder the cache table doesn't know; the command is then empty,
        // but the explanation still applies.
        const ToolCaches::Known* row = ToolCaches::row(folder);
        return {row ? row->rebuild : "", L::t("Downloaded again when it's needed", "يُنزَّل مجددًا عند الحاجة")};
    }
    case Kind::worktree:
        // Only the last path component goes into the command, so the worktree comes back relative
        // to the folder the command is run in.
        return {"git worktree add " + name, L::t("Its branch and commits stay in the repository", "يبقى فرعها وإيداعاتها في المستودع")};
    }
    return {};
}

bool Clutter::isWorktree(const std::string& folder) {
    const std::string dotGit = folder + "/.git";
    if (!platform::files::isRegularFile(dotGit)) return false;
    const auto text = platform::files::readFile(dotGit);
    if (!text) return false;
    const std::string& s = *text;
    if (!platform::text::isValidUTF8(s)) return false;  // not UTF-8 text
    return s.rfind("gitdir:", 0) == 0 && s.find("/worktrees/") != std::string::npos;
}

// Each field is folded into the running hash, so the order of the calls matters: swapping the
// texts of `rebuild` and `note` normally changes the result.
std::size_t std::hash<Clutter>::operator()(const Clutter& c) const noexcept {
    std::size_t h = std::hash<std::string>()(c.url);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(c.kind));
    mix(std::hash<std::int64_t>()(c.size));
    mix(std::hash<std::string>()(c.rebuild));
    mix(std::hash<std::string>()(c.note));
    return h;
}
