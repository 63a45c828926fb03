#include "projects/Worktrees.h"

#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "platform/ThreadPool.h"
#include "projects/GitCheck.h"
#include "projects/GitFacts.h"
#include "projects/SizeCache.h"

#include <algorithm>
#include <sys/stat.h>

namespace Worktrees {

namespace files = platform::files;

namespace {

// The rest of `path` after `folder` + "/"; nothing when it lies elsewhere.
std::optional<std::string> inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1) return std::nullopt;
    if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') return std::nullopt;
    return path.substr(folder.size() + 1);
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool folderExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Parses git's porcelain listing; git always names the main worktree first.
class Listing {
public:
    void line(const std::string& text) {
        if (startsWith(text, "worktree ")) {
            finish();
            current_ = Listed{files::standardize(text.substr(9)), std::nullopt, false};
            open_ = true;
        } else if (startsWith(text, "branch refs/heads/")) {
            if (open_) current_.branch = text.substr(18);
        } else if (startsWith(text, "locked")) {
            if (open_) current_.locked = true;
        }
    }

    std::vector<Listed> result() && {
        finish();
        return std::move(result_);
    }

private:
    void finish() {
        if (!open_) return;
        if (!first_ && folderExists(current_.url)) result_.push_back(std::move(current_));
        current_ = Listed{};
        open_ = false;
        first_ = false;
    }

    // The entry being read; a plain value beside a flag, since the compiler
    // misreads a moved-from optional of it as uninitialised.
    Listed current_;
    bool open_ = false;
    bool first_ = true;
    std::vector<Listed> result_;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Git prints worktree folders with their links resolved, while the project
// may have been reached through a link; both spellings name one folder.
bool sameFolder(const std::string& a, const std::string& b) {
    return a == b || files::resolved(a) == files::resolved(b);
}

std::optional<std::string> relativeTo(const std::string& path, const std::string& project) {
    if (auto rest = inside(path, project)) return rest;
    return inside(path, files::resolved(project));
}

std::optional<std::string> branchOf(const Listed& entry) {
    if (entry.branch) return entry.branch;
    auto lines = platform::git::read({"symbolic-ref", "--quiet", "--short", "HEAD"}, entry.url).lines();
    if (lines.empty()) return std::nullopt;
    return lines.front();
}

Clutter spare(const Listed& entry, const std::optional<std::string>& relative) {
    auto branch = branchOf(entry);
    std::string command = "git worktree add \"" + relative.value_or(entry.url) + "\"";
    if (branch) command += " " + *branch;
    std::string note = branch ? L::format("Worktree of {branch}. The branch and its commits stay in the repository",
                                          "نسخة عمل من {branch}. يبقى الفرع وإيداعاته في المستودع",
                                          {{"branch", L::name(*branch)}})
                              : L::t("Worktree. Its commits stay in the repository",
                                     "نسخة عمل. تبقى إيداعاتها في المستودع");
    auto size = SizeCache::cached(entry.url).value_or(-1);
    return Clutter{entry.url, Clutter::Kind::worktree, size, command, note};
}

std::vector<int> changeCounts(const std::vector<Listed>& entries) {
    return platform::parallelMap<int>(entries.size(), [&](std::size_t i) {
        return GitFacts::changes(entries[i].url);
    });
}

// A repository whose git folder sits in the project and has no "worktrees"
// folder has no linked worktree: git would list the main one alone. Skipping
// that run matters, since a scan starts git for every repository it meets.
bool mayHaveLinkedWorktrees(const std::string& project) {
    std::string gitFolder = files::join(project, ".git");
    if (files::kindOf(gitFolder) != files::Kind::directory) return true;
    return files::exists(files::join(gitFolder, "worktrees")) || files::exists(files::join(gitFolder, "commondir"));
}

}  // namespace

std::vector<Listed> listed(const std::string& folder) {
    Listing listing;
    for (const auto& line : splitLines(GitFacts::worktreeListing(folder)))
        listing.line(line);
    return std::move(listing).result();
}

void sort(Project& project) {
    auto entries = project.hasGit && mayHaveLinkedWorktrees(project.url) ? listed(project.url) : std::vector<Listed>{};
    // Read from a linked worktree, git lists that worktree too; the project's
    // own folder is never its clutter (freeing it would trash the project).
    std::erase_if(entries, [&](const Listed& e) { return sameFolder(e.url, project.url); });
    for (const auto& found : project.worktrees) {
        std::string url = files::standardize(found);
        bool known = std::any_of(entries.begin(), entries.end(),
                                 [&](const Listed& e) { return sameFolder(e.url, url); });
        if (!known) entries.push_back(Listed{url, std::nullopt, false});
    }
    project.worktrees.clear();
    for (const auto& entry : entries) project.worktrees.push_back(entry.url);

    auto counts = changeCounts(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto relative = relativeTo(entries[i].url, project.url);
        std::string name = relative.value_or(PathText::short_(entries[i].url));
        if (entries[i].locked) {
            project.busyWorktrees.push_back(
                {L::format("{name} (locked)", "{name} (مقفلة)", {{"name", L::name(name)}}), counts[i]});
        } else if (counts[i] != 0) {
            project.busyWorktrees.push_back({name, counts[i]});
        } else {
            project.clutter.push_back(spare(entries[i], relative));
        }
    }
    std::stable_sort(project.clutter.begin(), project.clutter.end(),
                     [](const Clutter& a, const Clutter& b) { return a.size > b.size; });
}

}  // namespace Worktrees
