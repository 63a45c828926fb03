// A repository's details from the emulator, its live branches, the tidy-up
// advice made from them, and telling a repository already cloned here.

#include "GitHubFixture.h"

#include "projects/GitCheck.h"
#include "testing/Records.h"

#include <ctime>

using nlohmann::json;
using GitHub::Branch;
using GitHub::Repo;
using Risk = Recommendation::Risk;

namespace {

// Noon of the 15th, local time, `months` calendar months before `now`.
platform::TimePoint monthsBefore(platform::TimePoint now, int months) {
    // The date is taken apart in local time and put back the same way, so noon stays noon in any
    // time zone the tests run in.
    std::time_t t = platform::Clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The month may fall below zero here, and mktime carries it into earlier years. From December
    // 2026 (month 11), 40 months back gives -29, which becomes August 2023.
    local.tm_mon -= months;
    // Every month has a 15th, so the step back can't spill into the next month as a 31st would. It
    // is also a day before fixedNow's 16th, so 12 months back is a full 12 months and a day, not a
    // hair under the limit.
    local.tm_mday = 15;
    local.tm_hour = 12;
    // A negative value has mktime work out daylight saving for the new date. The flag carried over
    // from now could be wrong in another season and move the hour.
    local.tm_isdst = -1;
    return platform::Clock::from_time_t(std::mktime(&local));
}

// Noon on 16 December 2026, local time, since tm_year counts from 1900 and tm_mon from 0. A fixed
// day keeps the ages in the tests the same whenever they run. The day must stay later than the
// 15th that monthsBefore gives, or a row of 12 months would fall short of 12.
platform::TimePoint fixedNow() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return platform::Clock::from_time_t(std::mktime(&local));
}

// Branch takes its protected flag second, while this helper puts it last so that most rows can
// leave it out. For ahead, nullopt means not compared and 0 means merged, and the advice treats
// the two very differently. A missing last date is also a case of its own.
Branch branch(std::string name, std::optional<int> ahead, std::optional<platform::TimePoint> last = std::nullopt, bool guarded = false) {
    return Branch{std::move(name), guarded, ahead, last};
}

// Keeps the order of the items, so comparing the result also checks how the advice was sorted.
std::vector<std::string> titles(const std::vector<Recommendation>& items) {
    std::vector<std::string> out;
    for (const auto& r : items) out.push_back(r.title);
    return out;
}

}  // namespace

TEST_F(GitHubTest, DetailsReadBranchesPullsDeploymentsWorkflowsAndComparisons) {
    signIn();
    const std::string repoPath = "/repos/o/web";
    json branches = json::array();
    // The 120 names are more than the one page of 100 that is asked for, so b100 to b119 must not
    // turn up in the result.
    for (int i = 0; i < 120; ++i) branches.push_back({{"name", "b" + std::to_string(i)}, {"protected", i == 3}});
    // The default branch sits at index 5, inside the first 40 that are considered for comparing.
    // It isn't compared with itself, which leaves 40 - 1 = 39 compare requests.
    branches[5] = {{"name", "main"}, {"protected", true}};
    branches[6] = {{"name", "feature/x y"}};
    github.setRepo("o/web", json::object(), branches);
    // A head that isn't an object is passed over without losing the rest. The same branch named by
    // two pull requests is listed twice, since the list is only searched for names and not
    // counted.
    github.setAnswer(repoPath + "/pulls", json::array({{{"head", {{"ref", "b7"}}}}, {{"head", "bad"}}, {{"head", {{"ref", "b7"}}}}}));
    // The first environment given for a branch stays, so b8 is production and not staging. b9
    // comes without an environment and must not replace the entry the repository already had, and
    // a deployment without a ref adds nothing.
    github.setAnswer(repoPath + "/deployments", json::array({{{"ref", "b8"}, {"environment", "production"}},
                                                             {{"ref", "b8"}, {"environment", "staging"}},
                                                             {{"ref", "b9"}}, {{"environment", "x"}}}));
    github.setAnswer(repoPath + "/actions/workflows", {{"total_count", 3}});
    // The date comes from the last commit in the answer, here 2024 and not 2020. Reading the first
    // one would make a branch look untouched for years longer than it was.
    github.setAnswer(repoPath + "/compare/main...b1",
                     {{"ahead_by", 2}, {"commits", json::array({{{"commit", {{"committer", {{"date", "2020-01-01T00:00:00Z"}}}}}},
                                                                 {{"commit", {{"committer", {{"date", "2024-01-31T09:00:00Z"}}}}}}})}});
    // No commits means no date, yet the count of 0 is still read and marks the branch as merged.
    github.setAnswer(repoPath + "/compare/main...b2", {{"ahead_by", 0}, {"commits", json::array()}});
    // A comparison without a commits list still gives its count. The emulator is keyed by the
    // plain path, while the request itself has to carry the space encoded.
    github.setAnswer(repoPath + "/compare/main...feature/x y", {{"ahead_by", 1}});

    Repo repo = testing_support::gitHubRepo("o/web", "web", "https://github.com/o/web", "https://github.com/o/web.git");
    // Set before the call to show that details adds to the deployments it is handed and doesn't
    // start from an empty map.
    repo.deployedBranches["b9"] = "kept from before";
    const Repo got = client.details(repo);

    ASSERT_EQ(got.branches.size(), 100u);  // one page only
    EXPECT_TRUE(got.branches[3].protected_);
    EXPECT_EQ(got.reviewBranches, (std::vector<std::string>{"b7", "b7"}));
    EXPECT_EQ(got.deployedBranches, (std::map<std::string, std::string>{{"b8", "production"}, {"b9", "kept from before"}}));
    EXPECT_TRUE(got.usesActions);
    EXPECT_EQ(got.branches[1].ahead, 2);
    EXPECT_EQ(got.branches[1].lastCommit, platform::parseISO8601("2024-01-31T09:00:00Z"));
    EXPECT_EQ(got.branches[2].ahead, 0);
    EXPECT_FALSE(got.branches[2].lastCommit);
    EXPECT_EQ(got.branches[6].ahead, 1);
    EXPECT_FALSE(got.branches[0].ahead);   // its compare was not found: stays uncompared
    EXPECT_FALSE(got.branches[40].ahead);  // past the limit: never asked
    EXPECT_EQ(seen(repoPath + "/compare/"), 39);  // the default branch is among the first 40
    // The first page came back full, and still no second one is asked for.
    EXPECT_EQ(seen(repoPath + "/branches?per_page=100"), 1);
    EXPECT_EQ(seen(repoPath + "/actions/workflows?per_page=1"), 1);
    // The space is escaped but the slash in the branch name stays a slash, so the path keeps its
    // shape.
    EXPECT_EQ(seen(repoPath + "/compare/main...feature/x%20y"), 1);
}

// With no answers set for its branches, pull requests or deployments, each part stays empty and
// details still returns a repository instead of failing. Only the workflows answer is given, and a
// total of 0 must read as no Actions.
TEST_F(GitHubTest, DetailsOfARepositoryGitHubWillNotDescribeAreEmpty) {
    signIn();
    github.setAnswer("/repos/o/gone/actions/workflows", {{"total_count", 0}});
    const Repo got = client.details(testing_support::gitHubRepo("o/gone", "gone", "https://github.com/o/gone"));
    EXPECT_TRUE(got.branches.empty());
    EXPECT_TRUE(got.reviewBranches.empty());
    EXPECT_TRUE(got.deployedBranches.empty());
    EXPECT_FALSE(got.usesActions);
    // No branches and no push date leave nothing to judge, so not even archiving is advised.
    EXPECT_TRUE(GitHub::recommendations(got, fixedNow()).items.empty());
}

// Several branches qualify twice, which fixes the order of the rules: default, then protected,
// then deployed, then open pull request. main is default and protected, guarded is protected and
// deployed, and shipped is deployed and under review, and each shows only the earlier reason. idle
// has no reason and is left out.
TEST_F(GitHubTest, LiveBranchesTakeTheFirstReasonThatApplies) {
    Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
    repo.branches = {branch("main", std::nullopt, std::nullopt, true), branch("guarded", 1, std::nullopt, true), branch("shipped", 1),
                     branch("review", 1), branch("gh-pages", 1), branch("idle", 1), branch("env", 0)};
    repo.deployedBranches = {{"shipped", "production"}, {"guarded", "staging"}, {"env", "an environment"}};
    repo.reviewBranches = {"review", "shipped"};
    // The result follows the order of the repository's branches. The gh-pages reason is read from
    // ProductionReader, so this test checks that its wording is passed on, not what it says.
    const std::vector<ProductionMap::LiveBranch> want = {{"main", "Default branch"},
                                                         {"guarded", "Protected on GitHub"},
                                                         {"shipped", "Deployed to production"},
                                                         {"review", "Has an open pull request"},
                                                         {"gh-pages", *ProductionReader::deployName("gh-pages")},
                                                         {"env", "Deployed to an environment"}};
    EXPECT_EQ(GitHub::liveBranches(repo), want);
}

// The age limit of six months is approached from both sides, with rows at five and seven months. A
// merged branch skips the age question, and protection is looked at before merging: safe is 0
// commits ahead and is still kept.
TEST_F(GitHubTest, BranchAdviceFollowsWhatIsKnownOfEachBranch) {
    const auto now = fixedNow();
    struct Row {
        const char* name;
        Branch branch;
        std::string wantTitle;   // empty: no recommendation
        std::string wantDetail;  // or the kept line
        std::optional<Risk> risk;
    };
    // Seven months before the fixed day is 15 May 2026 and five months is 15 July, so the limit
    // falls between them. Only the ahead count separates low risk from check, because commits
    // missing from main could be lost.
    const Row rows[] = {
        {"merged, whatever its age", branch("old", 0, monthsBefore(now, 40)), "Tidy branch old",
         "Merged into main, and not used by any deploy or pull request.", Risk::low},
        {"two commits, seven months", branch("stale", 2, monthsBefore(now, 7)), "Tidy branch stale",
         "2 commits not in main, untouched " + Project::age(7) + ".", Risk::check},
        {"one commit is singular", branch("one", 1, monthsBefore(now, 7)), "Tidy branch one",
         "1 commit not in main, untouched " + Project::age(7) + ".", Risk::check},
        {"five months is recent", branch("recent", 2, monthsBefore(now, 5)), "", "Branch recent: worked on in the last 6 months",
         std::nullopt},
        {"no date counts as now", branch("undated", 3), "", "Branch undated: worked on in the last 6 months", std::nullopt},
        {"not compared", branch("later", std::nullopt), "", "Branch later: not compared yet", std::nullopt},
        {"protected", branch("safe", 0, std::nullopt, true), "", "Branch safe: protected on GitHub", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
        // The default branch is there in each row but gives neither advice nor a kept line, so the
        // exact sizes checked below belong to the row's own branch.
        repo.branches = {branch("main", std::nullopt), row.branch};
        const auto advice = GitHub::recommendations(repo, now);
        // Kept rows have no risk, so they must leave the loop before the risk is dereferenced
        // further down.
        if (row.wantTitle.empty()) {
            EXPECT_TRUE(advice.items.empty());
            EXPECT_EQ(advice.kept, std::vector<std::string>{row.wantDetail});
            continue;
        }
        ASSERT_EQ(advice.items.size(), 1u);
        EXPECT_TRUE(advice.kept.empty());
        const auto& r = advice.items[0];
        EXPECT_EQ(r.kind, Recommendation::Kind::branch);
        EXPECT_EQ(r.title, row.wantTitle);
        EXPECT_EQ(r.detail, row.wantDetail);
        EXPECT_EQ(r.risk, *row.risk);
        // The path of a branch's advice is the bare branch name, without the words of the title
        // around it.
        EXPECT_EQ(r.paths, std::vector<std::string>{row.branch.name});
        // A branch claims no space, which is what places it after a repository of known size when
        // the advice is sorted.
        EXPECT_EQ(r.bytes, 0);
    }
}

TEST_F(GitHubTest, LiveBranchesAreKeptWithTheirReasonsAndNeverAdvised) {
    Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
    // Without their reasons both would be advised: pr is merged, and prod has 5 commits untouched
    // for 30 months. main gets no kept line although it is live too.
    repo.branches = {branch("main", 0), branch("pr", 0, monthsBefore(fixedNow(), 30)), branch("prod", 5, monthsBefore(fixedNow(), 30))};
    repo.reviewBranches = {"pr"};
    repo.deployedBranches = {{"prod", "production"}};
    const auto advice = GitHub::recommendations(repo, fixedNow());
    EXPECT_TRUE(advice.items.empty());
    EXPECT_EQ(advice.kept, (std::vector<std::string>{"Branch pr: has an open pull request", "Branch prod: deployed to production"}));
    // The wording is fixed when the advice is made, so the language is switched first and the
    // advice made again. The marks around the branch name and the reason are Unicode isolates,
    // which stop left-to-right text from reordering the Arabic line.
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(GitHub::recommendations(repo, fixedNow()).kept.front(), "الفرع \u2068pr\u2069: \u2068عليه طلب سحب مفتوح\u2069");
}

TEST_F(GitHubTest, AnUntouchedRepositoryIsAdvisedToBeArchivedOnlyWhenNothingUsesIt) {
    const auto now = fixedNow();
    struct Row {
        const char* name;
        int months;  // -1: no push date
        bool archived, deploys, actions;
        bool wantArchive;
        // The last kept line, or nullopt when nothing is kept. A repository in use is explained
        // there, while one that is too recent, archived or without a push date is passed over in
        // silence.
        std::optional<std::string> wantKept;
    };
    // The limit is inclusive at twelve months: eleven gives nothing and twelve gives the advice.
    // Use by either Actions or a deployment is enough to turn that advice into a kept line.
    const Row rows[] = {
        {"eleven months", 11, false, false, false, false, std::nullopt},
        {"twelve months", 12, false, false, false, true, std::nullopt},
        {"twelve months with Actions", 12, false, false, true, false,
         "The repository: untouched " + Project::age(12) + ", but it still deploys or runs Actions"},
        {"twelve months, deployed", 12, false, true, false, false,
         "The repository: untouched " + Project::age(12) + ", but it still deploys or runs Actions"},
        {"already archived", 30, true, false, false, false, std::nullopt},
        {"never pushed", -1, false, false, false, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
        repo.sizeKB = 300;
        repo.isArchived = row.archived;
        repo.usesActions = row.actions;
        // The deployed branch is not among the repository's branches, so the deployment record
        // alone has to hold back the archive advice.
        if (row.deploys) repo.deployedBranches = {{"release", "production"}};
        if (row.months >= 0) repo.pushedAt = monthsBefore(now, row.months);
        const auto advice = GitHub::recommendations(repo, now);
        ASSERT_EQ(advice.items.size(), row.wantArchive ? 1u : 0u);
        if (row.wantArchive) {
            const auto& r = advice.items[0];
            EXPECT_EQ(r.kind, Recommendation::Kind::project);
            // GitHub gives the size in kilobytes and the advice holds bytes, so 300 becomes
            // 307,200.
            EXPECT_EQ(r.bytes, 300 * 1024);
            EXPECT_EQ(r.paths, std::vector<std::string>{""});
            EXPECT_EQ(r.detail, "Nothing pushed in " + Project::age(12) + ", and nothing deploys it.");
        }
        // Emptiness is checked first because back() on an empty vector is undefined.
        EXPECT_EQ(advice.kept.empty() ? std::nullopt : std::optional(advice.kept.back()), row.wantKept);
    }
}

// Risk is compared before size, so merged branches come first although they free no bytes. At 10
// KB the archive item has 10,240 bytes against 0 for s1 and s2 and leads the checks; at 0 KB it
// ties with them and comes last. Branches that tie stay in the order they were listed.
TEST_F(GitHubTest, AdviceSortsMergedFirstThenLargerChecksFirst) {
    const auto now = fixedNow();
    Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
    // Twenty months is past the archive limit of twelve, and the nine months of s1 and s2 are past
    // the branch limit of six, so all five items appear.
    repo.pushedAt = monthsBefore(now, 20);
    repo.branches = {branch("s1", 4, monthsBefore(now, 9)), branch("m1", 0), branch("s2", 1, monthsBefore(now, 9)), branch("m2", 0)};
    repo.sizeKB = 10;
    EXPECT_EQ(titles(GitHub::recommendations(repo, now).items),
              (std::vector<std::string>{"Tidy branch m1", "Tidy branch m2", "Archive the repository on GitHub", "Tidy branch s1",
                                        "Tidy branch s2"}));
    repo.sizeKB = 0;
    EXPECT_EQ(titles(GitHub::recommendations(repo, now).items),
              (std::vector<std::string>{"Tidy branch m1", "Tidy branch m2", "Tidy branch s1", "Tidy branch s2",
                                        "Archive the repository on GitHub"}));
}

TEST_F(GitHubTest, ArabicAdviceKeepsBranchNamesAsWrittenAndCountsCommitsInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    const auto now = fixedNow();
    Repo repo = testing_support::gitHubRepo("o/n", "n", "https://github.com/o/n", "");
    // Both names hold digits, which must stay as written even though numbers elsewhere in Arabic
    // text get Arabic digits. A translated digit would name a branch that doesn't exist.
    repo.defaultBranch = "release-2026";
    repo.branches = {branch("fix-12", 2, monthsBefore(now, 8))};
    const auto advice = GitHub::recommendations(repo, now);
    ASSERT_EQ(advice.items.size(), 1u);
    EXPECT_EQ(advice.items[0].title, "رتّب الفرع \u2068fix-12\u2069");
    // Two commits use the Arabic dual, a single word with no number in it. Searching backwards
    // from position 0 can only match at the start, so this checks the opening and leaves the age
    // after it free.
    EXPECT_EQ(advice.items[0].detail.rfind("إيداعان ليست في \u2068release-2026\u2069،", 0), 0u) << advice.items[0].detail;
}

TEST_F(GitHubTest, ARepositoryIsClonedHereWhenAProjectsRemoteNamesItInAnyCase) {
    auto project = [](std::optional<std::string> remote) {
        Project p;
        p.url = "/home/u/p";
        // Without a remote the project gets no git report at all, so isCloned has to cope with a
        // missing report before it looks for a remote.
        if (remote) {
            p.git = GitReport{};
            p.git->remote = remote;
        }
        return p;
    };
    const Repo repo = testing_support::gitHubRepo("Northwind/Storefront-Web", "Storefront-Web", "https://github.com/Northwind/Storefront-Web", "");
    struct Row {
        const char* name;
        std::optional<std::string> remote;
        bool want;
    };
    // The remotes go through displayRemote as a real report's would, so the https and ssh forms
    // have to end up comparable. Owner, name and host all have to match: the fork differs only in
    // its owner and the last address only in its host.
    const Row rows[] = {
        {"the https form", GitCheck::displayRemote("https://github.com/northwind/storefront-web.git"), true},
        {"the ssh form in capitals", GitCheck::displayRemote("git@github.com:NORTHWIND/storefront-web.git"), true},
        {"a fork", GitCheck::displayRemote("https://github.com/someone/storefront-web.git"), false},
        {"another host", GitCheck::displayRemote("https://gitlab.com/northwind/storefront-web.git"), false},
        {"no remote", std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GitHub::isCloned(repo, {project(row.remote)}), row.want);
    }
    Project noReport;
    EXPECT_FALSE(GitHub::isCloned(repo, {noReport}));
}
