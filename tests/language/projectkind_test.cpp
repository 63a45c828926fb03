/*
 * Checks how a folder's kind is worked out, first from the names of the entries in it and then, by
 * a separate call, from the endings of its source files. The first gives a list of kinds, the
 * second a single best guess or nothing. Name matching works on plain lists and needs no disk; the
 * guess reads real files from a temporary folder. The remaining tests pin the table of labels,
 * logos, symbols and colours shown for the kinds.
 */
#include "language/L.h"
#include "language/ProjectKind.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Kinds = std::vector<ProjectKind>;

// The result follows a fixed order of kinds, not the order of the names: in the last case
// CMakeLists.txt sorts first in the set, yet cmake comes last. Git is reported only when no other
// kind matches. Several markers of one kind, such as requirements.txt and setup.cfg, give it once.
TEST(ProjectKinds, FromMarkerNames) {
    struct Case {
        std::set<std::string> names;
        Kinds expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{"README.md", "src"}, {}},
        {{"Package.json"}, {ProjectKind::node}},           // markers compare lower-cased
        {{"deno.json"}, {ProjectKind::node}},
        {{"App.XCODEPROJ"}, {}},                           // endings compare as written
        {{"App.xcodeproj"}, {ProjectKind::xcode}},
        {{"App.xcworkspace", "Package.swift"}, {ProjectKind::swift, ProjectKind::xcode}},
        {{".git", "package.json"}, {ProjectKind::node}},
        {{".git"}, {ProjectKind::git}},
        {{".GIT"}, {}},
        {{".git", "CMakeLists.txt"}, {ProjectKind::cmake}},
        {{"package.json", "Cargo.toml", "go.mod"}, {ProjectKind::node, ProjectKind::rust, ProjectKind::go}},
        {{"Pipfile"}, {ProjectKind::python}},
        {{"requirements.txt", "setup.cfg"}, {ProjectKind::python}},
        {{"pom.xml"}, {ProjectKind::gradle}},
        {{"settings.gradle.kts"}, {ProjectKind::gradle}},
        {{"Gemfile"}, {ProjectKind::ruby}},
        {{"composer.json"}, {ProjectKind::php}},
        {{"App.sln"}, {ProjectKind::dotnet}},
        {{"Lib.fsproj"}, {ProjectKind::dotnet}},
        {{"pubspec.yaml"}, {ProjectKind::flutter}},
        {{"Gemfile", "composer.json", "pubspec.yaml", "a.csproj", "CMakeLists.txt", "setup.py"},
         {ProjectKind::python, ProjectKind::ruby, ProjectKind::php, ProjectKind::dotnet, ProjectKind::flutter,
          ProjectKind::cmake}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectKind::kinds(c.names), c.expected) << ::testing::PrintToString(c.names);
        // The same names go in as a vector as well, since both containers are accepted and must
        // agree.
        std::vector<std::string> list(c.names.begin(), c.names.end());
        EXPECT_EQ(ProjectKind::kinds(list), c.expected);
    }
}

TEST(ProjectKinds, TableOfLooks) {
    L::ScopedLanguageForTesting english(false);
    // A new kind fails here until the count is raised, a reminder to give it its looks. The
    // assertion stops the test, so front() and back() are not reached with a wrong table.
    ASSERT_EQ(ProjectKind::allCases().size(), 13u);
    EXPECT_EQ(ProjectKind::allCases().front(), ProjectKind::node);
    EXPECT_EQ(ProjectKind::allCases().back(), ProjectKind::git);
    for (ProjectKind kind : ProjectKind::allCases()) {
        // The raw value has to lead back to the same kind.
        EXPECT_EQ(ProjectKind::fromRaw(kind.rawValue()), kind);
        EXPECT_FALSE(kind.label().empty());
        EXPECT_FALSE(kind.logo().empty());
        EXPECT_FALSE(kind.symbol().empty());
    }
    // An unknown raw value gives nothing instead of a default kind.
    EXPECT_EQ(ProjectKind::fromRaw("cplusplus"), std::nullopt);
    // The kind is found by Gradle and Maven files but is shown under the Android name and logo, so
    // its label can't be derived from its raw value.
    ProjectKind gradle = ProjectKind::gradle;
    EXPECT_EQ(gradle.label(), "Android");
    EXPECT_EQ(gradle.logo(), "android");
    EXPECT_EQ(gradle.symbol(), "iphone.gen3");
    EXPECT_EQ(gradle.tint(), (ProjectKind::Tint{0.45, 0.86, 0.55}));
    EXPECT_EQ(ProjectKind(ProjectKind::dotnet).label(), ".NET");
    EXPECT_EQ(ProjectKind(ProjectKind::xcode).symbol(), "swift");
    EXPECT_EQ(ProjectKind(ProjectKind::cmake).label(), "C and C++");
}

// The other labels are product or language names; "and" in the C and C++ label is the part that
// changes.
TEST(ProjectKinds, OnlyTheCmakeLabelIsTranslated) {
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(ProjectKind(ProjectKind::cmake).label(), "C و C++");
    EXPECT_EQ(ProjectKind(ProjectKind::node).label(), "JavaScript");
}

// The language with the most counted files wins. In "a" Python has two files, main.py and
// src/util.py, against one each for Ruby and Go. Were the nested folder counted, Go would reach
// three and win.
TEST(ProjectLanguage, GuessesFromSourceEndings) {
    testing_support::TempDir dir;
    dir.write("a/main.py");
    dir.write("a/src/util.py");
    dir.write("a/src/helper.rb");
    dir.write("a/lib/x.go");
    dir.write("a/deep/nested/y.go");  // only the top and four named folders count
    dir.write("a/deep/nested/z.go");
    EXPECT_EQ(ProjectKind::language(dir / "a"), ProjectKind::python);

    dir.write("b/app/index.ts");
    dir.write("b/app/view.tsx");
    dir.write("b/Sources/One.swift");
    // Endings of one kind are added together: .ts and .tsx make two for node against one Swift
    // file.
    EXPECT_EQ(ProjectKind::language(dir / "b"), ProjectKind::node);

    dir.write("c/README.md");
    dir.write("c/main.PY");  // endings are case-sensitive
    EXPECT_EQ(ProjectKind::language(dir / "c"), std::nullopt);
    // A folder that doesn't exist gives the same empty answer as one without known sources, not a
    // failure.
    EXPECT_EQ(ProjectKind::language(dir / "missing"), std::nullopt);
}

TEST(ProjectLanguage, DoesNotLookThroughALinkedSourceFolder) {
    testing_support::TempDir dir;
    dir.write("outside/a.rs");
    dir.write("outside/b.rs");
    dir.write("p/main.go");
    // The link p/src leads to two Rust files. If it were followed, Rust would win two to one over
    // main.go.
    dir.symlink(dir / "outside", "p/src");
    EXPECT_EQ(ProjectKind::language(dir / "p"), ProjectKind::go);
}

}  // namespace
