/*
 * Checks how ProductionReader sorts paths and reads a project folder, from the smallest piece
 * upwards. Pure string functions come first: the deploy table, the extension sets and the path
 * predicates. Next come reads of a single file, with limits on size, file type and location, and
 * then the file list, which comes from git or from a walk of the folder. Tests that touch the disk
 * build their own temporary tree first and then read it back by path. The last test feeds
 * configuration text and a file list to namedFolders and checks which folders it finds.
 */
#include "projects/ProductionMap.h"

#include "GitTestRepo.h"
#include "ProductionFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

using production_test::projectAt;
using production_test::sorted;

// ---- The deploy table -----------------------------------------------------------

TEST(DeployNamesTest, EachPathTakesTheFirstRowThatMatches) {
    // An empty service means that no row of the table may claim the path.
    struct Case {
        const char* path;
        std::optional<std::string> service;
    };
    // Near misses sit beside the hits to fix how far each pattern reaches. Workflow files match at
    // any depth but need a yml or yaml ending, Dockerfile names match in any folder, and names
    // such as fly.toml match only at the root. Case counts too: "Procfile" is Heroku, "procfile"
    // is nothing.
    const std::vector<Case> cases = {
        {".github/workflows/ci.yml", "GitHub Actions"},
        {".github/workflows/nested/deploy.yaml", "GitHub Actions"},
        {".github/workflows/README.md", std::nullopt},
        {".github/dependabot.yml", std::nullopt},
        {".gitlab-ci.yml", "GitLab CI"},
        {"sub/.gitlab-ci.yml", std::nullopt},
        {"bitbucket-pipelines.yml", "Bitbucket Pipelines"},
        {"azure-pipelines.yml", "Azure Pipelines"},
        {".circleci/config.yml", "CircleCI"},
        {".circleci/other.yml", std::nullopt},
        {".travis.yml", "Travis CI"},
        {"Jenkinsfile", "Jenkins"},
        {"vercel.json", "Vercel"},
        {"netlify.toml", "Netlify"},
        {"fly.toml", "Fly.io"},
        {"api/fly.toml", std::nullopt},
        {"render.yaml", "Render"},
        {"app.yaml", "Google App Engine"},
        {"app.yml", "Google App Engine"},
        {"Procfile", "Heroku"},
        {"procfile", std::nullopt},
        {"firebase.json", "Firebase"},
        {"wrangler.toml", "Cloudflare"},
        {"wrangler.json", "Cloudflare"},
        {"amplify.yml", "AWS Amplify"},
        {"serverless.yml", "Serverless"},
        {"serverless.yaml", "Serverless"},
        {"Dockerfile", "Docker"},
        {"Dockerfile.prod", "Docker"},
        {"api/Dockerfile", "Docker"},
        {"services/web/Dockerfile.dev", "Docker"},
        {"dockerfile", std::nullopt},
        {"docker/README.md", std::nullopt},
        {"docker-compose.yml", "Docker Compose"},
        {"docker-compose.yaml", "Docker Compose"},
        {"compose.yml", "Docker Compose"},
        {"compose.yaml", "Docker Compose"},
        {"ops/compose.yaml", std::nullopt},
        {"fastlane/Fastfile", "fastlane"},
        {"ios/fastlane/Fastfile", std::nullopt},
    };
    // The cases name twenty different services, so a row added to the table without a case here
    // trips this count, and ASSERT ends the test before the loop.
    ASSERT_EQ(ProductionReader::deployNames().size(), 20u);
    for (const auto& c : cases) EXPECT_EQ(ProductionReader::deployService(c.path), c.service) << c.path;
}

TEST(ExtensionSetsTest, HoldTheirMembers) {
    EXPECT_EQ(ProductionReader::sourceExtensions().size(), 9u);
    EXPECT_EQ(ProductionReader::textExtensions().size(), 33u);
    // Source extensions must be a subset of the text ones, or a file could count as source and yet
    // not as text.
    for (const auto& extension : ProductionReader::sourceExtensions())
        EXPECT_TRUE(ProductionReader::textExtensions().count(extension)) << extension;
    for (const char* e : {"json", "lock", "env", "kts", "gradle"})
        EXPECT_TRUE(ProductionReader::textExtensions().count(e)) << e;
    // Since the source set lies within the text set, this also proves that "c" is not a source
    // extension.
    EXPECT_FALSE(ProductionReader::textExtensions().count("c"));
}

// ---- Path predicates ------------------------------------------------------------

TEST(PathPredicatesTest, Table) {
    // The four answers are independent, so one path may hold several: "migrations/0001.sql" is
    // both data-like and live by convention.
    struct Case {
        const char* path;
        bool source, dataLike, test, conventionLive;
    };
    // Folder names must match as whole components: "contest/" and "latest/" end in "test/" but are
    // not test folders. In each row where test is true, conventionLive is true as well, so a
    // change to one predicate usually needs a look at the other.
    const std::vector<Case> cases = {
        {"src/app.ts", true, false, false, false},
        {"src/app.test.ts", true, false, true, true},
        {"tests/x.py", true, false, true, true},
        {"test/helper.js", true, false, true, true},
        {"lib/test/helper.js", true, false, true, true},
        {"pkg/__tests__/a.js", true, false, true, true},
        {"e2e/login.spec.js", true, false, true, true},
        {"cypress/support/e2e.js", true, false, true, true},
        {"playwright/run.ts", true, false, true, true},
        {"app/test_views.py", true, false, true, true},
        {"server/handler_test.go", true, false, true, true},  // test files are always live
        {"tool/models_test.py", true, false, true, true},
        {"contest/entry.js", true, false, false, false},
        {"latest/notes.md", false, false, false, false},
        {"pages/index.tsx", true, false, false, true},
        {"src/routes/+page.svelte", true, false, false, true},
        {"docs/guide.md", false, false, false, true},
        {".github/dependabot.yml", false, false, false, true},
        {"migrations/0001.sql", false, true, false, true},
        {"data/db.sqlite", false, true, false, false},
        {"backup.sql", false, true, false, false},
        {"notes/plan.md", false, false, false, false},
        {"cmd/server/main.go", true, false, false, false},
        {"include/a.hpp", true, false, false, false},
        {"lib/App.Swift", true, false, false, false},
        {"media/clip.mov", false, true, false, false},
        {"appendix/x.txt", false, false, false, false},  // "app" without its slash
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProductionReader::isSource(c.path), c.source) << c.path;
        EXPECT_EQ(ProductionReader::isDataLike(c.path), c.dataLike) << c.path;
        EXPECT_EQ(ProductionReader::isTest(c.path), c.test) << c.path;
        EXPECT_EQ(ProductionReader::conventionLive(c.path), c.conventionLive) << c.path;
    }
}

TEST(PathPredicatesTest, CaseRules) {
    // isTest lowercases itself; isDataLike and conventionLive take the path as
    // given, callers pass it lowercased.
    EXPECT_TRUE(ProductionReader::isTest("Tests/X.py"));
    // The mixed-case suffix ".Spec.TS" is folded along with the folder names, so callers may pass
    // the path as it is on disk.
    EXPECT_TRUE(ProductionReader::isTest("src/App.Spec.TS"));
    // This and the next line differ only in case, which shows that a caller who forgets to
    // lowercase gets a silent false, not an error.
    EXPECT_FALSE(ProductionReader::isDataLike("dump/DB.SQL"));
    EXPECT_TRUE(ProductionReader::isDataLike("dump/db.sql"));
    EXPECT_FALSE(ProductionReader::conventionLive("Docs/guide.md"));
    // Lowercasing gives "src/pages/home.tsx", which is live although "pages/" is not at the start
    // of the path.
    EXPECT_TRUE(ProductionReader::conventionLive(ProductionReader::lowercased("Src/Pages/Home.tsx")));
    EXPECT_TRUE(ProductionReader::isSource("web/App.TSX"));
}

// The last slash has to be found before the last dot. Otherwise "a.b/c" would yield "b/c" as its
// extension instead of an empty string.
TEST(PathPredicatesTest, ExtensionIsAfterTheLastDotOfTheLastComponent) {
    EXPECT_EQ(ProductionReader::pathExtension("a/b.tar.gz"), "gz");
    EXPECT_EQ(ProductionReader::pathExtension("a.b/c"), "");
    // A leading dot counts as a separator here, unlike in std::filesystem, where ".env" has no
    // extension. That is how such a file gets "env", a member of the text set.
    EXPECT_EQ(ProductionReader::pathExtension("a/.env"), "env");
    EXPECT_EQ(ProductionReader::pathExtension("a/file."), "");
    // Lowercasing must go beyond ASCII: "Ä" becomes "ä", while "ß" is already lowercase and stays
    // as it is.
    EXPECT_EQ(ProductionReader::lowercased("Straße/ÄB.JS"), "straße/äb.js");
}

// ---- Reading a file -------------------------------------------------------------

TEST(FileReadTest, LimitsBinaryAndKinds) {
    TempDir dir;
    // A small limit keeps the fixtures short while leaving room for bytes past the first 1024,
    // where the zero byte cases differ.
    const std::int64_t limit = 2048;
    // The zero byte goes on either side of a boundary. Index 1023 is the last of the first 1024
    // bytes and makes the file binary; index 1024 is the first byte after them and goes unnoticed.
    std::string zeroEarly(1500, 'a');
    zeroEarly[1023] = '\0';
    std::string zeroLate(1500, 'a');
    zeroLate[1024] = '\0';
    struct Case {
        std::string name, contents;
        bool readable;
    };
    // The limit is inclusive: 2048 bytes are read, 2049 are refused. An empty file is readable and
    // gives an empty string, which callers must tell apart from no value.
    const std::vector<Case> cases = {
        {"exact", std::string(2048, 'x'), true},
        {"over", std::string(2049, 'x'), false},
        {"empty", "", true},
        {"zero-early", zeroEarly, false},
        {"zero-late", zeroLate, true},
    };
    for (const auto& c : cases) {
        const auto text = ProductionReader::read(dir.write(c.name, c.contents), limit);
        EXPECT_EQ(text.has_value(), c.readable) << c.name;
        // For "zero-late" this also shows that the text is not cut at the embedded zero byte,
        // because std::string compares its full length.
        if (text && c.readable) {
            EXPECT_EQ(*text, c.contents) << c.name;
        }
    }
}

TEST(FileReadTest, DefaultLimitIsHalfAMebibyte) {
    TempDir dir;
    // 524,288 is 512 times 1024, and the limit itself is still allowed.
    EXPECT_TRUE(ProductionReader::read(dir.write("at", std::string(524'288, 'y'))).has_value());
    EXPECT_FALSE(ProductionReader::read(dir.write("past", std::string(524'289, 'y'))).has_value());
}

TEST(FileReadTest, InvalidUtf8IsReplaced) {
    TempDir dir;
    // The literal is split because a hex escape takes as many hex digits as follow it, and "b" is
    // one: "\xffb" would be a single escape.
    const auto text = ProductionReader::read(dir.write("bad.txt", std::string("a\xff" "b")));
    ASSERT_TRUE(text.has_value());
    // The stray byte turns into U+FFFD, three bytes in UTF-8, so the result can be longer than the
    // file.
    EXPECT_EQ(*text, "a\xEF\xBF\xBD" "b");
}

TEST(FileReadTest, OnlyRegularFilesAndNeverThroughALink) {
    TempDir dir;
    dir.write("real.txt", "secret");
    dir.symlink(dir / "real.txt", "link.txt");
    dir.mkdir("folder");
    // Opening a pipe for reading normally blocks until someone opens it for writing, so a reader
    // that opened it without care would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The target is readable by its own path, so the refusal on the next line can only come from
    // the link.
    EXPECT_TRUE(ProductionReader::read(dir / "real.txt").has_value());
    EXPECT_FALSE(ProductionReader::read(dir / "link.txt").has_value());
    EXPECT_FALSE(ProductionReader::read(dir / "folder").has_value());
    EXPECT_FALSE(ProductionReader::read(dir / "pipe").has_value());  // and does not wait for a writer
    EXPECT_FALSE(ProductionReader::read(dir / "missing").has_value());
}

TEST(FileReadTest, InProjectStaysInsideTheFolder) {
    TempDir outside;
    outside.write("secret/package.json", "{\"main\": \"x.js\"}");
    TempDir dir;
    dir.write("project/src/a.js", "a");
    dir.write("project/top.txt", "top");
    // The link leads to a folder that really holds package.json, so the refusal below is not just
    // a missing file.
    dir.symlink(outside / "secret", "project/linked");
    const std::string project = dir / "project";
    EXPECT_EQ(ProductionReader::readInProject(project, "src/a.js"), "a");
    EXPECT_EQ(ProductionReader::readInProject(project, "top.txt"), "top");
    // Paths with ".." are refused even when they end up inside the project: "src/../top.txt" leads
    // to top.txt, which was readable a moment ago. The empty path and the folder "src" name no
    // regular file.
    for (const char* escape : {"linked/package.json", "../project/top.txt", "src/../top.txt",
                               "/etc/hostname", "", "src"})
        EXPECT_FALSE(ProductionReader::readInProject(project, escape).has_value()) << escape;
}

// ---- The file list ----------------------------------------------------------------

TEST(FileListTest, WalkIsSortedAndSkipsGitClutterLinksAndDSStore) {
    TempDir dir;
    dir.write("p/b.txt");
    dir.write("p/a/z.js");
    dir.write("p/A.md");
    dir.write("p/.DS_Store");
    dir.write("p/sub/.DS_Store");
    dir.write("p/.git/HEAD", "ref: refs/heads/main\n");
    dir.write("p/node_modules/left-pad/index.js");
    dir.write("p/package.json", "{}");
    dir.write("p/.env", "KEY=1");
    dir.symlink(dir / "p/b.txt", "p/link.txt");
    dir.write("p/target/debug.txt");  // "target" is clutter only beside Cargo.toml
    // The git tests below pass true as a third argument. It is left out here, and the .git folder
    // made above holds nothing but HEAD, so the list has to come from the walk.
    const auto files = ProductionReader::files(projectAt(dir / "p", {ProjectKind::node}));
    // The order is by byte value: "." comes before capitals, and capitals before small letters.
    // Hidden files such as .env stay in the list; only .DS_Store is dropped by name.
    EXPECT_EQ(files, (std::vector<std::string>{".env", "A.md", "a/z.js", "b.txt", "package.json",
                                               "target/debug.txt"}));
}

TEST(FileListTest, GitListsTrackedFilesInItsOrder) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    home.dir().write("repo/z.txt", "z");
    home.dir().write("repo/dir/a b.txt", "a");
    home.dir().write("repo/\xc3\xa9t\xc3\xa9.txt", "e");
    testing_support::git(repo, {"add", "."});
    testing_support::git(repo, {"commit", "-qm", "files"});
    // Written after the commit and never added, so it is on disk but must not show up in the list.
    home.dir().write("repo/untracked.txt", "u");
    const auto files = ProductionReader::files(projectAt(repo, {ProjectKind::git}, true));
    // Names with spaces or accents must arrive as raw bytes. By default git prints non-ASCII names
    // quoted with octal escapes, which would not match any path on disk.
    EXPECT_EQ(files, (std::vector<std::string>{"dir/a b.txt", "z.txt", "\xc3\xa9t\xc3\xa9.txt"}));
}

TEST(FileListTest, GitFailingFallsBackToTheWalk) {
    testing_support::GitHome home;
    home.dir().write("notrepo/b.txt");
    home.dir().write("notrepo/a.txt");
    // Claims git but is no repository: ls-files fails.
    const auto files = ProductionReader::files(projectAt(home / "notrepo", {}, true));
    // The files were written as b, then a, so this order comes from the sorting in the walk.
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// ---- The read -----------------------------------------------------------------------

TEST(ProductionReadTest, EmptyMapDefaults) {
    const ProductionMap empty;
    EXPECT_EQ(empty.defaultBranch, std::nullopt);
    EXPECT_EQ(empty.tagCount, 0);
    EXPECT_FALSE(empty.tracedImports);
    EXPECT_FALSE(empty.isDeployed());
}

TEST(ProductionReadTest, NamedFolders) {
    struct Case {
        std::string text;
        std::vector<std::string> kept;
    };
    // The folders come from these paths, so "top.txt" offers none. "c++" is full of regex
    // operators and has to be matched literally, and "dist-old" begins with another candidate's
    // name.
    const std::vector<std::string> files = {"dist/a.js", "build/x/y.css", "c++/z.h", "a.b/k", "axb/k",
                                            "dist-old/q", "top.txt"};
    // A name counts only between two delimiters, such as quotes, blanks, colons, commas, slashes
    // or an equals sign. A hyphen is not one, so "/dist-old" gives "dist-old" but not "dist".
    const std::vector<Case> cases = {
        {R"({"files": ["dist"]})", {"dist"}},
        {"publish: build\n", {"build"}},
        {"publish = 'build/'", {"build"}},
        {"out=dist,", {"dist"}},
        {"path: ./dist/]", {"dist"}},
        {"distance dist-older build2 'dist", {}},  // no closing character, other words
        {"dist", {}},                            // needs a character before and after
        {"x c++ y", {"c++"}},
        {"x axb 'a.b'", {"a.b", "axb"}},
        {"x:a.b\t", {"a.b"}},
        {"/dist-old\n", {"dist-old"}},
        {"\"top.txt\"", {}},  // only folders are candidates
    };
    for (const auto& c : cases) {
        // Sorting first means the test does not depend on the order in which namedFolders returns
        // its finds.
        auto kept = ProductionReader::namedFolders(c.text, files);
        EXPECT_EQ(sorted(kept), c.kept) << c.text;
    }
}

}  // namespace
