/*
 * Holds the hand-written JavaScript and Python import scanners to two regular expressions that
 * serve as the reference. Helpers turn what the scanner and the rule find into lists of strings,
 * so a comparison covers text, order and repeats at once. Fixed tables try chosen edge cases
 * first, then seeded random texts look for differences that the tables miss.
 */
#include "projects/detail/ImportScan.h"

#include "projects/detail/InsightText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using projects::detail::Pattern;
using projects::detail::RegexMatch;

// The import rules as regular expressions, run by ICU with time to spare:
// the scanners must find exactly what these find.
const Pattern jsRule(
    R"re((?:import|export)[^'"`;]*?from\s*['"]([^'"]+)['"]|import\s*\(?\s*['"]([^'"]+)['"]|require\(\s*['"]([^'"]+)['"])re");
// Groups 1 and 2 hold the module and names of the "from" form, group 3 the list of the plain
// "import" form. Multiline mode lets ^ match after a line break, and the \s* behind it may run
// over blank lines.
const Pattern pyRule(
    R"re(^\s*(?:from\s+([.A-Za-z0-9_]+)\s+import\s+([A-Za-z0-9_, ()*]+)|import\s+([A-Za-z0-9_., ]+)))re",
    UREGEX_MULTILINE);
// Ten minutes, so a slow machine does not cut the reference search short and make it look like a
// scanner difference.
constexpr std::chrono::milliseconds plenty{600'000};

// Keeps a group that took no part, "-", apart from one that matched nothing, "[]".
std::string shown(const std::optional<std::string>& group) { return group ? "[" + *group + "]" : "-"; }

// One row per match, with a space after each group. Counting starts at 1 because group 0 is the
// whole match.
std::vector<std::string> byRegex(const Pattern& pattern, const std::string& text) {
    std::vector<std::string> found;
    const bool whole = pattern.forEach(
        text,
        [&](const RegexMatch& m) {
            std::string row;
            for (std::size_t g = 1; g < m.groups.size(); ++g) row += shown(m.groups[g]) + " ";
            found.push_back(row);
        },
        plenty);
    EXPECT_TRUE(whole);
    return found;
}

std::vector<std::string> byJsScan(const std::string& text) {
    std::vector<std::string> found;
    projects::detail::jsSpecifiers(text, [&](std::string_view specifier) { found.emplace_back(specifier); });
    return found;
}

// Each alternative of the rule has its own group, so a match sets one of the three, and this
// flattens them into the plain list that byJsScan gives.
std::vector<std::string> jsSpecifiersByRegex(const std::string& text) {
    std::vector<std::string> found;
    jsRule.forEach(
        text,
        [&](const RegexMatch& m) {
            for (std::size_t g = 1; g <= 3; ++g)
                if (m.groups[g]) found.push_back(*m.groups[g]);
        },
        plenty);
    return found;
}

// Builds the same row as byRegex, trailing space included, or equal finds would compare as
// different.
std::vector<std::string> byPyScan(const std::string& text) {
    std::vector<std::string> found;
    projects::detail::pythonImports(text, [&](const projects::detail::PythonImport& m) {
        // The explicit copy is needed because std::string does not convert implicitly from a
        // string_view.
        const auto opt = [](const std::optional<std::string_view>& v) {
            return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
        };
        found.push_back(shown(opt(m.module)) + " " + shown(opt(m.names)) + " " + shown(opt(m.modules)) + " ");
    });
    return found;
}

// The rule knows neither words nor comments, so "reimport(" and commented imports count as finds.
// It also lets quotes differ: "mixed' gives mixed.
const std::vector<std::string> jsCases = {
    "import x from './a'",
    "import {a, b} from \"../b\"; export * from './c';",
    "export const x = 1; import('./lazy')",
    "import './side-effect.css'",
    "import ( \t'./spaced' )",
    "const a = require( './r' ), b = require(\"q\")",
    "require('')",               // an empty specifier is no match
    "import x from ''",          // nor here, and the search goes on
    "import `./tpl`",            // a backtick ends the "from" search
    "import x; from './not-this'",
    "import a\nfrom\n'./lines'",
    "import a from\u00a0'./nbsp'",
    "import a from\u2028'./ls'",
    "exports.x=1,import_meta=2,export_default=3,require('./util/');",
    "import a from './unclosed",
    "import \"mixed'",
    "fromfrom import from from 'z'",
    "reimport('./inside-a-word') rerequire('./too')",
    "import x from 'a' import y from 'b'",
    "/* import x from './commented' */",
};

// With two spaces after "import" and then a line break and "#", the rule backs up until the names
// group holds one space. With "next" on the following line, it takes "next" as the names.
const std::vector<std::string> pyCases = {
    "import os, sys as s\nfrom app.models import User, Order\n",
    "from . import views\nfrom ..core import (a,\n  b)\n",
    "  \n\n   import indented\n",
    "x = 1; import not_at_start\n",
    "from x import *\n",
    "from x import\n",
    "from x import  \n# comment",
    "from x import \t\nnext",
    "import \t \nimport y",
    "from  a.b  \n import  c",
    "fromage import x\nimportant = 1\n",
    "\r\nimport crlf\rimport cr\x0bimport vt\x0cimport ff",
    "a\u0085import nel\u2028import ls\u2029import ps",
    "import\u00a0nbsp\nfrom\u3000ideo import x",
    "\n\n\n\n\n\n",
    "import",
    "from",
};

TEST(ImportScanTest, JavaScriptFindsWhatTheRuleFinds) {
    for (const auto& text : jsCases) EXPECT_EQ(byJsScan(text), jsSpecifiersByRegex(text)) << text;
    // Agreement alone would also hold if both sides found nothing, so one text is checked against
    // written-out values.
    EXPECT_EQ(byJsScan("import x from './a'; const b = require('./b')"),
              (std::vector<std::string>{"./a", "./b"}));
}

TEST(ImportScanTest, PythonFindsWhatTheRuleFinds) {
    for (const auto& text : pyCases) EXPECT_EQ(byPyScan(text), byRegex(pyRule, text)) << text;
    EXPECT_EQ(byPyScan("from app.models import User, Order\n"), (std::vector<std::string>{"[app.models] [User, Order] - "}));
}

// Texts made of the pieces the rules care about, in every order.
std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces) {
    // Both bounds are inclusive, so a text has 0 to 24 pieces. An empty piece list would wrap
    // size() - 1 around.
    std::uniform_int_distribution<std::size_t> length(0, 24), pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += pieces[pick(random)];
    return text;
}

TEST(ImportScanTest, JavaScriptAgreesOnRandomTexts) {
    const std::vector<std::string> pieces = {"import", "export", "from", "require(", "'", "\"", "`", ";", " ",
                                             "\t", "\n", "(", ")", "./a", "b", ",", "\u00a0", "\u2028", "é", "f",
                                             "im", "port", "x"};
    // The fixed seed brings a failing text back on the next run with the same standard library.
    std::mt19937 random(20240715);
    for (int i = 0; i < 100'000; ++i) {
        const std::string text = randomText(random, pieces);
        // ASSERT stops at the first difference instead of printing up to 100,000 of them.
        ASSERT_EQ(byJsScan(text), jsSpecifiersByRegex(text)) << text;
    }
}

TEST(ImportScanTest, PythonAgreesOnRandomTexts) {
    const std::vector<std::string> pieces = {"import", "from", " ", " ", "\t", "\n", "\r", "\u0085", "\u2028",
                                             "\u00a0", "a", "b.c", ".", "_", ",", "(", ")", "*", "#", "é", "as",
                                             "\f", "\v", "1"};
    std::mt19937 random(20240716);
    for (int i = 0; i < 100'000; ++i) {
        const std::string text = randomText(random, pieces);
        ASSERT_EQ(byPyScan(text), byRegex(pyRule, text)) << text;
    }
}

}  // namespace
