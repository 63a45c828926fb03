#include "projects/ProjectFinder.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

// Makes `relative` a project folder (a package file inside it).
std::string project(const TempDir& dir, const std::string& relative) {
    dir.write(relative + "/package.json", "{}");
    return dir / relative;
}

std::vector<std::string> find(const std::vector<std::string>& roots, const std::string& home) {
    return ProjectFinder::find(roots, 5, home);
}

TEST(ProjectFinder, RootThatIsAProjectIsFoundAloneAndNotSearched) {
    TempDir dir;
    std::string root = project(dir, "shop");
    project(dir, "shop/packages/inner");
    std::vector<std::string> reported;
    auto found = ProjectFinder::find({root}, 5, dir / "home",
                                     [&](const std::string& folder) { reported.push_back(folder); });
    EXPECT_EQ(found, std::vector<std::string>{root});
    EXPECT_EQ(reported, found);
}

TEST(ProjectFinder, SameFolderByTwoRoutesIsFoundOnce) {
    TempDir dir;
    std::string shop = project(dir, "code/shop");
    std::string link = dir.symlink(dir / "code", "link-to-code");
    auto found = find({dir / "code", link, dir / "code/", dir / "code/../code"}, dir / "home");
    EXPECT_EQ(found, std::vector<std::string>{shop});

    // Reached first through the link: reported as reached, not resolved.
    auto viaLink = find({link, dir / "code"}, dir / "home");
    ASSERT_EQ(viaLink.size(), 1u);
    EXPECT_EQ(viaLink[0], link + "/shop");
}

TEST(ProjectFinder, FoldersDifferingOnlyInCaseAreTwoFolders) {
    // On a case-sensitive disk "App" and "app" are distinct; folding case in
    // the visit key would silently drop one of them.
    TempDir dir;
    std::string upper = project(dir, "root/App");
    std::string lower = project(dir, "root/app");
    auto found = find({dir / "root"}, dir / "home");
    EXPECT_EQ(found, (std::vector<std::string>{upper, lower}));
    EXPECT_NE(ProjectFinder::visitKey(upper), ProjectFinder::visitKey(lower));
}

TEST(ProjectFinder, FindsFiveLevelsDownButNotSix) {
    TempDir dir;
    std::string five = project(dir, "root/1/2/3/4/five");
    project(dir, "root/a/b/c/d/e/six");
    EXPECT_EQ(find({dir / "root"}, dir / "home"), std::vector<std::string>{five});
    EXPECT_EQ(ProjectFinder::find({dir / "root"}, 6, dir / "home").size(), 2u);
}

TEST(ProjectFinder, NeverEntersLibraryHiddenHeavyOrLinkedFolders) {
    TempDir dir;
    std::string home = dir / "home";
    project(dir, "home/Library/Application Support/tool");
    project(dir, "home/.config/tool");
    project(dir, "home/work/node_modules/dep");
    project(dir, "home/work/venv/thing");
    project(dir, "home/work/Pods/pod");
    project(dir, "home/work/DerivedData/x");
    project(dir, "home/work/__pycache__/x");
    std::string outside = project(dir, "elsewhere/linked");
    dir.symlink(dir / "elsewhere", "home/work/link");
    std::string library = project(dir, "home/work/Library/kept");
    std::string real = project(dir, "home/work/real");
    std::string lower = project(dir, "home/library/kept");  // another folder on a case-sensitive disk

    EXPECT_EQ(find({home}, home), (std::vector<std::string>{lower, library, real}));
    EXPECT_TRUE(find({home + "/Library"}, home).empty());
    EXPECT_TRUE(find({home + "/Library/Application Support"}, home).empty());
    // A root that is a link is followed; only links below a root are not.
    EXPECT_EQ(find({home + "/work/link"}, home), (std::vector<std::string>{home + "/work/link/linked"}));
    (void)outside;
}

TEST(ProjectFinder, LibraryReachedThroughALinkedHomeIsStillSkipped) {
    TempDir dir;
    project(dir, "real-home/Library/tool");
    std::string home = dir.symlink(dir / "real-home", "home");
    EXPECT_TRUE(find({home}, home).empty());
    EXPECT_TRUE(find({dir / "real-home"}, home).empty());
}

TEST(ProjectFinder, FoldersWithBundleEndingsAreSearched) {
    // Linux has no package folders: "Tool.app" is an ordinary folder.
    TempDir dir;
    std::string inner = project(dir, "root/Tool.app/inner");
    EXPECT_EQ(find({dir / "root"}, dir / "home"), std::vector<std::string>{inner});
}

TEST(ProjectFinder, WalkOrderIsDepthFirstWithCapitalsFirst) {
    TempDir dir;
    std::string b = project(dir, "one/b");
    std::string B = project(dir, "one/B");
    std::string a = project(dir, "one/a/x");
    std::string two = project(dir, "two/z");
    std::string composed = project(dir, "one/\xC3\xA9t\xC3\xA9");  // "été", composed
    auto found = find({dir / "one", dir / "two"}, dir / "home");
    EXPECT_EQ(found, (std::vector<std::string>{B, a, b, composed, two}));
}

TEST(ProjectFinder, StopEndsTheWalk) {
    TempDir dir;
    project(dir, "root/a");
    project(dir, "root/b");
    project(dir, "root/c");
    int seen = 0;
    auto found = ProjectFinder::find(
        {dir / "root"}, 5, dir / "home", [&](const std::string&) { ++seen; }, [&] { return seen >= 2; });
    EXPECT_EQ(found.size(), 2u);
}

TEST(ProjectFinder, MissingAndUnreadableRootsYieldNothing) {
    TempDir dir;
    dir.write("file.txt", "x");
    EXPECT_TRUE(find({dir / "missing", dir / "file.txt"}, dir / "home").empty());
}

}  // namespace
