#pragma once
// Text checks shared by every core folder. Outside text (git's answers,
// folder names, files read as text) is bytes, and only the folders that read
// it know when it has to become valid UTF-8 before it is shown or stored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// UTF-8 with every ill-formed sequence replaced by U+FFFD (one replacement per
// maximal ill-formed subpart, as the Unicode standard recommends).
std::string repairUTF8(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no surrogates, nothing past U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// The well-formed sequence that starts at byte `at`: its scalar value and its
// length in bytes. Nothing when the bytes there are ill-formed.
struct Scalar {
    char32_t value;
    std::size_t length;
};
std::optional<Scalar> scalarAt(std::string_view bytes, std::size_t at);

// Strict percent-decoding: every "%" must be followed by two hexadecimal
// digits, else nothing. "+" stays "+". The result is bytes, not checked UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform::text
