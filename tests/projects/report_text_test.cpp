/*
 * Checks the Markdown that ImpactReport::markdown builds from an outcome and a project, in English
 * and in Arabic. Each test sets the language first, because headings, counts, sizes and list
 * separators follow it. The helpers supply a sample project, two recommendations and a filled
 * report, and linesOf cuts the text up so that tests can compare whole lines. The later tests each
 * vary one input: the path list, backticks in names, the byte count, or the project's title.
 */
#include "projects/ImpactReport.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Kind = Recommendation::Kind;
using Risk = Recommendation::Risk;

// With no title set, the report heading falls back to the last part of the path, shop2.
const Project shop{.url = "/home/ann/code/shop2"};

// getline drops the line ends and adds no empty line after a final newline, so the result is the
// same whether or not the text ends in one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Zero bytes keep the size out of the heading, while the one non-empty path gives a Paths line.
Recommendation branch() {
    return {Kind::branch, "Tidy branch old-2", "Merged, and not used by any deploy.",
            {"Every commit is already in main", "No deploy or CI file names it"}, {"old-2"}, 0, Risk::low,
            "Back up the history to a bundle, then delete the branch where it lives (git branch -d old-2)."};
}

// The single empty path means the project folder itself and prints no Paths line. Sizes are
// decimal: 12'300'000 bytes reads as 12.3 MB.
Recommendation wholeProject() {
    return {Kind::project, "Archive the whole project", "Nothing has changed in 8 months and nothing deploys it.",
            {"Untouched for 8 months"}, {""}, 12'300'000, Risk::check, "Archive it."};
}

TEST(ImpactReportText, EmptyReportInEnglish) {
    L::ScopedLanguageForTesting english(false);
    // Both sections appear even for an empty outcome: the file count is printed with zeros, and a
    // sentence takes the place of the recommendations.
    EXPECT_EQ(ImpactReport::markdown(ImpactReport::Outcome{}, shop),
              "# shop2: impact report\n"
              "\n"
              "## Kept, because production depends on it\n"
              "- 0 files reached from 0 entry points\n"
              "\n"
              "## Can move\n"
              "Nothing. This project is focused.\n");
}

TEST(ImpactReportText, EmptyReportInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    // The project's own name keeps its digits; counts turn Arabic-Indic.
    EXPECT_EQ(ImpactReport::markdown(ImpactReport::Outcome{}, shop),
              "# shop2: تقرير الأثر\n"
              "\n"
              "## باقٍ، لأن الإنتاج يعتمد عليه\n"
              "- ٠ ملفًا يُوصل إليها من ٠ نقطة دخول\n"
              "\n"
              "## يمكن نقله\n"
              "لا شيء. هذا المشروع مركّز.\n");
}

ImpactReport::Outcome fullReport() {
    ImpactReport::Outcome r;
    r.map.liveBranches = {{"main", "Default branch"}, {"release/1", "Named in .github/workflows/ci.yml"}};
    r.map.deploysWith = {"GitHub Actions", "Vercel"};
    r.map.deployFiles = {".github/workflows/ci.yml", ".github/workflows/x.yml", "vercel.json"};
    r.map.liveFiles = {"a.js", "b.js", "c.js"};
    r.map.entryPoints = {"a.js"};
    // These are finished sentences: the report only puts a dash before them and lists them after
    // the file count.
    r.kept = {"Worktree fix: 1 change not committed", "dist/: a deploy file or package.json uses it"};
    // The check item comes before the low one, the reverse of what Recommendation::sort gives. The
    // expected text keeps this order, so markdown prints the list as it receives it and sorting is
    // up to the caller.
    r.recommendations = {wholeProject(), branch()};
    return r;
}

TEST(ImpactReportText, KeptSectionAndRecommendations) {
    L::ScopedLanguageForTesting english(false);
    const std::string text = ImpactReport::markdown(fullReport(), shop);
    const std::vector<std::string> expected = {
        "# shop2: impact report",
        "",
        "## Kept, because production depends on it",
        "- Branch `main`: Default branch",
        "- Branch `release/1`: Named in .github/workflows/ci.yml",
        "- Deploys with GitHub Actions, Vercel (.github/workflows/ci.yml, .github/workflows/x.yml, vercel.json)",
        "- 3 files reached from 1 entry points",
        "- Worktree fix: 1 change not committed",
        "- dist/: a deploy file or package.json uses it",
        "",
        "## Can move",
        "",
        "### Archive the whole project (Check first, 12.3 MB)",
        "Nothing has changed in 8 months and nothing deploys it.",
        "- Untouched for 8 months",
        "",
        "What to do: Archive it.",
        "",
        "### Tidy branch old-2 (Low risk)",
        "Merged, and not used by any deploy.",
        "- Every commit is already in main",
        "- No deploy or CI file names it",
        "- Paths: `old-2`",
        "",
        "What to do: Back up the history to a bundle, then delete the branch where it lives (git branch -d old-2).",
    };
    EXPECT_EQ(linesOf(text), expected);
    // back() on an empty string is undefined and size() - 2 would wrap around, so an empty text
    // has to end the test here.
    ASSERT_FALSE(text.empty());
    // linesOf cannot show a missing last newline, so the ending is checked on the text itself:
    // exactly one.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.substr(text.size() - 2), "\n\n");
}

TEST(ImpactReportText, ArabicLabelsSizesAndSeparators) {
    L::ScopedLanguageForTesting arabic(true);
    auto report = fullReport();
    // The reason is given in Arabic here because the report copies it as it stands; only the words
    // around it are translated.
    report.map.liveBranches = {{"main", "الفرع الافتراضي"}};
    // The third item has two paths, so the Arabic comma between code spans is exercised as well.
    report.recommendations = {wholeProject(), branch(),
                              Recommendation{Kind::history, "t", "d", {}, {"a/1.bin", "b.bin"}, 999, Risk::check, "x"}};
    const auto lines = linesOf(ImpactReport::markdown(report, shop));
    const std::vector<std::string> head = {
        "# shop2: تقرير الأثر",
        "",
        "## باقٍ، لأن الإنتاج يعتمد عليه",
        "- الفرع `main`: الفرع الافتراضي",
        "- يُنشر عبر GitHub Actions، Vercel (.github/workflows/ci.yml، .github/workflows/x.yml، vercel.json)",
        "- ٣ ملفًا يُوصل إليها من ١ نقطة دخول",
    };
    // Without this, begin() + head.size() could run past the end of a shorter report.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    // Matches a whole line, not a part of one, so a stray character anywhere in it counts as
    // missing.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("## يمكن نقله"));
    // This check ties the heading to Bytes::text and the next one pins the exact words. If the
    // size format changes, this one still passes and the next fails, which points at Bytes and not
    // at the report.
    EXPECT_TRUE(has("### Archive the whole project (تحقّق أولًا، " + Bytes::text(12'300'000) + ")"));
    EXPECT_TRUE(has("### Archive the whole project (تحقّق أولًا، ١٢٫٣ ميغابايت)"));
    EXPECT_TRUE(has("### Tidy branch old-2 (خطر منخفض)"));
    EXPECT_TRUE(has("- المسارات: `old-2`"));
    EXPECT_TRUE(has("- المسارات: `a/1.bin`، `b.bin`"));  // paths keep their own digits
    EXPECT_TRUE(has("ما العمل: Archive it."));
}

TEST(ImpactReportText, PathsLine) {
    L::ScopedLanguageForTesting english(false);
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) many.push_back("src/f" + std::to_string(i) + ".ts");
    std::string twenty = "- Paths: ";
    // Only the first 20 of the 200 paths are expected, src/f0.ts to src/f19.ts, with nothing to
    // say that more were left out. The first has no separator before it.
    for (int i = 0; i < 20; ++i) twenty += (i ? ", `" : "`") + many[i] + "`";
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::optional<std::string> line;  // absent: no paths line
    };
    // The line is left out for an empty list and for a lone empty path. An empty path beside
    // another one is still printed, as an empty pair of backticks.
    const std::vector<Case> cases = {
        {"the project folder", {""}, std::nullopt},
        {"no paths", {}, std::nullopt},
        {"one path", {"data/x.csv"}, "- Paths: `data/x.csv`"},
        {"two, one empty", {"", "b"}, "- Paths: ``, `b`"},
        {"200 paths", many, twenty},
    };
    for (const auto& c : cases) {
        ImpactReport::Outcome report;
        report.recommendations = {Recommendation{Kind::unusedSource, "T", "D", {"e"}, c.paths, 0, Risk::check, "A"}};
        const auto lines = linesOf(ImpactReport::markdown(report, shop));
        // ..., "### T (Check first)", "D", "- e", [paths], "", "What to do: A"
        ASSERT_GE(lines.size(), 5u) << c.name;
        const auto heading = std::find(lines.begin(), lines.end(), "### T (Check first)");
        ASSERT_NE(heading, lines.end()) << c.name;
        // The heading is followed by the detail and the one evidence line, so the third line after
        // it is either the Paths line or the blank before "What to do".
        const auto afterEvidence = heading + 3;
        if (c.line) {
            EXPECT_EQ(*afterEvidence, *c.line) << c.name;
            EXPECT_EQ(*(afterEvidence + 1), "") << c.name;
        } else {
            EXPECT_EQ(*afterEvidence, "") << c.name;
        }
        EXPECT_EQ(lines.back(), "What to do: A") << c.name;
    }
}

// A backtick in a name must not end its code span early: the fence is longer
// than any run of backticks inside, and a name that begins or ends with a
// backtick (or with spaces at both ends) is padded with one space that
// Markdown takes off again.
TEST(ImpactReportText, NamesWithBackticksStayWholeCodeSpans) {
    L::ScopedLanguageForTesting english(false);
    struct Case {
        std::string name;
        std::string span;
    };
    // The longest run of backticks sets the fence, not their total: x``y`z has three in all but a
    // longest run of two, so its fence is three. " lead" gets no padding because Markdown strips
    // spaces only when both ends have one.
    const std::vector<Case> cases = {
        {"plain.js", "`plain.js`"},
        {"a`b.js", "``a`b.js``"},
        {"x``y`z", "```x``y`z```"},
        {"`start", "`` `start ``"},
        {"end`", "`` end` ``"},
        {" both ", "`  both  `"},
        {" lead", "` lead`"},
    };
    for (const auto& c : cases) {
        ImpactReport::Outcome report;
        report.map.liveBranches = {{c.name, "Default branch"}};
        // The same name is used as a branch and as a path, since both are printed as code spans.
        // The plain b.js beside it shows that the fence is chosen for each name, not for the line.
        report.recommendations = {
            Recommendation{Kind::unusedSource, "T", "D", {}, {c.name, "b.js"}, 0, Risk::check, "A"}};
        const auto lines = linesOf(ImpactReport::markdown(report, shop));
        auto has = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has("- Branch " + c.span + ": Default branch")) << c.name;
        EXPECT_TRUE(has("- Paths: " + c.span + ", `b.js`")) << c.name;
    }
}

TEST(ImpactReportText, SizeOnlyFromOneByte) {
    L::ScopedLanguageForTesting english(false);
    // Zero and negative counts leave the size out altogether. One byte is the smallest size shown,
    // in the singular, and a whole number of megabytes has no decimals.
    for (const auto& [bytes, heading] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "### T (Low risk)"}, {-5, "### T (Low risk)"}, {1, "### T (Low risk, 1 byte)"},
             {6'000'000, "### T (Low risk, 6 MB)"}}) {
        ImpactReport::Outcome report;
        report.recommendations = {Recommendation{Kind::dataFile, "T", "D", {}, {"x"}, bytes, Risk::low, "A"}};
        const auto lines = linesOf(ImpactReport::markdown(report, shop));
        EXPECT_NE(std::find(lines.begin(), lines.end(), heading), lines.end()) << bytes;
    }
}

TEST(ImpactReportText, TitleUsesTheProjectsShownName) {
    L::ScopedLanguageForTesting english(false);
    Project titled = shop;
    // The url still ends in shop2, so this shows that a title wins over the folder name.
    titled.title = "Shop (old)";
    EXPECT_EQ(linesOf(ImpactReport::markdown({}, titled)).at(0), "# Shop (old): impact report");
}

}  // namespace
