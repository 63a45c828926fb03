/*
 * Checks how files in use are found from a project's manifests and source text. The early tests
 * take the steps one at a time: entries named in package.json or Python script tables, aliases
 * from tsconfig and jsconfig, path clean-up and module lookup, and the imports of a single file.
 * These mostly work on text and a set of relative paths, so a path counts only if it is in that
 * set. The last test runs ProductionReader::read on a real folder, where entries lead through
 * imports to the live files, and does so from several threads at once.
 */
#include "projects/EntryPoints.h"

#include "ProductionFixtures.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace {

using ProductionReader::Alias;
using ProductionReader::FileSet;
using testing_support::TempDir;

using production_test::projectAt;
using production_test::sorted;

// ---- package.json and pyproject.toml ----------------------------------------------

TEST(PackageEntriesTest, Table) {
    // "index" without an extension is listed beside index.js so that the table can tell an exact
    // match from a guessed extension.
    const FileSet files = {"index.js", "dist/server.js", "bin/cli.js", "lib/esm.mjs", "types/index.d.ts",
                           "scripts/build.sh", "browser.js", "index"};
    struct Case {
        std::string json;
        std::vector<std::string> entries;
    };
    // Strings count at any depth under the keys that are read, and a leading "./" is dropped.
    // Script commands are cut into words at spaces, quotes and operators: "node
    // dist/server.js&&./scripts/build.sh" gives two files though no space surrounds the "&&".
    // Numbers, null and booleans inside exports are passed over without losing the path beside
    // them.
    const std::vector<Case> cases = {
        {R"({"main": "./index.js"})", {"index.js"}},
        {R"({"main": "index"})", {"index"}},
        {R"({"main": "lib/esm"})", {}},  // no extension is added
        {R"({"scripts": {"start": "node dist/server.js&&./scripts/build.sh", "x": "echo 'bin/cli.js'"}})",
         {"bin/cli.js", "dist/server.js", "scripts/build.sh"}},
        {R"({"bin": {"tool": "./bin/cli.js"}, "types": "types/index.d.ts"})", {"bin/cli.js", "types/index.d.ts"}},
        {R"({"exports": {".": {"import": ["./lib/esm.mjs", 3, null, true]}}, "browser": "browser.js"})",
         {"browser.js", "lib/esm.mjs"}},
        {R"({"files": ["index.js"], "dependencies": {"x": "index.js"}})", {}},  // keys not read
        {R"({"main": "index.js",})", {}},                                        // not strict JSON
        {R"({"main": "index.js" /* note */})", {}},
        {R"(["index.js"])", {}},
        {"", {}},
    };
    // The result is an unordered collection, so it is sorted before the comparison; the expected
    // lists are written in that order.
    for (const auto& c : cases) EXPECT_EQ(sorted(ProductionReader::packageEntries(c.json, files)), c.entries) << c.json;
}

TEST(PackageEntriesTest, DeepNestingIsNoProblem) {
    std::string json = "{\"exports\": ";
    // A parser or walker that calls itself once per level would run out of stack long before this
    // depth.
    const int depth = 200'000;
    json += std::string(depth, '[') + "\"index.js\"" + std::string(depth, ']') + "}";
    EXPECT_EQ(sorted(ProductionReader::packageEntries(json, {"index.js"})), std::vector<std::string>{"index.js"});
}

TEST(PythonScriptEntriesTest, Table) {
    const FileSet files = {"tool/main.py", "src/app/cli.py", "pkg/__init__.py", "src/lib/__init__.py", "x/y.py"};
    struct Case {
        std::string toml;
        std::vector<std::string> entries;
    };
    // A value must read as module:function. Dots become folders, and the module is looked up as a
    // file or as a package's __init__.py, from the project folder or from src: "app.cli:main"
    // gives src/app/cli.py. The section and key are not considered, so even name = "x.y:run"
    // counts.
    const std::vector<Case> cases = {
        {"[project.scripts]\ntool = \"tool.main:run\"\n", {"tool/main.py"}},
        {"cli='app.cli:main'", {"src/app/cli.py"}},
        {"a = \"pkg:main\"\nb = \"lib:go\"", {"pkg/__init__.py", "src/lib/__init__.py"}},
        {"a = \"x.y\"", {}},            // no function
        {"a = \"x.y:run-it\"", {}},     // not a name
        {"name = \"x.y:run\"", {"x/y.py"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(ProductionReader::pythonScriptEntries(c.toml, files)), c.entries) << c.toml;
}

// ---- Aliases --------------------------------------------------------------------------

TEST(PathAliasesTest, Table) {
    struct Case {
        std::string tsconfig, jsconfig;
        std::vector<Alias> aliases;
    };
    const std::vector<Case> cases = {
        {R"({
            // the app's aliases
            "compilerOptions": {
                "baseUrl": ".",
                /* paths below */
                "paths": { "@/*": ["./src/*"], },
            },
        })",
         "",
         {{"@/", "src/"}}},
        {R"({"compilerOptions": {"baseUrl": "src"}})", "", {{"", "src/"}}},
        {R"({"compilerOptions": {"baseUrl": "./src", "paths": {"~/*": ["lib/*"], "#x": ["./x.ts"]}}})",
         "",
         {{"~/", "src/lib/"}, {"#x", "src/x.ts"}, {"", "src/"}}},
        {R"({compilerOptions: {paths: {"@c/*": ["components/*", "other/*"]}}})", "", {{"@c/", "components/"}}},
        {R"({"compilerOptions": {"paths": {"a/*": [], "b/*": [1], "c/*": ["ok/*", 2], "d": "x"}}})", "", {}},
        {R"({"compilerOptions": {"paths": {"u/*": ["http://cdn/*"]}}})", "", {{"u/", "http://cdn/"}}},
        {R"({"compilerOptions": {"paths": {"q/*": ["a\"//b,]/*"]}}})", "", {{"q/", "a\"//b,]/"}}},
        {R"({"compilerOptions": []})", R"({"compilerOptions": {"baseUrl": "web"}})", {{"", "web/"}}},
        {R"({"compilerOptions": {"paths": {"@t/*": ["t/*"]}}})", R"({"compilerOptions": {"paths": {"@j/*": ["j/*"]}}})",
         {{"@t/", "t/"}, {"@j/", "j/"}}},
        {"{ not json", "", {}},
        // Single-quoted strings, as JSON5 allows: quotes of the other kind
        // inside, escaped quotes, and a "//" that is no comment.
        {R"({'compilerOptions': {'baseUrl': './src', 'paths': {'@/*': ['app/*'], 'q"/*': ['it\'s//x/*']}}})", "",
         {{"@/", "src/app/"}, {"q\"/", "src/it's//x/"}, {"", "src/"}}},
        {R"({'compilerOptions': {'baseUrl': 'open})", "", {}},
    };
    for (const auto& c : cases) {
        // A new folder for each row, so that no config file from an earlier row is read.
        TempDir dir;
        // An empty text means the file is absent, not that it is empty.
        if (!c.tsconfig.empty()) dir.write("tsconfig.json", c.tsconfig);
        if (!c.jsconfig.empty()) dir.write("jsconfig.json", c.jsconfig);
        EXPECT_EQ(ProductionReader::pathAliases(dir.path()), c.aliases) << c.tsconfig;
    }
}

// ---- Path helpers ---------------------------------------------------------------------

TEST(PathHelpersTest, Normalise) {
    struct Case {
        const char* path;
        std::optional<std::string> normal;
    };
    // A ".." takes away the folder before it. Climbing above the start gives no answer, as in
    // "a/../../x", where the second ".." has nothing left to remove. That differs from the empty
    // path, which is a valid result, and a leading slash is simply dropped.
    const std::vector<Case> cases = {
        {"a/./b//c", "a/b/c"}, {"./x", "x"},           {"a/../b", "b"},         {"a/b/../../c", "c"},
        {"../x", std::nullopt}, {"a/../../x", std::nullopt}, {"/abs/x", "abs/x"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ProductionReader::normalise(c.path), c.normal) << c.path;
}

TEST(PathHelpersTest, ResolveJS) {
    const FileSet files = {"components/Button.tsx", "widgets/Card/index.ts", "util.ts", "data.json",
                           "both.js", "both/index.ts", "page.vue", "x.d.ts"};
    struct Case {
        const char* path;
        std::optional<std::string> found;
    };
    // The exact path is tried, then added extensions, then an index file in a folder of that name.
    // "util.js" finds util.ts because TypeScript sources may import by the name of the compiled
    // file. "x.d" finds x.d.ts merely by adding ".ts", and a folder without an index, such as
    // components, is no match.
    const std::vector<Case> cases = {
        {"components/Button", "components/Button.tsx"},
        {"widgets/Card", "widgets/Card/index.ts"},
        {"util.js", "util.ts"},
        {"util", "util.ts"},
        {"data.json", "data.json"},
        {"data", "data.json"},
        {"both", "both.js"},  // a file beats an index
        {"page", "page.vue"},
        {"x.d", "x.d.ts"},
        {"missing", std::nullopt},
        {"components", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProductionReader::resolveJS(c.path, files), c.found) << c.path;
}

TEST(PathHelpersTest, PythonModuleAndFiles) {
    // The first dot means the importing file's own folder and each further dot goes up one. From
    // app/views, "..core.db" goes up to app and then down to app/core/db.
    EXPECT_EQ(ProductionReader::pythonModule(".models", "app"), "app/models");
    EXPECT_EQ(ProductionReader::pythonModule("..core.db", "app/views"), "app/core/db");
    EXPECT_EQ(ProductionReader::pythonModule("..util", "app"), "util");
    EXPECT_EQ(ProductionReader::pythonModule(".", "app/sub"), "app/sub");
    // Three steps up from "a" is more than there are folders; the climb stops at the project
    // folder instead of failing.
    EXPECT_EQ(ProductionReader::pythonModule("....x", "a"), "x");
    // Without a leading dot the importing file's folder plays no part.
    EXPECT_EQ(ProductionReader::pythonModule("app.models", "anything"), "app/models");
    const FileSet files = {"m.py", "m/__init__.py", "src/m.py", "src/m/__init__.py"};
    // A module may match several files and all of them are returned, with the project folder
    // before src and the plain file before the package.
    EXPECT_EQ(ProductionReader::pythonFiles("m", files),
              (std::vector<std::string>{"m.py", "m/__init__.py", "src/m.py", "src/m/__init__.py"}));
    EXPECT_TRUE(ProductionReader::pythonFiles("n", files).empty());
}

// ---- Imports of one file ---------------------------------------------------------------

TEST(ImportsTest, JavaScript) {
    const FileSet files = {"src/components/Button.tsx", "src/lib/api.ts", "src/util.ts", "src/a.js",
                           "src/b.js", "src/c.js", "src/d.js", "outside.js", "src/styles.css", "shared/x.js"};
    // The empty prefix fits any bare name, as a baseUrl does, so 'x' is tried as shared/x.
    const std::vector<Alias> aliases = {{"@/", "src/"}, {"", "shared/"}};
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    // Relative paths start from src, the folder of the importing file: "../outside.js" reaches the
    // project folder, while "../../outside.js" leaves it and is dropped. 'react' matches no file
    // and adds nothing. Repeated imports stay repeated, in text order, so callers must allow for
    // duplicates. Backtick strings are not read.
    const std::vector<Case> cases = {
        {"import Button from './components/Button'", {"src/components/Button.tsx"}},
        {"import { get } from \"@/lib/api\";", {"src/lib/api.ts"}},
        {"export * from './util.js'", {"src/util.ts"}},
        {"import './styles.css'", {"src/styles.css"}},
        {"const m = await import('./a')", {"src/a.js"}},
        {"const b = require( './b' )", {"src/b.js"}},
        {"import React from 'react'\nimport x from 'x'", {"shared/x.js"}},  // via the base alias
        {"import o from '../../outside.js'", {}},
        {"import o from '../outside.js'", {"outside.js"}},
        {"import {\n  a,\n  b\n} from './c'", {"src/c.js"}},
        {"import a from './a'; import a2 from './a'", {"src/a.js", "src/a.js"}},
        {"// import d from './d'", {"src/d.js"}},  // comments are not understood
        {"import x from `./d`", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductionReader::imports(c.text, "src/main.ts", files, aliases), c.found) << c.text;
    // The same import as in the table, without the empty-prefix alias: a bare name is then taken
    // for an outside package, not looked up in the project.
    EXPECT_TRUE(ProductionReader::imports("import x from 'x'", "src/main.ts", files, {{"@/", "src/"}}).empty());
}

TEST(ImportsTest, Python) {
    // models exists both as a file and as a folder, so that one import can lead to the module and
    // to files named after what it imports.
    const FileSet files = {"app/models.py", "app/__init__.py", "app/models/User.py", "app/models/Order.py",
                           "app/services/__init__.py",
                           "app/services/mail.py", "util.py", "src/lib/core.py", "app/forms.py", "os/path.py"};
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    // The module comes first, then each imported name that is itself a file below it: "from
    // .models import User, Order" gives models.py, User.py and Order.py. Names after "as" are
    // ignored, and a star brings in just the package file, not mail.py. A project file may match a
    // standard module's name, as os/path.py does. The import may be indented but must begin its
    // line, so one in a trailing comment is not counted.
    const std::vector<Case> cases = {
        {"from . import models", {"app/__init__.py", "app/models.py"}},
        {"from .models import User, Order", {"app/models.py", "app/models/User.py", "app/models/Order.py"}},
        // Names continued on the next line are not seen.
        {"from app.models import (User,\n    Order)", {"app/models.py", "app/models/User.py"}},
        {"from ..util import x", {"util.py"}},
        {"from .services import *", {"app/services/__init__.py"}},
        {"import util, lib.core as c", {"util.py", "src/lib/core.py"}},
        {"import os.path", {"os/path.py"}},
        {"    import util", {"util.py"}},
        {"x = 1  # import util", {}},
        {"from app import forms as f, models", {"app/__init__.py", "app/forms.py", "app/models.py"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductionReader::imports(c.text, "app/views.py", files, {}), c.found) << c.text;
}

TEST(ImportsTest, PathologicalTextEndsAndKeepsWhatWasFound) {
    // Each "import" makes the lazy scan run to the end of the text: without a
    // time limit this takes hours.
    std::string text = "import a from './a'\n";
    for (int i = 0; i < 80'000; ++i) text += "import ";
    const auto found = ProductionReader::imports(text, "main.js", {"a.js"}, {});
    // How far the scan gets before its limit depends on the machine, so only the import at the
    // very start is required.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), "a.js");
}

// ---- The trace, through the whole read (the fixtures are in project_read_test) ------

TEST(TraceTest, ReadsOfSeveralProjectsAtOnceAgree) {
    TempDir dir;
    dir.write("p/package.json", R"({"main": "index.js"})");
    dir.write("p/index.js", "import a from './lib/a'\n");
    dir.write("p/lib/a.js", "const b = require('./b')\n");
    dir.write("p/lib/b.js", "");
    dir.write("p/tool/run.py", "from tool import helpers\n");
    dir.write("p/tool/helpers.py", "");
    // Both kinds are given so that the JavaScript and the Python reading run side by side in each
    // thread.
    const Project project = projectAt(dir / "p", {ProjectKind::node, ProjectKind::python});
    // Sized before the threads start, because growing the vector later would move the elements
    // they write to. Each thread has its own element; the project is shared and only read.
    std::vector<ProductionMap> maps(4);
    std::vector<std::thread> threads;
    for (auto& map : maps) threads.emplace_back([&] { map = ProductionReader::read(project); });
    for (auto& thread : threads) thread.join();
    // b.js is named in no manifest and is reached by two steps, index.js to lib/a.js to lib/b.js.
    // This also keeps the comparison below from passing on four equally empty maps.
    EXPECT_TRUE(maps[0].liveFiles.count("lib/b.js"));
    for (const auto& map : maps) EXPECT_EQ(map, maps[0]);
}

}  // namespace
