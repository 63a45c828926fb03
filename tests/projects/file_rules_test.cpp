#include "projects/ImpactReport.h"

#include "RecommendationPrint.h"
#include "language/L.h"
#include "projects/Bytes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Kind = Recommendation::Kind;
using Risk = Recommendation::Risk;

const platform::TimePoint now = *platform::parseISO8601("2024-07-15T12:00:00Z");

// A project folder on disk and the map the rules read: its tracked files
// and which of them are live. The files exist with the sizes given.
class FileRulesTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    ProductionMap map;
    L::ScopedLanguageForTesting english{false};

    // A file of `size` bytes that reads as binary (sparse zeros).
    void sized(const std::string& path, off_t size) {
        dir.write(path);
        testing_support::sparseFile(dir / path, size);
        map.files.push_back(path);
    }
    void text(const std::string& path, const std::string& contents) {
        dir.write(path, contents);
        map.files.push_back(path);
    }
    // The map's files are git's tracked files unless a test says otherwise.
    bool hasGit = true;
    ImpactReport::Outcome judge() {
        const Project project{.url = dir.path(), .hasGit = hasGit};
        return ImpactReport::judge(project, {}, now, map);
    }
};

std::vector<Kind> kinds(const ImpactReport::Outcome& r) {
    std::vector<Kind> out;
    for (const auto& rec : r.recommendations) out.push_back(rec.kind);
    return out;
}

TEST_F(FileRulesTest, CommittedBuildFolder) {
    for (int i = 0; i < 11; ++i) text("dist/chunk" + std::to_string(i) + ".js", "x");
    sized("dist/big.bin", 6'000'000);
    text("build", "a file, not a folder");
    text("src/build/x.js", "not top level");
    const auto r = judge();
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0],
              (Recommendation{Kind::buildOutput, "Stop keeping dist/ in Git",
                              "12 files the build makes again, committed to the repository.",
                              {"dist/ is where builds put their output", "No deploy file or package.json names it"},
                              {"dist/"}, 6'000'011, Risk::low,
                              "Add dist/ to .gitignore and remove it from Git with git rm -r --cached dist (the "
                              "files stay on disk)."}));
    EXPECT_TRUE(r.kept.empty());
}

TEST_F(FileRulesTest, BuildFolderWithALiveFileIsKept) {
    text("out/index.html", "<html>");
    sized("out/video.mov", 6'000'000);
    text(".next/one.js", "x");
    map.liveFiles = {"out/index.html"};
    const auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"out/: a deploy file or package.json uses it"}));
    // Its big files still get their own step; the other folder its own.
    EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::dataFile, Kind::buildOutput}));
    EXPECT_EQ(r.recommendations[0].paths, (std::vector<std::string>{"out/video.mov"}));
    EXPECT_EQ(r.recommendations[1].title, "Stop keeping .next/ in Git");
    EXPECT_EQ(r.recommendations[1].detail, "1 file the build makes again, committed to the repository.");
}

// Without a repository nothing is "kept in Git": no advice to untrack a build
// folder, and the data and big files are moved out without git commands.
TEST_F(FileRulesTest, NoGitAdviceWithoutARepository) {
    hasGit = false;
    for (int i = 0; i < 3; ++i) text("build/part" + std::to_string(i) + ".js", "x");
    sized("data/rows.csv", 2'000'000);
    sized("img/poster.png", 6'000'000);
    const auto r = judge();
    EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::dataFile, Kind::largeFile}));
    EXPECT_TRUE(r.kept.empty());
    for (const auto& rec : r.recommendations) {
        EXPECT_EQ(rec.action, "Keep a copy in Vault or a cloud drive, then move it out of the project folder.");
        EXPECT_EQ(rec.action.find("Git"), std::string::npos);
    }
    L::ScopedLanguageForTesting arabic(true);
    const auto ar = judge();
    ASSERT_FALSE(ar.recommendations.empty());
    EXPECT_EQ(ar.recommendations[0].action,
              "احتفظ بنسخة في Vault أو في خدمة تخزين سحابية، ثم انقله خارج مجلد المشروع.");
}

TEST_F(FileRulesTest, DataAndBigFilesBySize) {
    sized("data/small.csv", 900'000);
    sized("data/rows.csv", 2'000'000);
    sized("img/hero.png", 4'000'000);
    sized("img/poster.png", 6'000'000);
    sized("live/huge.bin", 9'000'000);
    map.liveFiles = {"live/huge.bin"};
    const auto r = judge();
    ASSERT_EQ(r.recommendations.size(), 2u);
    const std::vector<std::string> evidence = {"No code imports it", "No other file names it",
                                               "Not a file production loads"};
    const std::string action =
        "Keep a copy in Vault or a cloud drive, then remove it from Git with git rm --cached and add it to "
        ".gitignore.";
    EXPECT_EQ(r.recommendations[0], (Recommendation{Kind::dataFile, "Move rows.csv out of the code",
                                                    "data/rows.csv, 2 MB.", evidence, {"data/rows.csv"},
                                                    2'000'000, Risk::low, action}));
    EXPECT_EQ(r.recommendations[1], (Recommendation{Kind::largeFile, "Big file nothing uses",
                                                    "img/poster.png, 6 MB.", evidence, {"img/poster.png"},
                                                    6'000'000, Risk::check, action}));
}

TEST_F(FileRulesTest, ExactThresholds) {
    sized("a.sql", ImpactReport::dataFile - 1);
    sized("b.sql", ImpactReport::dataFile);
    sized("c.iso.part", ImpactReport::largeFile - 1);
    sized("d.part", ImpactReport::largeFile);
    sized("E.SQL", ImpactReport::dataFile);  // data-like by its lowercased extension
    const auto r = judge();
    std::vector<std::string> paths;
    for (const auto& rec : r.recommendations) paths.push_back(rec.paths.at(0));
    EXPECT_EQ(paths, (std::vector<std::string>{"b.sql", "E.SQL", "d.part"}));  // data files are low risk
}

TEST_F(FileRulesTest, MentionedFilesAreKept) {
    sized("data/rows.csv", 2'000'000);
    sized("assets/Logo.PSD", 7'000'000);
    sized("media/clip.mp4", 8'000'000);
    text("src/load.py", "open('data/rows.csv')\n");
    text("Procfile", "web: show LOGO.psd\n");   // no extension: read
    text("notes.bin", "media/clip.mp4\n");      // not a text file: never read
    const auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"data/rows.csv: named in src/load.py",
                                                "assets/Logo.PSD: named in Procfile"}));
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0].paths, (std::vector<std::string>{"media/clip.mp4"}));
}

TEST_F(FileRulesTest, WordsOfWrittenPathsAreNoted) {
    // ./src/lib/format.js is noted as itself, src, lib, format.js and format.
    sized("vendor/format.js.map", 6'000'000);  // not named: a recommendation
    sized("x/lib", 6'000'000);                 // "lib" is written: kept
    sized("y/src.tar", 6'000'000);             // only "src" is written, not src.tar
    sized("z/format.js", 6'000'000);           // by its name
    text(".env", "IMPORT=./src/lib/format.js;\n");
    const auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"x/lib: named in .env", "z/format.js: named in .env"}));
    std::vector<std::string> paths;
    for (const auto& rec : r.recommendations) paths.push_back(rec.paths.at(0));
    EXPECT_EQ(paths, (std::vector<std::string>{"y/src.tar", "vendor/format.js.map"}));
}

TEST_F(FileRulesTest, SourceFilesNothingImports) {
    map.tracedImports = true;
    map.entryPoints = {"src/main.ts"};
    text("src/main.ts", "import './widget-helpers'\nconst old = 'old-widget';\nuse('a.ts')\n");
    map.liveFiles = {"src/main.ts"};
    text("src/old-widget.ts", "export {}\n");   // bare name written elsewhere
    text("src/a.ts", "x\n");                    // found by a.ts
    text("src/b.ts", "x\n");                    // bare name b: too short to look up
    text("src/lonely.ts", "// lonely.ts is lonely\n");  // names only itself
    text("src/c.d.ts", "declare x\n");
    text("types/index.d.ts", "declare y\n");
    text("src/thing.test.ts", "test\n");
    text("tests/helper.py", "x\n");
    text("src/style.css", "x\n");
    text("lib/tool.go", "package x\n");        // not a traced language
    const auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"src/old-widget.ts: src/main.ts mentions it",
                                                "src/a.ts: src/main.ts mentions it"}));
    ASSERT_EQ(r.recommendations.size(), 1u);
    const auto& rec = r.recommendations[0];
    EXPECT_EQ(rec, (Recommendation{Kind::unusedSource, "2 source files nothing imports",
                                   "Traced from 1 entry point; these were never reached.",
                                   {"No import or require reaches them", "No other file mentions their names",
                                    "Not in a folder a framework loads by itself", "Not tests"},
                                   {"src/b.ts", "src/lonely.ts"}, 2 + 23, Risk::check,
                                   "Check each one (code can load files in ways that can't be read), then move them "
                                   "to an archive branch or delete them in a pull request."}));
}

TEST_F(FileRulesTest, NoSourceRuleWithoutTracedImports) {
    text("src/orphan.ts", "x\n");
    map.tracedImports = false;
    EXPECT_TRUE(judge().recommendations.empty());
    map.tracedImports = true;
    EXPECT_EQ(kinds(judge()), (std::vector<Kind>{Kind::unusedSource}));
}

TEST_F(FileRulesTest, AtMostTwoHundredUnreachedFiles) {
    map.tracedImports = true;
    for (int i = 0; i < 300; ++i) text("src/m" + std::to_string(i) + ".js", "");
    const auto r = judge();
    ASSERT_EQ(r.recommendations.size(), 1u);
    const auto& rec = r.recommendations[0];
    ASSERT_EQ(rec.paths.size(), 200u);
    EXPECT_EQ(rec.paths.front(), "src/m0.js");
    EXPECT_EQ(rec.paths.back(), "src/m199.js");
    EXPECT_EQ(rec.title, "200 source files nothing imports");
    EXPECT_EQ(rec.detail, "Traced from 0 entry points; these were never reached.");
}

TEST_F(FileRulesTest, TextBudgetStopsTheIndex) {
    // Files of exactly the reader's limit spend the budget in 60 files;
    // whatever comes after them is never read.
    const std::size_t limit = 524'288;
    ASSERT_EQ(ImpactReport::textBudget, 60 * static_cast<std::int64_t>(limit));
    sized("first.csv", 2'000'000);
    sized("second.csv", 2'000'000);
    for (int i = 0; i < 60; ++i) {
        std::string body(limit, 'x');
        if (i == 59) body.replace(0, 11, "first.csv\n\n");
        text("notes/n" + std::to_string(i) + ".txt", body);
    }
    text("notes/late.txt", "second.csv\n");
    const auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"first.csv: named in notes/n59.txt"}));
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0].paths, (std::vector<std::string>{"second.csv"}));
}

TEST_F(FileRulesTest, UnreadableAndMissingFiles) {
    map.files = {"gone/huge.bin", "gone/data.csv"};  // listed but not on disk: 0 bytes
    EXPECT_TRUE(judge().recommendations.empty());
    sized("real.zip", 3'000'000);
    ASSERT_EQ(::symlink((dir / "real.zip").c_str(), (dir / "link.zip").c_str()), 0);
    map.files.push_back("link.zip");  // a link measures itself, not its target
    const auto r = judge();
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0].paths, (std::vector<std::string>{"real.zip"}));
}

TEST_F(FileRulesTest, ArabicTexts) {
    L::ScopedLanguageForTesting arabic(true);
    for (int i = 0; i < 3; ++i) text("coverage/r" + std::to_string(i) + ".json", "{}");
    sized("db/dump2.sql", 2'000'000);
    sized("media/a.mov.part", 6'000'000);
    sized("db/seen.csv", 1'500'000);
    text("README.md", "see db/seen.csv\n");
    map.tracedImports = true;
    text("src/x1.py", "");
    auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"\u2068db/seen.csv\u2069: مذكور في \u2068README.md\u2069"}));
    ASSERT_EQ(r.recommendations.size(), 4u);
    const auto& build = r.recommendations[1];
    EXPECT_EQ(build.title, "توقف عن حفظ \u2068coverage/\u2069 في Git");
    EXPECT_EQ(build.detail, "٣ ملفات يعيد البناء إنشاءها، مودَعة في المستودع.");
    EXPECT_EQ(build.evidence, (std::vector<std::string>{"\u2068coverage/\u2069 هو مكان مخرجات البناء",
                                                        "لا يذكره أي ملف نشر أو package.json"}));
    EXPECT_EQ(build.action,
              "أضف \u2068coverage/\u2069 إلى \u200E.gitignore وأزله من Git بالأمر git rm -r --cached \u2068coverage\u2069 (تبقى الملفات "
              "على القرص).");
    const auto& data = r.recommendations[0];
    EXPECT_EQ(data.title, "انقل \u2068dump2.sql\u2069 خارج الكود");  // the name keeps its digit
    EXPECT_EQ(data.detail, "\u2068db/dump2.sql\u2069، " + Bytes::text(2'000'000) + ".");
    EXPECT_EQ(data.evidence, (std::vector<std::string>{"لا يستورده أي كود", "لا يذكره أي ملف آخر",
                                                       "ليس ملفًا يحمّله الإنتاج"}));
    EXPECT_EQ(data.action,
              "احتفظ بنسخة في Vault أو في خدمة تخزين سحابية، ثم أزله من Git بالأمر git rm --cached وأضفه إلى "
              "\u200E.gitignore.");
    EXPECT_EQ(r.recommendations[2].title, "ملف كبير لا يستخدمه شيء");
    const auto& unused = r.recommendations[3];
    EXPECT_EQ(unused.title, "ملف مصدر واحد لا يستوردها شيء");
    EXPECT_EQ(unused.detail, "تتبّعنا من ٠ نقطة دخول؛ لم يُوصل إلى هذه قط.");
    EXPECT_EQ(unused.evidence.back(), "ليست اختبارات");
    EXPECT_EQ(unused.action,
              "تحقّق من كل واحد (قد يحمّل الكود ملفات بطرق لا يمكن قراءتها)، ثم انقلها إلى فرع أرشيف أو احذفها في "
              "طلب سحب.");
}

TEST_F(FileRulesTest, ArabicSourceCountsAndMentions) {
    L::ScopedLanguageForTesting arabic(true);
    map.tracedImports = true;
    map.entryPoints = {"a.js", "b.js"};
    text("src/old-widget.js", "");
    text("src/u1.js", "");
    text("src/u2.js", "");
    text("b.txt", "old-widget");
    auto r = judge();
    EXPECT_EQ(r.kept, (std::vector<std::string>{"\u2068src/old-widget.js\u2069: يذكره \u2068b.txt\u2069"}));
    ASSERT_EQ(r.recommendations.size(), 1u);
    EXPECT_EQ(r.recommendations[0].title, "ملفا مصدر لا يستوردها شيء");
    EXPECT_EQ(r.recommendations[0].detail, "تتبّعنا من نقطتي دخول؛ لم يُوصل إلى هذه قط.");
}

}  // namespace
