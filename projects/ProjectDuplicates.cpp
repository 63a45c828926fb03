#include "projects/ProjectDuplicates.h"

#include "projects/detail/GitDirs.h"
#include "projects/detail/NameText.h"

#include <algorithm>
#include <map>

namespace ProjectDuplicates {

namespace {

// A decimal integer written with ASCII digits only; nothing when the word is
// anything else. Large values are capped: only "at most 9" matters.
std::optional<int> smallNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    return value;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool looksLikeCopy(std::string_view name) {
    auto words = projects::detail::lowerWords(name);
    for (const auto& word : words) {
        if (std::find(copyWords.begin(), copyWords.end(), word) != copyWords.end()) return true;
    }
    if (words.size() < 2) return false;
    auto number = smallNumber(words.back());
    if (!number || *number > 9) return false;
    return endsWith(name, " " + words.back());
}

void mark(std::vector<Project>& projects) {
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        auto& project = projects[i];
        if (project.git && project.git->rootCommit) groups[*project.git->rootCommit].push_back(i);
        project.looksLikeCopy = looksLikeCopy(project.name());
    }
    // A linked worktree and its main checkout share one repository: they are
    // two views of the same commits, not copies of each other.
    std::map<std::size_t, std::string> shared;
    for (const auto& [root, members] : groups) {
        if (members.size() < 2) continue;
        for (std::size_t member : members) {
            const auto dirs = projects::detail::gitDirsOf(projects[member].url);
            shared[member] = dirs ? dirs->commonDir : projects[member].url;
        }
        for (std::size_t member : members) {
            std::vector<std::string> same;
            for (std::size_t other : members) {
                if (other != member && shared[other] != shared[member]) same.push_back(projects[other].url);
            }
            if (!same.empty()) projects[member].sameRepositoryAs = std::move(same);
        }
    }
}

}  // namespace ProjectDuplicates
