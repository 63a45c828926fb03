/*
 * Works out an avatar's letters from an account's name or e-mail, using ICU so that characters
 * outside ASCII are cut and upper-cased whole.
 */
#include "family/core/ConnectAccount.h"

#include <unicode/unistr.h>

#include <vector>

namespace family {

namespace {

// The first `count` characters (code points) of a UTF-8 text.
std::string firstCharacters(const std::string& text, int count) {
    auto unicode = icu::UnicodeString::fromUTF8(text);
    std::string out;
    int32_t end = 0;
    // Steps by code point, since ICU stores UTF-16 and a plain index could split a surrogate pair.
    for (int i = 0; i < count && end < unicode.length(); ++i) end = unicode.moveIndex32(end, 1);
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

std::string upper(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
    return out;
}

}  // namespace

std::string OTConnectAccount::initials() const {
    std::string base;
    if (name && !name->empty()) {
        base = *name;
    } else {
        // Takes the first piece between "@" signs that is not empty, so "@mia@host" gives "mia";
        // an e-mail without any leaves `base` empty.
        std::size_t start = 0;
        while (start <= email.size()) {
            auto at = email.find('@', start);
            auto piece = email.substr(start, at == std::string::npos ? std::string::npos : at - start);
            if (!piece.empty()) {
                base = piece;
                break;
            }
            if (at == std::string::npos) break;
            start = at + 1;
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (char c : base) {
        if (c == ' ' || c == '.' || c == '_' || c == '-') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    // "mia.k.stone" gives "MK", as the third word is ignored, and "mia" gives "MI". Text of
    // separators alone has no words and falls through to its first two characters.
    if (words.size() >= 2) return upper(firstCharacters(words[0], 1) + firstCharacters(words[1], 1));
    return upper(firstCharacters(base, 2));
}

}  // namespace family
