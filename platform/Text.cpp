/*
 * Checks, converts and trims byte strings; character classes are spelled out as ranges, so the
 * locale plays no part. sequenceAt alone holds the UTF-8 rules: repairUTF8, isValidUTF8 and
 * scalarAt advance by the lengths it gives, and trimUnicode builds on scalarAt. parseInteger deals
 * with the sign and leaves digits to parseDigits. The trim functions return views into the
 * caller's text, which has to outlive them, while the functions that return strings build new
 * ones.
 */
#include "platform/Text.h"

#include <charconv>
#include <limits>

namespace platform::text {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, or 0 with `bad` set to the length
// of the maximal ill-formed subpart (at least 1).
std::size_t sequenceAt(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII. The narrowed
    // second-byte ranges below do the same for longer forms: E0 needs A0 or more, F0 needs 90 or
    // more.
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) { need = 2; lo = 0xA0; }
    else if (c == 0xED) { need = 2; hi = 0x9F; }  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) need = 2;
    else if (c == 0xF0) { need = 3; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) { need = 3; hi = 0x8F; }  // nothing past U+10FFFF
    else return 0;
    // On failure `bad` covers the bytes that fitted so far and not the offending one, which may
    // start a sequence of its own. In E2 82 41 the 41 fails at k = 2, so bad is 2 and the "A"
    // survives.
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) { bad = k; return 0; }
        const unsigned char t = byte(i + k);
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) { bad = k; return 0; }
    }
    return need + 1;
}

}  // namespace

std::string repairUTF8(std::string_view bytes) {
    std::string out;
    // Only a first guess: a lone bad byte grows to the three bytes of the replacement.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = sequenceAt(bytes, i, bad);
        if (length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(replacement);
            // `bad` is at least 1, so the loop moves on even over bytes that cannot start a
            // sequence.
            i += bad;
        }
    }
    return out;
}

bool isValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = sequenceAt(bytes, i, bad);
        if (!length) return false;
        i += length;
    }
    return true;
}

std::optional<Scalar> scalarAt(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return std::nullopt;
    std::size_t bad = 0;
    const std::size_t length = sequenceAt(bytes, at, bad);
    if (!length) return std::nullopt;
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[k])); };
    if (length == 1) return Scalar{byte(at), 1};
    // The mask strips the length marker from the lead byte: 1F for two bytes, 0F for three, 07 for
    // four. C3 A9 gives 3, then 3 << 6 | 29 hex = E9, which is U+00E9.
    char32_t value = byte(at) & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(at + k) & 0x3F);
    return Scalar{value, length};
}

namespace {
// The digit's value, or -1 for any other character, which percentDecode turns into a refusal.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with 2 < 3, while "%4" is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string percentEncode(std::string_view bytes, std::string_view keep) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that the shift below yields 0 to 15 for high bytes: E9 becomes "%E9".
    for (unsigned char c : bytes) {
        // NUL is encoded even when `keep` contains it. A "%" in `keep` would stay bare, and
        // percentDecode could then misread the result.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

namespace {

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Zero-width characters are not in the list: the range from U+2000 stops at U+200A, just before
// the zero-width space.
bool isSpaceScalar(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Works byte by byte, so `drop` may accept ASCII only; otherwise a multi-byte character could be
// cut in half.
template <class Pred>
std::string_view trimBytes(std::string_view text, Pred drop) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view trim(std::string_view text) { return trimBytes(text, isAsciiSpace); }
std::string_view trimBlanks(std::string_view text) { return trimBytes(text, isBlank); }

std::string_view trimUnicode(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto scalar = scalarAt(text, begin);
        if (!scalar || !isSpaceScalar(scalar->value)) break;
        begin += scalar->length;
    }
    while (end > begin) {
        // Steps back over continuation bytes to the lead byte of the last character, but not past
        // `begin`.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto scalar = scalarAt(text, start);
        // The length must reach exactly to `end`. For 20 80 the step back finds the space, but its
        // length 1 is not 2, so the stray byte ends the trimming and both bytes stay.
        if (!scalar || scalar->length != end - start || !isSpaceScalar(scalar->value)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Equality is allowed, so the round after a trailing separator runs with an empty piece;
    // `start` then becomes size + 1 and the loop ends. "a,,b" gives "a" and "b".
    while (start <= text.size()) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) at = text.size();
        if (at > start) pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

std::optional<long long> parseInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    // One sign at most is taken off: "+-5" leaves "-5", which parseDigits refuses, as it does the
    // empty rest of a lone "-".
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const auto digits = parseDigits(text);
    if (!digits) return std::nullopt;
    constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is allowed
        // here only. It is mapped to the minimum directly, because it does not fit a long long to
        // be negated.
        if (*digits > max + 1) return std::nullopt;
        return *digits == max + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(*digits);
    }
    if (*digits > max) return std::nullopt;
    return static_cast<long long>(*digits);
}

std::optional<unsigned long long> parseDigits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With the characters already checked, what can still fail is a number too large for the type.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An empty `part` is found in every text, the empty one included.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Bytes of multi-byte UTF-8 characters are all above 0x7F, so they fall outside the range and
// valid text stays valid, at the same length.
std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string upperASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace platform::text
