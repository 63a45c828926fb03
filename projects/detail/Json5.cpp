/*
 * Rewrites relaxed JSON as strict JSON in one pass from left to right, then lets nlohmann parse
 * the result. The helpers take an index and return the one past what they skipped. Strings are
 * recognised before comments and commas, so "//" or "," inside them stays text. The output written
 * so far doubles as the state that tells whether a bare word may be a key.
 */
#include "projects/detail/Json5.h"

#include <cctype>

namespace projects::detail {
namespace {

bool identifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool identifierPart(char c) { return identifierStart(c) || std::isdigit(static_cast<unsigned char>(c)); }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past a comment starting at `i` (which holds "/"), or `i` itself when none.
std::size_t pastComment(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size() || text[i] != '/') return i;
    if (text[i + 1] == '/') {
        const auto end = text.find('\n', i + 2);
        // The line break itself is left for the caller; an unclosed comment of either kind runs to
        // the end of the text.
        return end == std::string_view::npos ? text.size() : end;
    }
    if (text[i + 1] == '*') {
        const auto end = text.find("*/", i + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return i;
}

// Past white space and comments from `i`.
std::size_t pastBlank(std::string_view text, std::size_t i) {
    // Blanks and comments may alternate, so both are tried until neither moves the index.
    for (;;) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t next = pastComment(text, i);
        if (next == i) return i;
        i = next;
    }
}

std::size_t pastString(std::string_view text, std::size_t i) {
    for (++i; i < text.size(); ++i) {
        // Skipping the byte after a backslash keeps `\"` from closing the string. A backslash at
        // the very end pushes `i` past the text, hence the return of the size below.
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return text.size();
}

// A single-quoted string from `i` written as a double-quoted one: a bare
// double quote inside gains a backslash and an escaped single quote loses
// its own; other escapes are the same in both. Gives the index past it.
std::size_t singleQuoted(std::string_view text, std::size_t i, std::string& out) {
    out.push_back('"');
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            out.push_back('"');
            return i + 1;
        }
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\' && i + 1 < text.size()) {
            // An escape is consumed as a pair, so in `'a\\'` the second backslash cannot escape
            // the closing quote. The input `'it\'s'` becomes `"it's"`.
            if (text[i + 1] != '\'') out.push_back('\\');
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return text.size();  // unterminated: left for the parser to refuse
}

char lastSignificant(const std::string& out) {
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (!space(*it)) return *it;
    return '\0';
}

}  // namespace

std::string json5ToJson(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = pastString(text, i);
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '\'') {
            i = singleQuoted(text, i, out);
        } else if (const std::size_t next = pastComment(text, i); next != i) {
            out.push_back(' ');
            i = next;
        } else if (c == ',') {
            const std::size_t after = pastBlank(text, i + 1);
            if (after >= text.size() || (text[after] != '}' && text[after] != ']')) out.push_back(',');
            // A key can only follow "{" or ",". In `[1, true]` the word also follows a comma, but
            // with no ":" after it, it is copied unquoted.
            ++i;
        } else if (identifierStart(c) && (lastSignificant(out) == '{' || lastSignificant(out) == ',')) {
            std::size_t end = i;
            while (end < text.size() && identifierPart(text[end])) ++end;
            const bool key = pastBlank(text, end) < text.size() && text[pastBlank(text, end)] == ':';
            if (key) out += "\"" + std::string(text.substr(i, end - i)) + "\"";
            else out.append(text.substr(i, end - i));
            i = end;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::optional<nlohmann::ordered_json> parseJSON5(std::string_view text) {
    const std::string json = json5ToJson(text);
    // With exceptions turned off, a syntax error comes back as a discarded value.
    auto parsed = nlohmann::ordered_json::parse(json, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace projects::detail
