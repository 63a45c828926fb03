/*
 * Normalizes, changes the case of and classifies Unicode text with ICU, whose functions are looked
 * up at run time. ASCII is answered directly and needs no ICU; other text goes from UTF-8 to
 * UTF-16, through one ICU transform and back. The library is opened on first need, and the reason
 * for a failure is kept beside the function pointers. The text and character functions then return
 * nothing, and stop() turns the failure into an exception. The free functions at the end share one
 * instance.
 */
#include "platform/Unicode.h"

#include "platform/detail/Library.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <climits>

// ICU's functions carry its major version in their names (u_charType is
// u_charType_72); the headers rename them, and these turn a renamed name into
// the text dlsym looks up.
#define OZ_ICU_TEXT_OF(name) #name
// The extra step lets the argument expand first: # applied directly would give "u_charType"
// without its version suffix.
#define OZ_ICU_NAME(name) OZ_ICU_TEXT_OF(name)
#define OZ_ICU_SONAME_OF(major) "libicuuc.so." #major
// Major version 72 gives "libicuuc.so.72". File and function names both take their version from
// the headers, so they match.
#define OZ_ICU_SONAME(major) OZ_ICU_SONAME_OF(major)

namespace platform::unicode {

Unavailable::Unavailable(const std::string& reason)
    : std::runtime_error("Unicode text cannot be handled: " + reason + "."), reason_(reason) {}

namespace detail {

struct Library::Calls {
    // decltype takes the exact signatures from ICU's headers, so a pointer cannot drift from the
    // function it stands for.
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&u_strToUTF8WithSub) toUtf8 = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    decltype(&u_strToLower) toLower = nullptr;
    decltype(&u_strToUpper) toUpper = nullptr;
    decltype(&u_charType) charType = nullptr;
    // Both normalizers are singletons that belong to ICU and must not be closed.
    const UNormalizer2* nfc = nullptr;
    const UNormalizer2* nfkc = nullptr;
    std::string missing;  // why it could not be opened; empty when it was
};

}  // namespace detail

namespace {

using Calls = detail::Library::Calls;

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Returns an object even on failure. When its `missing` is not empty, the pointers and normalizers
// must not be used.
std::unique_ptr<const Calls> open(const char* fileName) {
    auto out = std::make_unique<Calls>();
    platform::detail::Library library(fileName);
    decltype(&unorm2_getNFCInstance) nfc = nullptr;
    decltype(&unorm2_getNFKCInstance) nfkc = nullptr;
    library.bind(OZ_ICU_NAME(u_strFromUTF8WithSub), out->fromUtf8)
        .bind(OZ_ICU_NAME(u_strToUTF8WithSub), out->toUtf8)
        .bind(OZ_ICU_NAME(unorm2_normalize), out->normalize)
        .bind(OZ_ICU_NAME(u_strToLower), out->toLower)
        .bind(OZ_ICU_NAME(u_strToUpper), out->toUpper)
        .bind(OZ_ICU_NAME(u_charType), out->charType)
        .bind(OZ_ICU_NAME(unorm2_getNFCInstance), nfc)
        .bind(OZ_ICU_NAME(unorm2_getNFKCInstance), nfkc);
    if (!library.whole()) {
        out->missing = library.missing();
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    out->nfc = nfc(&status);
    // ICU reports through the status, so the second normalizer is asked for only when the first
    // call succeeded.
    if (U_SUCCESS(status)) out->nfkc = nfkc(&status);
    if (!out->nfc || !out->nfkc || U_FAILURE(status))
        out->missing = std::string(fileName) + " has no normalization data";
    return out;
}

// Runs an ICU call that writes into a buffer, once more with the size it
// asks for when the first guess was too small.
template <class Call>
std::optional<std::u16string> intoBuffer(std::size_t guess, Call call) {
    std::u16string out(guess, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = call(out.data(), static_cast<int32_t>(out.size()), &status);
        // On overflow ICU returns the length it needs: if 16 units were given and 20 are wanted,
        // the second run gets 20. A result that fills the buffer with no room for a terminator is
        // just a warning to ICU, so an exact fit succeeds.
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
            out.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status) || length < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// Longer texts than ICU's lengths can count (int32_t) are refused.
constexpr std::size_t kLongest = INT32_MAX / 4;

std::optional<std::u16string> toUtf16(const Calls& icu, std::string_view text) {
    // The limit is 536870911, which also keeps the larger buffers in range: 3 * 536870911 + 1 =
    // 1610612734 in toUtf8 is below INT32_MAX.
    if (text.size() > kLongest) return std::nullopt;
    // A UTF-8 sequence never becomes more UTF-16 units than it has bytes.
    return intoBuffer(text.size() + 1, [&](UChar* into, int32_t capacity, UErrorCode* status) {
        int32_t length = 0;
        // Malformed bytes become U+FFFD and do not make the conversion fail. This call returns its
        // length through a pointer, hence the lambda.
        icu.fromUtf8(into, capacity, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                     status);
        return length;
    });
}

std::optional<std::string> toUtf8(const Calls& icu, const std::u16string& text) {
    if (text.size() > kLongest) return std::nullopt;
    // One UTF-16 unit needs at most 3 bytes ("€" takes 3) and a surrogate pair takes 4 for two
    // units, so the first try has enough room.
    std::string out(text.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.toUtf8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
               0xFFFD, nullptr, &status);
    if (U_FAILURE(status) || length < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The text through one UTF-16 transform of ICU's.
template <class Transform>
std::optional<std::string> through(const Calls& icu, std::string_view text, Transform transform) {
    // Must come before any call, as the pointers may be null when something is missing.
    if (!icu.missing.empty()) return std::nullopt;
    std::optional<std::u16string> source = toUtf16(icu, text);
    if (!source) return std::nullopt;
    // Transforms can lengthen text, as "ß" becomes "SS" in upper case. The guess covers usual
    // growth, and intoBuffer retries for more.
    std::optional<std::u16string> result = intoBuffer(source->size() * 2 + 16, [&](UChar* into, int32_t capacity,
                                                                                   UErrorCode* status) {
        return transform(source->data(), static_cast<int32_t>(source->size()), into, capacity, status);
    });
    if (!result) return std::nullopt;
    return toUtf8(icu, *result);
}

std::string asciiMapped(std::string_view text, char from, char to) {
    std::string out(text);
    for (char& c : out)
        if (c >= from && c <= to) c = static_cast<char>(c ^ 0x20);
    return out;
}

}  // namespace

namespace detail {

Library::Library(const char* fileName) : fileName_(fileName) {}
// Defined here, where Calls is a complete type and can be destroyed.
Library::~Library() = default;

const Library::Calls& Library::calls() const {
    // Threads that arrive together wait for one opening. A library found missing is remembered as
    // such, and later calls do not try again.
    std::call_once(opened_, [this] { calls_ = open(fileName_); });
    return *calls_;
}

std::optional<std::string> Library::composed(std::string_view text) const {
    // ASCII is the same in its composed forms, so this answer is right even without ICU.
    if (isAscii(text)) return std::string(text);
    const Calls& icu = calls();
    return through(icu, text, [&](const UChar* from, int32_t length, UChar* into, int32_t capacity, UErrorCode* status) {
        return icu.normalize(icu.nfc, from, length, into, capacity, status);
    });
}

std::optional<std::string> Library::compatibilityComposed(std::string_view text) const {
    if (isAscii(text)) return std::string(text);
    const Calls& icu = calls();
    return through(icu, text, [&](const UChar* from, int32_t length, UChar* into, int32_t capacity, UErrorCode* status) {
        // NFKC also replaces compatibility characters: the ligature U+FB01 becomes "fi".
        return icu.normalize(icu.nfkc, from, length, into, capacity, status);
    });
}

std::optional<std::string> Library::lowered(std::string_view text) const {
    if (isAscii(text)) return asciiMapped(text, 'A', 'Z');
    const Calls& icu = calls();
    // "" is the root locale; a null locale would be the process's own.
    return through(icu, text, [&](const UChar* from, int32_t length, UChar* into, int32_t capacity, UErrorCode* status) {
        return icu.toLower(into, capacity, from, length, "", status);
    });
}

std::optional<std::string> Library::uppered(std::string_view text) const {
    if (isAscii(text)) return asciiMapped(text, 'a', 'z');
    const Calls& icu = calls();
    return through(icu, text, [&](const UChar* from, int32_t length, UChar* into, int32_t capacity, UErrorCode* status) {
        return icu.toUpper(into, capacity, from, length, "", status);
    });
}

std::optional<bool> Library::isLetterNumberOrMark(char32_t c) const {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const Calls& icu = calls();
    if (!icu.missing.empty()) return std::nullopt;
    // U_MASK turns the category number into a single bit, so letters, numbers and marks are tested
    // in one step.
    const auto mask = U_MASK(icu.charType(static_cast<UChar32>(c)));
    return (mask & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}

std::optional<bool> Library::isSeparator(char32_t c) const {
    // Space is the one ASCII character in the separator categories; tab and newline are control
    // characters and give false.
    if (c < 0x80) return c == ' ';
    const Calls& icu = calls();
    if (!icu.missing.empty()) return std::nullopt;
    const auto mask = U_MASK(icu.charType(static_cast<UChar32>(c)));
    return (mask & U_GC_Z_MASK) != 0;
}

// Opens the library if that has not happened yet; an empty text means it is usable.
const std::string& Library::missing() const { return calls().missing; }

void Library::stop() const {
    // With nothing missing, the failure was in a single call, such as a text over the length
    // limit.
    throw Unavailable(missing().empty() ? std::string("its library failed") : missing());
}

}  // namespace detail

namespace {

const detail::Library& library() {
    // Constructed on first use, once even with several threads; ICU itself is opened later, by
    // calls().
    static const detail::Library shared(OZ_ICU_SONAME(U_ICU_VERSION_MAJOR_NUM));
    return shared;
}

}  // namespace

std::optional<std::string> composed(std::string_view text) { return library().composed(text); }
std::optional<std::string> compatibilityComposed(std::string_view text) {
    return library().compatibilityComposed(text);
}
std::optional<std::string> lowered(std::string_view text) { return library().lowered(text); }
std::optional<std::string> uppered(std::string_view text) { return library().uppered(text); }
std::optional<bool> isLetterNumberOrMark(char32_t c) { return library().isLetterNumberOrMark(c); }
std::optional<bool> isSeparator(char32_t c) { return library().isSeparator(c); }
std::string missing() { return library().missing(); }
void stop() { library().stop(); }

}  // namespace platform::unicode
