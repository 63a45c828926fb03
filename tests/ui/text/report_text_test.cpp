#include "ui/text/ReportText.h"

#include "BilingualLines.h"

#include "language/L.h"
#include "language/PathText.h"
#include "testing/Seams.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<std::string> titles(const std::vector<Report::Line>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.title);
    return out;
}

Project repo(GitReport git) { return Project{.url = "/h/app", .git = std::move(git), .hasGit = true}; }

GitReport remote(int unpushed) {
    GitReport g;
    g.remote = "github.com/me/app";
    g.remoteCount = 1;
    g.unpushed = unpushed;
    g.branch = "main";
    return g;
}

class ReportTextTest : public ::testing::Test {
protected:
    L::ScopedLanguageForTesting en{false};
};

TEST_F(ReportTextTest, GitCheckupLinesByState) {
    GitReport none;
    GitReport commits;
    commits.commitCount = 12;
    GitReport busy = remote(0);
    busy.uncommitted = 1;
    busy.mergedBranches = {"a", "b", "c", "d", "e", "f", "g"};
    busy.staleBranches = {"old"};
    busy.largeFiles = {{"assets/a.psd", 9'000'000}, {"b.bin", 8'000'000}, {"c.zip", 7'000'000}, {"d.mov", 6'000'000}};
    Project via{.url = "/h/sub", .git = GitReport{}, .hasGit = true, .backedUpVia = "monorepo", .notSyncedVia = 2};
    struct Row {
        const char* name;
        Project project;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows{
        {"no git", Project{.url = "/h/x"}, {"No Git: changes aren't tracked, and there's no history to go back to."}},
        {"git but no report", Project{.url = "/h/x", .hasGit = true},
         {"No Git: changes aren't tracked, and there's no history to go back to."}},
        {"pushed", repo(remote(0)), {"Has a remote: github.com/me/app", "Everything is pushed", "No uncommitted changes"}},
        {"one unpushed", repo(remote(1)),
         {"Has a remote: github.com/me/app", "1 commit isn't pushed yet", "No uncommitted changes"}},
        {"two unpushed", repo(remote(2)),
         {"Has a remote: github.com/me/app", "2 commits aren't pushed yet", "No uncommitted changes"}},
        {"no remote, no commits", repo(none), {"No commits and no remote yet", "No uncommitted changes"}},
        {"no remote, commits", repo(commits), {"No remote: all 12 commits are only on this computer", "No uncommitted changes"}},
        {"history elsewhere", via,
         {"No remote of its own, but its history is in monorepo, which is pushed", "2 commits aren't synced into monorepo yet",
          "No uncommitted changes"}},
        {"work, branches, large files", repo(busy),
         {"Has a remote: github.com/me/app", "Everything is pushed", "1 file changed and not committed",
          "7 branches are merged and could be tidied", "1 branch hasn't moved in months",
          "a.psd is in the history at " + Bytes::text(9'000'000), "b.bin is in the history at " + Bytes::text(8'000'000),
          "c.zip is in the history at " + Bytes::text(7'000'000)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(Report::gitCheckup(row.project)), row.expected);
    }
    const auto lines = Report::gitCheckup(repo(busy));
    EXPECT_EQ(lines[3].detail, "a, b, c, d, e");
    EXPECT_EQ(lines[0].ink, Ink::ok);
    EXPECT_EQ(lines[2].symbol, "pencil.circle");
}

TEST_F(ReportTextTest, ARemoteNeverShowsItsUserOrPassword) {
    GitReport g = remote(0);
    g.remote = "https://ann:s3cret@github.com/me/app.git";
    const auto first = Report::gitCheckup(repo(g)).front().title;
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_EQ(first.find("ann"), std::string::npos);
    EXPECT_NE(first.find("github.com/me/app"), std::string::npos);
}

TEST_F(ReportTextTest, ArabicCountsTakeArabicDigitsAndNamesKeepTheirs) {
    L::ScopedLanguageForTesting ar{true};
    GitReport g = remote(3);
    g.remote = "github.com/me/app2";
    const auto lines = titles(Report::gitCheckup(repo(g)));
    EXPECT_EQ(lines[0], "له مستودع بعيد: \u2068github.com/me/app2\u2069");
    EXPECT_EQ(lines[1], "٣ من الإيداعات لم تُرفع بعد");
    Project via{.url = "/h/sub", .git = GitReport{}, .hasGit = true, .backedUpVia = "mono2", .notSyncedVia = 1};
    EXPECT_EQ(titles(Report::gitCheckup(via))[1], "إيداع واحد لم يُزامَن مع \u2068mono2\u2069 بعد");
}

TEST_F(ReportTextTest, TheBranchBadgeWarnsWhileAnythingIsNotSavedElsewhere) {
    EXPECT_FALSE(Report::branchBadge(Project{.url = "/x"}));
    auto clean = Report::branchBadge(repo(remote(0)));
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->text, "main");
    EXPECT_EQ(clean->tone, Page::Tone::ok);
    EXPECT_EQ(Report::branchBadge(repo(remote(1)))->tone, Page::Tone::warn);
}

TEST_F(ReportTextTest, StatusSymbolsTakeTheirOutlineWhenOneExists) {
    const auto has = [](const std::string& name) { return name == "checkmark.seal"; };
    EXPECT_EQ(Report::outline("checkmark.seal.fill", has), "checkmark.seal");
    EXPECT_EQ(Report::outline("lock.fill", has), "lock.fill");
}

TEST_F(ReportTextTest, RecommendationCards) {
    Recommendation r{.kind = Recommendation::Kind::dataFile, .title = "Move data", .detail = "Big.",
                     .paths = {"a", "b", "c", "d", "e", "f"}, .bytes = 0, .risk = Recommendation::Risk::check,
                     .action = "Move it."};
    auto c = Report::card(r);
    EXPECT_EQ(c.symbol, "cylinder.split.1x2");
    EXPECT_EQ(c.amount, "");
    EXPECT_EQ(c.risk.tone, Page::Tone::warn);
    EXPECT_EQ(c.paths, "a, b, c, d and 2 more");
    EXPECT_EQ(c.action, "What to do: Move it.");

    r.paths = {"only"};
    r.bytes = 42'000;
    r.risk = Recommendation::Risk::low;
    c = Report::card(r);
    EXPECT_FALSE(c.paths);
    EXPECT_EQ(c.amount, Bytes::text(42'000));
    EXPECT_EQ(c.risk.tone, Page::Tone::ok);
    r.kind = Recommendation::Kind::unusedSource;
    EXPECT_EQ(Report::card(r).paths, "only");
    r.paths.clear();
    EXPECT_EQ(Report::card(r).paths, "");
}

TEST_F(ReportTextTest, KeptSummaryAndTheLineUnderTheCards) {
    ImpactReport::Outcome report;
    EXPECT_EQ(Report::keptSummary(report), "");
    auto line = Report::reportFooter(report);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "Nothing to move. Everything here is used or deployed.");
    EXPECT_EQ(line->detail, "");

    report.kept = {"k1", "k2", "k3", "k4", "k5", "k6"};
    EXPECT_EQ(Report::keptSummary(report), "k1\nk2\nk3\nk4\nand 2 more");
    report.recommendations.push_back(Recommendation{});
    line = Report::reportFooter(report);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "Kept because something uses it: 6");
    report.kept.clear();
    EXPECT_FALSE(Report::reportFooter(report));
}

TEST_F(ReportTextTest, MapCardLines) {
    ProductionMap map;
    for (int i = 0; i < 7; ++i) map.liveBranches.push_back({"b" + std::to_string(i), "why"});
    map.files = {"a.py", "b.py", "c.py"};
    map.liveFiles = {"a.py"};
    map.entryPoints = {"a.py"};
    map.tracedImports = false;
    auto card = Report::mapCard(map);
    EXPECT_EQ(card.liveBranches.size(), 5u);
    EXPECT_EQ(card.deploys, "No deploy or CI files found.");
    EXPECT_EQ(card.files, "1 of 3 files count as live. Imports in this language aren't traced yet, so every source file is kept.");

    map.tracedImports = true;
    map.deploysWith = {"Vercel", "GitHub Actions"};
    map.tagCount = 1;
    card = Report::mapCard(map);
    EXPECT_EQ(card.deploys, "Deploys with Vercel, GitHub Actions.");
    EXPECT_EQ(card.files, "1 of 3 files are reached from 1 entry point, by imports or by name. 1 tag kept as releases.");
    map.entryPoints.push_back("b.py");
    map.tagCount = 4;
    EXPECT_EQ(Report::mapCard(map).files,
              "1 of 3 files are reached from 2 entry points, by imports or by name. 4 tags kept as releases.");
    L::ScopedLanguageForTesting ar{true};
    EXPECT_EQ(Report::mapCard(map).files,
              "١ من أصل ٣ من الملفات يُوصل إليها من ٢ من نقاط الدخول، عبر الاستيراد أو بالاسم. ٤ من الوسوم محفوظة كإصدارات.");
}

TEST_F(ReportTextTest, DuplicatesAndTheArchiveRow) {
    testing_support::ScopedHomePath home("/h");
    Project p{.url = "/h/app copy", .sameRepositoryAs = {"/h/app", "/srv/app"}, .looksLikeCopy = true};
    EXPECT_EQ(titles(Report::duplicates(p)),
              (std::vector<std::string>{"The same repository is also at ~/app", "The same repository is also at /srv/app",
                                        "Its name says it's a copy. Archive it if you no longer need it."}));
    EXPECT_EQ(Report::archiveRow(p).title, "Archive");
    p.hasGit = true;
    EXPECT_EQ(Report::archiveRow(p).title, "Git bundle or archive");
}

// Branches, paths, files and services named inside a sentence keep their
// own characters and direction in Arabic; counts take Arabic-Indic digits.
TEST_F(ReportTextTest, NamesKeepTheirDigitsInsideArabicLines) {
    testing_support::ScopedHomePath home("/h");
    GitReport busy = remote(0);
    busy.mergedBranches = {"release/2.1", "v3"};
    busy.largeFiles = {{"assets/model-v2.bin", 9'000'000}};
    ProductionMap map;
    map.deploysWith = {"Vercel 2", "Fly.io"};
    const Recommendation r{.kind = Recommendation::Kind::dataFile, .title = "Move data", .detail = "Big.",
                           .paths = {"data/v2.csv", "b", "c", "d", "e", "f", "g"}, .action = "Move it."};
    const std::vector<detail_tests::BilingualLine> rows{
        {"merged branches", [&] { return *Report::gitCheckup(repo(busy))[3].detail; }, "release/2.1, v3",
         "release/2.1، v3", {"release/2.1", "v3"}},
        {"large file", [&] { return Report::gitCheckup(repo(busy))[4].title; },
         "model-v2.bin is in the history at 9 MB", "model-v2.bin موجود في السجل بحجم ٩ ميغابايت", {"model-v2.bin"}},
        {"deploys", [&] { return Report::mapCard(map).deploys; }, "Deploys with Vercel 2, Fly.io.",
         "يُنشر بـ Vercel 2، Fly.io.", {"Vercel 2", "Fly.io"}},
        {"paths and more", [&] { return *Report::card(r).paths; }, "data/v2.csv, b, c, d and 3 more",
         "data/v2.csv، b، c، d و٣ غيرها", {"data/v2.csv"}},
        {"same repository", [] {
             return Report::duplicates(Project{.url = "/h/x", .sameRepositoryAs = {"/h/shop 2"}})[0].title;
         },
         "The same repository is also at ~/shop 2", "المستودع نفسه موجود أيضًا في ~/shop 2", {"~/shop 2"}},
    };
    detail_tests::expectBothLanguages(rows);
}

}  // namespace
