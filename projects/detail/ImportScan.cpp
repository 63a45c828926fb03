#include "projects/detail/ImportScan.h"

#include "platform/Text.h"

#include <unicode/uchar.h>

#include <cstddef>
#include <limits>

namespace projects::detail {
namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

bool startsAt(std::string_view text, std::size_t at, std::string_view word) {
    return text.substr(at, word.size()) == word;
}

bool isQuote(char c) { return c == '\'' || c == '"'; }

// Bytes of the white space character at `at`, 0 when there is none.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
    const auto scalar = platform::text::scalarAt(text, at);
    return scalar && u_isUWhiteSpace(static_cast<UChar32>(scalar->value)) ? scalar->length : 0;
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const std::size_t length = spaceAt(text, at);
        if (length == 0) break;
        at += length;
    }
    return at;
}

// The first position at or after a given one that holds one of `set`'s
// bytes (the text's size when none does). The last answer is kept: every
// question between where it was asked and the answer has the same answer, so
// questions asked in increasing order read each byte once.
class NextOf {
public:
    NextOf(std::string_view text, std::string_view set) : text_(text), set_(set) {}
    std::size_t operator()(std::size_t from) {
        if (asked_ != none && asked_ <= from && from <= answer_) return answer_;
        const std::size_t found = text_.find_first_of(set_, from);
        asked_ = from;
        answer_ = found == std::string_view::npos ? text_.size() : found;
        return answer_;
    }

private:
    std::string_view text_, set_;
    std::size_t asked_ = none, answer_ = 0;
};

struct Span {
    std::size_t begin = none, end = 0;  // the group; `end` is also where the match ends
    std::size_t after = 0;
    bool found() const { return begin != none; }
};

// ['"]([^'"]+)['"] with the opening quote at `at`.
Span quoted(std::string_view text, std::size_t at, NextOf& nextQuote) {
    if (at >= text.size() || !isQuote(text[at])) return {};
    const std::size_t close = nextQuote(at + 1);
    if (close == at + 1 || close >= text.size()) return {};
    return {at + 1, close, close + 1};
}

// The JavaScript search keeps one cursor per kind of question so that the
// lazy "from" search never reads the same stretch twice.
class JsScan {
public:
    explicit JsScan(std::string_view text)
        : text_(text), nextQuote_(text, "'\""), nextStop_(text, "'\"`;") {}

    void run(const std::function<void(std::string_view)>& each) {
        std::size_t at = 0;
        while (at < text_.size()) {
            const Span match = matchAt(at);
            if (!match.found()) {
                ++at;
                continue;
            }
            each(text_.substr(match.begin, match.end - match.begin));
            at = match.after;
        }
    }

private:
    // The alternatives in the pattern's order.
    Span matchAt(std::size_t at) {
        const char c = text_[at];
        if (c == 'i' || c == 'e') {
            if (startsAt(text_, at, "import") || startsAt(text_, at, "export")) {
                // [^'"`;]*? stops at the first quote, backtick or semicolon; the
                // nearest "from ..." before it wins.
                const Span from = nextFrom(at + 6);
                if (from.found() && fromAt_ < nextStop_(at + 6)) return from;
            }
            if (startsAt(text_, at, "import")) {
                std::size_t open = skipSpaces(text_, at + 6);
                if (open < text_.size() && text_[open] == '(') open = skipSpaces(text_, open + 1);
                return quoted(text_, open, nextQuote_);
            }
            return {};
        }
        if (c == 'r' && startsAt(text_, at, "require(")) return quoted(text_, skipSpaces(text_, at + 8), nextQuote_);
        return {};
    }

    // from\s*['"]([^'"]+)['"] at `at`.
    Span fromClause(std::size_t at) {
        if (!startsAt(text_, at, "from")) return {};
        return quoted(text_, skipSpaces(text_, at + 4), nextQuote_);
    }

    // The first "from" clause that matches at or after `at`, kept like NextOf's
    // answers; its position goes to fromAt_.
    Span nextFrom(std::size_t at) {
        if (fromAsked_ != none && fromAsked_ <= at && at <= fromAt_) return fromSpan_;
        fromAsked_ = at;
        for (std::size_t j = at; j < text_.size(); ++j) {
            if (text_[j] != 'f') continue;
            const Span span = fromClause(j);
            if (!span.found()) continue;
            fromAt_ = j;
            fromSpan_ = span;
            return span;
        }
        fromAt_ = text_.size();
        fromSpan_ = {};
        return {};
    }

    std::string_view text_;
    NextOf nextQuote_, nextStop_;
    std::size_t fromAsked_ = none, fromAt_ = 0;
    Span fromSpan_;
};

bool isModuleByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
bool isNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ',' ||
           c == ' ' || c == '(' || c == ')' || c == '*';
}
bool isModulesByte(char c) { return isModuleByte(c) || c == ',' || c == ' '; }

template <typename Member>
std::size_t runEnd(std::string_view text, std::size_t at, Member member) {
    while (at < text.size() && member(text[at])) ++at;
    return at;
}

// \s+(class+) after a keyword that ends at `at`: the spaces are greedy, so the
// group starts after all of them when it can; otherwise the spaces give back
// characters until one that the class holds (only " " can be both).
template <typename Member>
Span spacesThenRun(std::string_view text, std::size_t at, Member member) {
    const std::size_t spacesEnd = skipSpaces(text, at);
    if (spacesEnd == at) return {};
    if (spacesEnd < text.size() && member(text[spacesEnd]))
        return {spacesEnd, runEnd(text, spacesEnd, member), 0};
    for (std::size_t back = spacesEnd; back > at + 1;) {
        --back;
        if (text[back] == ' ') return {back, back + 1, 0};
    }
    return {};
}

// U+0085, U+2028 and U+2029 end lines too, besides LF, VT, FF and CR.
bool isLineStart(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const auto c = static_cast<unsigned char>(text[at - 1]);
    if (c >= 0x0A && c <= 0x0D) return true;
    if (at >= 2 && text.substr(at - 2, 2) == "\xC2\x85") return true;
    return at >= 3 && (text.substr(at - 3, 3) == "\xE2\x80\xA8" || text.substr(at - 3, 3) == "\xE2\x80\xA9");
}

// from\s+(module)\s+import\s+(names) at `at`; the match ends at `end`.
bool fromImport(std::string_view text, std::size_t at, PythonImport& match, std::size_t& end) {
    if (!startsAt(text, at, "from")) return false;
    const std::size_t moduleStart = skipSpaces(text, at + 4);
    if (moduleStart == at + 4) return false;
    const std::size_t moduleEnd = runEnd(text, moduleStart, isModuleByte);
    if (moduleEnd == moduleStart) return false;
    const std::size_t keyword = skipSpaces(text, moduleEnd);
    if (keyword == moduleEnd || !startsAt(text, keyword, "import")) return false;
    const Span names = spacesThenRun(text, keyword + 6, isNameByte);
    if (!names.found()) return false;
    match = {text.substr(moduleStart, moduleEnd - moduleStart), text.substr(names.begin, names.end - names.begin),
             std::nullopt};
    end = names.end;
    return true;
}

// import\s+(modules) at `at`.
bool plainImport(std::string_view text, std::size_t at, PythonImport& match, std::size_t& end) {
    if (!startsAt(text, at, "import")) return false;
    const Span modules = spacesThenRun(text, at + 6, isModulesByte);
    if (!modules.found()) return false;
    match = {std::nullopt, std::nullopt, text.substr(modules.begin, modules.end - modules.begin)};
    end = modules.end;
    return true;
}

}  // namespace

void jsSpecifiers(std::string_view text, const std::function<void(std::string_view)>& each) {
    JsScan(text).run(each);
}

void pythonImports(std::string_view text, const std::function<void(const PythonImport&)>& each) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isLineStart(text, at)) {
            ++at;
            continue;
        }
        // ^\s* reaches the same place from every line start inside one run
        // of white space, so a run is tried once, not once per line in it.
        const std::size_t start = skipSpaces(text, at);
        PythonImport match;
        std::size_t end = 0;
        if (start < text.size() && (fromImport(text, start, match, end) || plainImport(text, start, match, end))) {
            each(match);
            at = end;
            continue;
        }
        at = start + 1;
    }
}

}  // namespace projects::detail
