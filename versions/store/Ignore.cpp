/*
 * Reads a project folder's ignore rules and answers whether a path is left out. Text is decoded to
 * code points and split into lines; a line becomes a Rule, and the patterns are cut into pieces
 * once, stored beside a copy of the rules they came from. A question tries the rules in order
 * against the path's leading parts and single names. Because the rules are public and may change,
 * the stored pieces serve only while that copy still equals them.
 */
#include "versions/store/Ignore.h"

#include "platform/Files.h"

#include <algorithm>
#include <optional>

namespace {

// Decodes UTF-8 into code points. A byte that does not begin a valid sequence
// stands for itself (as U+DC00 + byte, never a real character), so invalid
// text still matches only itself.
std::u32string codePoints(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length; 0 marks a byte that cannot begin a
        // sequence, such as a stray 0x80 to 0xBF.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, this refuses characters written in more bytes than they need: C0 AF
        // decodes to 0x2F, below 0x80, so it never passes for a "/".
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= smallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) {
            // One byte is consumed, so those after it are tried afresh: E2 82 41 gives U+DCE2,
            // U+DC82 and a plain "A".
            out.push_back(0xDC00 + b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (char32_t c : codePoints(text))
        if (c >= 0xDC80 && c <= 0xDCFF) return false;
    return true;
}

// Blanks: space, tab and the other Unicode space separators (Zs).
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u32string trimmed(std::u32string line) {
    std::size_t start = 0, end = line.size();
    while (start < end && isBlank(line[start])) ++start;
    while (end > start && isBlank(line[end - 1])) --end;
    return line.substr(start, end - start);
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The marks come off from the outside in: "!/build/" sets negate, dirOnly and anchored and leaves
// the pattern "build".
std::optional<Ignore::Rule> ruleOf(std::u32string line) {
    // Lines are split at line feeds only; a carriage return before the line
    // feed (a file saved on Windows) is dropped rather than kept in the pattern.
    if (!line.empty() && line.back() == U'\r') line.pop_back();
    line = trimmed(std::move(line));
    // "#" is looked for after trimming, so an indented comment is still one. The length counts the
    // "!" and slashes too.
    if (line.empty() || line.front() == U'#' || line.size() > Ignore::maxRuleLength) return std::nullopt;
    Ignore::Rule rule;
    if (line.front() == U'!') {
        rule.negate = true;
        line.erase(0, 1);
    }
    // Taken off before the search for slashes below, so "build/" is not anchored and applies to
    // folders at every depth.
    if (!line.empty() && line.back() == U'/') {
        rule.dirOnly = true;
        line.pop_back();
    }
    std::size_t slash = line.find(U'/');
    // A slash at the front or in the middle ties the rule to the top: "/a" and "src/a" are
    // anchored, "a" is not.
    rule.anchored = slash != std::u32string::npos && (slash == 0 || slash + 1 < line.size() ||
                                                      line.find(U'/', slash + 1) != std::u32string::npos);
    if (!line.empty() && line.front() == U'/') line.erase(0, 1);
    rule.pattern = utf8(line);
    return rule;
}

// One bad byte refuses the whole file. An empty file counts as read, so an empty ".ostrelignore"
// still keeps ".gitignore" from being used.
std::optional<std::string> readText(const std::string& path) {
    if (!platform::files::isRegularFile(path) && !platform::files::isSymlink(path)) return std::nullopt;
    auto read = platform::files::readFile(path);
    if (!read || !isUtf8(*read)) return std::nullopt;
    return std::move(*read);
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

enum class Token { literal, star, doubleStar, question };
struct Piece {
    Token token;
    char32_t c = 0;
};

std::vector<Piece> tokens(const std::u32string& pattern) {
    std::vector<Piece> out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == U'*' && i + 1 < pattern.size() && pattern[i + 1] == U'*') {
            ++i;
            // A "/" right after "**" belongs to it and need not appear in the text.
            if (i + 1 < pattern.size() && pattern[i + 1] == U'/') ++i;
            out.push_back({Token::doubleStar});
        } else if (pattern[i] == U'*') {
            out.push_back({Token::star});
        } else if (pattern[i] == U'?') {
            out.push_back({Token::question});
        } else {
            out.push_back({Token::literal, pattern[i]});
        }
    }
    return out;
}

}  // namespace

// Defined here because Piece is local to this file; the header's shared pointer needs no more than
// the declaration.
struct Ignore::Compiled {
    std::vector<Piece> pieces;
};

namespace {

// The result has one entry per rule at the same index, and ignores() pairs the two lists by
// position.
std::shared_ptr<const std::vector<Ignore::Compiled>> compileAll(const std::vector<Ignore::Rule>& rules) {
    auto compiled = std::make_shared<std::vector<Ignore::Compiled>>();
    compiled->reserve(rules.size());
    for (const Ignore::Rule& rule : rules) compiled->push_back({tokens(codePoints(rule.pattern))});
    return compiled;
}

}  // namespace

Ignore::Ignore(const std::string& folder) {
    auto text = readText(platform::files::join(folder, ".ostrelignore"));
    if (!text) text = readText(platform::files::join(folder, ".gitignore"));
    if (text) rules = parse(*text);
    compiledFrom_ = rules;
    compiled_ = compileAll(rules);
}

// `rules` is declared first and so is filled first; the other two members must read it, as `given`
// has been moved from by then.
Ignore::Ignore(std::vector<Rule> given) : rules(std::move(given)), compiledFrom_(rules), compiled_(compileAll(rules)) {}

std::vector<Ignore::Rule> Ignore::parse(std::string_view text) {
    std::vector<Rule> out;
    std::u32string all = codePoints(text);
    if (!all.empty() && all.front() == 0xFEFF) all.erase(0, 1);  // a byte-order mark is no pattern
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        if (auto rule = ruleOf(all.substr(start, end - start))) out.push_back(std::move(*rule));
        start = end + 1;
    }
    return out;
}

const std::set<std::string, std::less<>>& Ignore::always() {
    static const std::set<std::string, std::less<>> names{".git", ".ostrel", ".DS_Store"};
    return names;
}

namespace {

bool isStar(const Piece& piece) { return piece.token == Token::star || piece.token == Token::doubleStar; }

// Not for star pieces. "?" refuses a slash, so "a?b" does not match "a/b".
bool matchesOne(const Piece& piece, char32_t c) {
    return piece.token == Token::question ? c != U'/' : piece.c == c;
}

// The general case: can[j] says the pieces taken so far can end exactly
// before chars[j]. One pass per piece keeps the cost at pieces x characters,
// with no backtracking blow-up on patterns full of stars.
bool matchWithStars(const Piece* pieces, std::size_t count, const char32_t* chars, std::size_t length) {
    // With the pieces *, b, * and the text "ab", can goes from 1 0 0 to 1 1 1, then to 0 0 1, and
    // stays so; the last cell is the answer.
    std::vector<char> can(length + 1, 0), next(length + 1, 0);
    can[0] = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        for (std::size_t j = 0; j <= length; ++j) {
            switch (piece.token) {
            case Token::literal:
            case Token::question: next[j] = j > 0 && can[j - 1] && matchesOne(piece, chars[j - 1]); break;
            // A star takes nothing (can[j]) or one character more than it already took (next[j -
            // 1]), so j has to run upwards. A slash stops it, but not "**".
            case Token::star: next[j] = can[j] || (j > 0 && next[j - 1] && chars[j - 1] != U'/'); break;
            case Token::doubleStar: next[j] = can[j] || (j > 0 && next[j - 1]); break;
            }
        }
        std::swap(can, next);
    }
    return can[length] != 0;
}

// The pieces before the first star and after the last one must meet the
// text's two ends one for one; checking them first settles most questions
// ("*.log" against "main.c") without the general case.
bool matchPieces(const std::vector<Piece>& pieces, const std::u32string& chars) {
    std::size_t head = 0;
    while (head < pieces.size() && !isStar(pieces[head])) ++head;
    // Without a star the lengths must agree. Leaving here also guarantees that the tail loop below
    // meets a star and stops.
    if (head == pieces.size()) {
        if (chars.size() != pieces.size()) return false;
        for (std::size_t i = 0; i < head; ++i)
            if (!matchesOne(pieces[i], chars[i])) return false;
        return true;
    }
    std::size_t tail = 0;
    while (!isStar(pieces[pieces.size() - 1 - tail])) ++tail;
    // The two ends may not share characters: "ab*ba" needs four, so "aba" fails. This also keeps
    // the subtractions below from wrapping round.
    if (chars.size() < head + tail) return false;
    for (std::size_t i = 0; i < head; ++i)
        if (!matchesOne(pieces[i], chars[i])) return false;
    for (std::size_t i = 0; i < tail; ++i)
        if (!matchesOne(pieces[pieces.size() - 1 - i], chars[chars.size() - 1 - i])) return false;
    return matchWithStars(pieces.data() + head, pieces.size() - head - tail, chars.data() + head,
                          chars.size() - head - tail);
}

}  // namespace

bool Ignore::match(std::string_view pattern, std::string_view text) {
    return matchPieces(tokens(codePoints(pattern)), codePoints(text));
}

bool Ignore::ignores(std::string_view path, bool isDirectory) const {
    std::vector<std::string> parts = components(path);
    // Checked at every depth and before the rules, so a "!" rule cannot bring back anything under
    // ".git".
    for (const std::string& part : parts)
        if (always().count(part)) return true;
    if (rules.empty() || parts.empty()) return false;

    // Rules changed since they were read are made ready for this question only.
    auto compiled = compiled_ && compiledFrom_ == rules ? compiled_ : compileAll(rules);
    std::vector<std::u32string> names, prefixes;
    for (const std::string& part : parts) {
        names.push_back(codePoints(part));
        prefixes.push_back(prefixes.empty() ? names.back() : prefixes.back() + U'/' + names.back());
    }

    bool ignored = false;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules[r];
        const std::vector<Piece>& pieces = (*compiled)[r].pieces;
        for (std::size_t k = 1; k <= parts.size(); ++k) {
            bool isFolder = k < parts.size() || isDirectory;
            if (rule.dirOnly && !isFolder) continue;
            // An unanchored rule may also match a single name. The first name equals the first
            // prefix, hence k > 1.
            bool matched = matchPieces(pieces, prefixes[k - 1]) ||
                           (!rule.anchored && k > 1 && matchPieces(pieces, names[k - 1]));
            if (matched) {
                // Later rules overwrite this: with "build/" and then "!build/keep.txt", the path
                // "build/keep.txt" is first ignored through its folder, then kept. The break ends
                // this rule's search, not the loop over the rules.
                ignored = !rule.negate;
                break;
            }
        }
    }
    return ignored;
}
