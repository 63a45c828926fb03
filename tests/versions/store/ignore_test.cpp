// Ignore rules. Each case is decided twice on one real folder: by Ignore,
// reading the folder's ".gitignore" as a project's rule file, and by
// `git check-ignore` on the same folder. The rules follow git's wherever git's
// own syntax has the same meaning; the cases marked `differs` pin the places
// where they deliberately do not (no escapes, no character classes, "**/"
// that may end inside a name, whole characters for "?", leading blanks
// trimmed, every leading folder tried), so a change on either side shows.

#include "versions/store/Ignore.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TempDir;

// How a row's answer is held against git's: `agrees` needs git to give the same answer, `differs`
// needs the opposite one, and `notAsked` checks Ignore alone. A `differs` row is therefore a real
// assertion and fails as soon as either side changes its answer.
enum class Git { agrees, differs, notAsked };

// Rows fill the fields by position, so a new or moved field means going through the whole table.
struct Case {
    std::vector<std::string> rules;
    // Relative to the case's own folder. It serves both as the question and as the name of what
    // fixture() puts on disk.
    std::string path;
    bool isDirectory;
    bool ignored;  // the answer Ignore must give
    Git git;
    const char* why;
};

const Case cases[] = {
    {{}, ".git/config", false, true, Git::notAsked, "always"},
    {{"!.git"}, ".git", true, true, Git::notAsked, "always wins over rules"},
    {{}, "src/.DS_Store", false, true, Git::notAsked, "always, anywhere"},
    {{}, "a/.ostrel/state.json", false, true, Git::notAsked, "always, anywhere"},
    {{}, "src/main.c", false, false, Git::agrees, "no rules"},
    {{"build/"}, "build", true, true, Git::agrees, "folder-only rule on a folder"},
    {{"build/"}, "build", false, false, Git::agrees, "a file named build"},
    {{"build/"}, "build/out/app.o", false, true, Git::agrees, "its prefix build is a folder"},
    {{"build/"}, "src/build/x.c", false, true, Git::agrees, "not anchored: matches the component"},
    {{"/out"}, "out/a.txt", false, true, Git::agrees, "anchored at the top"},
    {{"/out"}, "src/out", false, false, Git::agrees, "anchored"},
    {{"docs/*.md"}, "docs/a.md", false, true, Git::agrees, "anchored by the middle /"},
    {{"docs/*.md"}, "docs/sub/a.md", false, false, Git::agrees, "* does not cross /"},
    {{"docs/*.md"}, "x/docs/a.md", false, false, Git::agrees, "anchored by the middle /"},
    {{"*.log"}, "a/b/c.log", false, true, Git::agrees, "names at any depth"},
    {{"*.log", "!keep.log"}, "keep.log", false, false, Git::agrees, "last match decides"},
    {{"!keep.log", "*.log"}, "keep.log", false, true, Git::agrees, "last match decides"},
    {{"*.log", "!keep.log"}, "logs/keep.log", false, false, Git::agrees, "negation by name at depth"},
    {{"**/temp"}, "a/b/temp", false, true, Git::agrees, "**/ across folders"},
    {{"**/temp"}, "temp", false, true, Git::agrees, "**/ matches the empty run"},
    {{"**/temp"}, "abtemp", false, true, Git::differs, "**/ may end inside a name"},
    {{"a/**/b"}, "a/b", false, true, Git::agrees, "**/ empty in the middle"},
    {{"a/**/b"}, "a/x/y/b", false, true, Git::agrees, "**/ over two folders"},
    {{"a/**/b"}, "a/xb", false, true, Git::differs, "**/ need not end at a /"},
    {{"a/**"}, "a/x/y", false, true, Git::agrees, "everything inside a"},
    {{"a/**"}, "a", true, false, Git::agrees, "but not a itself"},
    {{"src/*"}, "src/a/b", false, true, Git::agrees, "a folder matched on the way down"},
    {{"a?c"}, "abc", false, true, Git::agrees, "? is one character"},
    {{"a?c"}, "a/c", false, false, Git::agrees, "? does not match /"},
    {{"caf?"}, "caf\xC3\xA9", false, true, Git::differs, "? is one Unicode character, not one byte"},
    {{"build/", "!build/keep.txt"}, "build/keep.txt", false, false, Git::differs,
     "the scanner never asks: it does not descend into build"},
    {{"\\#notes"}, "#notes", false, false, Git::differs, "no escapes: the backslash is part of the pattern"},
    {{"\\#notes"}, "\\#notes", false, true, Git::differs, "no escapes: matches a name with a backslash"},
    {{"\\!keep"}, "!keep", false, false, Git::differs, "no escapes before !"},
    {{"*.py[cod]"}, "x.pyc", false, false, Git::differs, "no character classes"},
    {{"*.py[cod]"}, "x.py[cod]", false, true, Git::differs, "brackets are ordinary characters"},
    {{"# a comment", "", "*.tmp   "}, "x.tmp", false, true, Git::agrees, "trailing blanks trimmed"},
    {{"   *.tmp"}, "x.tmp", false, true, Git::differs, "leading blanks trimmed too"},
    {{"  # indented comment"}, "  # indented comment", false, false, Git::differs, "a comment after blanks"},
    {{"a#b"}, "a#b", false, true, Git::agrees, "# later in a line is part of the pattern"},
    {{"*.LOG"}, "x.log", false, false, Git::agrees, "case matters"},
    {{"doc/"}, "x/doc", true, true, Git::agrees, "folder-only rule, not anchored"},
    {{"/"}, "a", false, false, Git::notAsked, "an empty pattern matches nothing"},
    {{"!"}, "a", false, false, Git::notAsked, "an empty pattern matches nothing"},
    {{"*.log"}, "a//b.log", false, true, Git::notAsked, "empty components are dropped"},
    {{"/out"}, "/out/", false, true, Git::notAsked, "leading and trailing / change nothing"},
};

// Puts brackets around each rule so that blanks at either end stay visible in a failure message.
// Example: "[*.log] [!keep.log] path keep.log (file): last match decides".
std::string describe(const Case& c) {
    std::string rules;
    for (const std::string& r : c.rules) rules += "[" + r + "] ";
    return rules + "path " + c.path + (c.isDirectory ? " (folder)" : " (file)") + ": " + c.why;
}

// Each case gets its own folder (with its rules as that folder's
// ".gitignore") inside one git work tree, so git reads them exactly as a
// project's own file.
std::string fixture(const TempDir& dir, const std::string& name, const Case& c) {
    // TempDir is given names relative to its root, while the path returned here is what Ignore and
    // git are given.
    std::string folder = dir.mkdir(name);
    std::string text;
    // One line per rule, in table order, because the last matching rule decides. A case without
    // rules still gets an empty ".gitignore", and with no ".ostrelignore" beside it Ignore falls
    // back to this file.
    for (const std::string& rule : c.rules) text += rule + "\n";
    dir.write(name + "/.gitignore", text);
    // What lies on disk is part of the question: git is given only the path and looks up for
    // itself whether it is a folder, which is what tells the two "build/" rows on "build" apart.
    // Files for `notAsked` rows are not written, since a path such as "/out/" cannot name a file
    // and nothing would look at it.
    if (c.isDirectory)
        dir.mkdir(name + "/" + c.path);
    else if (c.git != Git::notAsked)
        dir.write(name + "/" + c.path, "x");
    return folder;
}

// Runs one git command in the given folder with a controlled environment. The test uses it both to
// create the work tree and, through gitIgnores(), to ask about each path.
platform::ProcessOutput git(const std::string& folder, std::vector<std::string> arguments) {
    platform::ProcessRequest request;
    request.executable = "git";
    request.arguments = std::move(arguments);
    // Makes the paths in the arguments relative to the case folder, and lets git find the work
    // tree by searching upwards from there.
    request.workingDirectory = folder;
    // Neither the user's nor the machine's excludes may take part.
    request.environment = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"},
                           {"XDG_CONFIG_HOME", folder + "/.no-config"}, {"HOME", folder}};
    // The limit holds for each git command, not for the whole table.
    request.timeout = std::chrono::seconds(30);
    return platform::runProcess(request);
}

// True when git leaves the path out; fails the test when git cannot answer.
bool gitIgnores(const std::string& folder, const std::string& path) {
    // With -q the answer comes only as the exit status: 0 for ignored, 1 for not ignored, anything
    // else for an error. --no-index keeps the index out of the decision, and "--" stops a path
    // from being read as an option.
    platform::ProcessOutput answer = git(folder, {"check-ignore", "-q", "--no-index", "--", path});
    // An ASSERT cannot be used in a function that returns a value. After an error this records the
    // failure and goes on to return false, so the caller's comparison still runs and may add a
    // second failure.
    EXPECT_TRUE(answer.status == 0 || answer.status == 1) << answer.error;
    return answer.status == 0;
}

TEST(IgnoreTest, RulesOnRealFoldersAgainstGit) {
    TempDir dir("oz-ignore-");
    // Must come before the loop and must be fatal: outside a work tree check-ignore could answer
    // none of the rows.
    ASSERT_TRUE(git(dir.path(), {"init", "-q"}).succeeded());
    int number = 0;
    for (const Case& c : cases) {
        // The number is the row's place in the table, counted from 1. The case folders lie side by
        // side, so the ".gitignore" of one never applies to another, although git also reads the
        // files of parent folders.
        std::string folder = fixture(dir, "case" + std::to_string(++number), c);
        // Reads the rules on construction, so the fixture has to be written first.
        Ignore ignore(folder);
        // Stands before the `notAsked` check so that Ignore is tested on every row.
        EXPECT_EQ(ignore.ignores(c.path, c.isDirectory), c.ignored) << describe(c);
        if (c.git == Git::notAsked) continue;
        bool byGit = gitIgnores(folder, c.path);
        if (c.git == Git::agrees)
            EXPECT_EQ(byGit, c.ignored) << "git disagrees: " << describe(c);
        else
            EXPECT_NE(byGit, c.ignored) << "git now agrees: " << describe(c);
    }
}

TEST(IgnoreTest, ParsingMarkers) {
    using R = Ignore::Rule;
    // The flags after the pattern are negate, dirOnly and anchored, in that order. "!/a/b/" loses
    // its "!", its last "/" and its first "/", which sets all three and leaves "a/b". A lone "/"
    // is taken as the last one, not the first, so it gives an empty pattern with dirOnly set and
    // anchored clear.
    struct ParseCase {
        std::string line;
        R rule;
    } parses[] = {
        {"*.o", {"*.o", false, false, false}},
        {"!*.o", {"*.o", true, false, false}},
        {"build/", {"build", false, true, false}},
        {"/build/", {"build", false, true, true}},
        {"!/a/b/", {"a/b", true, true, true}},
        {"a/b", {"a/b", false, false, true}},
        {"a//", {"a/", false, true, false}},  // only one "/" is taken off; the one left is last
        {"!!x", {"!x", true, false, false}},
        {"/", {"", false, true, false}},
        {"!", {"", true, false, false}},
        {"\\#x", {"\\#x", false, false, false}},
        {"\xE3\x80\x80\t*.bak\xC2\xA0 ", {"*.bak", false, false, false}},  // ideographic and no-break spaces
        {"*.log\r", {"*.log", false, false, false}},
    };
    for (const ParseCase& p : parses) {
        auto rules = Ignore::parse(p.line + "\n");
        // Fatal because rules[0] below needs an element. A failure here also ends the test, so
        // later rows are not tried.
        ASSERT_EQ(rules.size(), 1u) << p.line;
        EXPECT_EQ(rules[0], p.rule) << p.line;
    }
    // Blank lines and comments leave no placeholder behind, even when a comment starts after a
    // tab.
    EXPECT_TRUE(Ignore::parse("\n\n   \n# c\n\t# c\n").empty());
    EXPECT_EQ(Ignore::parse("a\nb").size(), 2u);  // no final line feed
    // A byte order mark at the start of the text is dropped and does not become part of the first
    // pattern.
    EXPECT_EQ(Ignore::parse("\xEF\xBB\xBF*.o\n").at(0).pattern, "*.o");
}

TEST(IgnoreTest, GlobMatching) {
    struct MatchCase {
        const char* pattern;
        const char* text;
        bool matches;
    } matches[] = {
        {"*", "", true},          {"*", "abc", true},        {"*", "a/b", false},
        {"**", "a/b/c", true},    {"**", "", true},          {"a*b", "ab", true},
        {"a*b", "axxb", true},    {"a*b", "ax/b", false},    {"a**b", "ax/yb", true},
        {"**/b", "b", true},      {"**/b", "x/b", true},     {"**/b", "xb", true},
        {"a/**/", "a/", true},    {"a/**/", "a/x", true},    {"***", "a/b", true},
        {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"?", "\xD8\xB9", true},  {"??", "\xD8\xB9", false}, {"?", "/", false},
        {"a", "A", false},        {"", "", true},            {"", "a", false},
        {"[ab]", "a", false},     {"[ab]", "[ab]", true},    {"\\*", "\\x", true},
    };
    for (const MatchCase& m : matches)
        EXPECT_EQ(Ignore::match(m.pattern, m.text), m.matches) << m.pattern << " vs " << m.text;
}

TEST(IgnoreTest, AlwaysNames) {
    // The comparison needs the same set type on both sides, which is why std::less<> is spelled
    // out.
    EXPECT_EQ(Ignore::always(), (std::set<std::string, std::less<>>{".git", ".ostrel", ".DS_Store"}));
    // Without rules only the fixed names can match, and they are compared with whole components:
    // "a.git" is not ".git". Paths without any component, "" and "///", are not ignored.
    Ignore none;
    EXPECT_FALSE(none.ignores(".gitignore", false));
    EXPECT_FALSE(none.ignores("a.git", true));
    EXPECT_FALSE(none.ignores("", true));
    EXPECT_FALSE(none.ignores("///", true));
}

// Each test gets a new object and so an empty folder, in which it writes rule files and then asks
// about paths.
class RuleFileTest : public ::testing::Test {
protected:
    TempDir dir{"oz-rulefile-"};
    // Builds a new Ignore for every question, so a test may change the rule files between two
    // calls. The path is always asked about as a file, so a folder-only rule can match only
    // through a parent folder.
    bool ignores(const std::string& path) const { return Ignore(dir.path()).ignores(path, false); }
};

// The file's presence decides, not its content: an empty ".ostrelignore" switches the ".gitignore"
// rules off, while the fixed names still apply.
TEST_F(RuleFileTest, OstrelignoreWinsEvenWhenEmpty) {
    dir.write(".gitignore", "*.log\n");
    dir.write(".ostrelignore", "");
    EXPECT_FALSE(ignores("a.log"));
    EXPECT_TRUE(ignores(".git/HEAD"));
    EXPECT_TRUE(Ignore(dir.path()).rules.empty());
}

// The two files are not merged. Once ".ostrelignore" can be read, "*.log" from the other file has
// no effect.
TEST_F(RuleFileTest, OnlyOneFileIsRead) {
    dir.write(".gitignore", "*.log\n");
    dir.write(".ostrelignore", "*.tmp\n");
    EXPECT_TRUE(ignores("a.tmp"));
    EXPECT_FALSE(ignores("a.log"));
}

TEST_F(RuleFileTest, GitignoreWhenOstrelignoreCannotBeRead) {
    dir.write(".gitignore", "*.log\n");
    EXPECT_TRUE(ignores("a.log")) << "missing";
    // The bytes FF FE are not valid UTF-8. The whole file is then rejected, including the sound
    // first line, which is why "a.tmp" is not ignored below.
    dir.write(".ostrelignore", "*.tmp\n\xFF\xFE broken\n");
    EXPECT_TRUE(ignores("a.log")) << "not UTF-8";
    EXPECT_FALSE(ignores("a.tmp"));
    // The file has to go before a folder can take its name.
    ASSERT_TRUE(platform::files::removeTree(dir / ".ostrelignore"));
    dir.mkdir(".ostrelignore");
    EXPECT_TRUE(ignores("a.log")) << "a folder, not a file";
}

// Only the folder given to Ignore is searched for rule files. If those in "sub" were read, their
// "*" would cover "sub/a.c". A folder that does not exist gives no rules rather than an error.
TEST_F(RuleFileTest, NeitherFileOrSubfolderFilesMeansOnlyAlwaysNames) {
    dir.write("sub/.gitignore", "*\n");
    dir.write("sub/.ostrelignore", "*\n");
    EXPECT_FALSE(ignores("sub/a.c"));
    EXPECT_FALSE(ignores("a.c"));
    EXPECT_TRUE(ignores("sub/.DS_Store"));
    EXPECT_TRUE(Ignore(dir.path() + "/missing").rules.empty());
}

// A project's rule file is outside input: a line longer than any path could
// be is no rule, so a hostile one cannot make every question slow.
TEST_F(RuleFileTest, ALineLongerThanAnyRuleIsNoRule) {
    // Four characters of ".log" after maxRuleLength - 4 stars make exactly maxRuleLength, so the
    // limit itself is still allowed.
    const std::string longest = std::string(Ignore::maxRuleLength - 4, '*') + ".log";
    const std::string hostile = std::string(256 * 1024, '*') + "x";
    dir.write(".ostrelignore", hostile + "\n" + longest + "\n*.tmp\n");

    Ignore ignore(dir.path());

    // Three lines were written and two remain: the long one is skipped without ending the reading,
    // so the rules after it still count.
    ASSERT_EQ(ignore.rules.size(), 2u);
    EXPECT_EQ(ignore.rules[0].pattern, longest);
    EXPECT_EQ(ignore.rules[1].pattern, "*.tmp");
    EXPECT_TRUE(ignore.ignores("a.log", false));
    // The dropped line would have matched this name, its stars taking the "a" before the "x".
    EXPECT_FALSE(ignore.ignores("ax", false));
    // Rules changed after reading are honoured too.
    ignore.rules.pop_back();
    // Shows that ignores() works from the public `rules` at the time of the question.
    EXPECT_FALSE(ignore.ignores("a.tmp", false));
}

// Order matters because a later rule overrides an earlier one: "x/main.o" matches "*.o" and then
// "!main.o", so it is kept, while "x/a.o" matches only the first.
TEST_F(RuleFileTest, RulesKeepFileOrder) {
    dir.write(".ostrelignore", "# top\n*.o\n!main.o\n/dist/\n");
    Ignore ignore(dir.path());
    ASSERT_EQ(ignore.rules.size(), 3u);
    EXPECT_EQ(ignore.rules[0].pattern, "*.o");
    EXPECT_TRUE(ignore.rules[1].negate);
    EXPECT_TRUE(ignore.rules[2].anchored && ignore.rules[2].dirOnly);
    EXPECT_TRUE(ignore.ignores("x/a.o", false));
    EXPECT_FALSE(ignore.ignores("x/main.o", false));
    EXPECT_TRUE(ignore.ignores("dist", true));
    EXPECT_FALSE(ignore.ignores("dist", false));
}

}  // namespace
