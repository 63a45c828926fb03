#pragma once
// Text helpers of the production reader: ICU regular expressions run under a
// time budget (project files are untrusted), Unicode tokens and lowercase.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace projects::detail {

// One match: group 0 is the whole match; a group that took no part is absent.
struct RegexMatch {
    std::vector<std::optional<std::string>> groups;
};

// A compiled ICU pattern, shared read-only between threads (each search makes
// its own matcher). A search that runs past its budget stops where it is and
// reports what it found so far: a crafted file must not hold a reader for
// minutes.
class Pattern {
public:
    static constexpr std::chrono::milliseconds defaultBudget{2000};

    explicit Pattern(std::string_view pattern, std::uint32_t flags = 0);
    bool valid() const { return pattern_ != nullptr; }

    // Calls `each` for every match, in order. False when the search stopped
    // early (time budget or an ICU error).
    bool forEach(const icu::UnicodeString& text, const std::function<void(const RegexMatch&)>& each,
                 std::chrono::milliseconds budget = defaultBudget) const;
    bool forEach(std::string_view text, const std::function<void(const RegexMatch&)>& each,
                 std::chrono::milliseconds budget = defaultBudget) const;
    // Whether the text holds at least one match (false on time-out).
    bool found(const icu::UnicodeString& text, std::chrono::milliseconds budget = defaultBudget) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

icu::UnicodeString unicode(std::string_view utf8);
std::string utf8(const icu::UnicodeString& text);

// `text` with every ASCII character that ICU patterns treat specially quoted,
// so that it matches itself literally.
std::string escapedPattern(std::string_view text);

// Full Unicode lowercase in the root locale.
std::string lowercased(std::string_view text);

// Longest runs of Unicode letters, numbers and the ASCII characters in
// `extra`; combining marks stay with the character they follow. Empty runs
// are dropped.
std::vector<std::string> tokens(std::string_view text, std::string_view extra);

}  // namespace projects::detail
