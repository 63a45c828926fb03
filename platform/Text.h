#pragma once
// Text checks shared by every core folder. Outside text (git's answers,
// folder names, files read as text) is bytes, and only the folders that read
// it know when it has to become valid UTF-8 before it is shown or stored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Percent-encoding with upper-case digits: ASCII letters, digits and the
// bytes in `keep` stay as they are; every other byte becomes "%XX".
std::string percentEncode(std::string_view bytes, std::string_view keep);

// Without ASCII white space (space, \t, \n, \v, \f, \r) at both ends.
std::string_view trim(std::string_view text);
// Without spaces and tabs at both ends (line breaks stay).
std::string_view trimBlanks(std::string_view text);
// Without Unicode white space and line breaks at both ends; the text is
// expected to be UTF-8 (an ill-formed byte ends the trimming there).
std::string_view trimUnicode(std::string_view text);

// `text` cut at `separator`, empty pieces dropped.
std::vector<std::string> split(std::string_view text, char separator);

// An optional sign and decimal digits, nothing else, within range.
std::optional<long long> parseInteger(std::string_view text);
// Decimal digits only (at least one), within range.
std::optional<unsigned long long> parseDigits(std::string_view text);

bool contains(std::string_view text, std::string_view part);
// ASCII letters lower-cased (upper-cased); every other byte as it is.
std::string lowerASCII(std::string_view text);
std::string upperASCII(std::string_view text);

}  // namespace platform::text
