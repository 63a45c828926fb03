#pragma once
// Unicode normal forms, case mappings and categories from ICU's common
// library, which is opened on first use instead of being linked: loading it
// was a measurable part of the start of every run of the command-line tools,
// and most of their runs see only ASCII text, which is answered here without
// it.
//
// Texts are UTF-8; an ill-formed sequence becomes U+FFFD (one for each
// maximal ill-formed part, as ICU counts them). Every answer is nothing when
// the library could not be opened, so a caller can never take text that was
// not converted for text that was. A caller with no error of its own to
// return calls stop(), which throws Unavailable for the program's main to
// report and end the run with. Safe from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::unicode {

// Canonical composition (NFC).
std::optional<std::string> composed(std::string_view text);
// Compatibility composition (NFKC): ligatures and presentation forms spelled out.
std::optional<std::string> compatibilityComposed(std::string_view text);
// Full case mappings with the root locale (no Turkish or Lithuanian rules).
// Text that is all ASCII is mapped by the ASCII rules alone.
std::optional<std::string> lowered(std::string_view text);
std::optional<std::string> uppered(std::string_view text);
// A letter, a number or a combining mark (general categories L, N and M).
std::optional<bool> isLetterNumberOrMark(char32_t c);
// A space, line or paragraph separator (general categories Zs, Zl and Zp).
std::optional<bool> isSeparator(char32_t c);

// Why the library could not be opened (it is opened to know); empty when it was.
std::string missing();
// Unicode text cannot be handled here: what() is the sentence that says so
// and why ("Unicode text cannot be handled: <reason>.").
class Unavailable : public std::runtime_error {
public:
    explicit Unavailable(const std::string& reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// Throws Unavailable with the reason the library could not be opened. For
// callers that have no error to return and must not go on with text they
// could not convert; the program's main says it and ends the run.
[[noreturn]] void stop();

namespace detail {

// The library behind the functions above, opened from the given file name,
// so that a test can name one that does not exist.
class Library {
public:
    explicit Library(const char* fileName);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    std::optional<std::string> composed(std::string_view text) const;
    std::optional<std::string> compatibilityComposed(std::string_view text) const;
    std::optional<std::string> lowered(std::string_view text) const;
    std::optional<std::string> uppered(std::string_view text) const;
    std::optional<bool> isLetterNumberOrMark(char32_t c) const;
    std::optional<bool> isSeparator(char32_t c) const;
    const std::string& missing() const;
    [[noreturn]] void stop() const;

    struct Calls;

private:
    const Calls& calls() const;

    const char* fileName_;
    mutable std::once_flag opened_;
    mutable std::unique_ptr<const Calls> calls_;
};

}  // namespace detail

}  // namespace platform::unicode
