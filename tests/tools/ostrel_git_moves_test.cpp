// Going back, branches, tags and fetch, run through the built ostrel-git.

#include "OstrelGitRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using nlohmann::json;
using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// The saved version's short id from the "Saved ..." line.
std::string savedShort(const Ran& ran) {
    const std::string prefix = "ostrel: Saved ";
    return ran.last().rfind(prefix, 0) == 0 ? ran.last().substr(prefix.size(), 10) : std::string();
}

class Moves : public OstrelGitTest {
protected:
    std::string save(const std::string& message, const std::string& folder = "work") {
        Ran ran = run({"save", "-m", message}, folder);
        EXPECT_EQ(ran.status, 0) << ran.last();
        return savedShort(ran);
    }
    json state(const std::string& folder = "work") { return run({"status", "--json"}, folder).answer(); }
};

TEST_F(Moves, GoingBackFromABranchSavesWhatIsHereFirstAndItsUndoComesBack) {
    ASSERT_EQ(run({"init", "--name", "site"}).status, 0);
    write("a.txt", "one");
    const std::string first = save("First");
    write("a.txt", "two");
    write("b.txt", "b");
    const std::string second = save("Second");
    write("a.txt", "three, not saved");

    Ran back = run({"restore", first, "--json"});
    ASSERT_EQ(back.status, 0) << back.last();
    EXPECT_EQ(back.out, "");
    EXPECT_THAT(back.lines, Contains("ostrel: Saving what's here first"));
    ASSERT_GE(back.lines.size(), 2u);
    const std::string& savedLine = back.lines[back.lines.size() - 2];
    EXPECT_THAT(savedLine, MatchesRegex("ostrel: What was here is saved as [0-9a-f]{10}, so Undo is: "
                                        "ostrel-git restore [0-9a-f]{10}"));
    const std::string saved = savedLine.substr(std::string("ostrel: What was here is saved as ").size(), 10);
    EXPECT_EQ(back.last(), "ostrel: The folder is now at " + first + ": First");
    EXPECT_EQ(read("work/a.txt"), "one");
    EXPECT_EQ(read("work/b.txt"), "(missing)");
    // Nothing the folder held is gone: what was replaced lies in the Trash folder.
    EXPECT_EQ(platform::files::names(temp / "trash").size(), 2u);

    json at = state();
    EXPECT_EQ(at["branch"], nullptr);  // an older version of main: on no branch
    EXPECT_EQ(at["version"]["short"], first);
    EXPECT_EQ(at["clean"], true);
    json saves = run({"history", "main", "--json"}).answer();
    EXPECT_EQ(saves[0]["short"], saved);
    EXPECT_EQ(saves[0]["message"], "Before going back to First");
    EXPECT_EQ(saves[1]["short"], second);

    // Saving on a bare version asks for a branch.
    write("a.txt", "edited on a version");
    Ran refused = run({"save", "-m", "nope"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.last(), "ostrel: You're on a version, not a branch. Make a branch first: ostrel-git branch <name>");

    // The Undo: main's newest version puts the folder back on main, and going
    // back from a bare version saves nothing first.
    Ran undo = run({"restore", saved});
    ASSERT_EQ(undo.status, 0) << undo.last();
    EXPECT_THAT(undo.lines, ::testing::Not(Contains("ostrel: Saving what's here first")));
    EXPECT_EQ(undo.last(), "ostrel: The folder is now at " + saved + ": Before going back to First");
    EXPECT_EQ(read("work/a.txt"), "three, not saved");
    EXPECT_EQ(read("work/b.txt"), "b");
    EXPECT_EQ(state()["branch"], "main");

    // Going back to where the folder already is saves and writes nothing.
    Ran same = run({"restore", "main"});
    ASSERT_EQ(same.status, 0) << same.last();
    EXPECT_THAT(same.lines, Contains("ostrel: Writing 0 files"));
    EXPECT_EQ(same.lines.size(), 2u);
}

TEST_F(Moves, MissingArgumentsAndUnknownNamesFailWithTheirSentences) {
    ASSERT_EQ(run({"init"}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string last;
    };
    const Case cases[] = {
        {{"restore"}, "ostrel: Say which version, branch or tag."},
        {{"restore", "nowhere"}, "ostrel: No branch, tag or version called nowhere."},
        {{"branch"}, "ostrel: Say the branch's name."},
        {{"branch", "feature"}, "ostrel: Save a version first."},
        {{"switch"}, "ostrel: Say which branch."},
        {{"switch", "nope"}, "ostrel: No branch called nope. Make it with: ostrel-git branch nope"},
        {{"tag"}, "ostrel: Say the tag's name."},
        {{"tag", "v1"}, "ostrel: Save a version first."},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.arguments.front() + (one.arguments.size() > 1 ? " " + one.arguments[1] : ""));
        Ran ran = run(one.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.last(), one.last);
    }
}

// "added" counts against each version's own first parent, across branches:
// a file new on one branch is not counted as known on another.
TEST_F(Moves, EachVersionCountsTheFilesNewSinceItsOwnFirstParent) {
    ASSERT_EQ(run({"init", "--name", "app"}).status, 0);
    write("a.txt", "a");
    const std::string first = save("One");
    write("b.txt", "b on main");
    save("Main adds b");
    ASSERT_EQ(run({"restore", first}).status, 0);
    ASSERT_EQ(run({"branch", "side"}).status, 0);
    write("a.txt", "a on side");
    write("b.txt", "b on side");
    write("c.txt", "c");
    save("Side");
    std::map<std::string, std::pair<json, json>> seen;  // message: added, changed
    for (const auto& v : run({"history", "--all", "--json"}).answer())
        seen[v["message"].get<std::string>()] = {v.value("added", json()), v["changed"]};
    ASSERT_EQ(seen.size(), 3u) << run({"history", "--all"}).out;
    EXPECT_EQ(seen["One"], std::make_pair(json(1), json(1)));
    EXPECT_EQ(seen["Main adds b"], std::make_pair(json(1), json(1)));
    EXPECT_EQ(seen["Side"], std::make_pair(json(2), json(3)));  // b.txt and c.txt new; a.txt changed
}

TEST_F(Moves, BranchesAndTagsNameVersionsAndSwitchingMovesTheFolder) {
    ASSERT_EQ(run({"init", "--name", "app"}).status, 0);
    write("main.txt", "main 1");
    const std::string first = save("One");

    // A new branch keeps the folder's unsaved edits; the next save goes there.
    write("main.txt", "feature work");
    Ran branched = run({"branch", "feature", "--json"});
    ASSERT_EQ(branched.status, 0) << branched.last();
    EXPECT_EQ(branched.out, "");
    EXPECT_EQ(branched.last(), "ostrel: On feature now. Saves go there.");
    EXPECT_EQ(read("work/main.txt"), "feature work");
    EXPECT_EQ(run({"branch", "feature"}).last(), "ostrel: There's already a branch called feature.");
    Ran onFeature = run({"save", "-m", "Feature"});
    EXPECT_THAT(onFeature.last(), HasSubstr(" on feature: 1 changed"));

    Ran toMain = run({"switch", "main"});
    ASSERT_EQ(toMain.status, 0) << toMain.last();
    EXPECT_EQ(toMain.last(), "ostrel: On main.");
    EXPECT_EQ(read("work/main.txt"), "main 1");
    EXPECT_EQ(state()["branch"], "main");
    ASSERT_EQ(run({"switch", "feature"}).status, 0);
    EXPECT_EQ(read("work/main.txt"), "feature work");


    // A tag at the head, and one at a version named by the second argument.
    EXPECT_EQ(run({"tag", "shipped"}).last(), "ostrel: Tagged shipped.");
    EXPECT_EQ(run({"tag", "shipped"}).last(), "ostrel: There's already a tag called shipped.");
    EXPECT_EQ(run({"tag", "first", first}).last(), "ostrel: Tagged first.");
    EXPECT_EQ(run({"tag", "broken", "nowhere"}).last(), "ostrel: No branch, tag or version called nowhere.");
    json compared = run({"compare", "first", "shipped", "--json"}).answer();
    ASSERT_EQ(compared["changed"].size(), 1u);
    EXPECT_EQ(compared["changed"][0]["path"], "main.txt");

    // Going back by tag to the version main points at puts the folder on main.
    ASSERT_EQ(run({"restore", "first"}).status, 0);
    EXPECT_EQ(state()["branch"], "main");
    EXPECT_EQ(read("work/main.txt"), "main 1");

    // The names reached the vault: a fresh copy sees them.
    ASSERT_TRUE(platform::files::makeFolders(temp / "other"));
    ASSERT_EQ(run({"clone", "app", "copy"}, "other").status, 0);
    EXPECT_EQ(run({"compare", "first", "shipped"}, "other/copy").out, "  changed  main.txt  12 bytes\n");
    ASSERT_EQ(run({"switch", "feature"}, "other/copy").status, 0);
    EXPECT_EQ(read("other/copy/main.txt"), "feature work");

    // A switch that saves the folder's edits first says how to go back to them.
    ASSERT_EQ(run({"switch", "feature"}).status, 0);
    write("main.txt", "more feature work");
    Ran saving = run({"switch", "main"});
    ASSERT_EQ(saving.status, 0) << saving.last();
    ASSERT_GE(saving.lines.size(), 2u);
    EXPECT_THAT(saving.lines[saving.lines.size() - 2],
                MatchesRegex("ostrel: What was here is saved as [0-9a-f]{10} on feature, so Undo is: "
                             "ostrel-git switch feature"));
    ASSERT_EQ(run({"switch", "feature"}).status, 0);
    EXPECT_EQ(read("work/main.txt"), "more feature work");
}

TEST_F(Moves, FetchBringsACleanFolderUpToDateAndRefusesOverUnsavedWork) {
    ASSERT_EQ(run({"init", "--name", "notes"}).status, 0);
    write("n.txt", "1");
    save("One");
    ASSERT_TRUE(platform::files::makeFolders(temp / "mac2"));
    ASSERT_EQ(run({"clone", "notes"}, "mac2").status, 0);

    Ran nothing = run({"fetch"}, "mac2/notes");
    ASSERT_EQ(nothing.status, 0) << nothing.last();
    EXPECT_EQ(nothing.last(), "ostrel: Nothing new.");

    write("n.txt", "2");
    save("Two");
    Ran fetched = run({"fetch", "--json"}, "mac2/notes");
    ASSERT_EQ(fetched.status, 0) << fetched.last();
    EXPECT_EQ(fetched.out, "");
    EXPECT_EQ(fetched.last(), "ostrel: Brought the folder up to date with your Vault.");
    EXPECT_EQ(read("mac2/notes/n.txt"), "2");
    EXPECT_EQ(run({"fetch"}, "mac2/notes").last(), "ostrel: Nothing new.");

    write("n.txt", "3");
    save("Three");
    temp.write("mac2/notes/n.txt", "mine, not saved");
    Ran refused = run({"fetch"}, "mac2/notes");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.last(),
              "ostrel: main moved on in your Vault and this folder has unsaved changes. Save them on a new branch "
              "first: ostrel-git branch <name>, then ostrel-git save");
    EXPECT_EQ(read("mac2/notes/n.txt"), "mine, not saved");

    // The way out the sentence names.
    ASSERT_EQ(run({"branch", "mine"}, "mac2/notes").status, 0);
    EXPECT_EQ(run({"save", "-m", "Mine"}, "mac2/notes").status, 0);
    EXPECT_EQ(run({"fetch"}, "mac2/notes").last(), "ostrel: Nothing new.");
}

}  // namespace
