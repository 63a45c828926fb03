#pragma once
// A repository's commits and their parents, read from one walk of the whole
// history ("%H %ct %P" lines, as they arrive), so that the counts and sets
// git would otherwise compute in a child each can be taken from memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace projects::detail {

class HistoryGraph {
public:
    // `head` is the commit whose time is kept (the others' are not needed).
    explicit HistoryGraph(std::string head) : head_(std::move(head)) {}

    // Takes a piece of git's output; lines may be cut anywhere.
    void take(std::string_view chunk);
    // The last line, when the output did not end with a line feed.
    void finish();

    // More commits than it holds were read (half a million): nothing is
    // known, and the questions are better asked one by one.
    bool full() const { return full_; }

    std::size_t commits() const { return listed_; }
    // The time the head's line gave, as git printed it.
    const std::optional<std::string>& headTime() const { return headTime_; }
    bool has(const std::string& hash) const;

    // Which commits `tips` reach (absent tips are left out), by index.
    std::vector<char> reachable(const std::vector<std::string>& tips) const;
    // The commits without parents among `reached`, sorted.
    std::vector<std::string> roots(const std::vector<char>& reached) const;
    // How many of `reached` are not in `excluded`.
    std::size_t countOnly(const std::vector<char>& reached, const std::vector<char>& excluded) const;
    // Whether `hash` is among `reached`.
    bool in(const std::vector<char>& reached, const std::string& hash) const;

private:
    std::uint32_t id(std::string_view hash);
    void line(std::string_view text);

    std::string head_;
    std::string partial_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::string> hashes_;
    std::vector<std::vector<std::uint32_t>> parents_;
    std::vector<char> listed_by_;
    std::size_t listed_ = 0;
    static constexpr std::size_t limit_ = 500'000;
    bool full_ = false;
    std::optional<std::string> headTime_;
};

}  // namespace projects::detail
