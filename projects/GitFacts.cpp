#include "projects/GitFacts.h"

#include "platform/Files.h"
#include "platform/GitRunner.h"
#include "platform/Places.h"
#include "projects/GitCheck.h"
#include "projects/detail/CacheFile.h"
#include "projects/detail/GitDirs.h"
#include "projects/detail/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

namespace GitFacts {
namespace {

namespace files = platform::files;

// One entry's share of a fingerprint: its path and what its status says of
// its content (size, times, inode, kind). Entries are summed, so the order a
// folder lists them in does not matter.
class Print {
public:
    void add(std::string_view path, const struct stat* info) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&h](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
        };
        mix(path.data(), path.size());
        if (info) {
            const std::int64_t fields[] = {static_cast<std::int64_t>(info->st_mode),
                                           static_cast<std::int64_t>(info->st_size),
                                           static_cast<std::int64_t>(info->st_ino),
                                           info->st_mtim.tv_sec, info->st_mtim.tv_nsec,
                                           info->st_ctim.tv_sec, info->st_ctim.tv_nsec};
            mix(fields, sizeof fields);
        } else {
            mix("\0missing", 8);
        }
        // A finalizer spreads every bit, so sums of entries do not cancel out.
        h ^= h >> 30;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 27;
        h *= 0x94d049bb133111ebull;
        h ^= h >> 31;
        sum_ += h;
        ++count_;
    }
    void addFile(const std::string& path) {
        struct stat info;
        add(path, ::lstat(path.c_str(), &info) == 0 ? &info : nullptr);
        // A setting file may be a link to the file really read.
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            add(path + "\n->", ::stat(path.c_str(), &info) == 0 ? &info : nullptr);
    }
    std::uint64_t value() const { return sum_ ^ (count_ * 0x9e3779b97f4a7c15ull); }

private:
    std::uint64_t sum_ = 0;
    std::uint64_t count_ = 0;
};

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// How a walk treats a folder below its start: entered whole, passed by
// (a folder already reported), or entered lightly: a folder git lists as
// untracked holds no tracked file, so the contents of its files cannot
// change an answer; only which entries exist can (its folders' times tell),
// and the ignore rules and nested repositories inside it.
enum class Enter { yes, no, lightly };
using Rule = std::function<Enter(std::string_view relative)>;

// Adds the entries below `fd` (owned) to `print`, links not followed.
void walk(int fd, std::string& relative, Print& print, const Rule& rule, bool light, int depth) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::size_t mark = relative.size();
        if (!relative.empty()) relative.push_back('/');
        relative.append(name);
        const bool whole = !light || std::strcmp(name, ".git") == 0 || std::strcmp(name, ".gitignore") == 0;
        const auto enterOf = [&](const struct stat& info) {
            if (!S_ISDIR(info.st_mode) || depth >= 256) return Enter::no;
            if (light) return whole ? Enter::yes : Enter::lightly;
            return rule(relative);
        };
        struct stat info;
        if (entry->d_type == DT_DIR) {
            // A folder is opened and asked about through its own handle: one
            // look-up of its name instead of two.
            const int child = ::openat(::dirfd(dir), name, folderFlags);
            if (child >= 0 && ::fstat(child, &info) == 0) {
                print.add(relative, &info);
                const Enter enter = enterOf(info);
                if (enter != Enter::no) {
                    walk(child, relative, print, rule, enter == Enter::lightly, depth + 1);
                } else {
                    ::close(child);
                }
            } else {
                if (child >= 0) ::close(child);
                print.add(relative, nullptr);
            }
        } else if (!whole && entry->d_type != DT_UNKNOWN) {
            print.add(relative, nullptr);
        } else if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            print.add(relative, &info);
            const Enter enter = enterOf(info);
            if (enter != Enter::no) {
                const int child = ::openat(::dirfd(dir), name, folderFlags);
                if (child >= 0) walk(child, relative, print, rule, enter == Enter::lightly, depth + 1);
            }
        }
        relative.resize(mark);
    }
    ::closedir(dir);
}

void walkFolder(const std::string& folder, Print& print, const Rule& rule) {
    struct stat info;
    print.add("", ::stat(folder.c_str(), &info) == 0 ? &info : nullptr);
    const int fd = ::open(folder.c_str(), folderFlags);
    if (fd < 0) return;
    std::string relative;
    walk(fd, relative, print, rule, false, 0);
}

// Objects never change once written; which exist shows in their folders'
// times (a new loose object or pack touches its folder), so their contents
// need not be listed. "objects/info" (alternates) is read whole.
// Hooks never run for a question (the git runner points them away), so the
// samples in "hooks" need not be read either.
Enter gitFolderRule(std::string_view relative) {
    if (relative.rfind("objects/", 0) == 0) return relative.rfind("objects/info", 0) == 0 ? Enter::yes : Enter::no;
    if (relative == "hooks") return Enter::no;
    return Enter::yes;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The setting files every repository reads, whether they exist or not (one
// that appears changes the answers too).
std::vector<std::string> commonSettingFiles() {
    std::vector<std::string> out;
    if (environment("GIT_CONFIG_NOSYSTEM").empty()) {
        const std::string system = environment("GIT_CONFIG_SYSTEM");
        out.push_back(system.empty() ? "/etc/gitconfig" : system);
    }
    out.push_back("/etc/gitattributes");
    const std::string home = platform::places::home();
    std::string xdg = environment("XDG_CONFIG_HOME");
    if (xdg.empty()) xdg = files::join(home, ".config");
    const std::string global = environment("GIT_CONFIG_GLOBAL");
    if (!global.empty()) {
        out.push_back(global);
    } else {
        out.push_back(files::join(home, ".gitconfig"));
        out.push_back(files::join(xdg, "git/config"));
    }
    out.push_back(files::join(xdg, "git/ignore"));
    out.push_back(files::join(xdg, "git/attributes"));
    // Another git may answer differently.
    out.push_back(platform::git::program());
    return out;
}

std::uint64_t settingsPrint(const std::vector<std::string>& extra) {
    Print print;
    for (const auto& file : commonSettingFiles()) print.addFile(file);
    for (const auto& file : extra) print.addFile(file);
    return print.value();
}

std::uint64_t repositoryPrintOf(const std::string& folder, const projects::detail::GitDirs& dirs) {
    Print print;
    print.addFile(files::join(folder, ".git"));
    walkFolder(dirs.gitDir, print, gitFolderRule);
    if (dirs.commonDir != dirs.gitDir) walkFolder(dirs.commonDir, print, gitFolderRule);
    return print.value();
}

std::optional<std::uint64_t> repositoryPrintOf(const std::string& folder) {
    const auto dirs = projects::detail::gitDirsOf(folder);
    if (!dirs) return std::nullopt;
    return repositoryPrintOf(folder, *dirs);
}

// One remembered answer with what it was asked under: the fingerprint, the
// setting files that fingerprint covers, and the repository's part alone.
template <class Value>
struct Kept {
    std::uint64_t print = 0;
    std::uint64_t repository = 0;
    std::vector<std::string> settingFiles;
    Value value{};
};

// Everything remembered, kept in "GitFacts.json" between launches. The
// format's number changes whenever an entry's meaning does; a file of
// another number is not read at all.
constexpr int format = 1;
constexpr const char* fileName = "GitFacts.json";

struct Store {
    std::map<std::string, Kept<GitCheck::Answers>> reports;
    std::map<std::string, Kept<int>> changes;           // a linked worktree's changes
    std::map<std::string, Kept<std::string>> listings;  // git's list of a repository's worktrees
    std::map<std::string, Kept<std::vector<std::string>>> newest;
    std::map<std::string, Kept<std::optional<int>>> missing;  // key: folder, line feed, commits' hash
};

std::mutex lock;
std::optional<Store> store;  // absent until the first lookup loads the file

// Each value written as JSON and read back; a value that does not read
// back is dropped alone.
using Json = nlohmann::json;

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

bool readOptionalText(const Json& json, std::optional<std::string>& out) {
    if (json.is_null()) return true;
    if (!json.is_string()) return false;
    out = json.get<std::string>();
    return true;
}

bool readTexts(const Json& json, std::vector<std::string>& out) {
    if (!json.is_array()) return false;
    for (const auto& item : json) {
        if (!item.is_string()) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

bool readInt(const Json& json, int& out) {
    if (!json.is_number_integer()) return false;
    const auto value = json.get<std::int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

Json encode(const GitCheck::Answers& a) {
    const GitReport& r = a.report;
    Json large = Json::array();
    for (const auto& file : r.largeFiles) large.push_back(Json::array({file.path, file.size}));
    return {{"remote", optionalText(r.remote)},
            {"remoteCount", r.remoteCount},
            {"commitCount", r.commitCount},
            {"unpushed", r.unpushed},
            {"uncommitted", r.uncommitted},
            {"branch", optionalText(r.branch)},
            {"largeFiles", large},
            {"lastCommit", r.lastCommit ? Json(static_cast<std::int64_t>(r.lastCommit->time_since_epoch().count()))
                                        : Json(nullptr)},
            {"rootCommit", optionalText(r.rootCommit)},
            {"merged", a.mergedLines},
            {"branchDates", a.branchDates},
            {"remoteRoots", a.remoteRoots},
            {"plainHistory", a.plainHistory},
            {"untrackedFolders", a.untrackedFolders}};
}

bool decode(const Json& json, GitCheck::Answers& a) {
    GitReport& r = a.report;
    if (!json.is_object()) return false;
    for (const char* key : {"remote", "remoteCount", "commitCount", "unpushed", "uncommitted", "branch", "largeFiles",
                            "lastCommit", "rootCommit", "merged", "branchDates", "remoteRoots", "plainHistory",
                            "untrackedFolders"})
        if (!json.contains(key)) return false;
    if (!readOptionalText(json["remote"], r.remote) || !readInt(json["remoteCount"], r.remoteCount) ||
        !readInt(json["commitCount"], r.commitCount) || !readInt(json["unpushed"], r.unpushed) ||
        !readInt(json["uncommitted"], r.uncommitted) || !readOptionalText(json["branch"], r.branch) ||
        !readOptionalText(json["rootCommit"], r.rootCommit) || !readTexts(json["merged"], a.mergedLines) ||
        !readTexts(json["remoteRoots"], a.remoteRoots) || !readTexts(json["untrackedFolders"], a.untrackedFolders) ||
        !json["branchDates"].is_string() ||
        !json["plainHistory"].is_boolean() || !json["largeFiles"].is_array())
        return false;
    a.branchDates = json["branchDates"].get<std::string>();
    a.plainHistory = json["plainHistory"].get<bool>();
    for (const auto& file : json["largeFiles"]) {
        if (!file.is_array() || file.size() != 2 || !file[0].is_string() || !file[1].is_number_integer()) return false;
        r.largeFiles.push_back({file[0].get<std::string>(), file[1].get<std::int64_t>()});
    }
    if (const auto& last = json["lastCommit"]; !last.is_null()) {
        if (!last.is_number_integer()) return false;
        r.lastCommit = platform::TimePoint(platform::TimePoint::duration(last.get<std::int64_t>()));
    }
    return true;
}

Json encode(int value) { return value; }
bool decode(const Json& json, int& out) { return readInt(json, out); }
Json encode(const std::string& text) { return text; }
bool decode(const Json& json, std::string& out) {
    if (!json.is_string()) return false;
    out = json.get<std::string>();
    return true;
}
Json encode(const std::vector<std::string>& texts) { return texts; }
bool decode(const Json& json, std::vector<std::string>& out) { return readTexts(json, out); }
Json encode(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }
bool decode(const Json& json, std::optional<int>& out) {
    if (json.is_null()) return true;
    int value = 0;
    if (!readInt(json, value)) return false;
    out = value;
    return true;
}

// A checksum over an entry's key and fields, so that a file damaged in a
// way that still reads as JSON drops the damaged entries instead of
// answering from them.
std::uint64_t checkOf(const std::string& key, std::uint64_t print, std::uint64_t repository, const Json& settings,
                      const Json& value) {
    const auto text = [](const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); };
    Print check;
    check.add(key + '\0' + std::to_string(print) + '\0' + std::to_string(repository) + '\0' + text(settings) +
                  '\0' + text(value),
              nullptr);
    return check.value();
}

template <class Value>
Json encodeAll(const std::map<std::string, Kept<Value>>& table) {
    Json out = Json::object();
    for (const auto& [key, kept] : table) {
        Json settings = kept.settingFiles, value = encode(kept.value);
        const std::uint64_t check = checkOf(key, kept.print, kept.repository, settings, value);
        out[key] = {{"print", kept.print},
                    {"repository", kept.repository},
                    {"settings", std::move(settings)},
                    {"value", std::move(value)},
                    {"check", check}};
    }
    return out;
}

template <class Value>
void decodeAll(const Json& json, std::map<std::string, Kept<Value>>& table) {
    if (!json.is_object()) return;
    for (const auto& [key, item] : json.items()) {
        if (!item.is_object()) continue;
        const auto print = item.find("print"), repository = item.find("repository"), settings = item.find("settings"),
                   value = item.find("value"), check = item.find("check");
        if (print == item.end() || repository == item.end() || settings == item.end() || value == item.end() ||
            check == item.end())
            continue;
        if (!print->is_number_unsigned() || !repository->is_number_unsigned() || !check->is_number_unsigned()) continue;
        Kept<Value> kept;
        kept.print = print->template get<std::uint64_t>();
        kept.repository = repository->template get<std::uint64_t>();
        if (check->template get<std::uint64_t>() != checkOf(key, kept.print, kept.repository, *settings, *value))
            continue;
        if (!readTexts(*settings, kept.settingFiles) || !decode(*value, kept.value)) continue;
        table.emplace(key, std::move(kept));
    }
}

Store loaded() {
    Store loaded;
    const auto json = projects::detail::readCacheObject(fileName);
    if (!json || json->value("format", Json()) != Json(format)) return loaded;
    const auto part = [&](const char* name) { return json->contains(name) ? (*json)[name] : Json(); };
    decodeAll(part("reports"), loaded.reports);
    decodeAll(part("changes"), loaded.changes);
    decodeAll(part("listings"), loaded.listings);
    decodeAll(part("newest"), loaded.newest);
    decodeAll(part("missing"), loaded.missing);
    return loaded;
}

template <class Value>
std::optional<Kept<Value>> find(std::map<std::string, Kept<Value>> Store::*table, const std::string& key) {
    std::lock_guard guard(lock);
    if (!store) store = loaded();
    const auto& map = (*store).*table;
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

template <class Value>
void keep(std::map<std::string, Kept<Value>> Store::*table, const std::string& key, Kept<Value> kept) {
    std::lock_guard guard(lock);
    if (store) ((*store).*table)[key] = std::move(kept);
}

std::uint64_t mixed(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    return h;
}

// Everything a work tree's answers can depend on: its repository, the
// settings (the given files and every repository's), and the work tree.
struct Prints {
    std::uint64_t all = 0, repository = 0;
};

Prints printsOf(const std::string& folder, const projects::detail::GitDirs& dirs,
                const std::vector<std::string>& settingFiles, const std::vector<std::string>& untracked = {}) {
    const std::uint64_t repository = repositoryPrintOf(folder, dirs);
    return {mixed(mixed(repository, settingsPrint(settingFiles)), workTreePrint(folder, untracked)), repository};
}

const std::vector<std::string>& untrackedIn(const GitCheck::Answers& answers) { return answers.untrackedFolders; }
const std::vector<std::string>& untrackedIn(int) {
    static const std::vector<std::string> none;
    return none;
}

std::uint64_t hashOf(const std::vector<std::string>& commits) {
    Print print;
    for (std::size_t i = 0; i < commits.size(); ++i) print.add(std::to_string(i) + " " + commits[i], nullptr);
    return print.value();
}

// A work tree's answer from memory while its prints hold, else asked:
// `settings` names the setting files (one git child), `ask` the rest.
template <class Value, class Settings, class Ask>
Value workTreeAnswer(std::map<std::string, Kept<Value>> Store::*table, const std::string& key,
                     const projects::detail::GitDirs& dirs, Settings settings, Ask ask) {
    if (const auto known = find(table, key);
        known && printsOf(key, dirs, known->settingFiles, untrackedIn(known->value)).all == known->print)
        return known->value;
    // Fingerprints first, answers after: a change while git is being asked
    // then shows as a difference next time instead of being missed.
    const auto asked = settings(key);
    Kept<Value> fresh;
    fresh.settingFiles = asked.files;
    const Prints prints = printsOf(key, dirs, fresh.settingFiles);
    fresh.print = prints.all;
    fresh.repository = prints.repository;
    fresh.value = ask(key, asked);
    if (const auto& untracked = untrackedIn(fresh.value); !untracked.empty()) {
        // The lighter print the untracked folders allow describes the tree
        // the answers saw only when nothing changed while git was asked.
        if (printsOf(key, dirs, fresh.settingFiles).all != prints.all) return fresh.value;
        fresh.print = printsOf(key, dirs, fresh.settingFiles, untracked).all;
    }
    keep(table, key, fresh);
    return fresh.value;
}

// A repository's answer from memory while its own print holds, else asked.
template <class Value, class Ask>
Value repositoryAnswer(std::map<std::string, Kept<Value>> Store::*table, const std::string& key,
                       std::uint64_t print, Ask ask) {
    if (const auto known = find(table, key); known && known->repository == print) return known->value;
    Kept<Value> fresh;
    fresh.repository = print;
    fresh.value = ask();
    keep(table, key, fresh);
    return fresh.value;
}

}  // namespace

std::uint64_t workTreePrint(const std::string& folder, const std::vector<std::string>& untracked) {
    const std::set<std::string_view> light(untracked.begin(), untracked.end());
    Print print;
    // The work tree's own ".git" is the repository's, printed apart.
    walkFolder(folder, print, [&light](std::string_view relative) {
        if (relative == ".git") return Enter::no;
        return light.count(relative) ? Enter::lightly : Enter::yes;
    });
    return print.value();
}

GitReport report(const std::string& folder, platform::TimePoint now) {
    const std::string key = files::standardize(folder);
    const auto dirs = projects::detail::gitDirsOf(key);
    if (!dirs) return GitCheck::report(key, now);
    const auto answers = workTreeAnswer(
        &Store::reports, key, *dirs, [](const std::string& at) { return GitCheck::settings(at); },
        [](const std::string& at, const GitCheck::Settings& settings) { return GitCheck::ask(at, settings); });
    return GitCheck::judged(answers, now);
}

int changes(const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto count = [](const platform::git::Output& status) { return static_cast<int>(status.lines().size()); };
    const auto dirs = projects::detail::gitDirsOf(key);
    if (!dirs) return count(platform::git::read({"status", "--porcelain"}, key));
    return workTreeAnswer(
        &Store::changes, key, *dirs, [](const std::string& at) { return GitCheck::settings(at); },
        [&](const std::string& at, const GitCheck::Settings& settings) {
            return count(settings.ok ? platform::git::readStatus({"status", "--porcelain"}, at, settings.filters)
                                     : platform::git::read({"status", "--porcelain"}, at));
        });
}

std::string worktreeListing(const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto list = [&] { return platform::git::read({"worktree", "list", "--porcelain"}, key).text; };
    const auto print = repositoryPrintOf(key);
    if (!print) return list();
    return repositoryAnswer(&Store::listings, key, *print, list);
}

std::vector<std::string> newest(const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto print = repositoryPrintOf(key);
    if (!print) return GitCheck::newest(key);
    return repositoryAnswer(&Store::newest, key, *print, [&] { return GitCheck::newest(key); });
}

std::optional<int> commitsMissing(const std::vector<std::string>& commits, const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto print = repositoryPrintOf(key);
    if (!print) return GitCheck::commitsMissing(commits, key);
    return repositoryAnswer(&Store::missing, key + "\n" + std::to_string(hashOf(commits)), *print,
                            [&] { return GitCheck::commitsMissing(commits, key); });
}

std::optional<History> history(const std::string& folder) {
    const auto known = find(&Store::reports, files::standardize(folder));
    if (!known) return std::nullopt;
    History out;
    out.plain = known->value.plainHistory;
    out.remoteRoots = known->value.remoteRoots;
    if (const auto& roots = known->value.report.rootCommit) out.roots = projects::detail::split(*roots, ',');
    return out;
}

void save() {
    std::lock_guard guard(lock);
    if (!store) return;
    Json json = Json::object();
    json["format"] = format;
    json["reports"] = encodeAll(store->reports);
    json["changes"] = encodeAll(store->changes);
    json["listings"] = encodeAll(store->listings);
    json["newest"] = encodeAll(store->newest);
    json["missing"] = encodeAll(store->missing);
    projects::detail::writeCacheObject(fileName, json);
}

void reset() {
    std::lock_guard guard(lock);
    store.reset();
}

}  // namespace GitFacts
