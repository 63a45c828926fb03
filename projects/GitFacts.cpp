#include "projects/GitFacts.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/GitCheck.h"
#include "projects/detail/GitDirs.h"
#include "projects/detail/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

// What a walk leaves out: its answer for `relative` (the path below the
// start), a folder already reported.
enum class Enter { yes, no };
using Rule = Enter (*)(std::string_view relative);

// Adds every entry below `fd` (owned) to `print`, links not followed.
void walk(int fd, std::string& relative, Print& print, Rule rule, int depth) {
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
        struct stat info;
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            print.add(relative, &info);
            if (S_ISDIR(info.st_mode) && depth < 256 && rule(relative) == Enter::yes) {
                const int child = ::openat(::dirfd(dir), name, folderFlags);
                if (child >= 0) walk(child, relative, print, rule, depth + 1);
            }
        }
        relative.resize(mark);
    }
    ::closedir(dir);
}

void walkFolder(const std::string& folder, Print& print, Rule rule) {
    struct stat info;
    print.add("", ::stat(folder.c_str(), &info) == 0 ? &info : nullptr);
    const int fd = ::open(folder.c_str(), folderFlags);
    if (fd < 0) return;
    std::string relative;
    walk(fd, relative, print, rule, 0);
}

// Objects never change once written; which exist shows in their folders'
// times (a new loose object or pack touches its folder), so their contents
// need not be listed. "objects/info" (alternates) is read whole.
Enter gitFolderRule(std::string_view relative) {
    if (relative.rfind("objects/", 0) == 0) return relative.rfind("objects/info", 0) == 0 ? Enter::yes : Enter::no;
    return Enter::yes;
}

// The work tree's own ".git" is the repository's, printed apart.
Enter workTreeRule(std::string_view relative) { return relative == ".git" ? Enter::no : Enter::yes; }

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
    return out;
}

std::string expanded(const std::string& path, const std::string& base) {
    if (path.rfind("~/", 0) == 0) return files::join(platform::places::home(), path.substr(2));
    if (!path.empty() && path[0] == '/') return path;
    return files::join(base, path);
}

// The files the repository's settings came from, the files they include
// (present or not) and the ignore and attribute files they name: one git
// question, asked only when the answers are asked again.
std::vector<std::string> settingFilesOf(const std::string& folder) {
    const auto out = platform::git::read({"config", "-z", "--list", "--show-origin"}, folder);
    const auto pieces = projects::detail::split(out.text, '\0');
    std::set<std::string> found;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const std::string& origin = pieces[i];
        if (origin.rfind("file:", 0) != 0) continue;
        const std::string file = expanded(origin.substr(5), folder);
        found.insert(file);
        const std::string& entry = pieces[i + 1];
        const std::size_t lineBreak = entry.find('\n');
        const std::string key = entry.substr(0, lineBreak);
        const std::string value = lineBreak == std::string::npos ? "" : entry.substr(lineBreak + 1);
        const bool include = key == "include.path" || (key.rfind("includeif.", 0) == 0 && key.size() > 5 &&
                                                        key.compare(key.size() - 5, 5, ".path") == 0);
        if (include) found.insert(expanded(value, files::parent(file)));
        if (key == "core.excludesfile" || key == "core.attributesfile") found.insert(expanded(value, folder));
    }
    return {found.begin(), found.end()};
}

std::uint64_t settingsPrint(const std::vector<std::string>& extra) {
    Print print;
    for (const auto& file : commonSettingFiles()) print.addFile(file);
    for (const auto& file : extra) print.addFile(file);
    return print.value();
}

std::optional<std::uint64_t> repositoryPrintOf(const std::string& folder) {
    const auto dirs = projects::detail::gitDirsOf(folder);
    if (!dirs) return std::nullopt;
    Print print;
    print.addFile(files::join(folder, ".git"));
    walkFolder(dirs->gitDir, print, gitFolderRule);
    if (dirs->commonDir != dirs->gitDir) walkFolder(dirs->commonDir, print, gitFolderRule);
    return print.value();
}

struct Prints {
    std::uint64_t repository = 0, settings = 0, workTree = 0;
    bool operator==(const Prints&) const = default;
};

struct Entry {
    Prints prints;
    std::vector<std::string> settingFiles;
    GitCheck::Answers answers;
};

struct Remembered {
    std::uint64_t print = 0;
    std::vector<std::string> newest;
};

struct Missing {
    std::uint64_t print = 0;
    std::optional<int> answer;
};

std::mutex lock;
std::map<std::string, Entry> reports;
std::map<std::string, Remembered> newestOf;
std::map<std::pair<std::string, std::uint64_t>, Missing> missingIn;  // (folder, commits' hash)

std::optional<Prints> printsOf(const std::string& folder, const std::vector<std::string>& settingFiles) {
    const auto repository = repositoryPrintOf(folder);
    if (!repository) return std::nullopt;
    return Prints{*repository, settingsPrint(settingFiles), workTreePrint(folder)};
}

std::uint64_t hashOf(const std::vector<std::string>& commits) {
    Print print;
    for (std::size_t i = 0; i < commits.size(); ++i) print.add(std::to_string(i) + " " + commits[i], nullptr);
    return print.value();
}

}  // namespace

std::optional<std::uint64_t> repositoryPrint(const std::string& folder) { return repositoryPrintOf(folder); }

std::uint64_t workTreePrint(const std::string& folder) {
    Print print;
    walkFolder(folder, print, workTreeRule);
    return print.value();
}

GitReport report(const std::string& folder, platform::TimePoint now) {
    const std::string key = files::standardize(folder);
    if (!projects::detail::gitDirsOf(key)) return GitCheck::report(key, now);
    std::optional<Entry> known;
    {
        std::lock_guard guard(lock);
        if (auto it = reports.find(key); it != reports.end()) known = it->second;
    }
    if (known && printsOf(key, known->settingFiles) == known->prints) return GitCheck::judged(known->answers, now);
    // Fingerprints first, answers after: a change while git is being asked
    // then shows as a difference next time instead of being missed.
    Entry fresh;
    fresh.settingFiles = settingFilesOf(key);
    const auto prints = printsOf(key, fresh.settingFiles);
    fresh.answers = GitCheck::ask(key);
    if (prints) {
        fresh.prints = *prints;
        std::lock_guard guard(lock);
        reports[key] = fresh;
    }
    return GitCheck::judged(fresh.answers, now);
}

std::vector<std::string> newest(const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto print = repositoryPrintOf(key);
    if (!print) return GitCheck::newest(key);
    {
        std::lock_guard guard(lock);
        if (auto it = newestOf.find(key); it != newestOf.end() && it->second.print == *print) return it->second.newest;
    }
    auto answer = GitCheck::newest(key);
    std::lock_guard guard(lock);
    newestOf[key] = Remembered{*print, answer};
    return answer;
}

std::optional<int> commitsMissing(const std::vector<std::string>& commits, const std::string& folder) {
    const std::string key = files::standardize(folder);
    const auto print = repositoryPrintOf(key);
    if (!print) return GitCheck::commitsMissing(commits, key);
    const auto at = std::make_pair(key, hashOf(commits));
    {
        std::lock_guard guard(lock);
        if (auto it = missingIn.find(at); it != missingIn.end() && it->second.print == *print) return it->second.answer;
    }
    const auto answer = GitCheck::commitsMissing(commits, key);
    std::lock_guard guard(lock);
    missingIn[at] = Missing{*print, answer};
    return answer;
}

void reset() {
    std::lock_guard guard(lock);
    reports.clear();
    newestOf.clear();
    missingIn.clear();
}

}  // namespace GitFacts
