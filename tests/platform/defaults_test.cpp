/*
 * Exercises a preferences store that keeps each domain in one JSON file, using real files in a
 * temporary folder. The tests change the store through its setters or put raw bytes in place of
 * its file, then compare what the getters return with what the file holds. Reads are layered:
 * command-line arguments win over an object's volatile values, and those win over the file. The
 * argument domain is static, shared by all objects in the process, so the fixture resets it around
 * each test. Later tests write from several threads and processes at once, and look up suites by
 * name.
 */
#include "platform/Defaults.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using nlohmann::json;

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    // Arguments left by one test would win over the file in the next. Setting an empty list also
    // counts as setting the domain explicitly, which keeps the test runner's own command line out
    // of the reads.
    void SetUp() override { Defaults::setArgumentDomain({}); }
    void TearDown() override { Defaults::setArgumentDomain({}); }

    // A file that cannot be read gives the same empty text as an empty file. When fileJson gets
    // that text, json::parse throws, so a test that expected a file fails there.
    std::string fileText() const {
        auto text = files::readFile(defaults.path());
        return text ? *text : std::string();
    }
    json fileJson() const { return json::parse(fileText()); }

    // Declared before the store because members are built in this order and the store's folder
    // comes from dir.path(). The "ostrel" folder inside it is not made here; the first write has
    // to make it.
    testing_support::TempDir dir{"oz-defaults-"};
    Defaults defaults{"com.ostrel.test", dir.path() + "/ostrel"};
};

TEST_F(DefaultsTest, AMissingFileReadsAsEmptyAndASetCreatesIt) {
    EXPECT_EQ(defaults.path(), dir.path() + "/ostrel/com.ostrel.test.json");
    // The reads come before the check that no file exists, so that check also shows that reading
    // creates nothing.
    EXPECT_EQ(defaults.snapshot(), json::object());
    EXPECT_FALSE(defaults.object("language"));
    EXPECT_FALSE(files::exists(defaults.path()));

    defaults.set("language", "ar");
    defaults.set("AppleLanguages", json::array({"ar"}));
    // In nlohmann's lists, pairs that start with a string become an object, while the inner {"ar"}
    // becomes an array of one string.
    EXPECT_EQ(fileJson(), (json{{"language", "ar"}, {"AppleLanguages", {"ar"}}}));

    // Another object over the same file (another process, in effect) sees it.
    Defaults other("com.ostrel.test", dir.path() + "/ostrel");
    EXPECT_EQ(other.string("language"), "ar");
    EXPECT_EQ(other.stringArray("AppleLanguages"), std::vector<std::string>{"ar"});

    struct stat info {};
    ASSERT_EQ(::stat(defaults.path().c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits. 0600 lets
    // the owner read and write and gives everyone else nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DefaultsTest, RemoveDropsOnlyThatKey) {
    defaults.set("a", 1);
    defaults.set("b", 2);
    defaults.remove("a");
    // Removing an unknown key must leave the other keys alone.
    defaults.remove("never-there");
    EXPECT_EQ(fileJson(), (json{{"b", 2}}));
    EXPECT_FALSE(defaults.object("a"));
}

// A JSON file holds only UTF-8 text; a value that is not (a Linux folder name
// can be any bytes) is refused instead of ending the program, and the file
// keeps what it had.
TEST_F(DefaultsTest, TextThatIsNotUtf8IsRefusedAndChangesNothing) {
    // In UTF-8 the byte E9 opens a sequence of three bytes. The text ends right after it, so the
    // sequence is cut short and the whole string is invalid.
    const std::string bad = "Archiv\xE9";
    struct Row {
        const char* name;
        std::string key;
        json value;
    };
    // The bad bytes sit at each place text can hide: a plain value, a list element, an object's
    // value, an object's key and the top-level key. A check of the top-level string alone would
    // pass the first row and miss the others.
    const std::vector<Row> rows = {
        {"plain text", "destination", bad},
        {"inside a list", "AppleLanguages", json::array({"en", bad})},
        {"inside an object", "window", json{{"title", bad}}},
        {"as an object's key", "window", json{{bad, 1}}},
        {"as the key", bad, "x"},
    };
    ASSERT_TRUE(defaults.set("kept", "yes"));
    // Compares the exact bytes, not the parsed values, so even a rewrite with the same content in
    // another layout would show. The key "kept" is set first so that there is something to lose.
    const std::string before = fileText();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(defaults.set(row.key, row.value));
        EXPECT_EQ(fileText(), before);
    }
    // The same word in valid UTF-8 is accepted by the same object, so earlier refusals do not
    // block later writes.
    EXPECT_TRUE(defaults.set("destination", "Archiv\u00E9"));
    EXPECT_EQ(defaults.string("destination"), "Archiv\u00E9");
}

TEST_F(DefaultsTest, ReadingAKeyThatIsNotThereWritesNothing) {
    // With nothing to drop there is nothing to write, so not even an empty object is put on disk.
    defaults.remove("a");
    EXPECT_FALSE(files::exists(defaults.path()));
}

// One stored value with the result expected from each getter. An empty string column means the
// value is not text; the other columns hold the fallback when the value does not convert.
struct TypedCase {
    json stored;
    std::optional<std::string> string;
    bool boolean;
    std::int64_t integer;
    double real;
};

TEST_F(DefaultsTest, TypedGettersConvertWhatMakesSenseAndFallBackOtherwise) {
    // The fallbacks are true, -7 and -7.5. A fallback of -7 is easy to spot because no row stores
    // it, but a boolean of true may be either converted or fallen back, so the false rows carry
    // the proof there. 2.9 is cut to 2. 18446744073709551615 and 1e300 do not fit a signed 64-bit
    // integer, so integer gives -7 while real still returns them as doubles.
    const TypedCase cases[] = {
        {"hello", "hello", /*fallback*/ true, -7, -7.5},
        {"yes", "yes", true, -7, -7.5},
        {"NO", "NO", false, -7, -7.5},
        {true, std::nullopt, true, 1, 1},
        {false, std::nullopt, false, 0, 0},
        {3, std::nullopt, true, 3, 3},
        {0, std::nullopt, false, 0, 0},
        {-12, std::nullopt, true, -12, -12},
        {2.9, std::nullopt, true, 2, 2.9},
        {json(18446744073709551615ull), std::nullopt, true, -7, 18446744073709551615.0},
        {1e300, std::nullopt, true, -7, 1e300},
        {json::array({"a"}), std::nullopt, true, -7, -7.5},
        {json::object(), std::nullopt, true, -7, -7.5},
        {nullptr, std::nullopt, true, -7, -7.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // One key is reused, so each value also replaces one that is often of another type.
        defaults.set("k", c.stored);
        EXPECT_EQ(defaults.string("k"), c.string);
        EXPECT_EQ(defaults.boolean("k", true), c.boolean);
        EXPECT_EQ(defaults.integer("k", -7), c.integer);
        EXPECT_DOUBLE_EQ(defaults.real("k", -7.5), c.real);
    }
    // Without a fallback argument an absent boolean reads as false.
    EXPECT_FALSE(defaults.boolean("absent"));
    EXPECT_EQ(defaults.integer("absent", 42), 42);
}

TEST_F(DefaultsTest, StringArrayNeedsEveryElementToBeAString) {
    // One number among the strings refuses the whole list; the getter does not return just the
    // elements that fit.
    defaults.set("list", json::array({"a", 1}));
    EXPECT_FALSE(defaults.stringArray("list"));
    defaults.set("list", json::array());
    // An empty list is a present value, distinct from the empty optional that stands for "no
    // list".
    EXPECT_EQ(defaults.stringArray("list"), std::vector<std::string>{});
    defaults.set("list", "a");
    // A lone string is not turned into a list of one.
    EXPECT_FALSE(defaults.stringArray("list"));
}

// ---- Damaged files ------------------------------------------------------------

TEST_F(DefaultsTest, ACorruptFileReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
    // The text stops before its closing brace. The language entry is complete, yet the reads below
    // must not salvage it.
    const std::string damaged = "{\"language\": \"ar\", \"bytesFreed\": 12";
    dir.write("ostrel/com.ostrel.test.json", damaged);

    EXPECT_EQ(defaults.snapshot(), json::object());
    EXPECT_FALSE(defaults.object("language"));
    defaults.remove("language");  // changes nothing: the damaged file stays as it is
    EXPECT_EQ(fileText(), damaged);

    ::testing::internal::CaptureStderr();
    defaults.set("appearance", "dark");
    std::string said = ::testing::internal::GetCapturedStderr();

    // The write started from an empty object, so neither key of the damaged text is carried over.
    EXPECT_EQ(fileJson(), (json{{"appearance", "dark"}}));
    auto aside = files::readFile(defaults.path() + ".corrupt");
    ASSERT_TRUE(aside.ok());
    EXPECT_EQ(*aside, damaged);
    EXPECT_NE(said.find(defaults.path() + ".corrupt"), std::string::npos) << said;
    // One newline means the move was told in a single line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // The fresh file is sound: the next write keeps its keys and moves nothing.
    ::testing::internal::CaptureStderr();
    defaults.set("bytesFreed", 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fileJson(), (json{{"appearance", "dark"}, {"bytesFreed", 5}}));
}

TEST_F(DefaultsTest, ALaterCorruptFileNeverReplacesAnEarlierOneKeptAside) {
    const std::string shapes[] = {"not json", "[1, 2, 3]", ""};  // the last two: JSON, but not an object
    for (const auto& damaged : shapes) {
        // Overwrites the sound file the previous pass left, so each set meets damage again and
        // needs another free name beside the file.
        dir.write("ostrel/com.ostrel.test.json", damaged);
        ::testing::internal::CaptureStderr();
        defaults.set("k", damaged);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fileJson(), (json{{"k", damaged}}));
    }
    // The names count up in the order the damage was met: .corrupt, then .corrupt.1, then
    // .corrupt.2.
    EXPECT_EQ(files::readFile(defaults.path() + ".corrupt").valueOr("?"), "not json");
    EXPECT_EQ(files::readFile(defaults.path() + ".corrupt.1").valueOr("?"), "[1, 2, 3]");
    // The "?" would stand for a file that is not there, which tells it apart from an empty file
    // kept aside.
    EXPECT_EQ(files::readFile(defaults.path() + ".corrupt.2").valueOr("?"), "");
}

TEST_F(DefaultsTest, WhatCannotBeReadIsNeverReplaced) {
    // A folder where the file should be reads like a file we may not read
    // (which root could read anyway): the write is refused, not forced.
    std::string kept = dir.write("ostrel/com.ostrel.test.json/kept", "x");
    ::testing::internal::CaptureStderr();
    defaults.set("other", 1);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(defaults.path()), std::string::npos) << said;
    // A folder could have been renamed aside like a damaged file, so both its place and its
    // content are checked, along with the absence of a .corrupt name.
    EXPECT_TRUE(files::isDirectory(defaults.path()));
    EXPECT_TRUE(files::exists(kept));
    EXPECT_FALSE(files::exists(defaults.path() + ".corrupt"));
    // For readers this looks the same as a missing file; only a write has to tell the two apart.
    EXPECT_EQ(defaults.snapshot(), json::object());
}

// ---- Several writers ------------------------------------------------------------

constexpr int kWriters = 4;
// Four writers with 40 keys each must leave 160 keys.
constexpr int kKeysEach = 40;

// The writer's number is part of the key, as in "w2-17", so no two writers touch the same one. A
// key missing at the end therefore means that one writer rewrote the file from a copy read before
// another's change.
void writeKeys(const std::string& folder, int writer) {
    Defaults own("com.ostrel.test", folder);  // its own object, as another process would have
    for (int i = 0; i < kKeysEach; ++i)
        own.set("w" + std::to_string(writer) + "-" + std::to_string(i), i);
}

// The count catches extra keys and the loop catches missing or wrong ones. The default of -1 is
// never stored, since the values run from 0 to 39.
void expectEveryKey(const json& values) {
    EXPECT_EQ(values.size(), size_t(kWriters * kKeysEach));
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kKeysEach; ++i)
            EXPECT_EQ(values.value("w" + std::to_string(w) + "-" + std::to_string(i), -1), i) << w << "/" << i;
}

TEST_F(DefaultsTest, ThreadsSettingDifferentKeysKeepThemAll) {
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) threads.emplace_back(writeKeys, dir.path() + "/ostrel", w);
    // All writers must be done before the file is read, and destroying a thread that is still
    // joinable would end the program.
    for (auto& t : threads) t.join();
    expectEveryKey(fileJson());
}

TEST_F(DefaultsTest, ProcessesSettingDifferentKeysKeepThemAll) {
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it neither goes on with the other tests nor runs the
        // destructors of the fixture, which the parent still uses.
        if (pid == 0) {
            writeKeys(dir.path() + "/ostrel", w);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code means something only if the child ended by itself, so a child killed by a
        // signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectEveryKey(fileJson());
}

// ---- The argument and volatile domains ----------------------------------------------

TEST_F(DefaultsTest, ArgumentsWinOverTheFileAndParseAsJsonWhenTheyCan) {
    // The stored values differ from the arguments that follow, so each read shows which source it
    // came from.
    defaults.set("flag", false);
    defaults.set("n", 1);
    defaults.set("name", "from the file");
    // A name with one dash takes the next argument as its value. "true" and "3" parse as a JSON
    // boolean and number; hello is not JSON and stays text.
    Defaults::setArgumentDomain({"/usr/bin/ostrel-zoru", "--demo", "-flag", "true", "-n", "3", "-name", "hello",
                                 "-AppleLanguages", "[\"ar\"]", "-quoted", "\"7\"", "-3", "x", "-last"});
    EXPECT_TRUE(defaults.boolean("flag"));
    EXPECT_EQ(defaults.integer("n"), 3);
    EXPECT_EQ(defaults.string("name"), "hello");
    EXPECT_EQ(defaults.stringArray("AppleLanguages"), std::vector<std::string>{"ar"});
    // The inner quotes make this a JSON string. A bare 7 would be a number, for which string
    // returns nothing.
    EXPECT_EQ(defaults.string("quoted"), "7");
    // A name with two dashes makes no pair, under either spelling. If it did, it would also
    // swallow "-flag" as its value.
    EXPECT_FALSE(defaults.object("-demo"));
    EXPECT_FALSE(defaults.object("demo"));
    EXPECT_FALSE(defaults.object("3"));
    EXPECT_FALSE(defaults.object("last"));  // no value follows it

    // Writing still reaches the file, yet the command line keeps winning reads.
    defaults.set("n", 9);
    EXPECT_EQ(fileJson()["n"], 9);
    EXPECT_EQ(defaults.integer("n"), 3);
    // The file itself never learns the argument values.
    EXPECT_EQ(defaults.snapshot()["flag"], false);

    // They hold for every domain, not only one object.
    Defaults other("com.ostrel.other", dir.path());
    // This domain has no file of its own, so the 3 can come only from the shared arguments.
    EXPECT_EQ(other.integer("n"), 3);
}

TEST_F(DefaultsTest, VolatileValuesAreReadButNeverWritten) {
    defaults.set("AppleTextDirection", false);
    defaults.setVolatile("AppleTextDirection", true);
    defaults.setVolatile("NSForceRightToLeftWritingDirection", true);
    EXPECT_TRUE(defaults.boolean("AppleTextDirection"));
    EXPECT_TRUE(defaults.boolean("NSForceRightToLeftWritingDirection"));

    defaults.set("other", 1);  // a rewrite of the file must not pick them up
    EXPECT_EQ(fileJson(), (json{{"AppleTextDirection", false}, {"other", 1}}));
    // A snapshot shows the file's values alone, without the volatile layer on top.
    EXPECT_EQ(defaults.snapshot(), fileJson());

    // Only this object, only this process.
    Defaults fresh("com.ostrel.test", dir.path() + "/ostrel");
    // The fallback is the opposite of the stored false, so this passes only if the stored value
    // was found.
    EXPECT_FALSE(fresh.boolean("AppleTextDirection", true));
    EXPECT_FALSE(fresh.object("NSForceRightToLeftWritingDirection"));

    defaults.removeVolatile("AppleTextDirection");
    EXPECT_FALSE(defaults.boolean("AppleTextDirection", true));  // the file's value again
}

TEST_F(DefaultsTest, ArgumentsWinOverVolatileValues) {
    defaults.setVolatile("AppleTextDirection", false);
    // YES is not JSON, so it is kept as text and the boolean getter converts it.
    Defaults::setArgumentDomain({"-AppleTextDirection", "YES"});
    EXPECT_TRUE(defaults.boolean("AppleTextDirection"));
}

// The order cannot be swapped: the captured command line is consulted only until the argument
// domain is set explicitly. Both reads are combined into one result because the caller can hand
// back just an exit code.
bool capturedThenExplicitArgumentsAreRead() {
    testing_support::TempDir dir;
    const char* argv[] = {"ostrel-zoru", "-appearance", "dark"};
    places::captureArguments(3, argv);
    Defaults defaults("d", dir.path());
    bool captured = defaults.string("appearance") == "dark";
    Defaults::setArgumentDomain({"-appearance", "light"});
    bool replaced = defaults.string("appearance") == "light";
    return captured && replaced;
}

// std::exit runs no destructors of the frames it leaves: the folder is
// removed first, by returning.
[[noreturn]] void readCapturedThenExplicitArguments() { std::exit(capturedThenExplicitArgumentsAreRead() ? 0 : 1); }

TEST(DefaultsArguments, WithoutAnExplicitArgumentDomainTheCapturedCommandLineIsUsed) {
    // In a fresh process: once set explicitly, the argument domain stays explicit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program anew for this statement, so the child starts with
    // an argument domain that no earlier test has set.
    EXPECT_EXIT(readCapturedThenExplicitArguments(), ::testing::ExitedWithCode(0), "");
}

// ---- Standard domain and suites ---------------------------------------------------------

TEST(DefaultsDomains, StandardAndSuitesLiveInTheDefaultsFolder) {
    testing_support::FakeHome home;
    const std::string folder = home.path() + "/.config/ostrel/";
    // The process id keeps the name apart from other runs. Asking again with the same name returns
    // the same object, as the address check below shows.
    Defaults& shared = Defaults::suite("com.ostrel.shared.test-" + std::to_string(::getpid()));
    EXPECT_EQ(shared.path(), folder + "com.ostrel.shared.test-" + std::to_string(::getpid()) + ".json");
    EXPECT_EQ(&shared, &Defaults::suite("com.ostrel.shared.test-" + std::to_string(::getpid())));
    EXPECT_EQ(files::lastComponent(Defaults::standard().path()), "com.ostrel.zoru.json");
    EXPECT_EQ(files::lastComponent(files::parent(Defaults::standard().path())), "ostrel");

    shared.set("language", "en");  // the folder is made on the first write
    EXPECT_EQ(Defaults::suite("com.ostrel.shared.test-" + std::to_string(::getpid())).string("language"), "en");
}

TEST(DefaultsDomains, ASuiteNameIsNeverAPath) {
    // The suite name becomes the file's name with ".json" added, so "../escape" would climb out of
    // the defaults folder and "a/b" would land in a folder below it. Such names are refused by
    // throwing.
    for (const std::string bad : {"", ".", "..", "../escape", "a/b"})
        EXPECT_THROW(Defaults::suite(bad), std::invalid_argument) << bad;
}

}  // namespace
