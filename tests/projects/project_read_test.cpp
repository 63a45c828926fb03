// The whole read of a project folder as one table: each row is a small
// project on disk and what the reader must make of it.

#include "projects/ProductionMap.h"

#include "GitTestRepo.h"
#include "ProductionFixtures.h"
#include "language/L.h"
#include "testing/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::TempDir;

using production_test::projectAt;
using production_test::sorted;

using Files = std::vector<std::pair<std::string, std::string>>;  // path → contents
using Paths = std::vector<std::string>;

// Decides which half of readRow builds the fixture. The two repository states differ in one step:
// only `committed` runs add and commit, so under `nothing` whatever `files` holds would stay on
// disk unknown to git.
enum class Git {
    none,       // a plain folder
    nothing,    // a repository that tracks nothing yet
    committed,  // `files` committed on main; then the links made, `untracked` written
};

// Rows are written with designated initializers, which C++ accepts only in declaration order, so
// moving a field here can stop rows from compiling. A field that a row leaves out takes its
// default. For the optional fields that differs from an empty value: leaving out `fileList` skips
// the check, while `Paths{}` demands that the reader list no file at all.
struct Row {
    std::string name;
    std::vector<ProjectKind> kinds;
    Files files;  // in the project
    // ---- the fixture's other parts, where a row needs them ----
    Files outside = {};  // beside the project
    // Project path → a path beside the project; in a repository, made after
    // the commit in place of what was committed there.
    std::vector<std::pair<std::string, std::string>> links = {};
    Git git = Git::none;
    // Used only for a repository, like `branches`, `tags` and `reportedBranch` below; readRow does
    // not look at them when `git` is `none`.
    Files untracked = {};
    // A row that sets these needs `Git::committed`, because a fresh repository has no commit for a
    // new branch or tag to point at.
    Paths branches = {}, tags = {};
    std::optional<std::string> reportedBranch = {};  // the branch the scan reported
    // ---- the reading; an empty optional is not looked at ----
    std::optional<bool> traced = {};
    // Compared as a whole list, order included, like the other path lists down to `deploysWith`.
    std::optional<Paths> entryPoints = {};
    std::optional<Paths> fileList = {};  // every file read, in the reader's order
    std::optional<Paths> deployFiles = {};
    std::optional<Paths> deploysWith = {};
    std::optional<bool> deployed = {};
    // Tested one path at a time, as is `notLive`, so a live file that stands in neither list goes
    // unnoticed. A row that must rule out extras uses `allLive`, which is compared exactly.
    Paths live = {};
    Paths notLive = {};
    // The paths must be written in sorted order here, because only the reader's side is sorted
    // before the comparison. Capitals come before small letters: README.md and Src/Pages/Home.tsx
    // stand ahead of assets/logo.png.
    std::optional<Paths> allLive = {};  // the live files, sorted
    // Always looked at: a project without git has no default branch, live
    // branch or tag; a repository's own default branch is found without the
    // scan's report.
    std::optional<std::string> defaultBranch = {};
    std::vector<ProductionMap::LiveBranch> liveBranches = {};
    std::int64_t tagCount = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Row. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// A start command that runs a Python module by its dotted name ("python -m
// a.b", "gunicorn a.b:app", "celery -A a.b") names that module's file, though
// no token of the command is its path.
std::vector<Row> modulesThatStartCommandsRun() {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* module;  // the module's file, written for the case
        // Chooses the list the module goes into: true puts it in `live`, false in `notLive`. The
        // two false cases thus assert that a dotted name is left alone when no Python runner takes
        // it as a module.
        bool live;
    };
    const std::vector<Case> cases = {
        {"PythonDashM", "Procfile", "web: python -m worker.jobs\n", "worker/jobs.py", true},
        {"SecondProcessWithCrLf", "Procfile", "web: python -m worker.jobs\r\nclock: python -m worker.clock\r\n",
         "worker/clock.py", true},
        {"VersionedPythonWithOptions", "Procfile", "web: python3.11 -u -m tasks.run --queue fast\n", "tasks/run.py",
         true},
        {"DockerfileExecForm", "Dockerfile", "FROM python:3.12\nCMD [\"python\", \"-m\", \"svc.serve\"]\n",
         "svc/serve.py", true},
        {"Gunicorn", "Procfile", "web: gunicorn -w 4 -b 0.0.0.0:8000 shop.wsgi_app:application\n",
         "shop/wsgi_app.py", true},
        {"Uvicorn", "render.yaml", "services:\n  - startCommand: uvicorn srv.asgi_main:app --port 80\n",
         "srv/asgi_main.py", true},
        {"CeleryDashA", ".github/workflows/ci.yml", "on: push\nsteps:\n  - run: celery -A mq.celery_app worker\n",
         "mq/celery_app.py", true},
        {"CeleryAppOption", "fly.toml", "[processes]\nbg = \"celery --app=queue.tasks worker\"\n", "queue/tasks.py",
         true},
        {"ModuleUnderSrc", "Procfile", "web: python -m svc2.run\n", "src/svc2/run.py", true},
        {"ContinuedLine", "Procfile", "web: /usr/bin/python3 \\\n  -m cli.main_cmd\n", "cli/main_cmd.py", true},
        {"NotARunnerOfPython", "Procfile", "web: node srv.js other.mod:thing\n", "other/mod.py", false},
        {"ScriptWithoutDashM", "Procfile", "web: python worker.jobs\n", "worker/jobs.py", false},
    };
    std::vector<Row> rows;
    for (const auto& c : cases) {
        // The prefix keeps these names apart from the other rows, as in
        // StartCommandModule_Gunicorn. Each project also holds lib/idle.py, which no command
        // mentions; it must not be live, so a reader that simply marked all Python files would
        // fail even the positive cases.
        Row row{.name = std::string("StartCommandModule_") + c.name,
                .kinds = {ProjectKind::python},
                .files = {{c.file, c.text}, {c.module, "x = 1\n"}, {"lib/idle.py", "x = 1\n"}},
                .notLive = {"lib/idle.py"}};
        (c.live ? row.live : row.notLive).push_back(c.module);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the full table anew on each call. Some rows are controls for others:
// TheSameContentInsideTheProjectIsFollowed puts the import of other/b.js in a real lib/a.js and
// expects that file to be live, so its absence in the row before it comes from the link and not
// from the import.
std::vector<Row> rows() {
    std::vector<Row> rows = {
        // ---- tracing imports ----
        {.name = "JavaScriptTraceFollowsEntriesAliasesAndCycles",
         .kinds = {ProjectKind::node},
         .files = {{"package.json", R"({"main": "./index.js", "scripts": {"serve": "node dist/server.js"}})"},
                   {"tsconfig.json", "{ \"compilerOptions\": { \"paths\": { \"@/*\": [\"./src/*\",], }, }, // x\n}"},
                   {"index.js", "require('./src/legacy')\n"},
                   {"src/index.ts", "import { a } from '@/a'\nimport B from './components/Button'\n"},
                   {"src/legacy.js", ""},
                   {"src/a.ts", "import { b } from './b.js'\n"},
                   {"src/b.ts", "import { a } from './a'\n"},  // a cycle
                   {"src/components/Button/index.tsx", "export default 1\n"},
                   {"src/orphan.ts", "import { a } from './a'\n"},
                   {"src/helpers/only-tests.ts", ""},
                   {"src/helpers/x.test.ts", "import './only-tests'\n"},
                   {"dist/server.js", ""}},
         .traced = true,
         .entryPoints = Paths{"dist/server.js", "index.js", "src/helpers/x.test.ts", "src/index.ts"},
         .live = {"src/legacy.js", "src/a.ts", "src/b.ts", "src/components/Button/index.tsx",
                  "src/helpers/only-tests.ts", "dist/server.js"},
         .notLive = {"src/orphan.ts"}},
        {.name = "LiveSourceIsAnEntryWhenNothingElseIs",
         .kinds = {ProjectKind::node},
         .files = {{"yarn.lock", ""},
                   {"pages/home.jsx", "import Nav from '../ui/Nav'\n"},
                   {"ui/Nav.jsx", "import '../ui/Icon'\n"},
                   {"ui/Icon.jsx", ""},
                   {"ui/Unused.jsx", ""}},
         .entryPoints = Paths{"pages/home.jsx"},
         .live = {"ui/Nav.jsx", "ui/Icon.jsx"},
         .notLive = {"ui/Unused.jsx"}},
        {.name = "PythonTraceFollowsScriptsAndRelativeImports",
         .kinds = {ProjectKind::python},
         .files = {{"pyproject.toml", "[project.scripts]\nsvc = \"svc.cli:main\"\n"},
                   {"src/svc/cli.py", "from .core import run\n"},
                   {"src/svc/__init__.py", ""},
                   {"src/svc/core.py", ""},
                   {"web/manage.py", "from web.views import index\n"},
                   {"web/views.py", "from .models import User\n"},
                   {"web/models.py", ""},
                   {"web/unused.py", ""},
                   {"web/pkg/__init__.py", ""}},
         .entryPoints = Paths{"src/svc/cli.py", "web/manage.py"},
         .live = {"src/svc/core.py", "src/svc/__init__.py", "web/views.py", "web/models.py", "web/pkg/__init__.py"},
         .notLive = {"web/unused.py"}},
        {.name = "ProjectThatIsNeitherJavaScriptNorPythonIsNotTraced",
         .kinds = {ProjectKind::rust},
         .files = {{"package.json", R"({"main": "index.js"})"}, {"index.js", ""}},
         .traced = false,
         .entryPoints = Paths{}},
        {.name = "TracedProjectLeavesSubfolderSourcesToTheTrace",
         .kinds = {ProjectKind::node},
         .files = {{"package.json", "{\"name\": \"x\"}"},
                   {"lib/util.js", "module.exports = 1;\n"},
                   {"lib/util.go", "package lib\n"},
                   {"lib/unused.py", "x = 1\n"}},
         .traced = true,
         .live = {"lib/util.go", "package.json"},
         .notLive = {"lib/util.js", "lib/unused.py"}},

        // ---- deploy files and what they name ----
        {.name = "ProjectWithoutGit",
         .kinds = {ProjectKind::go},
         .files = {{"go.mod", "module x\n"},
                   {"Dockerfile", "FROM golang\n"},
                   {".github/workflows/a.yml", "on: push\n"},
                   {".github/workflows/b.yaml", "on: push\n"},
                   {"api/Dockerfile.prod", "FROM x\n"}},
         .traced = false,
         .entryPoints = Paths{},
         .fileList = Paths{".github/workflows/a.yml", ".github/workflows/b.yaml", "Dockerfile", "api/Dockerfile.prod",
                         "go.mod"},
         .deployFiles = Paths{".github/workflows/a.yml", ".github/workflows/b.yaml", "Dockerfile",
                              "api/Dockerfile.prod"},
         .deploysWith = Paths{"GitHub Actions", "Docker"},
         .deployed = true},
        {.name = "LiveByConventionInAProjectThatIsNotTraced",
         .kinds = {ProjectKind::go},
         .files = {{"go.mod", "x"}, {"backup.sql", "x"}, {"README.md", "x"}, {"docs/guide.md", "x"},
                   {"notes/plan.md", "x"}, {"Src/Pages/Home.tsx", "x"}, {"cmd/server/main.go", "x"},
                   {"web/app.js", "x"}, {"data/db.sqlite", "x"}, {"internal/store_test.go", "x"},
                   {"assets/logo.png", "x"}, {"styles/site.css", "x"}, {"web/site.css", "x"}},
         .allLive = Paths{"README.md", "Src/Pages/Home.tsx", "assets/logo.png", "backup.sql", "cmd/server/main.go",
                          "docs/guide.md", "go.mod", "internal/store_test.go", "styles/site.css", "web/app.js"}},
        {.name = "MentionedFilesAreLive",
         .kinds = {ProjectKind::cmake},
         .files = {{"package.json", R"({"scripts": {"deploy": "./tools/deploy.sh && node ops/run.mjs",
                                                "seed": "cat data/seed.csv|psql"}})"},
                   {"Dockerfile", "COPY /etc/app.conf /srv/\nCMD [\"./bin2/start\"]\n"},
                   {"tools/deploy.sh", "x"}, {"ops/run.mjs", "x"}, {"data/seed.csv", "x"}, {"data/db.sqlite", "x"},
                   {"etc/app.conf", "x"}, {"bin2/start", "x"}, {"tools/other.sh", "x"}},
         .live = {"tools/deploy.sh", "ops/run.mjs", "data/seed.csv", "etc/app.conf", "bin2/start"},
         .notLive = {"data/db.sqlite", "tools/other.sh"}},
        {.name = "NamedFolderMakesItsFilesLive",
         .kinds = {ProjectKind::cmake},
         .files = {{"netlify.toml", "[build]\n  publish = \"site\"\n"},
                   {"site/index.html", "x"},
                   {"site/css/a.css", "x"},
                   {"other/index.html", "x"}},
         .deploysWith = Paths{"Netlify"},
         .live = {"site/index.html", "site/css/a.css"},
         .notLive = {"other/index.html"}},
        {.name = "OversizedDeployFileNamesItsServiceButNothingElse",
         .kinds = {ProjectKind::cmake},
         .files = {{"vercel.json", [] {
                        // These two lines would make build/a.css and tools/go.sh live if the text
                        // were used: one names a folder to publish, the other a script to run.
                        std::string big = "publish: build\nrun: ./tools/go.sh\n";
                        // Pads the file to exactly 600,000 bytes: the lines above take 34, so
                        // 599,966 '#' characters follow. The subtraction is unsigned and relies on
                        // the opening text being shorter than the total. The service is still
                        // expected, which leaves the file's name as its source.
                        return big + std::string(600'000 - big.size(), '#');
                    }()},
                   {"build/a.css", "x"},
                   {"tools/go.sh", "x"}},
         .deployFiles = Paths{"vercel.json"},
         .deploysWith = Paths{"Vercel"},
         .notLive = {"build/a.css", "tools/go.sh"}},
        // A link is not a regular file: the walk leaves it out altogether.
        {.name = "DeployFileBehindALinkGivesNoText",
         .kinds = {ProjectKind::cmake},
         .files = {{"secret/a.txt", "x"}},
         .outside = {{"ci.yml", "publish: secret\n"}},
         .links = {{"render.yaml", "ci.yml"}},
         .deployFiles = Paths{},
         .notLive = {"secret/a.txt"}},

        // ---- git's file list and branches ----
        {.name = "RepositoryTrackingNothingIsNotWalked",
         .kinds = {ProjectKind::git},
         .files = {},
         .git = Git::nothing,
         .untracked = {{"Dockerfile", "FROM x"}, {"README.md", "hi"}},
         .fileList = Paths{},
         .deployFiles = Paths{},
         .deployed = false,
         .allLive = Paths{}},
        {.name = "GitProjectUsesTrackedFilesAndTheirDeployTexts",
         .kinds = {ProjectKind::node, ProjectKind::git},
         .files = {{".github/workflows/deploy.yml", "on:\n  push:\n    branches: [main, 'release/**']\njobs:\n  b:\n"
                                                    "    steps:\n      - run: npm run build\n"},
                   {"package.json", "{\"name\": \"app\"}"}},
         .git = Git::committed,
         .untracked = {{"Dockerfile", "FROM node\n"}},
         .branches = {"release/2.1", "build", "feature"},
         .tags = {"v1"},
         .reportedBranch = "main",
         .deployFiles = Paths{".github/workflows/deploy.yml"},
         .defaultBranch = "main",
         .liveBranches = {{"build", "Named in .github/workflows/deploy.yml"},
                          {"main", "Default branch"},
                          {"release/2.1", "Named in .github/workflows/deploy.yml"}},
         .tagCount = 1},
        // The tracked folder is now a link to a folder outside the project
        // whose a.js imports another listed file.
        {.name = "TrackedFolderReplacedByALinkIsNotReadThrough",
         .kinds = {ProjectKind::node, ProjectKind::git},
         .files = {{"index.js", "require('./lib/a')\n"}, {"lib/a.js", "module.exports = 1\n"}, {"other/b.js", ""}},
         .outside = {{"elsewhere/a.js", "require('../other/b')\n"}},
         .links = {{"lib", "elsewhere"}},
         .git = Git::committed,
         .live = {"lib/a.js"},
         .notLive = {"other/b.js"},
         .defaultBranch = "main",
         .liveBranches = {{"main", "Default branch"}}},
        {.name = "TheSameContentInsideTheProjectIsFollowed",
         .kinds = {ProjectKind::node, ProjectKind::git},
         .files = {{"index.js", "require('./lib/a')\n"}, {"lib/a.js", "require('../other/b')\n"}, {"other/b.js", ""}},
         .git = Git::committed,
         .live = {"other/b.js"},
         .defaultBranch = "main",
         .liveBranches = {{"main", "Default branch"}}},
    };
    // The generated rows go through the same test as the written ones, so their names must differ
    // from those as well.
    for (auto& row : modulesThatStartCommandsRun()) rows.push_back(std::move(row));
    return rows;
}

// The row's project on disk, read.
ProductionMap readRow(const Row& row) {
    // Joins `top` and the path as plain text, so `top` has to end in a slash: "p/" and "src/a.ts"
    // give "p/src/a.ts". The target is a generic parameter, which lets both halves of the function
    // share the helper.
    auto writeAll = [](const auto& into, const std::string& top, const Files& files) {
        for (const auto& [path, contents] : files) into.write(top + path, contents);
    };
    // The project sits in p and its surroundings in outside, two folders side by side under one
    // temporary folder. A link from one to the other therefore really leaves the project.
    if (row.git == Git::none) {
        TempDir dir;
        writeAll(dir, "p/", row.files);
        writeAll(dir, "outside/", row.outside);
        for (const auto& [path, target] : row.links) dir.symlink(dir / ("outside/" + target), "p/" + path);
        // The reading is finished before `dir` goes out of scope, so the files are still there
        // while the reader needs them. The kinds come from the row and are not detected here.
        return ProductionReader::read(projectAt(dir / "p", row.kinds));
    }
    // Lives to the end of the function, because the git commands and the final read all work
    // inside it.
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    writeAll(home.dir(), "repo/", row.files);
    writeAll(home.dir(), "outside/", row.outside);
    if (row.git == Git::committed) {
        // Staging everything is right only at this point: files from `untracked` are not written
        // yet, and those from `outside` lie beside the repository.
        testing_support::git(repo, {"add", "."});
        testing_support::git(repo, {"commit", "-qm", "init"});
    }
    // Creates the branch without checking it out, so the repository stays on the branch it was on.
    for (const auto& branch : row.branches) testing_support::git(repo, {"branch", branch});
    for (const auto& tag : row.tags) testing_support::git(repo, {"tag", tag});
    // Runs after the commit so that git's list and the disk disagree: lib/a.js is still tracked
    // while lib has become a link to outside/elsewhere.
    for (const auto& [path, target] : row.links) {
        // A link cannot be made where a folder already stands, so the committed one is removed
        // first. The -f option also lets this pass for a path that was never there.
        testing_support::run({"rm", "-rf", repo + "/" + path});
        home.dir().symlink(home / ("outside/" + target), "repo/" + path);
    }
    // Written after the commit and never added, so a Dockerfile from here must not show up among
    // the deploy files of a repository.
    writeAll(home.dir(), "repo/", row.untracked);
    Project project = projectAt(repo, row.kinds, true);
    // Without a reported branch the project keeps what projectAt gave it. The two lib/a.js rows
    // rely on that: they expect main although no scan named it.
    if (row.reportedBranch) project.git = testing_support::gitReportOnBranch(row.reportedBranch);
    return ProductionReader::read(project);
}

class ProjectReadTest : public ::testing::TestWithParam<Row> {};

// One body serves all rows. It uses EXPECT checks throughout, so a row with several mismatches
// shows them all in one run.
TEST_P(ProjectReadTest, ReadsWhatTheFixtureHolds) {
    const Row& row = GetParam();
    // Set before the read and held until the test ends, because expected reasons such as "Default
    // branch" are compared as English text.
    L::ScopedLanguageForTesting english(false);
    const ProductionMap map = readRow(row);
    // Asks whether the row states a value, not whether that value is true; a row with `traced =
    // false` is still checked. The same holds for `deployed` below.
    if (row.traced) {
        EXPECT_EQ(map.tracedImports, *row.traced);
    }
    if (row.entryPoints) {
        EXPECT_EQ(map.entryPoints, *row.entryPoints);
    }
    if (row.fileList) {
        EXPECT_EQ(map.files, *row.fileList);
    }
    if (row.deployFiles) {
        EXPECT_EQ(map.deployFiles, *row.deployFiles);
    }
    // Services are listed once however many files point to them: in ProjectWithoutGit two
    // workflows and two Dockerfiles give just "GitHub Actions" and "Docker".
    if (row.deploysWith) {
        EXPECT_EQ(map.deploysWith, *row.deploysWith);
    }
    if (row.deployed) {
        EXPECT_EQ(map.isDeployed(), *row.deployed);
    }
    for (const auto& path : row.live) EXPECT_TRUE(map.liveFiles.count(path)) << path << " is live";
    for (const auto& path : row.notLive) EXPECT_FALSE(map.liveFiles.count(path)) << path << " is not live";
    if (row.allLive) {
        EXPECT_EQ(sorted(map.liveFiles), *row.allLive);
    }
    // These three have no opt-out. RepositoryTrackingNothingIsNotWalked sets none of them, and so
    // demands that a repository without commits has no default branch.
    EXPECT_EQ(map.defaultBranch, row.defaultBranch);
    EXPECT_EQ(map.liveBranches, row.liveBranches);
    EXPECT_EQ(map.tagCount, row.tagCount);
}

// The row's name becomes part of the test's name, so GoogleTest requires it to be unique and made
// of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Fixtures, ProjectReadTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
