/*
 * Runs GitBackup::backUp on real repositories in a throwaway home and compares the outcome, the
 * destination's contents and the progress reports with what git itself says about the bundles.
 * Tests that must watch git, make it fail or stop it midway put a scripted runner in place through
 * platform::ScopedServices; calls the script leaves unanswered go on to real git. The note tests
 * touch no repository: they build an outcome by hand and compare the text. The day and the
 * interface language are pinned, so folder names, reasons and whole notes can be compared exactly.
 */
#include "git/GitBackup.h"

#include "git/detail/BackupText.h"
#include "language/L.h"
#include "platform/Files.h"

#include "platform/GitRunner.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"

#include "GitRepos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>

namespace {

using GitBackup::Saved;
using GitBackup::Skipped;

namespace files = platform::files;

// ---- real repositories in a fake home (see GitRepos.h) ----

using git_repos::commits;
using git_repos::head;
using git_repos::lines;
using git_repos::write;
using testing_support::git;
using testing_support::initRepo;
using Home = testing_support::GitHome;

// Noon local time, so the day is the same in every time zone.
platform::TimePoint localNoon(int year, int month, int day) {
    // Zeroed first, so minutes and seconds are 0 and mktime reads no stray values.
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: 2024-12-16 goes in as 124, 11, 16.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies; a fixed 0 would put
    // summer dates an hour off noon.
    t.tm_isdst = -1;
    return platform::Clock::from_time_t(std::mktime(&t));
}

// BackupTest::dated spells out this same day, so the two must change together.
const platform::TimePoint backupDay = localNoon(2024, 12, 16);

// The count goes into the report as given and is not compared with the repository, so a test may
// claim 0 or -1. With nullopt the project has git but no report at all, which backUp treats
// differently from a count of 0.
Project gitProject(const std::string& folder, std::optional<int> commits) {
    Project project;
    project.url = folder;
    project.hasGit = true;
    if (commits) {
        GitReport report;
        report.commitCount = *commits;
        project.git = report;
    }
    return project;
}

// Bare names from one level, not the folders below. A set, because directory_iterator promises no
// order. A missing folder throws, which fails the test.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// For comparing git output as a collection where the order of lines carries no meaning. Empty
// lines are already dropped by lines().
std::vector<std::string> sortedLines(const std::string& text) {
    auto sorted = lines(text);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Real git, unless `script` answers a call itself (it sees git's arguments
// after "-C <folder>"); records every call. The runner to put in place is
// `runner`.
struct ScriptedGit {
    // One run of git, split so that tests can compare the command without the arguments that come
    // before "-C".
    struct Call {
        std::string folder;
        std::vector<std::string> args;
        std::chrono::milliseconds timeout;
    };
    // Returning nullopt passes the call on to real git, and so does leaving the script unset. It
    // may also act on the disk first and then return nullopt.
    std::function<std::optional<platform::ProcessOutput>(const std::vector<std::string>&)> script;
    std::vector<Call> calls;
    // The callbacks hold `this`, so the object must stay where it was made and outlive the
    // ScopedServices that uses its runner. That is why tests declare it before the guard.
    testing_support::ScriptedRunner runner{
        [this](const platform::ProcessRequest& request) { return answer(request); },
        [](const platform::ProcessRequest&, const platform::ProcessRequest&) {
            // A pipeline fails the test but still gets an empty answer, so the code under test can
            // return and the failure is reported normally.
            ADD_FAILURE() << "no pipelines expected";
            return std::optional(platform::ProcessOutput{});
        }};

private:
    // Cuts the arguments at "-C". For {..., "-C", "/h/shop", "bundle", "create", "/h/x", "--all"}
    // the folder is "/h/shop" and args start at "bundle".
    std::optional<platform::ProcessOutput> answer(const platform::ProcessRequest& request) {
        // Reads carry more safety arguments than writes.
        const auto at = std::find(request.arguments.begin(), request.arguments.end(), "-C");
        // This check doesn't end the call. Without "-C", skip equals the number of arguments and
        // the at() below throws instead of reading past the end.
        EXPECT_NE(at, request.arguments.end());
        const auto skip = static_cast<std::size_t>(at - request.arguments.begin());
        // Write mode has the shorter list of protective arguments, so at least that many must
        // stand before "-C" in any call. A git call made without them fails here.
        EXPECT_GE(skip, platform::git::safety(platform::git::Mode::write).arguments.size());
        Call call{request.arguments.at(skip + 1),
                  {request.arguments.begin() + static_cast<long>(skip + 2), request.arguments.end()},
                  request.timeout};
        // Recorded before the script is asked, because scripts read calls.back() to learn which
        // folder the current call is for.
        calls.push_back(call);
        if (script) return script(call.args);
        return std::nullopt;
    }
};

// Expects the arguments after "-C <folder>". The size is tested first, so a shorter command is
// simply not a match.
bool isStep(const std::vector<std::string>& args, const std::string& word) {
    return args.size() >= 2 && args[0] == "bundle" && args[1] == word;
}

// An answer that differs from a default output in its status alone. The tests use -1 for a git
// that could not be started.
platform::ProcessOutput exited(int status) {
    platform::ProcessOutput out;
    out.status = status;
    return out;
}

// Each test gets its own home, and nothing is backed up until the test calls backUp. The
// destination folder is only named here, not made.
class BackupTest : public ::testing::Test {
protected:
    // Must stay the first member: destination and dated are initialised from it, and members are
    // built in declaration order.
    Home home;
    L::ScopedLanguageForTesting english{false};
    Destination destination{"Backups", Destination::Kind::folder, home / "Backups"};
    std::string dated = home / "Backups/Git history 2024-12-16";

    // A repository with `count` commits on main.
    std::string repoWithCommits(const std::string& relative, int count) {
        const std::string repo = initRepo(home / relative);
        commits(repo, "a.txt", count);
        return repo;
    }

    // For backups expected to succeed. An error is recorded as a failure and an empty outcome
    // returned, so a test must assert on `saved` before indexing it. Tests that expect an error,
    // pass a stop token or use another destination call GitBackup::backUp directly.
    GitBackup::Outcome backUp(const std::vector<Project>& projects, const GitBackup::Progress& progress = {}) {
        auto result = GitBackup::backUp(projects, destination, backupDay, progress);
        if (!result) {
            ADD_FAILURE() << result.error().message;
            return {};
        }
        return *result;
    }
};

TEST_F(BackupTest, BundleClonesBackToTheSameRefsAndCommitsAndLeavesTheProjectAlone) {
    const std::string repo = repoWithCommits("code/shop", 3);
    // Branching after three commits gives feature five commits in its history, three of them
    // shared with main, which is where the count of 5 below comes from.
    git(repo, {"checkout", "-q", "-b", "feature"});
    commits(repo, "b.txt", 2);
    // An annotated tag is an object of its own, while "light" below is just a ref to a commit.
    // Both kinds have to survive the backup.
    git(repo, {"tag", "-a", "v1", "-m", "first release"});
    git(repo, {"checkout", "-q", "main"});
    git(repo, {"tag", "light"});
    write(repo, "draft.txt", "not committed");
    // Taken before the backup for two uses: to compare with the heads in the bundle, and at the
    // end to show that the project's refs did not move. The status, with the untracked draft in
    // it, does the same for the working folder.
    const std::string refs = git(repo, {"for-each-ref", "--format=%(objectname) %(refname)"});
    const std::string status = git(repo, {"status", "--porcelain"});

    const auto result = backUp({gitProject(repo, 5)});

    EXPECT_EQ(result.folder, dated);
    ASSERT_EQ(result.saved, (std::vector<Saved>{{"shop", dated + "/shop.bundle"}}));
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(listing(dated), (std::set<std::string>{"How to restore.txt", "shop.bundle"}));

    // Every ref of the project is in the bundle, pointing where it did.
    auto heads = lines(git(home.path(), {"bundle", "list-heads", result.saved[0].file}));
    // The bundle also lists HEAD, which for-each-ref does not print. The remaining lines have the
    // same "<hash> <ref>" form on both sides and can be compared as they are.
    std::erase_if(heads, [](const std::string& line) { return line.ends_with(" HEAD"); });
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ(heads, sortedLines(refs));

    const std::string restored = home / "restored";
    git(home.path(), {"clone", "-q", result.saved[0].file, restored});
    // Cloning puts the bundle's branches under origin/, so they are looked up there. Tags keep
    // their names.
    EXPECT_EQ(head(restored, "origin/main"), head(repo, "main"));
    EXPECT_EQ(head(restored, "origin/feature"), head(repo, "feature"));
    EXPECT_EQ(git(restored, {"for-each-ref", "--format=%(objectname) %(refname)", "refs/tags"}),
              git(repo, {"for-each-ref", "--format=%(objectname) %(refname)", "refs/tags"}));
    // Equal sets of commit hashes mean equal history, since a hash covers a commit's contents and
    // its parents.
    EXPECT_EQ(sortedLines(git(restored, {"rev-list", "--all"})), sortedLines(git(repo, {"rev-list", "--all"})));
    EXPECT_FALSE(files::exists(restored + "/draft.txt"));  // only commits travel

    EXPECT_EQ(git(repo, {"for-each-ref", "--format=%(objectname) %(refname)"}), refs);
    EXPECT_EQ(git(repo, {"status", "--porcelain"}), status);
}

TEST_F(BackupTest, GitIsAskedToBundleEveryRefAndThenToCheckItWithinTheTimeLimit) {
    const std::string repo = repoWithCommits("shop", 1);
    // With no script set, both calls reach real git and are merely recorded, so the bundle on disk
    // is genuine.
    ScriptedGit scripted;
    platform::ScopedServices guard(testing_support::withRunner(scripted.runner));

    const auto result = backUp({gitProject(repo, 1)});

    ASSERT_EQ(scripted.calls.size(), 2u);
    const auto& create = scripted.calls[0];
    const auto& verify = scripted.calls[1];
    EXPECT_EQ(create.folder, repo);
    ASSERT_EQ(create.args.size(), 4u);
    EXPECT_EQ(create.args[0], "bundle");
    EXPECT_EQ(create.args[1], "create");
    EXPECT_EQ(create.args[2].front(), '/') << "a path git cannot read as an option";
    EXPECT_EQ(create.args[3], "--all");
    EXPECT_EQ(verify.folder, repo);
    // The check must read the very file that create wrote, so its path is taken from the first
    // call instead of being spelled out.
    EXPECT_EQ(verify.args, (std::vector<std::string>{"bundle", "verify", "--quiet", create.args[2]}));
    EXPECT_EQ(create.timeout, std::chrono::seconds(600));
    EXPECT_EQ(verify.timeout, std::chrono::seconds(600));
    // The bundle is written and checked under a working name and named only after.
    EXPECT_NE(create.args[2], dated + "/shop.bundle");
    // The working file lies in the dated folder itself, so giving it its final name is a rename
    // within one folder.
    EXPECT_EQ(files::parent(create.args[2]), dated);
    EXPECT_EQ(result.saved, (std::vector<Saved>{{"shop", dated + "/shop.bundle"}}));
    // The working name is gone once the bundle has its final one, so the folder never ends up with
    // both.
    EXPECT_FALSE(files::exists(create.args[2]));
}

TEST_F(BackupTest, ProjectsWithoutGitTakeNoPartAndProgressCountsOnlyTheOthers) {
    const std::string first = repoWithCommits("first", 1);
    Project plain;
    // A folder without the hasGit flag, placed between two repositories so that counting it would
    // show in the fractions.
    plain.url = home.dir().mkdir("plain");
    const std::string third = repoWithCommits("third", 2);
    std::vector<std::pair<std::string, double>> reports;

    const auto result = backUp({gitProject(first, 1), plain, gitProject(third, 2)},
                               [&](const std::string& text, double fraction) { reports.emplace_back(text, fraction); });

    // The fraction is the number of projects finished over those taking part: 0/2, then 1/2. Had
    // the plain folder counted, "third" would have started at 2/3. These values are exact in a
    // double, so plain equality works.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, double>>{
                           {"Saving first", 0.0}, {"Saving third", 0.5}, {"Done", 1.0}}));
    EXPECT_EQ(result.saved, (std::vector<Saved>{{"first", dated + "/first.bundle"}, {"third", dated + "/third.bundle"}}));
    EXPECT_TRUE(result.skipped.empty());
    const auto text = files::readFile(dated + "/How to restore.txt");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->find("plain"), std::string::npos);
}

TEST_F(BackupTest, NothingToBackUpStillMakesTheFolderAndTheNoteAndReportsDone) {
    std::vector<std::pair<std::string, double>> reports;
    const auto result = backUp({}, [&](const std::string& text, double fraction) { reports.emplace_back(text, fraction); });
    // With no projects there is no "Saving" report, but the closing one still comes, so a progress
    // display always reaches its end.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, double>>{{"Done", 1.0}}));
    EXPECT_EQ(listing(dated), (std::set<std::string>{"How to restore.txt"}));
    EXPECT_TRUE(result.saved.empty());
}

TEST_F(BackupTest, ProgressIsInArabicWithTheNameAsItIs) {
    // Stands on top of the fixture's English for the rest of this test and must come before
    // backUp, which makes the texts.
    L::ScopedLanguageForTesting arabic(true);
    const std::string repo = repoWithCommits("app2", 1);
    std::vector<std::pair<std::string, double>> reports;
    (void)backUp({gitProject(repo, 1)}, [&](const std::string& text, double fraction) { reports.emplace_back(text, fraction); });
    // The name sits between U+2068 and U+2069, the Unicode marks that isolate its direction, so a
    // Latin name does not upset the order of the Arabic around it. They are part of the expected
    // text.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, double>>{{"جارٍ حفظ \u2068app2\u2069", 0.0}, {"تم", 1.0}}));
}

TEST_F(BackupTest, ARepositoryWithoutCommitsIsSkippedAndOneWithoutAReportIsTried) {
    const std::string empty = initRepo(home / "empty");
    const std::string unknown = initRepo(home / "unknown");

    // Both repositories are equally empty and differ only in what is known of them. A reported 0
    // is enough to skip the first; the second has no report, so git is asked and refuses to make
    // an empty bundle.
    const auto result = backUp({gitProject(empty, 0), gitProject(unknown, std::nullopt)});

    EXPECT_TRUE(result.saved.empty());
    EXPECT_EQ(result.skipped, (std::vector<Skipped>{{"empty", "No commits yet"}, {"unknown", "Git couldn't save it"}}));
    // Git refused the empty repository; nothing half-made is left behind.
    EXPECT_EQ(listing(dated), (std::set<std::string>{"How to restore.txt"}));
}

TEST_F(BackupTest, ReasonsAreInTheInterfaceLanguage) {
    L::ScopedLanguageForTesting arabic(true);
    const std::string empty = initRepo(home / "empty");
    const std::string unknown = initRepo(home / "unknown");
    const std::string shop = initRepo(home / "shop");
    commits(shop, "a.txt", 1);
    ScriptedGit scripted;
    scripted.script = [&](const std::vector<std::string>& args) -> std::optional<platform::ProcessOutput> {
        // Each project fails along its own path: the first by its reported count, the second by
        // real git refusing, and shop by this answer to the check. Its bundle is really created
        // before that.
        if (scripted.calls.back().folder == shop && isStep(args, "verify")) return exited(1);
        return std::nullopt;
    };
    platform::ScopedServices guard(testing_support::withRunner(scripted.runner));

    const auto result = backUp({gitProject(empty, 0), gitProject(unknown, std::nullopt), gitProject(shop, 1)});

    EXPECT_EQ(result.skipped, (std::vector<Skipped>{{"empty", "لا إيداعات بعد"},
                                                    {"unknown", "تعذّر على Git حفظه"},
                                                    {"shop", "تعذّر على Git التحقق من الحزمة"}}));
}

TEST_F(BackupTest, NoGitRunsForAProjectWhoseReportCountsNoCommits) {
    const std::string empty = initRepo(home / "empty");
    ScriptedGit scripted;
    platform::ScopedServices guard(testing_support::withRunner(scripted.runner));
    // A negative count is treated like 0: the project is skipped on the report alone.
    const auto result = backUp({gitProject(empty, -1)});
    EXPECT_TRUE(scripted.calls.empty());
    EXPECT_EQ(result.skipped, (std::vector<Skipped>{{"empty", "No commits yet"}}));
}

// One way for git to fail. The script is asked about shop's calls only, and leftInFolder leaves
// out the other project's bundle, which the loop adds.
struct FailingGitCase {
    std::string name;
    std::function<std::optional<platform::ProcessOutput>(const std::vector<std::string>&)> script;
    std::string reason;
    std::set<std::string> leftInFolder;
};

TEST_F(BackupTest, FailingGitSkipsTheProjectWithItsReasonAndTheOthersGoOn) {
    auto timedOutCreate = [](const std::vector<std::string>& args) -> std::optional<platform::ProcessOutput> {
        if (!isStep(args, "create")) return std::nullopt;
        write(files::parent(args[2]), files::lastComponent(args[2]) + ".lock", "half");
        platform::ProcessOutput out;
        // What a run ended by its time limit looks like: the flag is set and the child died of
        // signal 15, SIGTERM.
        out.timedOut = true;
        out.signal = 15;
        return out;
    };
    const std::vector<FailingGitCase> cases = {
        {"create fails",
         [](const auto& args) { return isStep(args, "create") ? std::optional(exited(128)) : std::nullopt; },
         "Git couldn't save it", {"How to restore.txt"}},
        {"git cannot start",
         [](const auto&) { return std::optional(exited(-1)); },
         "Git couldn't save it", {"How to restore.txt"}},
        {"create runs out of time", timedOutCreate, "Git couldn't save it", {"How to restore.txt"}},
        // The unchecked file stays, under its working name only.
        {"verify fails",
         [](const auto& args) { return isStep(args, "verify") ? std::optional(exited(1)) : std::nullopt; },
         "Git couldn't check the bundle", {"How to restore.txt", "shop.bundle.part"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A home for each case, because a dated folder left by an earlier case would turn this
        // one's into "... 2" and mix their files.
        Home caseHome;
        const std::string shop = initRepo(caseHome / "shop");
        commits(shop, "a.txt", 1);
        const std::string other = initRepo(caseHome / "other");
        commits(other, "a.txt", 1);
        ScriptedGit scripted;
        scripted.script = [&](const std::vector<std::string>& args) -> std::optional<platform::ProcessOutput> {
            // The second project gets real git throughout, so its saved bundle shows that one
            // failure does not end the run.
            if (scripted.calls.back().folder != shop) return std::nullopt;
            return c.script(args);
        };
        platform::ScopedServices guard(testing_support::withRunner(scripted.runner));
        const Destination place{"Backups", Destination::Kind::folder, caseHome / "Backups"};

        const auto result = GitBackup::backUp({gitProject(shop, 1), gitProject(other, 1)}, place, backupDay, {});

        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result->skipped, (std::vector<Skipped>{{"shop", c.reason}}));
        EXPECT_EQ(result->saved, (std::vector<Saved>{{"other", result->folder + "/other.bundle"}}));
        auto expected = c.leftInFolder;
        expected.insert("other.bundle");
        EXPECT_EQ(listing(result->folder), expected);
        const auto text = files::readFile(result->folder + "/How to restore.txt");
        ASSERT_TRUE(text.ok());
        // The reason in the note is the same text as in the outcome, in brackets after the
        // project's name.
        EXPECT_NE(text->find("  Not saved: shop (" + c.reason + ")\n"), std::string::npos);
    }
}

TEST_F(BackupTest, TwoBackupsOnOneDayMakeTwoFolders) {
    const std::string repo = repoWithCommits("shop", 1);
    const auto first = backUp({gitProject(repo, 1)});
    const auto second = backUp({gitProject(repo, 1)});
    EXPECT_EQ(first.folder, dated);
    // The taken name gets a number, starting at 2. The earlier backup is neither replaced nor
    // added to, as the listing below confirms.
    EXPECT_EQ(second.folder, dated + " 2");
    EXPECT_EQ(second.saved, (std::vector<Saved>{{"shop", dated + " 2/shop.bundle"}}));
    EXPECT_EQ(listing(dated), (std::set<std::string>{"How to restore.txt", "shop.bundle"}));
}

TEST_F(BackupTest, AFileWithTheDatedFolderNameIsLeftAloneAndNamesCompareWithoutCase) {
    // Two names are taken in different ways: the plain one by a file, and the one ending in 2 by a
    // folder in capitals. Both count even where the file system tells cases apart, so the first
    // free name ends in 3.
    home.dir().write("Backups/Git history 2024-12-16", "someone's notes");
    home.dir().mkdir("Backups/GIT HISTORY 2024-12-16 2");
    const auto result = backUp({});
    EXPECT_EQ(result.folder, dated + " 3");
    EXPECT_EQ(files::readFile(dated).valueOr(""), "someone's notes");
}

TEST_F(BackupTest, AFileThatAppearsUnderTheBundlesNameIsNeverReplaced) {
    const std::string repo = repoWithCommits("shop", 1);
    ScriptedGit scripted;
    scripted.script = [&](const std::vector<std::string>& args) -> std::optional<platform::ProcessOutput> {
        // Another program takes the name while git is still checking.
        if (isStep(args, "verify")) write(dated, "shop.bundle", "not ours");
        return std::nullopt;
    };
    platform::ScopedServices guard(testing_support::withRunner(scripted.runner));

    const auto result = backUp({gitProject(repo, 1)});

    // The bundle moves on to the next free name, and the outcome carries that real path, not the
    // one first intended.
    EXPECT_EQ(result.saved, (std::vector<Saved>{{"shop", dated + "/shop 2.bundle"}}));
    EXPECT_EQ(files::readFile(dated + "/shop.bundle").valueOr(""), "not ours");
    EXPECT_EQ(listing(dated), (std::set<std::string>{"How to restore.txt", "shop.bundle", "shop 2.bundle"}));
}

TEST_F(BackupTest, TwoProjectsOfOneNameGetTwoBundlesEachFromItsOwnFolder) {
    const std::string mine = repoWithCommits("work/app", 1);
    // One commit here against two in the other repository, so the tips differ and swapped bundles
    // would be noticed.
    const std::string old = repoWithCommits("old/app", 2);

    const auto result = backUp({gitProject(mine, 1), gitProject(old, 2)});

    // Both entries keep the project's own name; the number appears in the file name alone.
    ASSERT_EQ(result.saved, (std::vector<Saved>{{"app", dated + "/app.bundle"}, {"app", dated + "/app 2.bundle"}}));
    // Naming the ref limits the answer to a single "<hash> refs/heads/main" line, which ties this
    // bundle to its repository.
    EXPECT_EQ(git(home.path(), {"bundle", "list-heads", dated + "/app.bundle", "refs/heads/main"}),
              head(mine) + " refs/heads/main");
    EXPECT_EQ(git(home.path(), {"bundle", "list-heads", dated + "/app 2.bundle", "refs/heads/main"}),
              head(old) + " refs/heads/main");
    const auto text = files::readFile(dated + "/How to restore.txt");
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find("  app.bundle    from " + mine + "\n  app 2.bundle    from " + old + "\n"), std::string::npos);
}

TEST_F(BackupTest, ATitleWithASlashStaysInsideTheDatedFolder) {
    const std::string repo = repoWithCommits("shop", 1);
    Project project = gitProject(repo, 1);
    // A title takes the place of the folder's name, both in the outcome and in the file name.
    project.title = "../../escaped";
    const auto result = backUp({project});
    // Each slash becomes a hyphen, so the dots stay but no longer climb: "../../escaped" turns
    // into "..-..-escaped".
    EXPECT_EQ(result.saved, (std::vector<Saved>{{"../../escaped", dated + "/..-..-escaped.bundle"}}));
    // Where the bundle would have landed otherwise: two levels above the dated folder is the home
    // itself.
    EXPECT_FALSE(files::exists(home / "escaped.bundle"));
}

TEST_F(BackupTest, ADestinationThatCannotBeMadeEndsTheBackupBeforeGitRuns) {
    home.dir().write("occupied", "a file, not a folder");
    ScriptedGit scripted;
    platform::ScopedServices guard(testing_support::withRunner(scripted.runner));
    // The parent of this destination is a regular file, so no folder can be made below it.
    const Destination blocked{"Blocked", Destination::Kind::folder, home / "occupied/Backups"};

    // The repository is made while the recorder is already in place. The helpers' own git calls do
    // not pass through it, or the empty list checked below could not hold.
    const auto result = GitBackup::backUp({gitProject(repoWithCommits("shop", 1), 1)}, blocked, backupDay, {});

    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find(home / "occupied"), std::string::npos) << result.error().message;
    EXPECT_TRUE(scripted.calls.empty());
}

// A stop before the backup begins, or while one project's bundle is made:
// the outcome says stopped, no project after the stop is given to git, the
// destination holds nothing (the dated folder and the bundles already in it
// are gone) and the repositories are as they were.
TEST_F(BackupTest, AStopLeavesNothingInTheDestinationAndTheProjectsAlone) {
    const std::string shop = repoWithCommits("shop", 2);
    const std::string other = repoWithCommits("other", 1);
    const std::string refs = git(shop, {"for-each-ref", "--format=%(objectname) %(refname)"});
    struct Row {
        const char* name;
        std::optional<std::string> stopAt;  // the repository whose bundle asks for the stop; none: before it begins
        std::set<std::string> given;        // the repositories git was run in
    };
    const Row rows[] = {{"before it begins", std::nullopt, {}},
                        {"while the first bundle is made", shop, {shop}},
                        {"while the last bundle is made", other, {shop, other}}};
    // The rows share one destination and the same repositories, so anything a row left behind
    // would also spoil the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::stop_source source;
        // Asked before backUp is even called, so the token it gets is already stopped and no git
        // may run.
        if (!row.stopAt) source.request_stop();
        ScriptedGit scripted;
        platform::ScopedServices guard(testing_support::withRunner(scripted.runner));
        scripted.script = [&](const std::vector<std::string>& args) -> std::optional<platform::ProcessOutput> {
            // The stop comes as this repository's create is about to run, and the call is still
            // handed to real git. A project after it must then not be started.
            if (isStep(args, "create") && row.stopAt && scripted.calls.back().folder == *row.stopAt)
                source.request_stop();
            return std::nullopt;
        };

        const auto result = GitBackup::backUp({gitProject(shop, 2), gitProject(other, 1)}, destination, backupDay, {},
                                              source.get_token());

        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_TRUE(result->stopped);
        EXPECT_TRUE(result->saved.empty());
        std::set<std::string> given;
        // Folders are collected instead of calls, so the check does not depend on how many git
        // steps a project got through before the stop.
        for (const auto& call : scripted.calls) given.insert(call.folder);
        EXPECT_EQ(given, row.given);
        EXPECT_EQ(testing_support::namesIn(destination.folder), std::vector<std::string>{});
        EXPECT_EQ(git(shop, {"for-each-ref", "--format=%(objectname) %(refname)"}), refs);
    }
}

// Git's bundle writing stands in for a slow one: it writes part of the file,
// says so and would go on for half a minute. The stop is asked once it has
// spoken, so it is asked while git runs; the child must end then.
TEST_F(BackupTest, AStopEndsTheGitThatIsWritingABundleAndLeavesNoPartOfIt) {
    const std::string shop = repoWithCommits("shop", 2);
    std::stop_source source;
    std::vector<platform::ProcessOutput> outputs;
    testing_support::ScriptedRunner slow(
        [&](const platform::ProcessRequest& request) {
            // A copy, so that apart from the command and the output callback everything backUp
            // asked for still holds. Ending the child has to come from that request, as nothing
            // here kills it.
            platform::ProcessRequest slowed = request;
            const auto& args = request.arguments;
            // Searched for instead of indexed, because a varying number of arguments comes before
            // it. The word after "create" is the path of the bundle to write.
            const auto create = std::find(args.begin(), args.end(), "create");
            if (create != args.end() && create + 1 != args.end()) {
                slowed.executable = "/bin/sh";
                // The first argument after a `sh -c` script becomes $0, so the path needs no
                // quoting into the script. The file is written before "started" is printed, so a
                // partial bundle exists by the time the stop is asked.
                slowed.arguments = {"-c", "printf partial > \"$0\"; echo started; sleep 30", *(create + 1)};
                slowed.onOutput = [&source](std::string_view chunk) {
                    if (chunk.find("started") != std::string_view::npos) source.request_stop();
                };
            }
            // Returns when the child ends. The output is kept so the test can tell a child that
            // was stopped from one that slept to its end.
            outputs.push_back(platform::systemRunner().run(slowed));
            return std::optional(outputs.back());
        },
        [](const platform::ProcessRequest&, const platform::ProcessRequest&) {
            return std::optional(platform::ProcessOutput{});
        });
    platform::ScopedServices guard(testing_support::withRunner(slow));

    const auto result =
        GitBackup::backUp({gitProject(shop, 2)}, destination, backupDay, {}, source.get_token());

    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result->stopped);
    // Has to be an ASSERT, since front() below needs an element. A second entry would mean that
    // the check, or another git step, ran after the stop.
    ASSERT_EQ(outputs.size(), 1u) << "nothing runs after the stop";
    EXPECT_TRUE(outputs.front().stopped);
    EXPECT_EQ(testing_support::namesIn(destination.folder), std::vector<std::string>{});
}

TEST_F(BackupTest, TheNoteWrittenIsTheNoteForTheResult) {
    const std::string repo = repoWithCommits("shop", 1);
    const std::string empty = initRepo(home / "empty");
    const std::vector<Project> projects = {gitProject(repo, 1), gitProject(empty, 0)};
    const auto result = backUp(projects);
    // Rebuilding the note from the returned outcome, the same projects and the same time must give
    // the file's exact text. The empty project is included so that the "Not saved" line is
    // compared too.
    EXPECT_EQ(files::readFile(dated + "/How to restore.txt").valueOr(""), GitBackup::note(result, projects, backupDay));
}

// ---- the note ----

TEST(BackupDateTest, LongDateWithShortTimeInTheAppsLocales) {
    const auto when = platform::Clock::from_time_t(1734325560);  // 2024-12-16 05:06 UTC
    // The zone is passed in so that the expected time does not depend on the machine's own.
    EXPECT_EQ(GitBackup::detail::longDateTime(when, "en_GB", "UTC"), "16 December 2024 at 05:06");
    // The numbers=arab part of the locale asks for Arabic-Indic digits; the time also follows a
    // 12-hour clock there, with a morning mark.
    EXPECT_EQ(GitBackup::detail::longDateTime(when, "ar@numbers=arab", "UTC"), "١٦ ديسمبر ٢٠٢٤ في ٥:٠٦ ص");
}

TEST(BackupDateTest, FolderDayIsLocalYearMonthDay) {
    EXPECT_EQ(GitBackup::detail::day(localNoon(2024, 12, 16)), "2024-12-16");
    // Month and day are padded to two digits, which keeps folder names the same length and in date
    // order when sorted.
    EXPECT_EQ(GitBackup::detail::day(localNoon(2025, 1, 2)), "2025-01-02");
}

// Of these names only the one with a slash changes. Spaces, dots and a leading hyphen stay: git is
// given a full path starting with "/", so "-rf.bundle" cannot be taken for an option.
TEST(BackupNameTest, BundleNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"shop", "shop.bundle"},
        {"my app 2", "my app 2.bundle"},
        {"v1.0", "v1.0.bundle"},
        {"a/b", "a-b.bundle"},
        {"-rf", "-rf.bundle"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(GitBackup::detail::bundleName(name), file) << name;
}

// The paths here need not exist: the note is built from the outcome, the projects and the time
// alone.
class NoteTest : public ::testing::Test {
protected:
    const platform::TimePoint when = backupDay;
    // Two projects share the name app2, so the name alone cannot tell which folder a bundle came
    // from. The second saved entry has to be matched with the second project.
    std::vector<Project> projects = {gitProject("/home/me/code/app2", 3), gitProject("/home/me/old/app2", 2),
                                     gitProject("/home/me/empty", 0)};
    GitBackup::Outcome result{"/backups/Git history 2024-12-16",
                             {{"app2", "/backups/Git history 2024-12-16/app2.bundle"},
                              {"app2", "/backups/Git history 2024-12-16/app2 2.bundle"}},
                             {{"empty", "No commits yet"}}};
};

TEST_F(NoteTest, English) {
    L::ScopedLanguageForTesting english(false);
    // Worked out with the same function, as the wording of a date belongs to BackupDateTest. What
    // is tested here is where the note puts it.
    const std::string date = GitBackup::detail::longDateTime(when, "en_GB");
    // The headline counts the two bundles saved, not the three projects given. The first saved one
    // lends its file name and project name to the example commands.
    EXPECT_EQ(GitBackup::note(result, projects, when),
              "Ostrel Zoru saved the Git history of 2 projects on " + date + ".\n"
              "\n"
              "Each .bundle file holds every branch and tag of one project, checked by Git after it was made.\n"
              "To get a project back, open Terminal in this folder and run, for example:\n"
              "\n"
              "    git clone \"app2.bundle\" \"app2\"\n"
              "\n"
              "Then, to send it back to GitHub or another host:\n"
              "\n"
              "    cd \"app2\"\n"
              "    git remote set-url origin <the address of your repository>\n"
              "    git push --all origin && git push --tags origin\n"
              "\n"
              "A bundle holds commits only. Changes that weren't committed when it was made aren't in it.\n"
              "\n"
              "What's here:\n"
              "  app2.bundle    from /home/me/code/app2\n"
              "  app2 2.bundle    from /home/me/old/app2\n"
              "  Not saved: empty (No commits yet)\n");
}

TEST_F(NoteTest, Arabic) {
    L::ScopedLanguageForTesting arabic(true);
    const std::string date = GitBackup::detail::longDateTime(when, "ar@numbers=arab");
    // Reasons are stored as finished text, translated when the backup ran. The note copies them as
    // they are, so the fixture's English one has to be replaced here.
    result.skipped = {{"empty", "لا إيداعات بعد"}};
    // Arabic has a form of its own for two, so the headline shows no digit. U+200E before
    // ".bundle" keeps the dot on the proper side in right-to-left text. The commands stay as in
    // English, the address placeholder included.
    EXPECT_EQ(GitBackup::note(result, projects, when),
              "حفظ Ostrel Zoru سجل Git لـمشروعين في " + date + ".\n"
              "\n"
              "يحتوي كل ملف \u200E.bundle على كل فروع مشروع واحد ووسومه، وقد تحقّق منه Git بعد إنشائه.\n"
              "لاستعادة مشروع، افتح Terminal في هذا المجلد وشغّل مثلًا:\n"
              "\n"
              "    git clone \"app2.bundle\" \"app2\"\n"
              "\n"
              "ثم لإرساله مجددًا إلى GitHub أو مضيف آخر:\n"
              "\n"
              "    cd \"app2\"\n"
              "    git remote set-url origin <the address of your repository>\n"
              "    git push --all origin && git push --tags origin\n"
              "\n"
              "تحتوي الحزمة على الإيداعات فقط. التغييرات التي لم تكن مودَعة عند إنشائها ليست فيها.\n"
              "\n"
              "المحتوى:\n"
              "  app2.bundle    من /home/me/code/app2\n"
              "  app2 2.bundle    من /home/me/old/app2\n"
              "  لم يُحفظ: empty (لا إيداعات بعد)\n");
}

struct HeadlineCase {
    bool arabic;
    std::size_t saved;
    std::string start;  // the headline up to the date
};

TEST_F(NoteTest, HeadlineCountsInBothLanguages) {
    // English needs the singular for 1 alone. Arabic writes 1 as words without a digit, takes the
    // plural after 3 and the singular noun after 0 and 11; the form for 2 is covered by the full
    // Arabic note.
    const std::vector<HeadlineCase> cases = {
        {false, 0, "Ostrel Zoru saved the Git history of 0 projects on "},
        {false, 1, "Ostrel Zoru saved the Git history of 1 project on "},
        {false, 12, "Ostrel Zoru saved the Git history of 12 projects on "},
        {true, 0, "حفظ Ostrel Zoru سجل Git لـ٠ مشروعًا في "},
        {true, 1, "حفظ Ostrel Zoru سجل Git لـمشروع واحد في "},
        {true, 3, "حفظ Ostrel Zoru سجل Git لـ٣ مشاريع في "},
        {true, 11, "حفظ Ostrel Zoru سجل Git لـ١١ مشروعًا في "},
    };
    for (const auto& c : cases) {
        L::ScopedLanguageForTesting language(c.arabic);
        GitBackup::Outcome many{"/b", {}, {}};
        std::vector<Project> taking;
        for (std::size_t i = 0; i < c.saved; ++i) {
            const std::string name = "p" + std::to_string(i);
            // Saved entries and projects grow together under the same names, so each bundle in the
            // note has a project to be matched with.
            many.saved.push_back({name, "/b/" + name + ".bundle"});
            taking.push_back(gitProject("/src/" + name, 1));
        }
        const std::string text = GitBackup::note(many, taking, when);
        // L::locale() follows the language set at the top of the loop, so the expected date is in
        // the same language as the headline.
        const std::string date = GitBackup::detail::longDateTime(when, L::locale());
        // Compares the first line alone, so a change in the rest of the note fails the full-text
        // tests and not this one.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.start + date + ".") << c.saved;
    }
}

TEST_F(NoteTest, NothingSavedUsesPlaceholderNamesAndEndsWithALineFeed) {
    L::ScopedLanguageForTesting english(false);
    const GitBackup::Outcome none{"/b", {}, {{"empty", "No commits yet"}}};
    const std::string text = GitBackup::note(none, {projects[2]}, when);
    // With nothing saved there is no name to borrow for the example, so the commands fall back to
    // "project".
    EXPECT_NE(text.find("\n    git clone \"project.bundle\" \"project\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n    cd \"project\"\n"), std::string::npos);
    // Checks the end of the text: the list holds just the skipped project, and its line is closed
    // with a line feed like the others.
    EXPECT_TRUE(text.ends_with("What's here:\n  Not saved: empty (No commits yet)\n")) << text;
}

}  // namespace
