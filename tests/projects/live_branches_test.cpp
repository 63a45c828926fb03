/*
 * Tests how branches that may be live are recognised and explained. BranchNames takes words and
 * wildcard prefixes from the text of deploy files, chooseDefaultBranch picks the main line, and
 * liveBranches gives a branch the reason of the first rule that fits. readBranches joins these
 * steps on a project and fills a ProductionMap. The lists of files and of names run in parallel:
 * the names at one index come from the file at the same index.
 */
#include "projects/LiveBranches.h"

#include "GitTestRepo.h"
#include "language/L.h"
#include "testing/Records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Live = ProductionMap::LiveBranch;
using ProductionReader::BranchNames;

// Sorted so the expected words do not depend on the container's order. Prefixes are compared in
// the order they appear in the text.
std::vector<std::string> sortedWords(const BranchNames& names) {
    std::vector<std::string> out(names.words.begin(), names.words.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BranchNamesTest, WordsAndPrefixes) {
    struct Case {
        std::string text;
        std::vector<std::string> words, prefixes;
    };
    const std::vector<Case> cases = {
        {"branches: [main, 'release/**']", {"branches", "main"}, {"release/"}},
        {"run: npm run build", {"build", "npm", "run"}, {}},
        {"on: { push: { branches: ['*/*'] } }", {"branches", "on", "push"}, {""}},
        {"a/* b*/** feat/x/** */*", {}, {"a/", "b", "feat/x/", ""}},
        {"hotfix-* v1.2 deploy_prod", {"deploy_prod", "hotfix-*", "v1.2"}, {}},
        {"فرع/تجربة main\u00e9", {"main\u00e9", "فرع/تجربة"}, {}},
        {"caf\u0065\u0301/x", {"caf\u0065\u0301/x"}, {}},  // a combining accent stays in its word
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const BranchNames names(c.text);
        EXPECT_EQ(sortedWords(names), c.words) << c.text;
        EXPECT_EQ(names.prefixes, c.prefixes) << c.text;
    }
}

// A name is covered when it equals a word or starts with a prefix. "release" is not, because the
// prefix "release/" includes the slash. "build" is, although it is only part of a command: any
// word of the text counts.
TEST(BranchNamesTest, Covers) {
    const BranchNames names("branches: [main, 'release/**']\nrun: npm run build\n");
    EXPECT_TRUE(names.covers("main"));
    EXPECT_TRUE(names.covers("release/2.1"));
    EXPECT_TRUE(names.covers("build"));
    EXPECT_FALSE(names.covers("Main"));  // exact, with case
    EXPECT_FALSE(names.covers("release"));
    EXPECT_FALSE(names.covers("feature"));
    // The empty prefix starts any name, so this wildcard covers whatever is asked.
    EXPECT_TRUE(BranchNames("'*/*'").covers("anything/at-all"));
    EXPECT_FALSE(BranchNames("").covers("main"));
}

TEST(DeployNameTest, ReasonsFromTheNameAloneInBothLanguages) {
    struct Case {
        const char* branch;
        std::optional<std::string> english, arabic;
    };
    const std::string pages = "Serves GitHub Pages", deploy = "Named like a deploy branch",
                      release = "Named like a release branch";
    const std::string pagesAr = "يخدم GitHub Pages", deployAr = "اسمه كاسم فرع نشر",
                      releaseAr = "اسمه كاسم فرع إصدار";
    // Case is ignored, as "GH-Pages" and "Main" show. The deploy names match whole, so
    // "production-eu" gives nothing. "release" may be followed by "-" or "/", while "release_1"
    // and "releasenotes" are no match.
    const std::vector<Case> cases = {
        {"gh-pages", pages, pagesAr},       {"GH-Pages", pages, pagesAr},
        {"prod", deploy, deployAr},         {"Main", deploy, deployAr},
        {"development", deploy, deployAr}, {"staging", deploy, deployAr},
        {"Deploy", release, releaseAr},     {"release-2024", release, releaseAr},
        {"hotfix/login", release, releaseAr}, {"releases", release, releaseAr},
        {"release", release, releaseAr},    {"releasenotes", std::nullopt, std::nullopt},
        {"release_1", std::nullopt, std::nullopt}, {"feature/x", std::nullopt, std::nullopt},
        {"production-eu", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        {
            // The inner block ends the English setting before the Arabic one begins.
            L::ScopedLanguageForTesting english(false);
            EXPECT_EQ(ProductionReader::deployName(c.branch), c.english) << c.branch;
        }
        L::ScopedLanguageForTesting arabic(true);
        EXPECT_EQ(ProductionReader::deployName(c.branch), c.arabic) << c.branch;
    }
}

TEST(DefaultBranchTest, Order) {
    struct Case {
        std::optional<std::string> remote;
        std::vector<std::string> locals;
        std::optional<std::string> checkedOut, expected;
    };
    // The remote's answer wins even when no local branch has that name. After it come main, master
    // and trunk, whatever their order in the list, and then the checked-out branch. These names
    // are matched with case, so "Main" does not stop "dev". A single local branch is no default by
    // itself.
    const std::vector<Case> cases = {
        {"feature/x", {"main"}, "dev", "feature/x"},
        {std::nullopt, {"master", "main"}, "dev", "main"},
        {std::nullopt, {"trunk", "master"}, "dev", "master"},
        {std::nullopt, {"trunk"}, std::nullopt, "trunk"},
        {std::nullopt, {"dev", "Main"}, "dev", "dev"},
        {std::nullopt, {"dev"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductionReader::chooseDefaultBranch(c.remote, c.locals, c.checkedOut), c.expected);
}

TEST(LiveBranchRulesTest, FirstRuleGivesTheReasonInBothLanguages) {
    // "feature" fits no rule and must be missing from the results, which otherwise keep the order
    // of this list.
    const std::vector<std::string> locals = {"main", "dev", "build", "release/2", "gh-pages", "feature", "Main"};
    const std::vector<std::string> files = {".github/workflows/a.yml", "Procfile"};
    // "main" and "dev" are named here as well, but the earlier rules claim them first. "release/2"
    // fits the second text's prefix, which comes before the rule about release-like names. "Main"
    // differs in case from the word "main", so only its own name speaks for it.
    const std::vector<BranchNames> names = {BranchNames("run: make build main"), BranchNames("release/** dev")};
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(ProductionReader::liveBranches(locals, "main", "dev", files, names),
                  (std::vector<Live>{{"main", "Default branch"},
                                     {"dev", "Checked out now"},
                                     {"build", "Named in .github/workflows/a.yml"},
                                     {"release/2", "Named in Procfile"},
                                     {"gh-pages", "Serves GitHub Pages"},
                                     {"Main", "Named like a deploy branch"}}));
    }
    L::ScopedLanguageForTesting arabic(true);
    // U+2068 and U+2069 isolate the path, so its Latin letters and punctuation keep their order
    // inside the right-to-left sentence.
    EXPECT_EQ(ProductionReader::liveBranches(locals, "main", "dev", files, names),
              (std::vector<Live>{{"main", "الفرع الافتراضي"},
                                 {"dev", "المسحوب حاليًا"},
                                 {"build", "مذكور في \u2068.github/workflows/a.yml\u2069"},
                                 {"release/2", "مذكور في \u2068Procfile\u2069"},
                                 {"gh-pages", "يخدم GitHub Pages"},
                                 {"Main", "اسمه كاسم فرع نشر"}}));
}

TEST(LiveBranchRulesTest, DefaultThatIsCheckedOutIsListedOnce) {
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(ProductionReader::liveBranches({"main"}, "main", "main", {}, {}),
              (std::vector<Live>{{"main", "Default branch"}}));
    // Without a default, a checked-out branch or a file that names it, "topic" has no reason and
    // is left out.
    EXPECT_TRUE(ProductionReader::liveBranches({"topic"}, std::nullopt, std::nullopt, {}, {}).empty());
}

// ---- Real repositories --------------------------------------------------------------

class LiveBranchesRepoTest : public ::testing::Test {
protected:
    // The commit is needed before the tests can add refs: branch, tag and update-ref want a HEAD
    // that points to a commit.
    void SetUp() override {
        repo = testing_support::initRepo(home / "repo");
        testing_support::commitFile(repo, "README.md", "hi\n");
    }
    // Passing nullopt leaves the project without a Git report, which stands for an unknown
    // checked-out branch. The map is new for each call, so results from two calls in a test do not
    // mix.
    ProductionMap readBranches(std::optional<std::string> checkedOut = "main",
                               const std::vector<std::string>& files = {},
                               const std::vector<BranchNames>& names = {}) {
        Project project{.url = repo, .hasGit = true};
        if (checkedOut) project.git = testing_support::gitReportOnBranch(checkedOut);
        ProductionMap map;
        ProductionReader::readBranches(project, files, names, map);
        return map;
    }
    testing_support::GitHome home;
    std::string repo;
    L::ScopedLanguageForTesting english{false};
};

TEST_F(LiveBranchesRepoTest, RemoteHeadNamesTheDefaultBranch) {
    testing_support::git(repo, {"update-ref", "refs/remotes/origin/feature/x", "HEAD"});
    // Written by hand, as a clone would leave it, so no remote is needed. The slash in the branch
    // name checks that only the part up to "origin/" is removed, giving "feature/x" and not "x".
    testing_support::git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/feature/x"});
    // The list is made from local branches, so the default one needs a local copy to appear in it.
    testing_support::git(repo, {"branch", "feature/x"});
    const auto map = readBranches();
    EXPECT_EQ(map.defaultBranch, "feature/x");
    EXPECT_EQ(map.liveBranches, (std::vector<Live>{{"feature/x", "Default branch"},
                                                   {"main", "Checked out now"}}));
}

TEST_F(LiveBranchesRepoTest, WithoutRemoteHeadMainBeatsMaster) {
    // Created next to main so both candidates exist. The one that loses still gets a reason from
    // its name.
    testing_support::git(repo, {"branch", "master"});
    testing_support::git(repo, {"checkout", "-q", "-b", "topic"});
    const auto map = readBranches("topic");
    EXPECT_EQ(map.defaultBranch, "main");
    EXPECT_EQ(map.liveBranches, (std::vector<Live>{{"main", "Default branch"},
                                                   {"master", "Named like a deploy branch"},
                                                   {"topic", "Checked out now"}}));
}

TEST_F(LiveBranchesRepoTest, NoCandidateFallsBackToTheCheckedOutBranchThenToNothing) {
    // Renaming main leaves none of the usual default names, so the choice rests on the report
    // alone.
    testing_support::git(repo, {"branch", "-m", "main", "work"});
    EXPECT_EQ(readBranches("work").defaultBranch, "work");
    EXPECT_EQ(readBranches(std::nullopt).defaultBranch, std::nullopt);
}

TEST_F(LiveBranchesRepoTest, TagsAreCounted) {
    EXPECT_EQ(readBranches().tagCount, 0);
    for (const char* tag : {"v1", "v2", "v3"}) testing_support::git(repo, {"tag", tag});
    EXPECT_EQ(readBranches().tagCount, 3);
}

TEST_F(LiveBranchesRepoTest, WildcardOfADeployFileCoversEveryOtherBranch) {
    for (const char* b : {"alpha", "zeta/one"}) testing_support::git(repo, {"branch", b});
    const auto map = readBranches("main", {"Jenkinsfile"}, {BranchNames("when { branch '*/*' }")});
    // The wildcard also covers main, which still gets the default reason because that rule is
    // tried first.
    EXPECT_EQ(map.liveBranches, (std::vector<Live>{{"alpha", "Named in Jenkinsfile"},
                                                   {"main", "Default branch"},
                                                   {"zeta/one", "Named in Jenkinsfile"}}));
}

TEST_F(LiveBranchesRepoTest, WithoutGitNothingIsAsked) {
    // The folder is a real repository, so a map equal to a new one shows that the flag alone stops
    // the reading.
    Project project{.url = repo, .hasGit = false};
    ProductionMap map;
    ProductionReader::readBranches(project, {}, {}, map);
    EXPECT_EQ(map, ProductionMap{});
}

TEST_F(LiveBranchesRepoTest, NotARepositoryGivesOnlyTheCheckedOutBranch) {
    // The project claims to have Git but its folder is not a repository. The default then comes
    // from the report, while tags and local branches, which Git itself must supply, stay at zero
    // and empty.
    home.dir().mkdir("plain");
    Project project{.url = home / "plain", .git = testing_support::gitReportOnBranch("dev"), .hasGit = true};
    ProductionMap map;
    ProductionReader::readBranches(project, {}, {}, map);
    EXPECT_EQ(map.defaultBranch, "dev");
    EXPECT_EQ(map.tagCount, 0);
    EXPECT_TRUE(map.liveBranches.empty());
}

}  // namespace

namespace {

TEST(LiveBranchReasons, APathKeepsItsOwnDigitsInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    // The 2 in the path stays a Latin digit; written as an Arabic-Indic one, the path would no
    // longer match the file's name.
    EXPECT_EQ(ProductionReader::namedInReason(".github/workflows/deploy-2.yml"), "مذكور في \u2068.github/workflows/deploy-2.yml\u2069");
}

}  // namespace
