/*
 * Checks how build leftovers are recognised and rebuilt, and what a Project reports about itself.
 * Clutter turns a folder and the names beside it into a kind, and then the kind into a rebuild
 * command and a note. The Project tests start with plain sums and flags, go on to month counts and
 * age wording, and end with badges, where those parts show up together. Wording depends on the
 * current language, so tests that compare notes, labels, ages or badges hold a
 * ScopedLanguageForTesting while they call the code. Dates go through localDate, which keeps month
 * arithmetic in local time.
 */
#include "projects/Project.h"

#include "language/L.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Kind = Clutter::Kind;
using Tone = Project::Badge::Tone;

TEST(ClutterKind, ByNameAndSiblings) {
    testing_support::TempDir dir;
    dir.write("p/.venv/pyvenv.cfg", "home = /usr/bin\n");
    dir.write("p/venv/pyvenv.cfg");
    dir.mkdir("p/env");  // no pyvenv.cfg inside
    // Creates pyvenv.cfg itself as a folder, to show that the check asks only whether the name
    // exists.
    dir.mkdir("p/pyvenv-as-folder/.env/pyvenv.cfg");
    struct Case {
        std::string folder;
        std::set<std::string> siblings;
        std::optional<Kind> kind;
    };
    // Only the environment folders exist on disk. The other kinds follow from the folder name and
    // the sibling set passed in, which is why "target" needs Cargo.toml and "Pods" needs a Podfile
    // or its lock. Both names and siblings are case-sensitive: "Target" and "podfile" give no
    // kind.
    const std::vector<Case> cases = {
        {"node_modules", {}, Kind::nodeModules},
        {".next", {}, Kind::next},
        {".nuxt", {}, Kind::nuxt},
        {".turbo", {}, Kind::turbo},
        {".parcel-cache", {}, Kind::parcel},
        {".svelte-kit", {}, Kind::svelteKit},
        {"__pycache__", {}, Kind::pycache},
        {".gradle", {}, Kind::gradle},
        {"Pods", {"Podfile"}, Kind::pods},
        {"Pods", {"Podfile.lock"}, Kind::pods},
        {"Pods", {"podfile"}, std::nullopt},
        {"target", {"Cargo.toml"}, Kind::rustTarget},
        {"target", {"package.json"}, std::nullopt},
        {"Target", {"Cargo.toml"}, std::nullopt},
        {".build", {"Package.swift"}, Kind::swiftBuild},
        {".build", {}, std::nullopt},
        {"Node_Modules", {}, std::nullopt},
        {"DerivedData", {}, std::nullopt},
        {"p/.venv", {}, Kind::venv},
        {"p/venv", {}, Kind::venv},
        {"p/env", {}, std::nullopt},
        {"p/pyvenv-as-folder/.env", {}, Kind::venv},  // a folder named pyvenv.cfg counts
        {"p/missing/venv", {}, std::nullopt},
        {"src", {"Cargo.toml"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clutter::kindOf(dir / c.folder, c.siblings), c.kind) << c.folder;
}

TEST(ClutterKind, RawValuesRoundTrip) {
    // A new kind has to be added to allKinds as well, or the round trip below would pass without
    // ever trying it.
    EXPECT_EQ(Clutter::allKinds().size(), 15u);
    for (Kind kind : Clutter::allKinds())
        EXPECT_EQ(Clutter::fromRawValue(Clutter::rawValue(kind)), kind);
    EXPECT_EQ(Clutter::rawValue(Kind::venv), "Python environment");
    EXPECT_EQ(Clutter::rawValue(Kind::parcel), ".parcel-cache");
    EXPECT_EQ(Clutter::rawValue(Kind::derivedData), "Xcode DerivedData");
    // "target" is the folder name that kindOf recognises, but not the raw value of any kind, so
    // the two must not be mixed up.
    EXPECT_EQ(Clutter::fromRawValue("target"), std::nullopt);
}

TEST(ClutterRebuild, CommandsAndNotes) {
    // False selects English and true Arabic. The guard has to be a named variable: an unnamed
    // temporary would be destroyed at the end of this statement, before the checks run.
    L::ScopedLanguageForTesting english(false);
    struct Case {
        Kind kind;
        std::string folder;
        std::set<std::string> siblings;
        std::string command;
        std::string note;
    };
    // Several siblings show which file wins: pnpm beats yarn, yarn beats package-lock.json, and
    // requirements.txt beats pyproject.toml. Environment and worktree commands use the folder's
    // last component, so "/p/env" gives "python3 -m venv env". An empty command means there is
    // nothing to run, and the note alone explains how the folder comes back.
    const std::vector<Case> cases = {
        {Kind::nodeModules, "/p/node_modules", {"yarn.lock", "package-lock.json"}, "yarn install",
         "Installed again from the lock file"},
        {Kind::nodeModules, "/p/node_modules", {}, "npm install", "Installed again from package.json"},
        {Kind::nodeModules, "/p/node_modules", {"package-lock.json"}, "npm install",
         "Installed again from the lock file"},
        {Kind::nodeModules, "/p/node_modules", {"pnpm-lock.yaml", "yarn.lock"}, "pnpm install",
         "Installed again from the lock file"},
        {Kind::nodeModules, "/p/node_modules", {"bun.lock"}, "bun install",
         "Installed again from the lock file"},
        {Kind::nodeModules, "/p/node_modules", {"bun.lockb"}, "bun install",
         "Installed again from the lock file"},
        {Kind::next, "/p/.next", {}, "npm run build", "Next.js makes it again on the next build"},
        {Kind::turbo, "/p/.turbo", {}, "", "Turborepo's cache fills again as you build"},
        {Kind::venv, "/p/.venv", {"requirements.txt", "pyproject.toml"},
         "python3 -m venv .venv && .venv/bin/pip install -r requirements.txt", "A fresh Python environment"},
        {Kind::venv, "/p/env", {"pyproject.toml"}, "python3 -m venv env && env/bin/pip install -e .",
         "A fresh Python environment"},
        {Kind::venv, "/p/venv", {}, "python3 -m venv venv", "A fresh Python environment"},
        {Kind::rustTarget, "/p/target", {}, "cargo build", "Cargo builds it again"},
        {Kind::gradle, "/p/.gradle", {}, "./gradlew build", "Gradle makes it again on the next build"},
        {Kind::worktree, "/p/feature-x", {}, "git worktree add feature-x",
         "Its branch and commits stay in the repository"},
        {Kind::toolCache, "/home/u/Library/Caches/ms-playwright", {}, "npx playwright install",
         "Downloaded again when it's needed"},
        {Kind::toolCache, "/home/u/.cache/ms-playwright", {}, "npx playwright install",
         "Downloaded again when it's needed"},
        {Kind::toolCache, "/home/u/.npm/_cacache", {}, "", "Downloaded again when it's needed"},
        {Kind::toolCache, "/home/u/elsewhere", {}, "", "Downloaded again when it's needed"},
        {Kind::derivedData, "/x/DerivedData", {}, "", "Xcode makes it again on the next build"},
    };
    for (const auto& c : cases) {
        const auto r = Clutter::rebuildFor(c.kind, c.folder, c.siblings);
        EXPECT_EQ(r.command, c.command) << c.folder;
        EXPECT_EQ(r.note, c.note) << c.folder;
    }
}

TEST(ClutterRebuild, ArabicNotes) {
    L::ScopedLanguageForTesting arabic(true);
    // No siblings are passed, so this is the package.json note and not the one about the lock
    // file.
    EXPECT_EQ(Clutter::rebuildFor(Kind::nodeModules, "/p/node_modules", {}).note,
              "يُثبَّت مجددًا من package.json");
    EXPECT_EQ(Clutter::rebuildFor(Kind::pods, "/p/Pods", {}).note, "يثبّته CocoaPods مجددًا من Podfile");
    EXPECT_EQ(Clutter::label(Kind::worktree), "نسخة عمل");
    // A label that is a literal folder name stays the same in Arabic, while a descriptive one such
    // as the worktree label is translated.
    EXPECT_EQ(Clutter::label(Kind::nodeModules), "node_modules");
}

TEST(ClutterWorktree, GitFileWithWorktreesPath) {
    testing_support::TempDir dir;
    dir.write("linked/.git", "gitdir: /repo/.git/worktrees/linked\n");
    // A submodule also has a .git file, but it points into "modules", so finding a file is not
    // enough and its content decides.
    dir.write("submodule/.git", "gitdir: ../.git/modules/sub\n");
    // Here .git is a folder, as in a normal repository. The "worktrees" folder inside it must not
    // count.
    dir.mkdir("plain/.git/worktrees");
    // The path is right, but the 0xFF byte is not valid UTF-8, and that alone makes the answer
    // false.
    dir.write("bad/.git", std::string("gitdir: /repo/.git/worktrees/\xff\n"));
    dir.write("target/.git", "gitdir: /repo/.git/worktrees/t\n");
    // The link leads to a file with valid worktree content, so the false result below comes from
    // .git being a link.
    dir.symlink(dir / "target/.git", "linkedlink/.git");
    EXPECT_TRUE(Clutter::isWorktree(dir / "linked"));
    EXPECT_FALSE(Clutter::isWorktree(dir / "submodule"));
    EXPECT_FALSE(Clutter::isWorktree(dir / "plain"));
    EXPECT_FALSE(Clutter::isWorktree(dir / "bad"));
    EXPECT_FALSE(Clutter::isWorktree(dir / "linkedlink"));
    EXPECT_FALSE(Clutter::isWorktree(dir / "missing"));
}

TEST(ProjectDerived, SizesAndSaving) {
    Project p{.url = "/home/u/src/app/"};
    // A size of -1 stands for not measured yet. It is left out of the sum, so the total is 100 and
    // not 99, but it keeps isMeasuring true.
    p.clutter = {Clutter{"/a", Kind::nodeModules, -1, "", ""}, Clutter{"/b", Kind::next, 100, "", ""}};
    EXPECT_EQ(p.clutterSize(), 100);
    EXPECT_TRUE(p.isMeasuring());
    // The URL ends in a slash, and the name must still be "app" and not empty. A title, once set,
    // takes precedence.
    EXPECT_EQ(p.name(), "app");
    // No kinds were given, so git is the fallback, even though hasGit has not been set.
    EXPECT_EQ(p.mainKind(), ProjectKind::git);
    p.title = "Shown";
    EXPECT_EQ(p.name(), "Shown");

    // There is no report yet, and a repository without one counts as not backed up.
    p.hasGit = true;
    EXPECT_TRUE(p.notBackedUp());
    GitReport r;
    r.remoteCount = 0;
    r.unpushed = 4;
    r.uncommitted = 1;
    p.git = r;
    EXPECT_EQ(p.unpushed(), 0);  // no remote: nothing counts as unpushed
    EXPECT_TRUE(p.notBackedUp());
    // Adding a remote is the only change, and it flips both answers: the four commits now count as
    // unpushed and the project counts as backed up.
    p.git->remoteCount = 1;
    EXPECT_EQ(p.unpushed(), 4);
    EXPECT_FALSE(p.notBackedUp());
    p.backedUpVia = "copy";
    p.notSyncedVia = 3;
    // The 4 unpushed commits and the 3 not synced add up to 7. The single uncommitted change is
    // not part of this sum.
    EXPECT_EQ(p.notSaved(), 7);
    EXPECT_TRUE(p.hasLocalOnlyWork());
}

// Noon is the default hour so that a clock change of an hour cannot move the time to another day.
platform::TimePoint localDate(int year, int month, int day, int hour = 12) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from zero, so September 2024 is stored as 124 and
    // 8.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date.
    parts.tm_isdst = -1;
    return platform::Clock::from_time_t(std::mktime(&parts));
}

TEST(ProjectDerived, CalendarMonths) {
    struct Case {
        platform::TimePoint from, to;
        int months;
    };
    // Only whole months count, so 15 January to 14 February is 0 and one day more makes 1. From 31
    // January the month is complete on 29 February, the last day in 2024, but not on the 28th.
    // Swapping the two dates gives the negative count, -8 instead of 8.
    const std::vector<Case> cases = {
        {localDate(2024, 1, 15), localDate(2024, 1, 31), 0},
        {localDate(2024, 1, 15), localDate(2024, 2, 15), 1},
        {localDate(2024, 1, 15), localDate(2024, 2, 14), 0},
        {localDate(2024, 1, 31), localDate(2024, 2, 29), 1},  // clamped to the short month's end
        {localDate(2024, 1, 31), localDate(2024, 2, 28), 0},
        {localDate(2023, 6, 1), localDate(2024, 2, 1), 8},
        {localDate(2024, 2, 1), localDate(2023, 6, 1), -8},
    };
    for (const auto& c : cases) EXPECT_EQ(Project::calendarMonths(c.from, c.to), c.months);
}

TEST(ProjectAge, English) {
    L::ScopedLanguageForTesting english(false);
    // Years are rounded down: 35 months is 35 / 12 = 2 years, and the third year starts at exactly
    // 36.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0 months"}, {1, "1 month"}, {5, "5 months"}, {11, "11 months"}, {12, "a year"},
        {23, "a year"}, {24, "2 years"}, {30, "2 years"}, {35, "2 years"}, {36, "3 years"}};
    for (const auto& [months, text] : cases) EXPECT_EQ(Project::age(months), text) << months;
}

TEST(ProjectAge, Arabic) {
    L::ScopedLanguageForTesting arabic(true);
    // Arabic has separate forms for one and two, a plural for 3 to 10 and a singular noun again
    // from 11, so 5 and 11 months use different words. Zero takes the same form as 11. Years
    // follow the same pattern: 12 * 11 months is 11 years.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "شهر"}, {2, "شهرين"}, {5, "٥ أشهر"}, {11, "١١ شهرًا"}, {0, "٠ شهرًا"}, {13, "سنة"},
        {24, "سنتين"}, {36, "٣ سنوات"}, {12 * 11, "١١ سنة"}};
    for (const auto& [months, text] : cases) EXPECT_EQ(Project::age(months), text) << months;
}

// Both lists hold the same badges in the same order with the same tones; only the text differs.
struct BadgeCase {
    std::string name;
    Project project;
    std::vector<Project::Badge> english;
    std::vector<Project::Badge> arabic;
};

std::vector<BadgeCase> badgeCases(platform::TimePoint now) {
    // 245 days before 20 September 2024 is 19 January, which is 8 whole months and a day. The
    // spare day keeps the count at 8.
    const auto eightMonthsAgo = now - std::chrono::hours(24 * 245);
    GitReport pushedWork;
    pushedWork.remoteCount = 1;
    pushedWork.unpushed = 2;
    pushedWork.uncommitted = 1;
    // A commit dated now keeps the "Untouched" badge out, so the case shows only the badges for
    // pending work.
    pushedWork.lastCommit = now;
    GitReport local;
    local.lastCommit = now;
    local.largeFiles = {{"video.mov", 20'000'000}};
    // The expected order is part of the check. Setting backedUpVia replaces "Not backed up" with
    // the name of the copy, and sameRepositoryAs is enough for "Duplicate" without looksLikeCopy.
    // A cache shows a single badge: the Xcode case is both old and a copy, yet neither badge
    // appears. The characters U+2068 and U+2069 isolate the Latin name, so it cannot disturb the
    // order of the right-to-left text around it.
    return {
        {"no git, untouched",
         Project{.url = "/a", .newestSource = eightMonthsAgo},
         {{"No Git", Tone::warning}, {"Untouched 8 months", Tone::calm}},
         {{"بلا Git", Tone::warning}, {"لم يُلمس منذ ٨ أشهر", Tone::calm}}},
        {"pushed with work",
         Project{.url = "/b", .git = pushedWork, .hasGit = true},
         {{"2 unpushed", Tone::warning}, {"1 uncommitted", Tone::quiet}},
         {{"٢ غير مرفوع", Tone::warning}, {"١ غير مودَع", Tone::quiet}}},
        {"local only, large files, duplicate",
         Project{.url = "/c", .git = local, .hasGit = true, .looksLikeCopy = true},
         {{"Not backed up", Tone::warning}, {"Duplicate", Tone::info}, {"Large files in history", Tone::calm}},
         {{"بلا نسخة احتياطية", Tone::warning}, {"نسخة مكررة", Tone::info}, {"ملفات كبيرة في السجل", Tone::calm}}},
        {"backed up elsewhere",
         Project{.url = "/d", .git = local, .hasGit = true, .sameRepositoryAs = {"/e"},
                 .backedUpVia = "app-copy", .notSyncedVia = 3},
         {{"Backed up in app-copy", Tone::good}, {"3 not synced", Tone::warning},
          {"Duplicate", Tone::info}, {"Large files in history", Tone::calm}},
         {{"منسوخ احتياطيًا في \u2068app-copy\u2069", Tone::good}, {"٣ غير متزامن", Tone::warning},
          {"نسخة مكررة", Tone::info}, {"ملفات كبيرة في السجل", Tone::calm}}},
        {"xcode cache",
         Project{.url = "/x", .newestSource = eightMonthsAgo, .looksLikeCopy = true, .isXcodeCache = true},
         {{"Every Xcode project", Tone::calm}},
         {{"كل مشاريع Xcode", Tone::calm}}},
        {"shared download caches",
         Project{.url = "/y", .isXcodeCache = true, .cacheNote = "shared"},
         {{"Every project", Tone::calm}},
         {{"كل المشاريع", Tone::calm}}},
    };
}

TEST(ProjectBadges, BothLanguages) {
    const auto now = localDate(2024, 9, 20);
    for (bool arabic : {false, true}) {
        // The guard lives inside the loop, so one language ends before the next begins. The badges
        // have to be computed while it is in scope.
        L::ScopedLanguageForTesting language(arabic);
        for (const auto& c : badgeCases(now)) {
            const auto badges = c.project.badges(now);
            const auto& expected = arabic ? c.arabic : c.english;
            // ASSERT leaves the test when the sizes differ, since the loop below indexes both
            // lists and would run past the end of a shorter expected list.
            ASSERT_EQ(badges.size(), expected.size()) << c.name << (arabic ? " (ar)" : "");
            for (std::size_t i = 0; i < badges.size(); ++i) {
                EXPECT_EQ(badges[i].text, expected[i].text) << c.name;
                EXPECT_EQ(badges[i].tone, expected[i].tone) << c.name;
            }
        }
    }
}

TEST(ProjectBadges, UntouchedFromSixMonths) {
    L::ScopedLanguageForTesting english(false);
    const auto now = localDate(2024, 9, 20);
    // 21 March to 20 September falls one day short of six months. Git with a remote keeps the
    // backup badges away, so an empty list really means not old enough.
    Project p{.url = "/a", .newestSource = localDate(2024, 3, 21), .hasGit = true};
    p.git = GitReport{};
    p.git->remoteCount = 1;
    EXPECT_TRUE(p.badges(now).empty());  // 5 whole months
    // One day earlier makes exactly six whole months, the first count that earns the badge. The
    // report has no commit date yet, so the newest source decides.
    p.newestSource = localDate(2024, 3, 20);
    ASSERT_EQ(p.badges(now).size(), 1u);
    EXPECT_EQ(p.badges(now)[0].text, "Untouched 6 months");
    // The commit date wins over the newest source.
    p.git->lastCommit = localDate(2024, 9, 1);
    // The newest source is still six months old, but the commit from 1 September gives 0 whole
    // months, so the badge goes away.
    EXPECT_TRUE(p.badges(now).empty());
}

}  // namespace
