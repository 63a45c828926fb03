/*
 * Runs ICU regular expressions over text within a time budget and splits text into Unicode tokens.
 * UTF-8 input becomes ICU's UTF-16 through `unicode`, and matched groups come back through `utf8`.
 * A search makes its own matcher from the compiled pattern, so the pattern stays unchanged between
 * searches. `tokens` needs no such conversion: it walks the UTF-8 bytes and cuts the results
 * straight from them.
 */
#include "projects/detail/InsightText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <climits>

namespace projects::detail {
namespace {

using Clock = std::chrono::steady_clock;

// ICU counts its limit in steps of the match engine, a slice of work that
// takes well under a millisecond on current machines; one step per
// millisecond of budget keeps a single search within the budget. One step is
// the smallest limit that still means "limited".
std::int32_t steps(std::chrono::milliseconds budget) {
    const auto count = budget.count();
    if (count < 1) return 1;
    // The clamp comes before the cast: a count above INT32_MAX would not survive the narrowing and
    // could turn into zero or a negative limit.
    return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

// Keeps `groups[g]` in step with ICU's group number by adding an empty entry for a group that took
// no part. For `(a)|(b)` on "b" the result is "b", absent, "b".
RegexMatch matchOf(icu::RegexMatcher& matcher) {
    RegexMatch match;
    const std::int32_t count = matcher.groupCount();
    for (std::int32_t g = 0; g <= count; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t start = matcher.start(g, status);
        if (U_FAILURE(status) || start < 0) {
            match.groups.emplace_back();
            continue;
        }
        match.groups.emplace_back(utf8(matcher.group(g, status)));
    }
    return match;
}

// A matcher over `text` that gives up after about `budget`; nothing when the
// pattern did not compile or ICU refuses.
std::unique_ptr<icu::RegexMatcher> timedMatcher(const icu::RegexPattern* pattern,
                                                const icu::UnicodeString& text,
                                                std::chrono::milliseconds budget) {
    if (!pattern) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to `text` without copying it, so the caller's string must outlive the
    // returned matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return nullptr;
    matcher->setTimeLimit(steps(budget), status);
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

// The range check must come before the cast: U+012D cut down to one byte would be 0x2D and pass
// for "-". This also means that `extra` can only add ASCII characters.
bool inToken(UChar32 c, std::string_view extra) {
    if (c >= 0 && c < 0x80 && extra.find(static_cast<char>(c)) != std::string_view::npos) return true;
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

Pattern::Pattern(std::string_view pattern, std::uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicode(pattern), flags, error, status));
    // On a compile error `pattern_` stays null; `valid` then says false and the searches return
    // false without running.
    if (U_SUCCESS(status)) pattern_ = std::move(compiled);
}

bool Pattern::forEach(const icu::UnicodeString& text,
                      const std::function<void(const RegexMatch&)>& each,
                      std::chrono::milliseconds budget) const {
    const auto matcher = timedMatcher(pattern_.get(), text, budget);
    if (!matcher) return false;
    // ICU's own limit sees only matching work. This deadline also counts the time spent copying
    // groups and inside `each`.
    const auto deadline = Clock::now() + budget;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const bool hit = matcher->find(status);
        if (U_FAILURE(status)) return false;  // U_REGEX_TIME_OUT among others
        if (!hit) return true;
        // The callback runs before the clock is checked, so a match found late is still delivered
        // although the result is then false.
        each(matchOf(*matcher));
        if (Clock::now() > deadline) return false;
    }
}

bool Pattern::forEach(std::string_view text, const std::function<void(const RegexMatch&)>& each,
                      std::chrono::milliseconds budget) const {
    // The temporary string lives until the full expression ends, which covers the whole search
    // that refers to it.
    return forEach(unicode(text), each, budget);
}

bool Pattern::found(const icu::UnicodeString& text, std::chrono::milliseconds budget) const {
    const auto matcher = timedMatcher(pattern_.get(), text, budget);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool hit = matcher->find(status);
    return U_SUCCESS(status) && hit;
}

// Malformed bytes become U+FFFD. ICU counts lengths in 32 bits, so the text must stay below 2 GB.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string escapedPattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Letters and digits must stay bare, since a backslash would give them a meaning: "d"
        // would become the digit class `\d`. "a.b" becomes `a\.b`, and the bytes of non-ASCII
        // characters pass unchanged.
        const bool plain = u >= 0x80 || u <= 0x20 || std::isalnum(u) || c == '_';
        if (!plain) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString lower = unicode(text);
    lower.toLower(icu::Locale::getRoot());
    return utf8(lower);
}

std::vector<std::string> tokens(std::string_view text, std::string_view extra) {
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = -1;  // start of the token in progress
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t at = i;
        UChar32 c = 0;
        // Moves `i` past one whole code point; `c` is negative for malformed bytes, which
        // therefore end a token just as a separator does.
        U8_NEXT(bytes, i, length, c);
        const bool mark = c >= 0 && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
        // A mark continues a token but cannot start one. With `extra` as "-", the text "foo-bar
        // baz" gives "foo-bar" and "baz".
        if (c >= 0 && (inToken(c, extra) || (mark && start >= 0))) {
            if (start < 0) start = at;
            continue;
        }
        // The token ends at `at`, because `i` is already past the separator.
        if (start >= 0) out.emplace_back(text.substr(start, at - start));
        start = -1;
    }
    if (start >= 0) out.emplace_back(text.substr(start));
    return out;
}

}  // namespace projects::detail
