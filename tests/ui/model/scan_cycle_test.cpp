/*
 * Checks the texts, progress fractions, delay and folder lists around a scan, then the queue of
 * callbacks that waits for a scan to end. The fixture sets English for each test, and a test that
 * needs Arabic puts a second scoped language over it. Most cases pass plain values and compare the
 * result; the last one writes a small tree in a fake home and runs Scan::run over overlapping
 * roots, because there the scan itself has to drop the repeats.
 */
#include "ui/model/ScanCycle.h"

#include "language/L.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace std::chrono_literals;

class ScanCycleTest : public ::testing::Test {
protected:
    L::ScopedLanguageForTesting en{false};
};

TEST_F(ScanCycleTest, NameLineShowsFiveRootsThenHowManyMore) {
    // The slash after c must not leave an empty name: the line still reads "c". Seven roots less
    // the five shown gives "2 more".
    std::vector<std::string> seven{"/h/a", "/h/b", "/h/c/", "/h/d", "/h/e", "/h/f", "/h/g"};
    EXPECT_EQ(ScanCycle::nameLine(seven), "a · b · c · d · e and 2 more");
    EXPECT_EQ(ScanCycle::nameLine({"/h/a"}), "a");
    // The start sits just under the 0.04 of the first project found, so the fraction does not step
    // back when the first answer arrives.
    EXPECT_EQ(ScanCycle::starting(seven).fraction, 0.03);
}

TEST_F(ScanCycleTest, StepsMoveTheFractionAndTheTexts) {
    auto found = ScanCycle::progress(Scan::Found{"app", 1});
    EXPECT_EQ(found.count, "Found 1 project");
    EXPECT_EQ(found.name, "app");
    EXPECT_DOUBLE_EQ(found.fraction, 0.04);
    // Finding projects takes the fraction as far as 0.4 here, and reading them covers the rest: 5
    // of 10 is 0.4 + 0.6 * 0.5 = 0.7, and the last project read gives 1.0.
    EXPECT_DOUBLE_EQ(ScanCycle::progress(Scan::Found{"x", 60}).fraction, 0.4);
    EXPECT_EQ(ScanCycle::progress(Scan::Found{"x", 3}).count, "Found 3 projects");
    auto reading = ScanCycle::progress(Scan::Reading{"app", 5, 10});
    EXPECT_EQ(reading.count, "Checking 5 of 10");
    EXPECT_DOUBLE_EQ(reading.fraction, 0.7);
    EXPECT_DOUBLE_EQ(ScanCycle::progress(Scan::Reading{"a", 1, 0}).fraction, 1.0);  // a total below 2 counts as 1
    EXPECT_DOUBLE_EQ(ScanCycle::progress(Scan::Reading{"a", 1, 1}).fraction, 1.0);
    EXPECT_EQ(ScanCycle::checking(1), "Checking 1 project");
    EXPECT_EQ(ScanCycle::checked(4), "4 projects checked");
    // This scope lies over the fixture's English until the test ends. Arabic puts a count of two
    // into the noun itself, so no digit is expected.
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(ScanCycle::progress(Scan::Found{"x", 2}).count, "عُثر على مشروعان");
}

TEST_F(ScanCycleTest, SentencesKeepNamesAsTheyAreAndGiveCountsTheLanguagesDigits) {
    // The digit in "shop 2" is there to catch a conversion that runs over the whole sentence: in
    // Arabic the name keeps its 2 while the count beside it becomes ٢.
    const std::vector<std::string> seven{"/h/shop 2", "/h/b", "/h/c", "/h/d", "/h/e", "/h/f", "/h/g"};
    const auto isolated = [](const std::string& name) { return "\u2068" + name + "\u2069"; };
    struct Row {
        const char* name;
        bool arabic;
        // A function and not a finished string, because the text must be made after the row's
        // language is set. A string would keep the language in force when the table was built.
        std::function<std::string()> said;
        std::string expected;
    };
    const auto names = [&] { return ScanCycle::nameLine(seven); };
    const auto reading = [] { return ScanCycle::progress(Scan::Reading{"shop 2", 5, 10}).count; };
    const auto found = [] { return ScanCycle::progress(Scan::Found{"shop 2", 3}).count; };
    const auto checking = [] { return ScanCycle::checking(12); };
    const auto checked = [] { return ScanCycle::checked(4); };
    // The Arabic noun changes with its number, so the counts differ on purpose: 3 and 4 take the
    // plural, 12 takes the singular form.
    const Row rows[] = {
        {"roots", false, names, "shop 2 · b · c · d · e and 2 more"},
        {"roots", true, names,
         // A bullet between them: a middle dot beside Arabic-Indic digits reads as their zero.
         isolated("shop 2") + " • " + isolated("b") + " • " + isolated("c") + " • " + isolated("d") + " • " +
             isolated("e") + " و٢ غيرها"},
        {"reading", false, reading, "Checking 5 of 10"},
        {"reading", true, reading, "جارٍ فحص ٥ من ١٠"},
        {"found", false, found, "Found 3 projects"},
        {"found", true, found, "عُثر على ٣ مشاريع"},
        {"checking", false, checking, "Checking 12 projects"},
        {"checking", true, checking, "جارٍ فحص ١٢ مشروعًا"},
        {"checked", false, checked, "4 projects checked"},
        {"checked", true, checked, "فُحص ٤ مشاريع"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.arabic ? " (Arabic)" : " (English)"));
        L::ScopedLanguageForTesting language(row.arabic);
        EXPECT_EQ(row.said(), row.expected);
    }
    // The bare name field carries no isolates, even in Arabic; the name line above adds them when
    // it builds its sentence.
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(ScanCycle::progress(Scan::Reading{"shop 2", 5, 10}).name, "shop 2");
}

// The delay is what remains of 1400 ms: 1400 - 200 = 1200. A scan that took 3000 ms would give a
// negative rest, which is held at 0.
TEST_F(ScanCycleTest, AResultIsAppliedNoSoonerThanOnePointFourSeconds) {
    EXPECT_EQ(ScanCycle::applyDelay(200ms), 1200ms);
    EXPECT_EQ(ScanCycle::applyDelay(3000ms), 0ms);
    EXPECT_EQ(ScanCycle::applyDelay(1400ms), 0ms);
}

TEST_F(ScanCycleTest, RootsAreScannedOnceEachInOrder) {
    // "/h/Code/" equals "/h/Code" once its slash is ignored, and the second "/h/extra" is dropped.
    // "/h/Developer/sub" stays although it is nested, so this list alone does not prevent double
    // visits; the scan does.
    auto roots = ScanCycle::roots({"/h/Developer", "/h/Code"}, {"/h/proj"}, {"/h/Code/", "/h/extra", "/h/extra", "/h/Developer/sub"});
    EXPECT_EQ(roots, (std::vector<std::string>{"/h/Developer", "/h/Code", "/h/proj", "/h/extra", "/h/Developer/sub"}));
}

TEST_F(ScanCycleTest, AddingFoldersKeepsTheOldListAndSkipsKnownOnes) {
    EXPECT_EQ(ScanCycle::added({"/a", "/b"}, {"/b", "/c", "/c"}), (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(ScanCycle::added({"/a"}, {"/a"}), std::vector<std::string>{"/a"});
}

TEST_F(ScanCycleTest, CallbacksAfterTheScanRunOnceInOrderAndMayQueueMore) {
    ScanCycle::AfterScan after;
    std::vector<int> ran;
    after.add([&] { ran.push_back(1); });
    after.add([&] {
        ran.push_back(2);
        after.add([&] { ran.push_back(3); });  // a new scan's callback waits for that scan
    });
    // The callback added during this pass must stay queued for the next one. If runAll also ran
    // what is added meanwhile, 3 would appear here, and a callback that queues itself again would
    // never let the pass end.
    after.runAll();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(after.empty());
    after.runAll();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(after.empty());
}

// A folder added twice, or added inside another root, must not give a project
// twice: the scan visits each folder once across all its roots.
TEST_F(ScanCycleTest, RepeatedAndNestedRootsGiveEachProjectOnce) {
    testing_support::FakeHome home;
    // Code holds all three projects and team holds two of them, so each pair of roots below
    // overlaps.
    home.dir().write("Code/web/package.json", "{}");
    home.dir().write("Code/team/api/go.mod", "module api\n");
    home.dir().write("Code/team/tool/Cargo.toml", "[package]\n");
    const std::string code = home.path() + "/Code", team = home.path() + "/Code/team";
    // Nested after, nested before, and the same root twice (the order in which roots are appended).
    for (const auto& roots : std::vector<std::vector<std::string>>{{code, team}, {team, code}, {code, code + "/", team}}) {
        auto result = Scan::run({.roots = roots, .toolCaches = false, .home = home.path()});
        // A multiset keeps repeats, so a project reported twice raises the count above 3. The set
        // comparison catches the other case, one project twice and another missing, where the
        // count would still be 3.
        std::multiset<std::string> ids;
        for (const auto& p : result.projects) ids.insert(p.id());
        EXPECT_EQ(ids.size(), 3u);
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    }
}

}  // namespace
