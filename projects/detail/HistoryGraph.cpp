/*
 * Turns streamed history text into a graph held in parallel arrays, where one index stands for one
 * commit. take() cuts the stream into lines, line() stores each through id(), and finish() must
 * follow the last chunk. reachable() then returns one flag per index for roots(), countOnly() and
 * in() to read, so ask only when all input is in: later lines could add indexes that older flags
 * lack.
 */
#include "projects/detail/HistoryGraph.h"

#include <algorithm>

namespace projects::detail {

std::uint32_t HistoryGraph::id(std::string_view hash) {
    const auto [it, added] = ids_.try_emplace(std::string(hash), static_cast<std::uint32_t>(hashes_.size()));
    if (added) {
        hashes_.emplace_back(hash);
        parents_.emplace_back();
        // A parent can be named before its own line arrives, or never get one; it stays 0 until
        // line() reads it.
        listed_by_.push_back(0);
    }
    return it->second;
}

void HistoryGraph::line(std::string_view text) {
    if (full_) return;
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (!word.empty()) words.push_back(word);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    if (words.size() < 2) return;
    // Exactly 500,000 commits are kept; one more empties the graph, and full_ then turns away
    // later lines.
    if (++listed_ > limit_) {
        full_ = true;
        ids_.clear();
        hashes_.clear();
        parents_.clear();
        listed_by_.clear();
        return;
    }
    const std::uint32_t self = id(words[0]);
    listed_by_[self] = 1;
    if (words[0] == head_) headTime_ = std::string(words[1]);
    std::vector<std::uint32_t> parents;
    for (std::size_t i = 2; i < words.size(); ++i) parents.push_back(id(words[i]));
    parents_[self] = std::move(parents);
}

void HistoryGraph::take(std::string_view chunk) {
    partial_.append(chunk);
    std::string_view rest = partial_;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        line(rest.substr(0, end));
    // With "ab\ncd" the loop reads "ab", then 5 - 2 = 3 bytes go, leaving "cd" for the next chunk.
    partial_.erase(0, partial_.size() - rest.size());
}

void HistoryGraph::finish() {
    line(partial_);
    partial_.clear();
}

bool HistoryGraph::has(const std::string& hash) const {
    const auto it = ids_.find(hash);
    return it != ids_.end() && listed_by_[it->second];
}

std::vector<char> HistoryGraph::reachable(const std::vector<std::string>& tips) const {
    std::vector<char> seen(hashes_.size(), 0);
    std::vector<std::uint32_t> stack;
    for (const auto& tip : tips) {
        const auto it = ids_.find(tip);
        if (it == ids_.end() || !listed_by_[it->second] || seen[it->second]) continue;
        // Marked when pushed, so a commit that two paths lead to enters the stack once.
        seen[it->second] = 1;
        stack.push_back(it->second);
    }
    while (!stack.empty()) {
        const std::uint32_t at = stack.back();
        stack.pop_back();
        for (const std::uint32_t parent : parents_[at]) {
            if (seen[parent]) continue;
            seen[parent] = 1;
            stack.push_back(parent);
        }
    }
    return seen;
}

std::vector<std::string> HistoryGraph::roots(const std::vector<char>& reached) const {
    std::vector<std::string> out;
    // A parent without its own line also has an empty parent list; listed_by_ keeps it from
    // passing as a root.
    for (std::size_t i = 0; i < reached.size(); ++i)
        if (reached[i] && listed_by_[i] && parents_[i].empty()) out.push_back(hashes_[i]);
    std::sort(out.begin(), out.end());
    return out;
}

// Both flag lists must come from the same finished graph, since one index reads both.
std::size_t HistoryGraph::countOnly(const std::vector<char>& reached, const std::vector<char>& excluded) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < reached.size(); ++i) count += reached[i] && listed_by_[i] && !excluded[i];
    return count;
}

bool HistoryGraph::in(const std::vector<char>& reached, const std::string& hash) const {
    const auto it = ids_.find(hash);
    return it != ids_.end() && reached[it->second];
}

}  // namespace projects::detail
