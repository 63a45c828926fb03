/*
 * These tests check how ImpactReport turns a project, its git report and a production map into
 * recommendations and a list of things kept. Most of them hand the facts straight to judge(), so
 * one rule can be tried at a time with dates and sizes made up. Branch rules get scripted git
 * answers, and some are repeated on real repositories. The last group calls make(), which builds
 * the map itself from the files on disk. Texts are compared word for word in English and Arabic,
 * so the chosen language must be set before the call.
 */
#include "projects/ImpactReport.h"

#include "GitTestRepo.h"
#include "RecommendationPrint.h"
#include "language/L.h"
#include "language/PathText.h"
#include "projects/Bytes.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/GitCheck.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

using Kind = Recommendation::Kind;
using Risk = Recommendation::Risk;

// The parsed value is used without a check, so pass only well-formed ISO 8601 text.
platform::TimePoint at(const char* iso) { return *platform::parseISO8601(iso); }

// Noon on the 15th keeps whole calendar months whatever the local time zone.
const platform::TimePoint now = at("2024-07-15T12:00:00Z");
// Exactly six calendar months before now, the youngest age at which the whole-project rule
// applies. The five-month date below falls short of it.
const platform::TimePoint sixMonthsAgo = at("2024-01-15T12:00:00Z");
const platform::TimePoint fiveMonthsAgo = at("2024-02-15T12:00:00Z");

// The remote count stays 1 even when no name is passed. That gives a project that has a remote
// whose address cannot be shown.
GitReport remoteReport(std::optional<std::string> remote = "github.com/ann/shop") {
    GitReport report;
    report.remote = std::move(remote);
    report.remoteCount = 1;
    return report;
}

// The report and production details are left empty, so a test adds only what its rule looks at.
// The 900 bytes are the base for the sizes expected later.
Project untouched(const std::string& url, platform::TimePoint touched = sixMonthsAgo) {
    Project p{.url = url, .size = 900};
    p.newestSource = touched;
    return p;
}

// The deploy files are the same whatever services are named. Both lists being filled is what marks
// the project as deployed.
ProductionMap deployedBy(std::vector<std::string> services) {
    ProductionMap map;
    map.deploysWith = std::move(services);
    map.deployFiles = {".github/workflows/ci.yml", "vercel.json"};
    return map;
}

// Titles keep the order of the recommendations, so comparing them checks the sorting too.
std::vector<std::string> titles(const ImpactReport::Outcome& r) {
    std::vector<std::string> out;
    for (const auto& rec : r.recommendations) out.push_back(rec.title);
    return out;
}

// The folder is never read when the map lists no files; these projects
// point at an empty temporary folder all the same.
class ImpactRulesTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    // English is fixed here because the texts are compared literally. A test that needs Arabic
    // puts a second scope inside, which ends before this one does.
    L::ScopedLanguageForTesting english{false};
    std::string folder(const std::string& name) { return dir.mkdir(name); }
};

TEST_F(ImpactRulesTest, WholeProjectAfterSixMonths) {
    Project p = untouched(folder("shop"));
    // The project has 900 bytes and the first clutter entry takes 300 off, which gives the 600
    // expected. The second has size -1 and must not count: subtracting it as it stands would give
    // 601.
    p.clutter = {Clutter{.url = p.url + "/node_modules", .kind = Clutter::Kind::nodeModules, .size = 300,
                         .rebuild = "", .note = ""},
                 Clutter{.url = p.url + "/x", .kind = Clutter::Kind::venv, .size = -1, .rebuild = "", .note = ""}};
    const auto r = ImpactReport::judge(p, {}, now, ProductionMap{});
    ASSERT_EQ(r.recommendations.size(), 1u);
    const Recommendation expected{
        Kind::project,
        "Archive the whole project",
        "Nothing has changed in 6 months and nothing deploys it.",
        {"Untouched for 6 months", "No deploy or CI files", "No work that's only on this computer"},
        {""},
        600,
        Risk::check,  // no git: not backed up
        "Archive it to Vault or a cloud drive (every file is checked), then move the folder to the Trash."};
    EXPECT_EQ(r.recommendations[0], expected);
    EXPECT_TRUE(r.kept.empty());
}

TEST_F(ImpactRulesTest, WholeProjectNeedsSixMonthsAndNoLocalWork) {
    // Each project here misses one condition of the rule: too recent, no date at all, uncommitted
    // files, and a commit not pushed. One miss is enough to drop the recommendation.
    EXPECT_TRUE(ImpactReport::judge(untouched(folder("a"), fiveMonthsAgo), {}, now, {}).recommendations.empty());
    // Without a date the age is unknown, and an unknown age must not be taken for a great one.
    Project noDate{.url = folder("b"), .size = 5};
    EXPECT_TRUE(ImpactReport::judge(noDate, {}, now, {}).recommendations.empty());
    Project dirty = untouched(folder("c"));
    dirty.git = GitReport{};
    dirty.git->uncommitted = 2;
    EXPECT_TRUE(ImpactReport::judge(dirty, {}, now, {}).recommendations.empty());
    Project unpushed = untouched(folder("d"));
    // Having a remote does not help while a commit is still missing from it.
    unpushed.git = remoteReport();
    unpushed.git->unpushed = 1;
    EXPECT_TRUE(ImpactReport::judge(unpushed, {}, now, {}).recommendations.empty());
}

TEST_F(ImpactRulesTest, WholeProjectWithARemote) {
    Project p = untouched(folder("shop"));
    p.hasGit = true;
    p.git = remoteReport();
    auto r = ImpactReport::judge(p, {}, now, {});
    ASSERT_EQ(r.recommendations.size(), 1u);
    // With the history on a remote the risk drops from check to low. The evidence grows from three
    // lines to four, the last one naming where the history is.
    EXPECT_EQ(r.recommendations[0].risk, Risk::low);
    EXPECT_EQ(r.recommendations[0].evidence.back(), "Its history is on github.com/ann/shop");
    EXPECT_EQ(r.recommendations[0].evidence.size(), 4u);

    // The remote exists but has no name to show, so the sentence falls back to a general wording
    // and the evidence line is not lost.
    p.git = remoteReport(std::nullopt);
    r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(r.recommendations.at(0).evidence.back(), "Its history is on its remote");

    L::ScopedLanguageForTesting arabic(true);
    p.git = remoteReport("gitlab.com/ann/shop2");
    r = ImpactReport::judge(p, {}, now, {});
    const auto& rec = r.recommendations.at(0);
    EXPECT_EQ(rec.title, "أرشف المشروع كله");
    EXPECT_EQ(rec.detail, "لم يتغير شيء منذ ٦ أشهر ولا شيء ينشره.");
    EXPECT_EQ(rec.evidence, (std::vector<std::string>{"لم يُلمس منذ ٦ أشهر", "لا ملفات نشر أو CI",
                                                      "لا عمل موجود على هذا الحاسوب فقط",
                                                      "سجله موجود على \u2068gitlab.com/ann/shop2\u2069"}));
    EXPECT_EQ(rec.action,
              "أرشفه في Vault أو في خدمة تخزين سحابية (يُتحقق من كل ملف)، ثم انقل المجلد إلى سلة المهملات.");
}

TEST_F(ImpactRulesTest, DeployedProjectIsKept) {
    const Project p = untouched(folder("shop"));
    // The age alone would recommend archiving. A deploying service turns that into a line under
    // "kept", so the user sees why nothing was suggested.
    auto r = ImpactReport::judge(p, {}, now, deployedBy({"GitHub Actions", "Vercel"}));
    EXPECT_TRUE(r.recommendations.empty());
    EXPECT_EQ(r.kept, (std::vector<std::string>{
                          "The whole project: untouched 6 months, but GitHub Actions, Vercel still deploys it"}));
    L::ScopedLanguageForTesting arabic(true);
    r = ImpactReport::judge(p, {}, now, deployedBy({"GitHub Actions", "Vercel"}));
    // The separator between services follows the language as well: an Arabic comma stands here in
    // place of the English one.
    EXPECT_EQ(r.kept, (std::vector<std::string>{
                          "المشروع كله: لم يُلمس منذ ٦ أشهر، لكن \u2068GitHub Actions، Vercel\u2069 ما زال ينشره"}));
}

TEST_F(ImpactRulesTest, BusyWorktreesAreKeptInOrder) {
    Project p{.url = folder("shop")};
    // The counts are picked for grammar: English needs a singular for 1, and Arabic has forms of
    // its own for 1 and 2 besides those used for 0 and 12. The lines must follow the order given,
    // not the size of the count.
    p.busyWorktrees = {{"fix", 1}, {"wip (locked)", 0}, {"agent-2", 12}, {"b", 2}};
    auto r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(r.kept, (std::vector<std::string>{"Worktree fix: 1 change not committed",
                                                "Worktree wip (locked): 0 changes not committed",
                                                "Worktree agent-2: 12 changes not committed",
                                                "Worktree b: 2 changes not committed"}));
    L::ScopedLanguageForTesting arabic(true);
    r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(r.kept, (std::vector<std::string>{"نسخة العمل \u2068fix\u2069: تغيير واحد غير مودَع",
                                                "نسخة العمل \u2068wip (locked)\u2069: ٠ تغييرًا غير مودَع",
                                                "نسخة العمل \u2068agent-2\u2069: ١٢ تغييرًا غير مودَع",
                                                "نسخة العمل \u2068b\u2069: تغييران غير مودَعين"}));
}

struct CopyCase {
    const char* name;
    std::vector<platform::TimePoint> otherDates;  // of /copies/o0, /copies/o1, ...
    std::optional<platform::TimePoint> mine;
    // No value means that no copy may be recommended against, so the project must come out with an
    // empty list.
    std::optional<std::string> pointsAt;  // the other copy named, or no recommendation
};

TEST_F(ImpactRulesTest, ExtraCopyPointsAtTheFirstNewerOrEqualCopy) {
    // Only a copy at least as new as this one counts, and the first such copy in the list is
    // named. In "older then newer" that skips o0 and gives o1. A project with no date of its own
    // yields to a dated copy, even one from 1990.
    const std::vector<CopyCase> cases = {
        {"other newer", {at("2024-06-01T00:00:00Z")}, at("2024-05-01T00:00:00Z"), "/copies/o0"},
        {"equal dates", {at("2024-05-01T00:00:00Z")}, at("2024-05-01T00:00:00Z"), "/copies/o0"},
        {"other older", {at("2024-04-01T00:00:00Z")}, at("2024-05-01T00:00:00Z"), std::nullopt},
        {"older then newer", {at("2024-04-01T00:00:00Z"), at("2024-06-01T00:00:00Z")}, at("2024-05-01T00:00:00Z"),
         "/copies/o1"},
        {"mine undated", {at("1990-01-01T00:00:00Z")}, std::nullopt, "/copies/o0"},
    };
    for (const auto& c : cases) {
        // The position of the case in the list makes the folder name unique, as in me-0 and me-1.
        Project p{.url = folder(std::string("me-") + std::to_string(&c - cases.data())), .size = 77};
        p.newestSource = c.mine;
        std::vector<Project> others;
        for (std::size_t i = 0; i < c.otherDates.size(); ++i) {
            Project o{.url = "/copies/o" + std::to_string(i)};
            o.newestSource = c.otherDates[i];
            others.push_back(o);
            p.sameRepositoryAs.push_back(o.url);
        }
        // A project that is not listed as the same repository must be passed over, although it
        // sits in the same list.
        others.push_back(Project{.url = "/unrelated"});  // not among sameRepositoryAs
        const auto r = ImpactReport::judge(p, others, now, {});
        if (!c.pointsAt) {
            EXPECT_TRUE(r.recommendations.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(r.recommendations.size(), 1u) << c.name;
        const auto& rec = r.recommendations[0];
        EXPECT_EQ(rec, (Recommendation{Kind::duplicate, "Archive this extra copy",
                                       "The same repository is at " + *c.pointsAt + ", and that copy is newer.",
                                       {"Same first commit as the other copy", "No commits here that aren't pushed",
                                        "No uncommitted changes"},
                                       {""}, 77, Risk::low,
                                       "Archive this copy, then move it to the Trash. The other copy stays as it is."}))
            << c.name;
    }
}

TEST_F(ImpactRulesTest, TwoCopiesWithEqualDatesPointAtEachOther) {
    const std::string home = platform::places::home();
    // The paths lie under the real home folder so that the text can be seen shortening them to
    // "~". Nothing is created there, as judge() is given an empty map.
    Project a{.url = home + "/code/shop", .size = 10};
    Project b{.url = home + "/old/shop", .size = 20};
    // Equal dates satisfy the rule from both sides, so each copy is offered with the other named
    // as the one to keep.
    a.newestSource = b.newestSource = at("2024-05-01T00:00:00Z");
    a.sameRepositoryAs = {b.url};
    b.sameRepositoryAs = {a.url};
    const std::vector<Project> all = {a, b};
    const auto ra = ImpactReport::judge(a, all, now, {});
    const auto rb = ImpactReport::judge(b, all, now, {});
    ASSERT_EQ(ra.recommendations.size(), 1u);
    ASSERT_EQ(rb.recommendations.size(), 1u);
    EXPECT_EQ(ra.recommendations[0].detail, "The same repository is at ~/old/shop, and that copy is newer.");
    EXPECT_EQ(rb.recommendations[0].detail, "The same repository is at ~/code/shop, and that copy is newer.");
    L::ScopedLanguageForTesting arabic(true);
    const auto ar = ImpactReport::judge(a, all, now, {});
    EXPECT_EQ(ar.recommendations.at(0).title, "أرشف هذه النسخة الإضافية");
    EXPECT_EQ(ar.recommendations.at(0).detail, "المستودع نفسه موجود في \u2068~/old/shop\u2069، وتلك النسخة أحدث.");
}

TEST_F(ImpactRulesTest, CopyRuleEdges) {
    Project self{.url = folder("self"), .size = 5};
    self.newestSource = at("2024-05-01T00:00:00Z");
    // A project can turn up in its own list of copies. Its date equals itself, so without a check
    // on the path it would be offered for archiving in favour of itself.
    self.sameRepositoryAs = {self.url};
    EXPECT_TRUE(ImpactReport::judge(self, {self}, now, {}).recommendations.empty()) << "itself is no copy";

    Project named{.url = folder("shop copy"), .size = 5};
    named.newestSource = at("2024-05-01T00:00:00Z");
    // Looking like a copy is a rule of its own. Here a known twin exists but is older, so neither
    // the twin nor the name may lead to a recommendation.
    named.looksLikeCopy = true;
    named.sameRepositoryAs = {"/elsewhere"};
    Project older{.url = "/elsewhere"};
    older.newestSource = at("2024-01-01T00:00:00Z");
    EXPECT_TRUE(ImpactReport::judge(named, {older}, now, {}).recommendations.empty()) << "named copy with an older twin";

    Project newer{.url = "/elsewhere"};
    newer.newestSource = at("2024-06-01T00:00:00Z");
    // The same named copy, now with a newer twin but also one uncommitted file: local work
    // outweighs both reasons to archive it.
    Project busy = named;
    busy.git = GitReport{};
    busy.git->uncommitted = 1;
    EXPECT_TRUE(ImpactReport::judge(busy, {newer}, now, {}).recommendations.empty()) << "local work";

    // A deploy does not stop the duplicate rule as it stops the whole-project one. It raises the
    // risk from low to check.
    const auto deployed = ImpactReport::judge(named, {newer}, now, deployedBy({"Vercel"}));
    ASSERT_EQ(deployed.recommendations.size(), 1u);
    EXPECT_EQ(deployed.recommendations[0].risk, Risk::check) << "a deployed extra copy";
}

TEST_F(ImpactRulesTest, LookAlikeCopy) {
    Project p{.url = folder("shop-old"), .size = 42};
    // No twin is known, so the name is the only evidence. That is why the risk is check and the
    // action asks for a comparison with the original first.
    p.looksLikeCopy = true;
    auto r = ImpactReport::judge(p, {}, now, {});
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0],
              (Recommendation{Kind::duplicate, "Archive this copy", "Its name says it's a copy or an old version.",
                              {"The name has \"copy\", \"old\" or similar in it", "No deploy or CI files"},
                              {""}, 42, Risk::check, "Compare it with the original, then archive it."}));
    // For a guess made from the name alone, a deploying service is enough to drop the
    // recommendation entirely.
    EXPECT_TRUE(ImpactReport::judge(p, {}, now, deployedBy({"Netlify"})).recommendations.empty());
    {
        // The inner scope ends the Arabic part, and the rest of the test goes on in English.
        L::ScopedLanguageForTesting arabic(true);
        r = ImpactReport::judge(p, {}, now, {});
        EXPECT_EQ(r.recommendations.at(0).evidence,
                  (std::vector<std::string>{"في الاسم \"copy\" أو \"old\" أو ما يشبههما", "لا ملفات نشر أو CI"}));
        EXPECT_EQ(r.recommendations.at(0).action, "قارنه بالأصل، ثم أرشفه.");
    }
    p.git = GitReport{};
    p.git->uncommitted = 3;
    EXPECT_TRUE(ImpactReport::judge(p, {}, now, {}).recommendations.empty());
}

// The remote flag decides which advice the history rule gives, since a remote means that others
// may hold copies of the history.
Project withLargeFiles(const std::string& url, std::vector<GitReport::LargeFile> files, bool remote = false) {
    Project p{.url = url};
    p.git = remote ? remoteReport() : GitReport{};
    p.git->largeFiles = std::move(files);
    return p;  // hasGit false: the history rule still runs on the report
}

TEST_F(ImpactRulesTest, BigFilesLeftInTheHistory) {
    // Five files, of which kept.bin is still in the project and must drop out. The other four are
    // 50, 12, 11 and 10.5 million bytes, the 83'500'000 expected below.
    const std::vector<GitReport::LargeFile> large = {{"media/intro.mp4", 50'000'000}, {"kept.bin", 20'000'000},
                                                     {"db/dump-2.sql", 12'000'000}, {"a.zip", 11'000'000},
                                                     {"b/c.psd", 10'500'000}};
    ProductionMap map;
    map.files = {"kept.bin", "src/app.js"};
    const Project p = withLargeFiles(folder("shop"), large);
    auto r = ImpactReport::judge(p, {}, now, map);
    ASSERT_EQ(r.recommendations.size(), 1u);
    const auto& rec = r.recommendations[0];
    EXPECT_EQ(rec.kind, Kind::history);
    EXPECT_EQ(rec.title, "4 big files are still in the history");
    // The detail names three files at most, by their last path part. The fourth, c.psd, still
    // counts in the title, the paths and the bytes.
    EXPECT_EQ(rec.detail, "intro.mp4, 50 MB; dump-2.sql, 12 MB; a.zip, 11 MB");
    EXPECT_EQ(rec.evidence,
              (std::vector<std::string>{"Already removed from the project", "Every clone still downloads it"}));
    EXPECT_EQ(rec.paths, (std::vector<std::string>{"media/intro.mp4", "db/dump-2.sql", "a.zip", "b/c.psd"}));
    EXPECT_EQ(rec.bytes, 83'500'000);
    EXPECT_EQ(rec.risk, Risk::check);
    EXPECT_EQ(rec.action,
              "Back up the history to a bundle first. Removing it means rewriting history, which is only safe "
              "because nobody else has a copy.");

    // The same advice is expected in two cases: when the project has a remote, and when it has
    // deploy files but no remote. Either one means that a rewritten history could break a copy
    // elsewhere.
    const std::string shared =
        "Leave it unless everyone agrees: removing it means rewriting history and force-pushing, which breaks "
        "other people's copies.";
    EXPECT_EQ(ImpactReport::judge(withLargeFiles(p.url, large, true), {}, now, map).recommendations.at(0).action, shared);
    auto deployed = map;
    deployed.deployFiles = {"Procfile"};
    EXPECT_EQ(ImpactReport::judge(p, {}, now, deployed).recommendations.at(0).action, shared);

    // With kept.bin left out one file remains, which needs the singular title.
    const auto one = ImpactReport::judge(withLargeFiles(p.url, {large[0], large[1]}), {}, now, map);
    EXPECT_EQ(one.recommendations.at(0).title, "A big file is still in the history");
    EXPECT_EQ(one.recommendations.at(0).detail, "intro.mp4, 50 MB");

    // The one large file is still tracked, so nothing has been "left behind" in the history.
    EXPECT_TRUE(ImpactReport::judge(withLargeFiles(p.url, {large[1]}), {}, now, map).recommendations.empty())
        << "every big file still tracked";
    EXPECT_TRUE(ImpactReport::judge(Project{.url = p.url}, {}, now, map).recommendations.empty()) << "no report";

    L::ScopedLanguageForTesting arabic(true);
    r = ImpactReport::judge(p, {}, now, map);
    EXPECT_EQ(r.recommendations.at(0).title, "٤ ملفات كبيرة ما زالت في السجل");
    EXPECT_EQ(r.recommendations.at(0).detail, "intro.mp4, ٥٠ ميغابايت؛ dump-2.sql, ١٢ ميغابايت؛ a.zip, ١١ ميغابايت");
    EXPECT_EQ(ImpactReport::judge(withLargeFiles(p.url, {large[0]}), {}, now, map).recommendations.at(0).title,
              "ملف كبير ما زال في السجل");
}

TEST_F(ImpactRulesTest, RecommendationsComeOutOrdered) {
    Project p = untouched(folder("shop"));
    p.size = 1'000;
    p.hasGit = true;  // no branches to look at, so git is never asked
    p.looksLikeCopy = true;
    p.git = remoteReport();  // backed up: the whole-project step is low risk
    // The history step concerns 30'000'000 bytes and the whole project only 1'000, yet the project
    // comes first: low risk goes ahead of check, whatever the size.
    p.git->largeFiles = {{"old.mov", 30'000'000}};
    const auto r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(titles(r), (std::vector<std::string>{"Archive the whole project", "A big file is still in the history",
                                                   "Archive this copy"}));
}

TEST_F(ImpactRulesTest, MakeAsksForPlansOnlyWithGit) {
    // One counter serves both planners, so 0 proves that neither was called and 2 that both were.
    int asked = 0;
    ImpactReport::GitPlanners planners;
    planners.push = [&](const std::string&) {
        ++asked;
        return std::optional(GitPlans::PushPlan{"origin", "x", {{"f", 1}}});
    };
    planners.switchPlan = [&](const std::string& folder) {
        ++asked;
        // The plan hands back the folder it was asked about, which lets the test see what make()
        // passed in.
        return std::optional(GitPlans::SwitchPlan{folder, "main", 0, std::nullopt});
    };
    Project plain{.url = folder("plain")};
    // This project has no git, so the planners must stay untouched even though they were supplied.
    auto r = ImpactReport::make(plain, {}, now, planners);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(r.push);
    EXPECT_FALSE(r.switchPlan);

    testing_support::GitHome home;
    // A real repository is needed here: with hasGit set, make() reads the file list from git
    // before it gets to the planners.
    Project repo{.url = testing_support::initRepo(home / "repo"), .hasGit = true};
    r = ImpactReport::make(repo, {}, now, planners);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(r.push, (GitPlans::PushPlan{"origin", "x", {{"f", 1}}}));
    ASSERT_TRUE(r.switchPlan);
    EXPECT_EQ(r.switchPlan->from, repo.url);  // asked about the project folder
    // Planners are optional, and leaving them out must yield no plans instead of a failed call.
    EXPECT_EQ(ImpactReport::make(repo, {}, now).push, std::nullopt) << "no planners, no plans";
}

// Git answers scripted per question, safe to ask from several threads; the
// runner to put in place is `runner`.
struct BranchGit {
    std::string refs;                         // for-each-ref output
    std::map<std::string, std::string> counts;  // branch -> rev-list output
    std::vector<std::vector<std::string>> asked;
    // The handlers hold a pointer to this object, so it must stay where it is while the runner is
    // in use. Tests declare it before the seam for that reason. Pipelines get a default answer, as
    // branch questions are expected to be single commands.
    testing_support::ScriptedRunner runner{
        [this](const platform::ProcessRequest& request) { return std::optional(answer(request.arguments)); },
        [](const platform::ProcessRequest&, const platform::ProcessRequest&) {
            return std::optional(platform::ProcessOutput{});
        }};

private:
    platform::ProcessOutput answer(const std::vector<std::string>& a) {
        {
            // Questions may arrive from several threads at once, and the list they are added to is
            // shared. Only the push needs the lock, as the answers are not changed while judge()
            // runs.
            std::lock_guard guard(lock_);
            asked.push_back(a);
        }
        platform::ProcessOutput out;
        out.status = 0;
        const auto at = std::find(a.begin(), a.end(), "for-each-ref");
        if (at != a.end()) {
            out.output = refs;
            return out;
        }
        const auto rev = std::find(a.begin(), a.end(), "rev-list");
        // At least three words must be left, rev-list, --count and the branch, before the third is
        // read.
        if (rev != a.end() && a.end() - rev >= 3) {
            std::string name = *(rev + 2);
            // The prefix "refs/heads/" is 11 characters long. Counts are listed under the short
            // name, so a full ref and a plain name find the same entry.
            if (name.rfind("refs/heads/", 0) == 0) name.erase(0, 11);
            const auto found = counts.find(name);
            // Git exits with 128 on a fatal error such as an unknown revision, so a branch without
            // a listed count looks like one git cannot resolve.
            if (found == counts.end()) out.status = 128;
            else out.output = found->second + "\n";
        }
        // Other questions, such as the one about worktrees, get an empty but successful answer: no
        // branch is in use anywhere.
        return out;
    }

    std::mutex lock_;
};

// The branch lists are set by hand, so a test decides which branches are merged or stale without
// git having to agree.
Project gitProject(const std::string& url, std::vector<std::string> merged, std::vector<std::string> stale,
                   bool remote = true) {
    Project p{.url = url, .hasGit = true};
    p.git = remote ? remoteReport("github.com/ann/shop") : GitReport{};
    p.git->mergedBranches = std::move(merged);
    p.git->staleBranches = std::move(stale);
    return p;
}

// The match is on the complete list of paths, so a recommendation naming several paths is not
// found. The pointer leads into the outcome and is good only as long as that outcome lives.
const Recommendation* find(const ImpactReport::Outcome& r, const std::string& path) {
    for (const auto& rec : r.recommendations)
        if (rec.paths == std::vector<std::string>{path}) return &rec;
    return nullptr;
}

TEST_F(ImpactRulesTest, BranchRulesFromScriptedGit) {
    BranchGit git;
    // Three months before now is 1713182400, so idle lies half a second past the limit. The other
    // lines try an unreadable date and a line with one field too many, while ghost has no line at
    // all.
    git.refs = "done\t1705320000\n"          // 2024-01-15T12:00:00Z
               "idle\t1713182399.5\n"        // just before 2024-04-15T12:00:00Z
               "odd\tnot-a-date\n"
               "three\t1\t2\n"
               "live\t1705320000\n"
               "mine\t1705320000\n"
               "done-here\t1705320000\n";
    // The count for odd is not a number and ghost has none. Both must be treated as "nothing known
    // to be only here" and still be offered.
    git.counts = {{"done", "0"}, {"idle", "0"}, {"odd", "x"}, {"live", "0"}, {"mine", "3"}, {"done-here", "3"},
                  {"three", "1"}};
    platform::ScopedServices seam(testing_support::withRunner(git.runner));
    ProductionMap map;
    map.defaultBranch = "trunk";
    // The branch is listed twice with different reasons. One kept line is expected, and it carries
    // the first reason.
    map.liveBranches = {{"live", "Named like a release branch"}, {"live", "Default branch"}};
    const Project p = gitProject(folder("shop"), {"done", "live", "done-here"},
                                 {"idle", "odd", "three", "mine", "ghost"});
    const auto r = ImpactReport::judge(p, {}, now, map);

    // The date question is asked once, exactly so.
    const auto dateQuestions = std::count_if(git.asked.begin(), git.asked.end(), [](const auto& a) {
        const std::vector<std::string> tail = {"for-each-ref", "refs/heads",
                                               "--format=%(refname:short)\t%(committerdate:unix)"};
        // Only the last three words are compared, because the settings and the folder that precede
        // them are the same for each question.
        return a.size() >= 3 && std::equal(tail.begin(), tail.end(), a.end() - 3);
    });
    EXPECT_EQ(dateQuestions, 1);
    // The branch is asked for by its full ref name, which cannot be confused with a tag or an
    // option of the same spelling.
    std::vector<std::string> mineQuestion = {"rev-list", "--count", "refs/heads/mine", "--not", "--remotes"};
    EXPECT_TRUE(std::any_of(git.asked.begin(), git.asked.end(), [&](const auto& a) {
        return a.size() >= 5 && std::equal(mineQuestion.begin(), mineQuestion.end(), a.end() - 5);
    }));

    // Kept lines follow the candidates, merged ones first: live, then three and mine from the
    // stale list. The last two stay because they hold 1 and 3 commits that no remote has.
    EXPECT_EQ(r.kept, (std::vector<std::string>{"Branch live: named like a release branch",
                                                "Branch three: 1 commit is only on this computer",
                                                "Branch mine: 3 commits are only on this computer"}));

    const auto* done = find(r, "done");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(*done, (Recommendation{Kind::branch, "Tidy branch done", "Merged, and not used by any deploy.",
                                     {"Every commit is already in trunk", "No deploy or CI file names it",
                                      "Its commits are on github.com/ann/shop"},
                                     {"done"}, 0, Risk::low,
                                     "Back up the history to a bundle, then delete the branch where it lives (git "
                                     "branch -d done)."}));
    // Three commits are on no remote, but being merged means that main's history has them, so the
    // branch is still offered. It loses the line saying that its commits are on the remote, which
    // leaves two.
    const auto* doneHere = find(r, "done-here");  // merged wins over commits only here
    ASSERT_NE(doneHere, nullptr);
    EXPECT_EQ(doneHere->evidence.size(), 2u);

    const auto* idle = find(r, "idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(*idle, (Recommendation{Kind::branch, "Tidy branch idle", "Not merged and not moved in 3 months.",
                                     {"No commits for 3 months", "No deploy or CI file names it",
                                      "Its commits are on github.com/ann/shop"},
                                     {"idle"}, 0, Risk::check,
                                     "Back up the history to a bundle, check nobody still needs it, then delete it."}));
    // Neither branch has a usable date, so the text says "a while" and claims no number of months.
    for (const char* undated : {"odd", "ghost"}) {
        const auto* rec = find(r, undated);
        ASSERT_NE(rec, nullptr) << undated;
        EXPECT_EQ(rec->detail, "Not merged and not moved in a while.") << undated;
        EXPECT_EQ(rec->evidence.at(0), "No commits for a while") << undated;
    }
    // Low-risk merged branches first, in candidate order; then the rest.
    EXPECT_EQ(titles(r), (std::vector<std::string>{"Tidy branch done", "Tidy branch done-here", "Tidy branch idle",
                                                   "Tidy branch odd", "Tidy branch ghost"}));
}

TEST_F(ImpactRulesTest, BranchTextsWithoutRemoteAndInArabic) {
    BranchGit git;
    // The date of old-2 is exactly three months before now, which the texts below must still round
    // to 3 months.
    git.refs = "v2-done\t1705320000\nold-2\t1713182400\nlive\t1\n";
    git.counts = {{"v2-done", "0"}, {"old-2", "0"}, {"wip", "2"}, {"live", "0"}};
    platform::ScopedServices seam(testing_support::withRunner(git.runner));
    ProductionMap map;  // no default branch
    // The reason is already in Arabic because the map supplies it as finished text. It is placed
    // into the sentence unchanged.
    map.liveBranches = {{"live", "الفرع الافتراضي"}};
    const Project p = gitProject(folder("shop"), {"v2-done", "live"}, {"old-2", "wip"}, false);
    {
        // English is checked first with the same facts: no default branch falls back to "the main
        // branch", and no remote to "in other branches".
        const auto r = ImpactReport::judge(p, {}, now, map);
        EXPECT_EQ(find(r, "v2-done")->evidence.at(0), "Every commit is already in the main branch");
        EXPECT_EQ(find(r, "v2-done")->evidence.at(2), "Its commits are in other branches");
    }
    L::ScopedLanguageForTesting arabic(true);
    const auto r = ImpactReport::judge(p, {}, now, map);
    EXPECT_EQ(r.kept, (std::vector<std::string>{"الفرع \u2068live\u2069: \u2068الفرع الافتراضي\u2069",
                                                "الفرع \u2068wip\u2069: إيداعان موجودان على هذا الحاسوب فقط"}));
    const auto* merged = find(r, "v2-done");
    ASSERT_NE(merged, nullptr);
    // The branch name keeps its digits, so the command still works.
    EXPECT_EQ(*merged, (Recommendation{Kind::branch, "رتّب الفرع \u2068v2-done\u2069", "مدموج، ولا يستخدمه أي نشر.",
                                       {"كل إيداعاته موجودة في الفرع الرئيسي", "لا يذكره أي ملف نشر أو CI",
                                        "إيداعاته موجودة في فروع أخرى"},
                                       {"v2-done"}, 0, Risk::low,
                                       "انسخ السجل احتياطيًا في حزمة، ثم احذف الفرع حيث هو (git branch -d \u2068v2-done\u2069)."}));
    const auto* stale = find(r, "old-2");
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->detail, "غير مدموج ولم يتحرك منذ ٣ أشهر.");
    EXPECT_EQ(stale->evidence.at(0), "لا إيداعات منذ ٣ أشهر");
    EXPECT_EQ(stale->action, "انسخ السجل احتياطيًا في حزمة، وتأكد أن لا أحد يحتاجه، ثم احذفه.");
}

TEST_F(ImpactRulesTest, OnlyFortyBranchesAreLookedAt) {
    BranchGit git;
    // Every branch gets a count, so the forty that come out are cut off by the limit and not by a
    // failed answer.
    for (int i = 0; i < 50; ++i) git.counts["b" + std::to_string(i)] = "0";
    platform::ScopedServices seam(testing_support::withRunner(git.runner));
    std::vector<std::string> merged;
    for (int i = 0; i < 50; ++i) merged.push_back("b" + std::to_string(i));
    const auto r = ImpactReport::judge(gitProject(folder("shop"), merged, {}), {}, now, {});
    ASSERT_EQ(r.recommendations.size(), 40u);
    // The first forty in the order given are kept, from b0 to b39.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(r.recommendations[i].paths.at(0), "b" + std::to_string(i));
    EXPECT_EQ(git.asked.size(), 42u);  // one date question, one worktree question, forty counts
}

TEST_F(ImpactRulesTest, NoBranchRuleWithoutGit) {
    BranchGit git;
    platform::ScopedServices seam(testing_support::withRunner(git.runner));
    Project p = gitProject(folder("shop"), {"done"}, {});
    // The report still names a merged branch. The flag alone has to stop the rule, before any
    // question reaches git.
    p.hasGit = false;
    EXPECT_TRUE(ImpactReport::judge(p, {}, now, {}).recommendations.empty());
    EXPECT_TRUE(git.asked.empty());
}

// The same rules against a real repository and a real remote.
TEST(ImpactBranchRepo, CountsCommitsThatNoRemoteHas) {
    L::ScopedLanguageForTesting english(false);
    testing_support::GitHome home;
    // The remote is a bare repository on disk, so the pushes are real but need no network.
    const std::string origin = home / "origin.git";
    testing_support::run({"git", "init", "-q", "--bare", origin});
    const std::string repo = testing_support::initRepo(home / "shop");
    testing_support::commitFile(repo, "a.txt", "a", 1705320000);
    testing_support::git(repo, {"remote", "add", "origin", origin});
    // The branch starts at main's commit and is pushed with it, so it has no commit that the
    // remote lacks.
    testing_support::git(repo, {"branch", "pushed"});
    testing_support::git(repo, {"push", "-q", "origin", "main", "pushed"});
    testing_support::git(repo, {"switch", "-q", "-c", "local"});
    // Two commits are made on local and never pushed, which gives the count of 2 expected below.
    testing_support::commitFile(repo, "b.txt", "b", 1705320000);
    testing_support::commitFile(repo, "c.txt", "c", 1705320000);
    testing_support::git(repo, {"switch", "-q", "main"});

    // The remote name in the report is the helper's own and has no link to the repository pushed
    // to. It appears in the evidence because the commit count came out as 0.
    const Project p = gitProject(repo, {"pushed"}, {"local"});
    const auto r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(r.kept, (std::vector<std::string>{"Branch local: 2 commits are only on this computer"}));
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0].paths, (std::vector<std::string>{"pushed"}));
    EXPECT_EQ(r.recommendations[0].evidence.back(), "Its commits are on github.com/ann/shop");
}

// git refuses to delete a branch that a linked worktree has checked out, so
// such a branch is never offered for tidying, merged or not.
TEST(ImpactBranchRepo, BranchesCheckedOutInAWorktreeAreNotOffered) {
    L::ScopedLanguageForTesting english(false);
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "shop");
    testing_support::commitFile(repo, "a.txt", "a", 1705320000);
    testing_support::git(repo, {"branch", "done"});
    testing_support::git(repo, {"branch", "in-use"});
    testing_support::git(repo, {"branch", "idle-in-use"});
    const std::string origin = home / "origin.git";
    testing_support::run({"git", "init", "-q", "--bare", origin});
    testing_support::git(repo, {"remote", "add", "origin", origin});
    // All four branches are pushed, so commits found only here cannot be the reason why a branch
    // is left out. What remains is the worktree.
    testing_support::git(repo, {"push", "-q", "origin", "main", "done", "in-use", "idle-in-use"});
    testing_support::git(repo, {"worktree", "add", "-q", home / "shop-task", "in-use"});
    // The space in this path checks that the worktree listing is read by line and not split into
    // words.
    testing_support::git(repo, {"worktree", "add", "-q", home / "shop idle", "idle-in-use"});

    const Project p = gitProject(repo, {"done", "in-use"}, {"idle-in-use"});
    const auto r = ImpactReport::judge(p, {}, now, {});
    EXPECT_EQ(titles(r), (std::vector<std::string>{"Tidy branch done"}));
    // Such branches are left out without a word: they appear neither among the recommendations nor
    // in the kept list.
    EXPECT_TRUE(r.kept.empty());
}

// A branch name is the repository's to choose, and a hostile remote can give
// one that reads as an option ("--output=<file>" makes git truncate the file).
TEST(ImpactBranchRepo, ABranchNamedLikeAnOptionIsOnlyABranch) {
    L::ScopedLanguageForTesting english(false);
    testing_support::GitHome home;
    const std::string victim = home.dir().write("victim.txt", "keep me");
    const std::string repo = testing_support::initRepo(home / "shop");
    testing_support::commitFile(repo, "a.txt", "a", 1705320000);
    const std::string hostile = "--output=" + victim;
    // The ref is written with update-ref because "git branch" refuses a name that starts with a
    // dash.
    testing_support::git(repo, {"update-ref", "refs/heads/" + hostile, "HEAD"});

    const Project p = gitProject(repo, {}, {hostile});
    const auto r = ImpactReport::judge(p, {}, now, {});

    // The file would have been emptied if the name had reached git as an option. The line below
    // shows that it was counted as a branch, with the one commit that no remote has.
    EXPECT_EQ(*platform::files::readFile(victim), "keep me");
    EXPECT_EQ(r.kept, (std::vector<std::string>{"Branch " + hostile + ": 1 commit is only on this computer"}));
}

// The whole road on a real repository: the map comes from git's file list,
// the file rules read the checkout, the history rule the report.
TEST(ImpactMake, RealRepository) {
    L::ScopedLanguageForTesting english(false);
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "shop");
    testing_support::commitFile(repo, "package.json", R"({"name": "shop", "main": "src/index.js"})");
    std::filesystem::create_directories(repo + "/src");
    std::filesystem::create_directories(repo + "/dist");
    std::filesystem::create_directories(repo + "/data");
    testing_support::commitFile(repo, "src/index.js", "import './used.js'\n");
    testing_support::commitFile(repo, "src/used.js", "export const a = 1\n");
    testing_support::commitFile(repo, "src/orphan.js", "export const b = 2\n");
    testing_support::commitFile(repo, "dist/app.js", "bundle\n");
    // The data file is committed at 2'000'000 bytes, while the untracked one written below is
    // larger still. Only the tracked one may be offered, so size alone is not enough.
    git_test::commitSized(repo, "data/rows.csv", 2'000'000);
    home.dir().write("shop/untracked.csv", std::string(3'000'000, 'x'));  // not in git: never judged

    Project p{.url = repo, .kinds = {ProjectKind::node}, .hasGit = true};
    p.git = GitReport{};
    // The data file is listed as large too but is still in the project, so the history rule has to
    // leave it out and name the film alone.
    p.git->largeFiles = {{"old/movie.mov", 40'000'000}, {"data/rows.csv", 2'000'000}};
    const auto r = ImpactReport::make(p, {p}, now);

    EXPECT_TRUE(r.map.tracedImports);
    std::map<Kind, std::vector<std::string>> paths;
    // One entry is kept per kind, and a second recommendation of the same kind would overwrite the
    // first. The total of 4 checked below rules that out.
    for (const auto& rec : r.recommendations) paths[rec.kind] = rec.paths;
    EXPECT_EQ(paths[Kind::buildOutput], (std::vector<std::string>{"dist/"}));
    EXPECT_EQ(paths[Kind::dataFile], (std::vector<std::string>{"data/rows.csv"}));
    EXPECT_EQ(paths[Kind::history], (std::vector<std::string>{"old/movie.mov"}));
    // The trace starts at the "main" entry of package.json, goes to index.js and from there to
    // used.js. Nothing reaches orphan.js.
    EXPECT_EQ(paths[Kind::unusedSource], (std::vector<std::string>{"src/orphan.js"}));
    EXPECT_EQ(r.recommendations.size(), 4u);
    EXPECT_FALSE(r.push);
    EXPECT_FALSE(r.switchPlan);
}

// A worker that only a Procfile starts, by its module name, is live and so
// is what it imports; a module nothing starts or imports is still listed.
TEST(ImpactMake, ModulesStartedByTheProcfileAreNotUnused) {
    L::ScopedLanguageForTesting english(false);
    testing_support::TempDir dir;
    dir.write("p/pyproject.toml", "[project]\nname = \"shop\"\n");
    // The two lines name modules in different ways: shop.site:app leads to shop/site.py and
    // worker.jobs to worker/jobs.py. The helper is live only through the import inside jobs.py.
    dir.write("p/Procfile", "web: gunicorn shop.site:app\nworker: python -m worker.jobs\n");
    dir.write("p/shop/site.py", "app = object()\n");
    dir.write("p/worker/jobs.py", "from worker import helpers\n");
    dir.write("p/worker/helpers.py", "def run(): pass\n");
    dir.write("p/worker/retired.py", "def old(): pass\n");
    const Project p{.url = dir / "p", .kinds = {ProjectKind::python}};
    const auto r = ImpactReport::make(p, {p}, now);
    std::vector<std::string> unused;
    for (const auto& rec : r.recommendations)
        if (rec.kind == Kind::unusedSource) unused = rec.paths;
    EXPECT_EQ(unused, (std::vector<std::string>{"worker/retired.py"}));
}

// An empty list means that no such recommendation was made, which the tests below rely on when
// they expect none.
std::vector<std::string> unusedPaths(const ImpactReport::Outcome& r) {
    for (const auto& rec : r.recommendations)
        if (rec.kind == Kind::unusedSource) return rec.paths;
    return {};
}

// A long run of "exports.x=1,import_meta=2,..." kept a pattern search busy
// until its time limit, and the require at the end was never seen: the file
// it names was offered as one nothing imports. The scan reads every file to
// its end whatever its shape.
TEST(ImpactMake, ALongFileIsTracedToItsEnd) {
    L::ScopedLanguageForTesting english(false);
    testing_support::TempDir dir;
    dir.write("p/package.json", R"({"name":"big","main":"src/main.js"})");
    std::string main = "var a={};";
    // Each round adds 43 characters, 387'000 in all. That is a long file, yet shorter than the one
    // the next test uses as too large to read.
    for (int i = 0; i < 9'000; ++i) main += "exports.x=1,import_meta=2,export_default=3,";
    // The require stands at the very end and names a folder, so it counts only if the scan gets
    // that far and resolves the folder to its index.js.
    main += "require('./util/');";
    dir.write("p/src/main.js", main);
    dir.write("p/src/util/index.js", "module.exports = {};\n");
    dir.write("p/src/orphan.js", "module.exports = 2;\n");
    const Project p{.url = dir / "p", .kinds = {ProjectKind::node}};
    const auto r = ImpactReport::make(p, {p}, now);
    EXPECT_TRUE(r.map.liveFiles.count("src/util/index.js"));
    EXPECT_TRUE(r.map.unreadSources.empty());
    // Finding orphan.js shows that the trace counted as complete. An unread file would have held
    // back the whole list.
    EXPECT_EQ(unusedPaths(r), (std::vector<std::string>{"src/orphan.js"}));
}

// When a reached file cannot be read to its end, what it imports is unknown:
// no source file is offered as unused, and the report says why.
TEST(ImpactMake, AnIncompleteTraceOffersNoUnusedSources) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> unread;  // path, contents
        const char* english;
        const char* arabic;
    };
    // The import stands at the front, but the file is 600'020 bytes long and is not read to its
    // end. Anything it imports must be treated as unknown.
    const std::string tooLarge = "require('./helper');" + std::string(600'000, ' ');
    // The length is given because a string built from a plain literal would stop at the zero byte,
    // and the file would no longer look binary.
    const std::string binary = std::string("x\0y", 3) + "require('./helper');";
    // The number 2 in each text covers helper.js and orphan.js, as neither can be traced. With two
    // unread files the first is named and the other only counted.
    const std::vector<Case> cases = {
        {"too large",
         {{"src/big.js", tooLarge}},
         "Source files nothing seems to import (2): not offered, because src/big.js could not be read to the end",
         "ملفات مصدر لا يبدو أن شيئًا يستوردها (٢): لم تُقترح، لأن \u2068src/big.js\u2069 لم يُقرأ حتى آخره"},
        {"binary and too large",
         {{"src/big.js", tooLarge}, {"src/big2.js", binary}},
         "Source files nothing seems to import (2): not offered, because src/big.js and 1 other file could not be "
         "read to the end",
         "ملفات مصدر لا يبدو أن شيئًا يستوردها (٢): لم تُقترح، لأن \u2068src/big.js\u2069 وملف آخر لم تُقرأ حتى آخرها"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        std::string index;
        for (const auto& [path, text] : c.unread) {
            dir.write("p/" + path, text);
            // Dropping the first four characters removes "src/", so src/big.js is required as
            // ./big.js from the index beside it.
            index += "require('./" + path.substr(4) + "');\n";
        }
        dir.write("p/package.json", R"({"name":"x","main":"src/index.js"})");
        dir.write("p/src/index.js", index);
        dir.write("p/src/helper.js", "module.exports = 1;\n");
        dir.write("p/src/orphan.js", "module.exports = 2;\n");
        const Project p{.url = dir / "p", .kinds = {ProjectKind::node}};
        for (const bool arabic : {false, true}) {
            L::ScopedLanguageForTesting language(arabic);
            const auto r = ImpactReport::make(p, {p}, now);
            EXPECT_EQ(r.map.unreadSources.size(), c.unread.size()) << c.name;
            // Nothing may be offered, not even orphan.js, which really is unused: with part of the
            // trace missing the two cannot be told apart.
            EXPECT_TRUE(unusedPaths(r).empty()) << c.name;
            EXPECT_EQ(r.kept, (std::vector<std::string>{arabic ? c.arabic : c.english})) << c.name;
            const std::string text = ImpactReport::markdown(r, p);
            // The expected text goes through L::plain first, as the written report carries the
            // plain form of the line and not the one held in kept.
            EXPECT_NE(text.find(std::string("- ") + L::plain(arabic ? c.arabic : c.english) + "\n"), std::string::npos)
                << c.name;
        }
    }
}

}  // namespace
