// The driver's pieces that need no tool: where the tool is looked for, the
// environment a harness hands on, the standard-error collector, the readers
// of the JSON answers and the progress fractions.
#include "git/OstrelGit.h"

#include "language/L.h"
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using OstrelGit::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Finding the tool ---------------------------------------------------------

class FindingTheTool : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the tests never share this folder or the
    // files written into it.
    testing_support::TempDir temp{"oz-versions-find-"};

    // Writes a stub named ostrel-git and sets its mode with chmod, so the executable bit depends
    // on the argument and not on how the file was created. It checks with EXPECT because ASSERT
    // can't be used in a function that returns a value.
    std::string tool(const std::string& folder, mode_t mode = 0755) {
        std::string path = temp.write(folder + "/ostrel-git", "#!/bin/sh\n");
        EXPECT_EQ(0, ::chmod(path.c_str(), mode));
        return path;
    }
};

TEST_F(FindingTheTool, TakesTheFirstExecutableInOrder) {
    const std::string own = tool("bin");
    const std::string onPath = tool("path-b");
    const std::string setting = tool("dev");
    // This folder exists but holds no tool, so the first PATH entry is a miss the search has to
    // step over.
    temp.mkdir("path-a");
    const std::string unusable = tool("path-plain", 0644);
    // Five entries: a folder without the tool, a relative name, a folder whose tool has mode 0644,
    // an empty entry, and the one folder that can answer. The second row finds path-b only if the
    // search passes the four before it.
    const std::string path = temp / "path-a" + ":relative:" + temp / "path-plain" + "::" + temp / "path-b";

    // Places is filled in search order: the folder of the app's program, a PATH string, then the
    // setting. The first two name folders to look in, while the setting is the path of the tool
    // itself.
    struct Row {
        const char* name;
        OstrelGit::Places places;
        std::optional<std::string> found;
    };
    const Row rows[] = {
        {"beside the app's program first", {temp / "bin", path, setting}, own},
        {"then on PATH, skipping what is not executable", {temp / "none", path, setting}, onPath},
        {"the setting last", {temp / "none", temp / "path-a", setting}, setting},
        {"relative PATH entries are never searched", {"", "path-b", ""}, std::nullopt},
        {"a setting naming a plain file is no tool", {"", "", unusable}, std::nullopt},
        {"nothing anywhere", {temp / "none", "", ""}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.found, OstrelGit::findTool(row.places));
    }
}

// Three stages on one folder: it doesn't exist, it has .ostrel with another file in it, then it
// has state.json. That file is empty here, so its presence decides and its content is not needed.
TEST_F(FindingTheTool, AFolderIsAProjectWhenItHoldsTheStateFile) {
    EXPECT_FALSE(OstrelGit::isProject(temp / "p"));
    temp.write("p/.ostrel/index.json", "{}");
    EXPECT_FALSE(OstrelGit::isProject(temp / "p"));
    temp.write("p/.ostrel/state.json", "");
    EXPECT_TRUE(OstrelGit::isProject(temp / "p"));
}

// ---- The harness's environment ---------------------------------------------------

TEST(TestStore, HandsOnTheGrantAndItsCompanionsOnlyWithAGrant) {
    using Variables = std::map<std::string, std::string>;
    // Wraps a map as a lookup that behaves like getenv, with null for a variable that isn't set.
    // The map is moved into the inner lambda because the c_str() pointers it returns stay valid
    // only while that map lives.
    auto from = [](Variables given) {
        return OstrelGit::testStore([given = std::move(given)](const char* name) -> const char* {
            auto found = given.find(name);
            return found == given.end() ? nullptr : found->second.c_str();
        });
    };
    // Without a grant nothing is handed on, even though both of these variables are set.
    EXPECT_THAT(from({{"OSTREL_GIT_TOOL_HOME", "/h"}, {"OSTREL_AUTHOR", "Ana"}}), IsEmpty());
    EXPECT_EQ(from({{"OSTREL_GIT_GRANT", "/g.json"}}), (Variables{{"OSTREL_GIT_GRANT", "/g.json"}}));
    // With a grant, OSTREL_GIT_TOOL_HOME comes out under the name HOME, the cache variable is left
    // out, and the other four keep their names.
    EXPECT_EQ(from({{"OSTREL_GIT_GRANT", "/g.json"},
                    {"OSTREL_TRASH_FOLDER", "/t"},
                    {"OSTREL_AUTHOR", "Ana"},
                    {"OSTREL_EMAIL", "a@x"},
                    {"OSTREL_GIT_TOOL_HOME", "/h"},
                    {"OSTREL_GIT_CACHE", "/c"}}),
              (Variables{{"OSTREL_GIT_GRANT", "/g.json"},
                         {"OSTREL_TRASH_FOLDER", "/t"},
                         {"OSTREL_AUTHOR", "Ana"},
                         {"OSTREL_EMAIL", "a@x"},
                         {"HOME", "/h"}}));
}

// ---- Standard error, line by line ----------------------------------------------

TEST(Heard, FinishesLinesAcrossChunksAndDropsThePrefixAndBlankLines) {
    OstrelGit::Heard heard;
    // The chunk stops inside a word with no newline, so add() returns nothing and holds the piece
    // until the rest arrives.
    EXPECT_THAT(heard.add("ostrel: Reading the fo"), IsEmpty());
    // The prefix goes only from the very start of a line, and only once: the indented line keeps
    // its own, and the doubled one loses just the first.
    EXPECT_THAT(heard.add("lder\n\n   \t\nostrel: Packing 2 pieces\n  ostrel: kept as said\nostrel: ostrel: twice\n"),
                ElementsAre("Reading the folder", "Packing 2 pieces", "  ostrel: kept as said", "ostrel: twice"));
    EXPECT_THAT(heard.add("ostrel: This project isn't in your Vault any more."), IsEmpty());
    // The last line never got its newline, so finish() has to close it. It then counts as said:
    // four lines from the second chunk and this one make five.
    EXPECT_EQ("This project isn't in your Vault any more.", heard.finish());
    EXPECT_EQ(5u, heard.said().size());
}

TEST(Heard, KeepsACharacterSplitBetweenTwoReadsWhole) {
    OstrelGit::Heard heard;
    const std::string line = "ostrel: Sending 1 KB to \xD8\xB3\xD9\x8A\n";  // Arabic letters, two bytes each
    // The prefix and the ASCII text take 24 bytes, so a cut at 25 leaves the first byte of a
    // two-byte letter in this chunk and its second byte in the next. Repairing UTF-8 chunk by
    // chunk would spoil both halves; it has to wait for the whole line.
    EXPECT_THAT(heard.add(line.substr(0, 25)), IsEmpty());
    EXPECT_THAT(heard.add(line.substr(25)), ElementsAre("Sending 1 KB to \xD8\xB3\xD9\x8A"));
    // The byte FF can't occur in UTF-8, so it is replaced by U+FFFD, written here as its three
    // bytes, and the rest of the line survives.
    EXPECT_THAT(heard.add("bad \xFF byte\n"), ElementsAre("bad \xEF\xBF\xBD byte"));
}

TEST(Heard, SaysNothingWhenOnlyBlankLinesCame) {
    OstrelGit::Heard heard;
    EXPECT_THAT(heard.add("\n \n"), IsEmpty());
    (void)heard.add("  ");
    // The two spaces left without a newline are blank too, so finish() gives an empty string and
    // not the spaces.
    EXPECT_EQ("", heard.finish());
}

// ---- Failures ------------------------------------------------------------------------

TEST(Failures, TellComingSoonAndNotConnectedApart) {
    // Both questions are asked of each message, so a row also proves that the other answer stays
    // false. Letter case doesn't matter for coming soon. A message about a project, not this
    // computer, doesn't count as not connected, and the last row is neither.
    const struct {
        const char* message;
        bool comingSoon;
        bool notConnected;
    } rows[] = {
        {"Versions in Ostrel Zoru are coming soon.", true, false},
        {"VERSIONS ARE COMING SOON", true, false},
        {"This computer isn't connected to your Ostrel Vault yet. Open Ostrel Vault, unlock it.", false, true},
        {"This project ISN'T CONNECTED", false, false},
        {"This project isn't in your Vault any more.", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(row.comingSoon, OstrelGit::isComingSoon(platform::fail(row.message)));
        EXPECT_EQ(row.notConnected, OstrelGit::isNotConnected(platform::fail(row.message)));
    }
}

// ---- Reading answers -------------------------------------------------------------------

TEST(Answers, AVersionTakesEachFieldOnlyInItsKind) {
    // Longer than the ten characters a missing short is cut to, so the cut shows; the 6-character
    // id below is used whole.
    const std::string id64(64, 'a');
    // The expected values list id, short, message, time, author, changed, removed, parents and,
    // last, the count of added files, which most rows leave at its default. Only the id is
    // required: a field that is missing or of the wrong kind falls back without spoiling the
    // others. Inside parents the number 7 is skipped while p0 and p1 keep their order, and the
    // unknown key tree is ignored.
    const struct {
        const char* name;
        Json object;
        std::optional<OstrelGit::Version> read;
    } rows[] = {
        {"no id: no version", Json{{"short", "abc"}, {"message", "m"}}, std::nullopt},
        {"an id that is no text: no version", Json{{"id", 12}}, std::nullopt},
        {"a 64-character id without short",
         Json{{"id", id64}},
         OstrelGit::Version{id64, std::string(10, 'a'), "", std::nullopt, "", 0, 0, {}}},
        {"a 6-character id without short", Json{{"id", "abcdef"}},
         OstrelGit::Version{"abcdef", "abcdef", "", std::nullopt, "", 0, 0, {}}},
        {"every field",
         Json{{"id", "v1"}, {"short", "v"}, {"message", "First"}, {"author", {{"name", "Ana"}, {"email", "a@x"}}},
              {"time", "2026-03-01T10:20:30Z"}, {"changed", 3}, {"removed", 1}, {"parents", {"p0", 7, "p1"}},
              {"tree", "t"}},
         OstrelGit::Version{"v1", "v", "First", platform::parseISO8601("2026-03-01T10:20:30Z"), "Ana", 3, 1,
                            {"p0", "p1"}}},
        {"the files new in it",
         Json{{"id", "v1"}, {"changed", 3}, {"removed", 1}, {"added", 2}},
         OstrelGit::Version{"v1", "v1", "", std::nullopt, "", 3, 1, {}, 2}},
        {"fields of other kinds and nulls give defaults",
         Json{{"id", "v1"}, {"short", nullptr}, {"message", 5}, {"author", "Ana"}, {"time", 12},
              {"changed", "3"}, {"removed", nullptr}, {"parents", "p0"}},
         OstrelGit::Version{"v1", "v1", "", std::nullopt, "", 0, 0, {}}},
        {"a time with fractional seconds is no time",
         Json{{"id", "v1"}, {"time", "2026-03-01T10:20:30.5Z"}},
         OstrelGit::Version{"v1", "v1", "", std::nullopt, "", 0, 0, {}}},
        {"a date alone is no time", Json{{"id", "v1"}, {"time", "2026-03-01"}},
         OstrelGit::Version{"v1", "v1", "", std::nullopt, "", 0, 0, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read, OstrelGit::version(row.object));
    }
}

TEST(Answers, ChangesKeepOrderSkipEntriesWithoutAPathAndTellNewFiles) {
    // Five entries give three changes: the one without a path and the bare string are passed over.
    // The size 4.0 is a float with a whole value and reads as 4, and a null before counts the same
    // as a missing one.
    const Json value = Json::parse(R"([{"path": "a", "size": 12, "before": "x1"},
                                       {"size": 3},
                                       {"path": "b", "size": 4.0, "before": null},
                                       {"path": "c"},
                                       "stray"])");
    const auto read = OstrelGit::changes(value);
    ASSERT_EQ(3u, read.size());
    EXPECT_EQ((OstrelGit::Change{"a", 12, std::string("x1")}), read[0]);
    // A change is new when it has no before, which is why a, with x1, is not and b is.
    EXPECT_FALSE(read[0].isNew());
    EXPECT_EQ((OstrelGit::Change{"b", 4, std::nullopt}), read[1]);
    EXPECT_TRUE(read[1].isNew());
    EXPECT_EQ((OstrelGit::Change{"c", 0, std::nullopt}), read[2]);
    // An object where a list belongs gives no changes, not a failure.
    EXPECT_THAT(OstrelGit::changes(Json::object()), IsEmpty());
}

// A size is a count of bytes: what no 64-bit count can be is refused (the
// size stays unknown) instead of being cast, which for a float past the range
// is undefined.
TEST(Answers, ASizeOutsideTheRangeOfACountIsRefused) {
    // The size is kept as JSON text so that the parser chooses the number's kind; a C++ literal
    // would already have fixed it.
    struct Row {
        const char* size;
        std::int64_t read;
    };
    // The largest count is 2^63 - 1. One more must read as 0, not wrap to a negative number. The
    // float 9223372036854775808.0 is exactly 2^63, the value INT64_MAX rounds to as a double, so a
    // plain "not greater than INT64_MAX" check in doubles would let it through. 9.2e18 still fits
    // and 9.3e18 doesn't; 2.5 is no whole number, and quoted digits are text.
    const Row rows[] = {
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},
        {"18446744073709551615", 0},
        {"-1", 0},
        {"1e300", 0},
        {"-1e300", 0},
        {"9.3e18", 0},
        {"9223372036854775808.0", 0},
        {"9.2e18", 9200000000000000000},
        {"2.5", 0},
        {"-0.0", 0},
        {"1024.0", 1024},
        {"\"12\"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const auto read = OstrelGit::changes(Json::parse(std::string(R"([{"path": "a", "size": )") + row.size + "}]"));
        // A refused size doesn't drop its entry: the change is still listed, with size 0.
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(row.read, read[0].size);
    }
}

TEST(Answers, ObjectsAndEntriesRefuseWhatIsNotTheirShape) {
    EXPECT_TRUE(OstrelGit::object(R"({"a": 1})"));
    const std::string unreadable = "Versions answered in a way Zoru couldn't read. Nothing was changed.";
    // An array, broken JSON, no bytes at all and a bare string end in the same message, so the
    // reader can't tell a parse error from a wrong shape.
    for (const char* bytes : {"[1]", "not json", "", "\"text\""}) {
        SCOPED_TRACE(bytes);
        auto read = OstrelGit::object(bytes);
        ASSERT_FALSE(read);
        EXPECT_EQ(unreadable, read.error().message);
    }
    // A single object is taken as a list of one, so callers handle one shape. An empty array is a
    // success with nothing in it.
    auto one = OstrelGit::entries(R"({"project": "p"})");
    ASSERT_TRUE(one);
    EXPECT_EQ(1u, one->size());
    auto none = OstrelGit::entries("[]");
    ASSERT_TRUE(none);
    EXPECT_THAT(*none, IsEmpty());
    // One element that is no object refuses the whole answer, unlike changes(), which skips stray
    // entries.
    for (const char* bytes : {R"([{"a": 1}, 2])", "7", "oops"}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(OstrelGit::entries(bytes));
    }
}

TEST(Answers, AReportSumsItsEntriesAndKeepsEachKeptNameOnce) {
    const Json entry = {{"repository", "ana/web"}, {"project", "web"}, {"folder", "/f/web"}, {"versions", 3},
                        {"branches", 2}, {"tags", 1}, {"files", 5}, {"skipped", {"vendor/lib"}},
                        {"kept", {"issues", "releases"}}};
    EXPECT_EQ(OstrelGit::report({entry}),
              (OstrelGit::Report{{"ana/web"}, 3, 2, 1, 5, {"vendor/lib"}, {"issues", "releases"}, {"/f/web"}}));
    // The same entry twice doubles the counts: 3 versions become 6, 5 files become 10.
    // Repositories, skipped paths and folders are appended with their repeats, while issues and
    // releases appear once each.
    EXPECT_EQ(OstrelGit::report({entry, entry}),
              (OstrelGit::Report{{"ana/web", "ana/web"}, 6, 4, 2, 10, {"vendor/lib", "vendor/lib"},
                                 {"issues", "releases"}, {"/f/web", "/f/web"}}));
    // The first present key names the entry, even when its value is no text.
    EXPECT_THAT(OstrelGit::report({Json{{"repository", 7}, {"name", "n"}}}).repositories, IsEmpty());
    // With no repository key, name gives the entry its name, and the counts that are missing add
    // nothing.
    EXPECT_THAT(OstrelGit::report({Json{{"name", "ana/api"}, {"private", true}}}).repositories,
                ElementsAre("ana/api"));
    EXPECT_EQ(OstrelGit::report({}), OstrelGit::Report{});
}

// ---- Progress lines -------------------------------------------------------------------

TEST(Progress, ReadSplitsAtTheFirstBlank) {
    EXPECT_EQ(std::make_pair(std::string("Sending"), std::string("3 MB to your Vault")),
              OstrelGit::read("Sending 3 MB to your Vault"));
    // Leading blanks are skipped before the split. A line of nothing but blanks has no word to
    // find and comes back whole as the first part.
    EXPECT_EQ(std::make_pair(std::string("Reading"), std::string("")), OstrelGit::read("  Reading"));
    EXPECT_EQ(std::make_pair(std::string("   "), std::string("")), OstrelGit::read("   "));
    EXPECT_EQ(std::make_pair(std::string(""), std::string("")), OstrelGit::read(""));
}

TEST(Progress, OnlyTheToolsStepsMoveTheBar) {
    // An empty share means the line is no step, which differs from a share of zero. Capitals
    // count, and so does more than the first word: "The folder is now at" ends the bar, while "The
    // current folder" leaves it alone.
    const struct {
        const char* line;
        std::optional<double> share;
    } rows[] = {
        {"Reading the folder", 0.1},
        {"Fetching 2 MB from your Vault", 0.2},
        {"Importing", 0.2},
        {"Packing 3 pieces", 0.35},
        {"Locking 4 MB", 0.55},
        {"Sending 4 MB to your Vault", 0.75},
        {"Writing 2 files", 0.9},
        {"Kept 3 issues from GitHub", 0.95},
        {"Saved 1234567890 on main", 1.0},
        {"The folder is now at 1234567890: First", 1.0},
        // Not steps: the bar stays where it is.
        {"importing", std::nullopt},
        {"Saving what's here first", std::nullopt},
        {"Nothing new to send", std::nullopt},
        {"The current folder can't be read: it's gone.", std::nullopt},
        {"This project isn't in your Vault any more.", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // The shares are compared exactly, so changing a step's value in fraction() means changing
        // its row here.
        EXPECT_EQ(row.share, OstrelGit::fraction(row.line));
    }
}

}  // namespace
