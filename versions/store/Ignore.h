#pragma once
// Which items of a project folder are left out of its versions. The rules come
// from ".ostrelignore" in the project folder or, only when that cannot be read
// as UTF-8 text, from ".gitignore" there; never both, and never files in
// subfolders. The syntax is a small, fixed subset of git's: comments, "!",
// a trailing "/" for folders only, anchoring by a "/", and the wildcards
// "*", "**" and "?". There is no escape character and there are no character
// classes; "\" and "[" are ordinary characters, also in a ".gitignore".

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Ignore {
public:
    struct Rule {
        std::string pattern;
        bool negate = false;    // the line began with "!": a match keeps
        bool dirOnly = false;   // the line ended with "/": folders only
        bool anchored = false;  // matched against the path from the top, not single names

        bool operator==(const Rule&) const = default;
    };

    std::vector<Rule> rules;  // in the order of their lines

    // A longer line is no rule: no path is that long, and matching a pattern
    // costs its length for every path asked about.
    static constexpr std::size_t maxRuleLength = 4096;  // characters

    Ignore() = default;
    // Reads the rule file; never fails (no readable file means no rules).
    explicit Ignore(const std::string& folder);
    explicit Ignore(std::vector<Rule> rules);

    // The rules of a rule file's text.
    static std::vector<Rule> parse(std::string_view text);

    // `path` is relative to the folder, "/"-joined; empty components are
    // dropped. Every leading part of the path is tried, so a rule naming a
    // folder also leaves out everything below it. The last rule that matches
    // decides; a name in always() is left out whatever the rules say.
    bool ignores(std::string_view path, bool isDirectory) const;

    // Whether `pattern` matches the whole of `text` (Unicode characters).
    static bool match(std::string_view pattern, std::string_view text);

    // ".git", ".ostrel", ".DS_Store".
    static const std::set<std::string, std::less<>>& always();

    struct Compiled;

private:
    // The patterns made ready for matching once, when the rules are read, and
    // used for as long as `rules` still equals what they were made from.
    std::vector<Rule> compiledFrom_;
    std::shared_ptr<const std::vector<Compiled>> compiled_;
};
