// Arabic-Indic digits for Arabic texts. The text is walked by user-perceived
// characters (grapheme clusters), so a digit carrying a combining mark or a
// keycap is not a plain digit and stays as written. Byte offsets come straight
// from the UTF-8 text, so whatever is not converted is copied byte for byte.
#include "language/OTLanguage.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace OTLanguage {

namespace {

struct Character {
    std::string_view bytes;
    UChar32 first = -1;  // the first code point; negative for invalid UTF-8
};

std::unique_ptr<icu::BreakIterator> makeIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    return iterator;
}

Character characterAt(std::string_view text, std::size_t start, std::size_t end) {
    Character character{text.substr(start, end - start)};
    int32_t offset = 0;
    U8_NEXT(character.bytes.data(), offset, static_cast<int32_t>(character.bytes.size()), character.first);
    return character;
}

std::vector<Character> characters(std::string_view text) {
    std::vector<Character> list;
    thread_local std::unique_ptr<icu::BreakIterator> iterator = makeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) {
        iterator->setText(utext, status);
        int32_t start = iterator->first();
        for (int32_t end = iterator->next(); U_SUCCESS(status) && end != icu::BreakIterator::DONE;
             start = end, end = iterator->next()) {
            list.push_back(characterAt(text, static_cast<std::size_t>(start), static_cast<std::size_t>(end)));
        }
    }
    utext_close(utext);
    if (U_FAILURE(status) || !iterator) {
        list.clear();  // no segmentation: fall back to one byte per character
        for (std::size_t i = 0; i < text.size(); ++i) list.push_back(characterAt(text, i, i + 1));
    }
    return list;
}

bool is(const Character& c, char ascii) { return c.bytes.size() == 1 && c.bytes[0] == ascii; }

bool isAsciiDigit(const Character& c) {
    return c.bytes.size() == 1 && c.bytes[0] >= '0' && c.bytes[0] <= '9';
}

bool isAsciiLetter(const Character& c) {
    if (c.bytes.size() != 1) return false;
    char ch = c.bytes[0];
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Characters that glue a number into a path, an identifier, an option or a time.
bool isGlue(const Character& c) {
    return c.bytes.size() == 1 && std::string_view("/_-~@#:\\").find(c.bytes[0]) != std::string_view::npos;
}

bool touchesCode(const Character& c) { return isAsciiLetter(c) || isGlue(c); }

bool isLetter(const Character& c) { return c.first >= 0 && u_hasBinaryProperty(c.first, UCHAR_ALPHABETIC); }

bool isWhitespace(const Character& c) {
    return c.first >= 0 && u_hasBinaryProperty(c.first, UCHAR_WHITE_SPACE);
}

class Converter {
public:
    explicit Converter(std::string_view text) : text_(text), chars_(characters(text)) { findWords(); }

    std::string run() {
        std::string out;
        out.reserve(text_.size() * 2);
        std::size_t i = 0;
        while (i < chars_.size()) {
            if (!isAsciiDigit(chars_[i])) {
                out += chars_[i++].bytes;
                continue;
            }
            std::size_t end = runEnd(i);
            if (staysAscii(i, end)) {
                for (std::size_t k = i; k < end; ++k) out += chars_[k].bytes;
            } else {
                for (std::size_t k = i; k < end; ++k) out += arabic(chars_[k]);
                if (end < chars_.size() && is(chars_[end], '%')) {
                    out += "\u066A";
                    ++end;
                }
            }
            i = end;
        }
        return out;
    }

private:
    // Digits, with a single "." or "," allowed between two digits.
    std::size_t runEnd(std::size_t start) const {
        std::size_t e = start + 1;
        while (e < chars_.size()) {
            if (isAsciiDigit(chars_[e])) {
                ++e;
            } else if ((is(chars_[e], '.') || is(chars_[e], ',')) && e + 1 < chars_.size() &&
                       isAsciiDigit(chars_[e + 1])) {
                e += 2;
            } else {
                break;
            }
        }
        return e;
    }

    bool staysAscii(std::size_t s, std::size_t e) const {
        if (s >= 2 && isLetter(chars_[s - 2]) && is(chars_[s - 1], '.')) return true;  // v.2
        if (s >= 1 && touchesCode(chars_[s - 1])) return true;
        if (e < chars_.size() && touchesCode(chars_[e])) return true;
        if (isVersion(s, e)) return true;
        std::size_t wordStart = wordStart_[s];
        std::string_view word = span(wordStart, wordEnd_[s]);
        if (word.find("://") != std::string_view::npos || word.starts_with("www.") || word.starts_with("--")) {
            return true;
        }
        return previousWord(wordStart).starts_with("--");  // "--depth 1"
    }

    // Two or more full stops cannot be one number: a version, an address or a
    // dotted date, which all stay as written.
    bool isVersion(std::size_t s, std::size_t e) const {
        return std::count_if(chars_.begin() + static_cast<long>(s), chars_.begin() + static_cast<long>(e),
                             [](const Character& c) { return is(c, '.'); }) >= 2;
    }

    // For each character, where the word holding it starts and ends (one
    // pass each way, so long texts without spaces stay linear).
    void findWords() {
        std::size_t count = chars_.size();
        wordStart_.assign(count, 0);
        wordEnd_.assign(count, count);
        for (std::size_t i = 0, start = 0; i < count; ++i) {
            if (isWhitespace(chars_[i])) start = i + 1;
            wordStart_[i] = start;
        }
        for (std::size_t i = count, end = count; i-- > 0;) {
            if (isWhitespace(chars_[i])) end = i;
            wordEnd_[i] = end;
        }
    }

    std::string_view previousWord(std::size_t wordStart) const {
        std::size_t end = wordStart;
        while (end > 0 && isWhitespace(chars_[end - 1])) --end;
        if (end == 0) return {};
        return span(wordStart_[end - 1], end);
    }

    std::string_view span(std::size_t start, std::size_t end) const {
        if (start >= end) return {};
        const char* first = chars_[start].bytes.data();
        const char* last = chars_[end - 1].bytes.data() + chars_[end - 1].bytes.size();
        return std::string_view(first, static_cast<std::size_t>(last - first));
    }

    static std::string arabic(const Character& c) {
        if (is(c, '.')) return "\u066B";
        if (is(c, ',')) return "\u066C";
        // U+0660 + d: 0xD9 0xA0+d in UTF-8.
        return std::string{static_cast<char>(0xD9), static_cast<char>(0xA0 + (c.bytes[0] - '0'))};
    }

    std::string_view text_;
    std::vector<Character> chars_;
    std::vector<std::size_t> wordStart_, wordEnd_;
};

}  // namespace

std::string digits(std::string_view text) {
    if (!isArabic()) return std::string(text);
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string(text);
    }
    return Converter(text).run();
}

}  // namespace OTLanguage
