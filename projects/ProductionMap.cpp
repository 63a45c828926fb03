// The production reader: deploy files, live files by convention, mentions
// and named folders; the live branches and the import trace have their own
// files.
#include "projects/ProductionMap.h"

#include "platform/Fd.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "projects/GitCheck.h"
#include "projects/detail/InsightText.h"
#include "projects/detail/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>

namespace ProductionReader {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The result is a view into `path` and lives no longer than its text. A path without a slash comes
// back whole, one ending in a slash gives an empty view.
std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Builds a row whose matcher owns its names and compares the whole relative path, so "vercel.json"
// matches in the project root but "web/vercel.json" does not.
DeployName exactly(std::vector<std::string> names, std::string service) {
    return {[names = std::move(names)](std::string_view path) {
                return std::find(names.begin(), names.end(), path) != names.end();
            },
            std::move(service)};
}

// liveByConvention counts files with these extensions as live whether or not imports are traced,
// unlike those in sourceExtensions.
const std::unordered_set<std::string>& otherSourceExtensions() {
    static const std::unordered_set<std::string> set = {
        "go", "rs", "swift", "kt", "java", "rb", "php", "c", "cc", "cpp",
        "h", "hpp", "m", "mm", "cs", "scala", "dart", "ex", "exs"};
    return set;
}

const std::unordered_set<std::string>& dataLikeExtensions() {
    static const std::unordered_set<std::string> set = {
        "sql", "dump", "bak", "zip", "tar", "gz", "tgz", "7z", "rar", "csv", "tsv",
        "parquet", "sqlite", "sqlite3", "db", "log", "psd", "mov", "mp4", "iso", "dmg"};
    return set;
}

// Prefixes of lower-case relative paths. The closing slash keeps "app/" from matching "apple/x".
// The array size must equal the number of entries: a spare slot would hold an empty view, which
// begins every path and would make every file live.
const std::array<std::string_view, 32>& conventionalFolders() {
    static const std::array<std::string_view, 32> folders = {
        "pages/", "app/", "src/pages/", "src/app/", "src/routes/", "routes/", "public/",
        "static/", "assets/", "src/assets/", "migrations/", "prisma/", "supabase/", "api/",
        "src/api/", "functions/", "netlify/", "docs/", ".github/", ".husky/", "bin/",
        "scripts/", "config/", "templates/", "locales/", "src/locales/", "i18n/", "fastlane/",
        "ios/", "android/", "styles/", "src/styles/"};
    return folders;
}

// ---- Reading files ----------------------------------------------------------

using Descriptor = platform::Fd;

// O_NOFOLLOW refuses a link as the last component. O_NONBLOCK keeps the open from waiting on a
// named pipe, so that readOpen can reject it by its type. O_CLOEXEC keeps the descriptor out of
// programs started meanwhile, and O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Reads at most `limit` bytes; a file that turns out longer than `limit`
// (it grew after fstat) gives nothing, like one that was too large at once.
std::optional<std::string> readOpen(int fd, std::int64_t limit, Unread& why) {
    struct stat info {};
    // `why` is set ahead of each check, so a plain return already carries the right reason. It
    // ends as `binary` even on success, so callers may look at it only when no text came back.
    why = Unread::failed;
    if (::fstat(fd, &info) != 0) return std::nullopt;
    why = Unread::notThere;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    why = Unread::tooLarge;
    if (info.st_size > limit) return std::nullopt;
    std::string bytes;
    // The extra byte leaves room for the read that reports the end: a 10-byte file gets 11 bytes,
    // fills 10, and the next read returns 0 without growing the buffer.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (static_cast<std::int64_t>(used) > limit) return std::nullopt;
            // One byte past the limit is enough to tell that a file is too long, so the buffer
            // never grows beyond that. With a limit of 100 and a stated size of 10 it goes 11, 23,
            // 47, 95, 101. Each step also leaves free space, as a read of zero bytes would look
            // like the end of the file.
            bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 1, static_cast<std::size_t>(limit) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        // A signal cut the call short before any data came; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Up to here the reason still says `tooLarge`, which would be wrong for a failed read.
            why = Unread::failed;
            return std::nullopt;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (static_cast<std::int64_t>(used) > limit) return std::nullopt;
    bytes.resize(used);
    // A NUL byte marks a file as binary, but it is looked for only in the first binaryProbe bytes;
    // a shorter file is searched whole.
    const std::string_view probe = std::string_view(bytes).substr(0, binaryProbe);
    why = Unread::binary;
    if (probe.find('\0') != std::string_view::npos) return std::nullopt;
    return platform::text::repairUTF8(bytes);
}

// Only a whole ".." component counts, so a name such as "a..b" passes.
bool hasClimb(std::string_view relative) {
    for (const auto& piece : projects::detail::split(relative, '/'))
        if (piece == "..") return true;
    return false;
}

// ---- The walk ---------------------------------------------------------------

std::set<std::string> namesIn(const std::string& folder) {
    const auto names = platform::files::names(folder);
    return {names.begin(), names.end()};
}

// Returns paths relative to `root`, sorted, for projects where git gives no list. Folders that
// Clutter recognizes are skipped with everything below them.
std::vector<std::string> walkFiles(const std::string& root) {
    std::vector<std::string> found;
    // Clutter judges a folder by the names beside it too, so each parent's listing is read once
    // and shared by its subfolders.
    std::map<std::string, std::set<std::string>> listings;  // parent folder -> names
    // Counts the slash after the root: with "/w/app" the cut is 7, and "/w/app/src/a.ts" becomes
    // "src/a.ts". This relies on `root` having no slash at its end.
    const std::size_t cut = root.size() + 1;
    platform::files::walk(root, [&](const platform::files::WalkEntry& entry) {
        const std::string name = platform::files::lastComponent(entry.path);
        if (S_ISDIR(entry.info.st_mode)) {
            if (name == ".git") return platform::files::WalkAction::skipChildren;
            const std::string parent = platform::files::parent(entry.path);
            auto listing = listings.find(parent);
            if (listing == listings.end()) listing = listings.emplace(parent, namesIn(parent)).first;
            if (Clutter::kindOf(entry.path, listing->second))
                return platform::files::WalkAction::skipChildren;
            return platform::files::WalkAction::proceed;
        }
        // The length check comes before substr, which throws when the cut lies past the end of the
        // path.
        if (S_ISREG(entry.info.st_mode) && name != ".DS_Store" && entry.path.size() > cut)
            found.push_back(entry.path.substr(cut));
        return platform::files::WalkAction::proceed;
    });
    // deployFiles and deploysWith take their order from this list, so sorting keeps them
    // independent of the order of the walk.
    std::sort(found.begin(), found.end());
    return found;
}

// ---- Live files ---------------------------------------------------------------

bool liveByConvention(const std::string& path, bool traced) {
    // Files directly in the project root are live whatever their kind.
    if (path.find('/') == std::string::npos) return true;
    if (conventionLive(lowercased(path))) return true;
    const std::string extension = lowercased(pathExtension(path));
    if (otherSourceExtensions().count(extension)) return true;
    // With tracing on, a source file needs another ground to be live. "lib/util.py" is live here
    // when `traced` is false and passed over when it is true, while "lib/util.go" is live either
    // way.
    return !traced && sourceExtensions().count(extension);
}

// Keeps a token as written and also without its leading "./" or "/", so that "./src/a.js" finds
// the project path "src/a.js". The shortened copy has to be made before the token is moved into
// the set.
std::unordered_set<std::string> mentionSet(std::string_view text) {
    std::unordered_set<std::string> set;
    for (auto& token : projects::detail::tokens(text, "_.-/@")) {
        if (startsWith(token, "./")) set.insert(token.substr(2));
        else if (startsWith(token, "/")) set.insert(token.substr(1));
        set.insert(std::move(token));
    }
    return set;
}

// ---- Modules that start commands run ---------------------------------------------

// python, python3, python3.12, also by path (/usr/bin/python3).
bool isPython(std::string_view word) {
    const std::string_view name = lastComponent(word);
    // "python" has 6 letters and what follows may hold only digits and dots: "python3.12" leaves
    // "3.12" and passes, "python-config" does not. A bare "python" leaves nothing, which passes
    // too.
    return startsWith(name, "python") && name.substr(6).find_first_not_of("0123456789.") == std::string_view::npos;
}

// The word is later turned into a path by replacing dots with slashes. Refusing a leading dot and
// any slash keeps that path relative, and a shell variable such as "$APP" drops out as well.
bool isModuleName(std::string_view word) {
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    return !word.empty() && word.front() != '.' && word.find_first_not_of(allowed) == std::string_view::npos;
}

// The words of one command line as shells, YAML, TOML and Dockerfile exec
// arrays write them; a colon stays inside a word ("pkg.mod:app").
std::vector<std::string_view> commandWords(std::string_view line) {
    // Quotes, commas and brackets separate words, so CMD ["gunicorn", "web.wsgi:app"] gives CMD,
    // gunicorn and web.wsgi:app. The words are views into `line`, which must outlive them.
    static constexpr std::string_view separators = " \t\r\v\f\"'`,[]=();&|<>";
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(separators, at);
        if (start == std::string_view::npos) break;
        // A word that runs to the end of the line finds no separator; the minimum turns that npos
        // into the line's length.
        const std::size_t end = std::min(line.find_first_of(separators, start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

std::string_view beforeColon(std::string_view word) { return word.substr(0, word.find(':')); }

// "python [options] -m a.b", "gunicorn ... a.b:app", "uvicorn ... a.b:app",
// "celery -A a.b" and "celery --app a.b": the dotted modules the line runs.
void startedModules(const std::vector<std::string_view>& words, std::vector<std::string>& out) {
    const auto add = [&](std::string_view module) {
        if (isModuleName(module)) out.emplace_back(module);
    };
    // Each word is tried as the program, so whatever precedes the command, such as "CMD" or a YAML
    // key, needs no handling of its own.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view program = lastComponent(words[i]);
        if (isPython(words[i])) {
            // Skips options up to "-m": "python -u -m pkg.job" adds "pkg.job". Any word that is
            // not an option ends the search, so in "python run.py -m x" the "-m" belongs to the
            // script and adds nothing.
            std::size_t j = i + 1;
            while (j < words.size() && startsWith(words[j], "-") && !startsWith(words[j], "-m")) ++j;
            // The module may also be attached, as in "-mpkg.job". A "-m" at the end of the line
            // falls to the second test with an empty name, which isModuleName refuses.
            if (j < words.size() && words[j] == "-m" && j + 1 < words.size()) add(words[j + 1]);
            else if (j < words.size() && startsWith(words[j], "-m")) add(words[j].substr(2));
        } else if (program == "gunicorn" || program == "uvicorn") {
            for (std::size_t j = i + 1; j < words.size(); ++j)
                if (!startsWith(words[j], "-") && words[j].find(':') != std::string_view::npos)
                    add(beforeColon(words[j]));
        } else if (program == "celery") {
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                // "--app=a.b" is covered as well, since commandWords splits at "=" and delivers
                // two words.
                if ((words[j] == "-A" || words[j] == "--app") && j + 1 < words.size()) add(beforeColon(words[j + 1]));
                else if (startsWith(words[j], "-A") && words[j].size() > 2) add(beforeColon(words[j].substr(2)));
            }
        }
    }
}

// The files of the Python modules that start commands in `text` run: a
// command naming "a.b" mentions a/b.py though no token of it is that path.
std::vector<std::string> startedModuleFiles(std::string_view text, const FileSet& files) {
    std::string joined(text);  // a line continued with a backslash is one command
    // The replacement is a space, not nothing, so that the words on both sides of the line break
    // stay apart.
    for (std::size_t at = 0; (at = joined.find("\\\n", at)) != std::string::npos;) joined.replace(at, 2, " ");
    std::vector<std::string> modules;
    for (const auto& line : projects::detail::split(joined, '\n'))
        startedModules(commandWords(line), modules);
    std::vector<std::string> found;
    for (auto& path : modules) {
        // The module "pkg.job" becomes "pkg/job", which pythonFiles resolves against the project's
        // files.
        std::replace(path.begin(), path.end(), '.', '/');
        for (auto& file : pythonFiles(path, files)) found.push_back(std::move(file));
    }
    return found;
}

// One node or python kind is enough, so a project that mixes in other kinds is traced too.
bool isTraced(const Project& project) {
    for (const ProjectKind kind : project.kinds)
        if (kind == ProjectKind::node || kind == ProjectKind::python) return true;
    return false;
}

// Needs map.files and map.tracedImports set beforehand. The four grounds (convention, mentioned
// path, started module, named folder) only add to liveFiles, so a file that meets several is no
// conflict.
void markLive(ProductionMap& map, const std::string& mentionText, const FileSet& fileSet) {
    const bool traced = map.tracedImports;
    for (const auto& path : map.files)
        if (liveByConvention(path, traced)) map.liveFiles.insert(path);
    const auto mentioned = mentionSet(mentionText);
    for (const auto& path : map.files)
        if (mentioned.count(path)) map.liveFiles.insert(path);
    for (auto& path : startedModuleFiles(mentionText, fileSet)) map.liveFiles.insert(std::move(path));
    for (const auto& folder : namedFolders(mentionText, map.files)) {
        // The slash keeps a named folder "web" from taking in "website/".
        const std::string prefix = folder + "/";
        for (const auto& path : map.files)
            if (startsWith(path, prefix)) map.liveFiles.insert(path);
    }
}

}  // namespace

// ---- Constants ------------------------------------------------------------------

const std::vector<DeployName>& deployNames() {
    static const std::vector<DeployName> rows = {
        {[](std::string_view p) {
             return startsWith(p, ".github/workflows/") && (endsWith(p, ".yml") || endsWith(p, ".yaml"));
         },
         "GitHub Actions"},
        exactly({".gitlab-ci.yml"}, "GitLab CI"),
        exactly({"bitbucket-pipelines.yml"}, "Bitbucket Pipelines"),
        exactly({"azure-pipelines.yml"}, "Azure Pipelines"),
        exactly({".circleci/config.yml"}, "CircleCI"),
        exactly({".travis.yml"}, "Travis CI"),
        exactly({"Jenkinsfile"}, "Jenkins"),
        exactly({"vercel.json"}, "Vercel"),
        exactly({"netlify.toml"}, "Netlify"),
        exactly({"fly.toml"}, "Fly.io"),
        exactly({"render.yaml"}, "Render"),
        exactly({"app.yaml", "app.yml"}, "Google App Engine"),
        exactly({"Procfile"}, "Heroku"),
        exactly({"firebase.json"}, "Firebase"),
        exactly({"wrangler.toml", "wrangler.json"}, "Cloudflare"),
        exactly({"amplify.yml"}, "AWS Amplify"),
        exactly({"serverless.yml", "serverless.yaml"}, "Serverless"),
        {[](std::string_view p) { return startsWith(p, "Dockerfile") || startsWith(lastComponent(p), "Dockerfile"); },
         "Docker"},
        exactly({"docker-compose.yml", "docker-compose.yaml", "compose.yml", "compose.yaml"}, "Docker Compose"),
        exactly({"fastlane/Fastfile"}, "fastlane"),
    };
    return rows;
}

std::optional<std::string> deployService(std::string_view path) {
    for (const auto& row : deployNames())
        if (row.matches(path)) return row.service;
    return std::nullopt;
}

// Extensions are in lower case and without the dot, as lowercased(pathExtension(path)) gives them.
const std::unordered_set<std::string>& sourceExtensions() {
    static const std::unordered_set<std::string> set = {"js", "jsx", "ts", "tsx", "mjs",
                                                         "cjs", "vue", "svelte", "py"};
    return set;
}

const std::unordered_set<std::string>& textExtensions() {
    static const std::unordered_set<std::string> set = {
        "js",  "jsx",  "ts",  "tsx", "mjs", "cjs", "vue",  "svelte", "py",   "json",   "yml",
        "yaml", "toml", "md", "html", "css", "scss", "txt", "sh",    "rb",   "go",     "rs",
        "swift", "kt", "java", "php", "cfg", "ini", "xml", "gradle", "kts", "env",    "lock"};
    return set;
}

// ---- Files --------------------------------------------------------------------

std::optional<std::string> read(const std::string& file, std::int64_t limit) {
    // The flags refuse a link only in the last component; links among the parent folders are
    // followed here, unlike in readInProject.
    const Descriptor fd(::open(file.c_str(), fileFlags));
    if (fd.get() < 0) return std::nullopt;
    Unread why{};
    return readOpen(fd.get(), limit, why);
}

std::optional<std::string> readInProject(const std::string& folder, std::string_view relative,
                                         std::int64_t limit, Unread* why) {
    Unread ignored{};
    Unread& reason = why ? *why : ignored;
    // The reason for every early return below unless another is set, including a project folder
    // that cannot be opened.
    reason = Unread::notThere;
    // Refused before anything is opened: an absolute path would make openat ignore the folder, and
    // ".." would climb out of it.
    if (relative.empty() || relative.front() == '/' || hasClimb(relative)) return std::nullopt;
    const auto pieces = projects::detail::split(relative, '/');
    if (pieces.empty()) return std::nullopt;
    // One component at a time, never through a link, so that a folder
    // replaced by a link since git listed it cannot lead outside the project.
    auto current = std::make_unique<Descriptor>(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Opens the folders and leaves the last piece for the file: "a/b/c.txt" opens "a", then "b"
    // inside it. A folder that fails to open ends the loop.
    for (std::size_t i = 0; current->get() >= 0 && i + 1 < pieces.size(); ++i) {
        if (pieces[i] == ".") continue;
        // The new folder is opened relative to the old descriptor, which is replaced only after
        // openat has used it.
        current = std::make_unique<Descriptor>(
            ::openat(current->get(), pieces[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (current->get() < 0) return std::nullopt;
    const Descriptor file(::openat(current->get(), pieces.back().c_str(), fileFlags));
    if (file.get() < 0) {
        // Gone, a folder or a link is no text to read; a file we may not open is.
        if (errno == EACCES || errno == EPERM || errno == EIO) reason = Unread::failed;
        return std::nullopt;
    }
    return readOpen(file.get(), limit, reason);
}

std::vector<std::string> files(const Project& project) {
    if (project.hasGit) {
        // With -z git ends each path with a NUL and does not quote unusual names, so names with
        // spaces, line feeds or Arabic letters arrive unchanged. The list comes from the index, so
        // a listed file may be missing on disk.
        const auto out = platform::git::read({"ls-files", "-z"}, project.url);
        if (out.ok()) return projects::detail::split(out.text, '\0');
    }
    // Reached without git and also when git fails; both ways give paths relative to the project
    // folder.
    return walkFiles(platform::files::standardize(project.url));
}

// ---- Predicates -----------------------------------------------------------------

std::string pathExtension(std::string_view path) {
    const std::string_view name = lastComponent(path);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string lowercased(std::string_view text) { return projects::detail::lowercased(text); }

bool isSource(std::string_view path) {
    const std::string extension = lowercased(pathExtension(path));
    return sourceExtensions().count(extension) || otherSourceExtensions().count(extension);
}

bool isDataLike(std::string_view path) { return dataLikeExtensions().count(pathExtension(path)) > 0; }

bool isTest(std::string_view path) {
    const std::string lower = lowercased(path);
    // A view into `lower`, which therefore has to stay a named variable for the whole function.
    const std::string_view name = lastComponent(lower);
    const auto contains = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    return startsWith(lower, "test/") || startsWith(lower, "tests/") || contains("/test/") ||
           contains("/tests/") || contains("__tests__/") ||
           name.find(".test.") != std::string_view::npos || name.find(".spec.") != std::string_view::npos ||
           startsWith(name, "test_") || endsWith(name, "_test.py") || endsWith(name, "_test.go") ||
           startsWith(lower, "e2e/") || startsWith(lower, "cypress/") || startsWith(lower, "playwright/");
}

// The folders are compared as they stand, so the caller lowers the path first, as liveByConvention
// does; isTest lowers its own copy.
bool conventionLive(std::string_view path) {
    for (const auto folder : conventionalFolders())
        if (startsWith(path, folder)) return true;
    return isTest(path);
}

// Candidates are the first components of the project's own paths, so a word in the text counts
// only if it is a top-level folder that holds files.
std::unordered_set<std::string> namedFolders(std::string_view text, const std::vector<std::string>& files) {
    std::set<std::string> candidates;
    for (const auto& path : files) {
        const auto slash = path.find('/');
        if (slash != std::string::npos) candidates.insert(path.substr(0, slash));
    }
    std::unordered_set<std::string> kept;
    if (candidates.empty()) return kept;
    // Converted once, since each folder's pattern searches the same text.
    const icu::UnicodeString subject = projects::detail::unicode(text);
    for (const auto& folder : candidates) {
        // The name needs a delimiter on both sides, with an optional slash after it: "web" in
        // quotes and "./web/" before a space match, but "web/index.js" does not, as a letter
        // follows the slash. Escaping makes the dot in ".github" literal.
        const projects::detail::Pattern pattern(R"(["'=:\s/.])" + projects::detail::escapedPattern(folder) +
                                                R"(/?["'\s,\]])");
        if (pattern.found(subject)) kept.insert(folder);
    }
    return kept;
}

// ---- The read -------------------------------------------------------------------

ProductionMap read(const Project& project) {
    ProductionMap map;
    map.files = files(project);
    const FileSet fileSet(map.files.begin(), map.files.end());

    for (const auto& path : map.files) {
        const auto service = deployService(path);
        if (!service) continue;
        map.deployFiles.push_back(path);
        // Each service is listed once, in the order first met: two workflow files give one "GitHub
        // Actions".
        if (std::find(map.deploysWith.begin(), map.deploysWith.end(), *service) == map.deploysWith.end())
            map.deploysWith.push_back(*service);
    }

    const std::optional<std::string> packageText = readInProject(project.url, "package.json");
    std::string mentionText = packageText.value_or("");
    std::vector<BranchNames> names;
    for (const auto& path : map.deployFiles) {
        const auto text = readInProject(project.url, path);
        // An unreadable file still adds an entry, one that covers no branch, because names[i] must
        // stay paired with deployFiles[i].
        names.emplace_back(text.value_or(""));
        // The line feed keeps the last word of one file and the first of the next from merging
        // into one token or one command line.
        if (text) mentionText += "\n" + *text;
    }

    if (project.hasGit) readBranches(project, map.deployFiles, names, map);
    // Has to be set before markLive, which reads it to decide whether source files are live by
    // convention.
    map.tracedImports = isTraced(project);
    markLive(map, mentionText, fileSet);
    // Runs after markLive, so the map it receives already holds the files found live on other
    // grounds.
    if (map.tracedImports) traceEntries(project.url, packageText, fileSet, map);
    return map;
}

}  // namespace ProductionReader
