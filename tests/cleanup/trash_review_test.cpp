/*
 * Checks how a folder is judged after it went to the trash: whether it is safe to let go, what
 * kind it is, which project it came from and the sentence that explains the verdict. Most tests
 * hand a made-up entry to TrashReview::check, which goes by the original path, what lies around it
 * and, for spare copies, the git data the trashed folder leads to. The later ones move real
 * folders through Journal or Cleaner and read them back with TrashReview::audit. All share a
 * temporary home, and the language is fixed by a scope because the texts are compared word for
 * word.
 */
#include "cleanup/TrashReview.h"

#include "cleanup/Cleaner.h"
#include "language/L.h"
#include "platform/Ids.h"
#include "platform/Files.h"
#include "projects/ProjectReader.h"
#include "projects/Scan.h"
#include "testing/GitFixture.h"
#include "testing/TempDir.h"

#include "WorktreeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace files = platform::files;
using testing_support::GitHome;
using testing_support::git;

namespace {

class TrashReviewTest : public ::testing::Test {
protected:
    // Wraps the two paths in an entry of size 1 and reviews it as part of batch "B" against the
    // temporary home. With the default trash path there is no folder to look into, so such a case
    // is decided by the original path and its surroundings.
    TrashItem check(const std::string& original, const std::string& inTrash = "/nowhere") {
        return TrashReview::check({original, inTrash, 1}, "B", home.path());
    }
    std::string worktree() { return cleanup_test::repoWithWorktree(home); }
    std::string repo() const { return home.path() + "/repo"; }

    GitHome home;
    // False selects English. TextsInArabic nests a second scope with true over this one.
    L::ScopedLanguageForTesting english{false};
    SystemTrash desktop;
};

TEST_F(TrashReviewTest, KnownToolCachesComeBackThroughTheirTools) {
    // Neither cache folder is created here, so being recognised depends on the path under the home
    // alone.
    TrashItem npm = check(home.path() + "/.npm/_cacache");
    EXPECT_TRUE(npm.safe);
    EXPECT_EQ(npm.kind, "Download cache");
    EXPECT_EQ(npm.project, "npm");
    EXPECT_EQ(npm.why, "npm downloads it again when it's needed");
    EXPECT_EQ(npm.name(), "npm");

    TrashItem puppeteer = check(home.path() + "/.cache/puppeteer");
    EXPECT_TRUE(puppeteer.safe);
    EXPECT_EQ(puppeteer.why, "Comes back with npx puppeteer browsers install");

    TrashItem elsewhere = check("/other/home/.npm/_cacache");
    EXPECT_EQ(elsewhere.kind, "Folder") << "only caches of this home are known";
    EXPECT_EQ(elsewhere.name(), "npm") << "but the name comes from the path's end";
}

TEST_F(TrashReviewTest, ASpareWorktreeIsJudgedByItsBranch) {
    std::string wt = worktree();

    // The real worktree serves as the trash path, so the review has a folder with a link to its
    // repository to read and no move is needed.
    TrashItem local = check(home.path() + "/wt", wt);
    EXPECT_TRUE(local.safe);
    EXPECT_EQ(local.kind, "Spare copy");
    EXPECT_EQ(local.project, "repo");
    EXPECT_EQ(local.why, "Its work stays in repo's history, in feature");

    // A bare repository in the temporary home plays the remote. Pushing to it also gives repo a
    // tracking ref for origin's feature, which is enough for the wording to change from local
    // history to GitHub without any network.
    std::string remote = home.dir().mkdir("remote.git");
    git(remote, {"init", "-q", "--bare"});
    git(repo(), {"remote", "add", "origin", remote});
    git(repo(), {"push", "-q", "origin", "feature"});
    EXPECT_EQ(check(home.path() + "/wt", wt).why, "Its work is on GitHub, in feature");

    // The ref is deleted directly because git branch -d refuses a branch that is checked out in a
    // worktree. The pushed copy still exists, yet the verdict turns to keep: a missing local
    // branch outweighs it.
    git(repo(), {"update-ref", "-d", "refs/heads/feature"});
    TrashItem gone = check(home.path() + "/wt", wt);
    EXPECT_FALSE(gone.safe);
    EXPECT_EQ(gone.why, "Keep it: its line of work (feature) is no longer in repo");
}

TEST_F(TrashReviewTest, ADetachedWorktreeIsSafeOnlyWhileItsCommitExists) {
    std::string wt = worktree();
    // Detaching puts a commit hash in the worktree's HEAD instead of a branch name, so the
    // sentence expected below ends without naming a branch.
    git(wt, {"checkout", "-q", "--detach"});
    std::string admin = repo() + "/.git/worktrees/wt";

    TrashItem kept = check(wt, wt);
    EXPECT_TRUE(kept.safe);
    EXPECT_EQ(kept.why, "Its work stays in repo's history");

    // A well-formed hash of 40 digits that names no commit in repo, so it is the lookup that fails
    // and not the parsing. The write is asserted because otherwise the old HEAD would be judged
    // again.
    ASSERT_TRUE(files::writeAtomically(admin + "/HEAD", "0123456789abcdef0123456789abcdef01234567\n").ok());
    TrashItem lost = check(wt, wt);
    EXPECT_FALSE(lost.safe);
    EXPECT_EQ(lost.why, "Keep it: its work couldn't be found in repo");

    // Without HEAD there is neither a branch nor a commit to look for. That must come out as
    // unsafe too; the wording is left open.
    ASSERT_EQ(::unlink((admin + "/HEAD").c_str()), 0);
    EXPECT_FALSE(check(wt, wt).safe);
}

TEST_F(TrashReviewTest, ClutterAndFoldersByNameAndNeighbours) {
    // With both lock files present, the node_modules row below expects yarn install, so yarn.lock
    // wins over package-lock.json.
    home.dir().write("p/yarn.lock", "");
    home.dir().write("p/package-lock.json", "");
    home.dir().mkdir("ios");  // its Podfile is gone too
    // A full repository has .git as a folder, while a linked worktree has it as a file. This one
    // must not pass for a spare copy.
    std::string plainRepo = home.dir().mkdir("trash/mine");
    home.dir().mkdir("trash/mine/.git");
    // A ".git" file that is not text is not read as a worktree's marker.
    std::string oddMarker = home.dir().mkdir("trash/odd");
    // The byte 0xFF can't occur in UTF-8. The rest of the line has the shape of a real marker, so
    // that byte is what sets this case apart.
    home.dir().write("trash/odd/.git", "gitdir: " + home.path() + "/r\xFF/.git/worktrees/odd\n");

    // The first two fields go into check and the others are expected back. In these rows the
    // project is the name of the original's parent folder, and whatever is only recognised as
    // "Folder" is to be kept.
    struct Case {
        std::string original, inTrash;
        bool safe;
        std::string kind, project, why;
    } cases[] = {
        {home.path() + "/p/node_modules", "/x", true, "node_modules", "p", "Comes back with yarn install"},
        {home.path() + "/ios/Pods", "/x", true, "Pods", "ios", "Comes back with pod install"},
        {home.path() + "/p/__pycache__", "/x", true, "__pycache__", "p", "Python makes it again by itself"},
        {home.path() + "/p/notes", "/x", false, "Folder", "p", "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/mine", plainRepo, false, "Folder", "p",
         "Keep it: Ostrel Zoru can't tell how it comes back"},
        // A folder of the user's that merely carries a kind's display name.
        {home.path() + "/p/Worktree", "/x", false, "Folder", "p", "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/Rust build", "/x", false, "Folder", "p", "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/Python environment", "/x", false, "Folder", "p",
         "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/Swift build", "/x", false, "Folder", "p", "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/Download cache", "/x", false, "Folder", "p",
         "Keep it: Ostrel Zoru can't tell how it comes back"},
        {home.path() + "/p/Xcode DerivedData", "/x", false, "Folder", "p",
         "Keep it: Ostrel Zoru can't tell how it comes back"},
        // Named as such folders really are, with the neighbours that told them apart gone.
        {home.path() + "/gone/.gradle", "/x", true, ".gradle", "gone", "Comes back with ./gradlew build"},
        {home.path() + "/gone/target", "/x", false, "Folder", "gone", "Keep it: Ostrel Zoru can't tell how it comes back"},
        {oddMarker, oddMarker, false, "Folder", "trash", "Keep it: Ostrel Zoru can't tell how it comes back"},
    };
    for (const auto& c : cases) {
        TrashItem item = check(c.original, c.inTrash);
        EXPECT_EQ(item.safe, c.safe) << c.original;
        EXPECT_EQ(item.kind, c.kind) << c.original;
        EXPECT_EQ(item.project, c.project) << c.original;
        EXPECT_EQ(item.why, c.why) << c.original;
        EXPECT_EQ(item.batch, "B");
    }
}

TEST_F(TrashReviewTest, TextsInArabic) {
    // Built after the fixture's English scope and destroyed before it, so the two nest properly.
    L::ScopedLanguageForTesting arabic{true};
    TrashItem folder = check(home.path() + "/p/notes");
    EXPECT_EQ(folder.kind, "مجلد");
    EXPECT_EQ(folder.why, "أبقِه: لا يستطيع Ostrel Zoru معرفة كيف يعود");
    TrashItem npm = check(home.path() + "/.npm/_cacache");
    EXPECT_EQ(npm.kind, "ذاكرة التنزيل المؤقتة");
    // The escapes are Unicode's first strong isolate and its closing mark. They are invisible,
    // keep the Latin name from upsetting the order of the right-to-left sentence, and belong to
    // the expected text.
    EXPECT_EQ(npm.why, "يُنزّله \u2068npm\u2069 مجددًا عند الحاجة");
}

TEST_F(TrashReviewTest, AuditListsWhatIsStillInTheTrashLargestFirst) {
    EXPECT_TRUE(TrashReview::audit(desktop, home.path()).empty());
    home.dir().write("a/package.json", "{}");
    std::string nm = home.dir().mkdir("a/node_modules");
    std::string mine = home.dir().mkdir("a/mystuff");
    std::string pyc = home.dir().mkdir("b/__pycache__");
    std::string undone = home.dir().mkdir("c/node_modules");
    // The sizes are stated, not measured, and decide the order below: 300 comes first, then the
    // two of 100. That tie leaves nm before pyc, which is both the order given here and the order
    // of their paths.
    auto batch = Journal::trash(desktop, {{nm, 100}, {mine, 300}, {pyc, 100}}, "Free up");
    ASSERT_TRUE(batch.ok());
    auto other = Journal::trash(desktop, {{undone, 999}}, "Later");
    ASSERT_TRUE(other.ok());
    // After the undo this folder is back in its place, so it must be missing from the audit
    // although its 999 would put it on top.
    Journal::undo(*other, desktop);

    auto items = TrashReview::audit(desktop, home.path());

    // Asserted, since the lines below index the first three items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].entry.original, mine);
    EXPECT_FALSE(items[0].safe);
    EXPECT_EQ(items[1].entry.original, nm);
    EXPECT_EQ(items[1].why, "Comes back with npm install");
    EXPECT_EQ(items[2].entry.original, pyc);
    for (const auto& item : items) EXPECT_EQ(item.batch, batch->id);
}

// What the free-up list offers, moved by the app and then reviewed, is safe
// for the review too: for clutter and the shared build folder with the very
// words the list gave, for caches and spare copies with the review's own.
TEST_F(TrashReviewTest, EverythingTheFreeUpListOffersReadsSafeOnceMoved) {
    const std::string projects = home.dir().mkdir("code");
    home.dir().write("code/web/package.json", "{}");
    home.dir().write("code/web/yarn.lock", "");
    home.dir().write("code/web/node_modules/left-pad/index.js", "x");
    home.dir().write("code/web/.next/build", "x");
    home.dir().write("code/web/.nuxt/build", "x");
    home.dir().write("code/web/.turbo/cache", "x");
    home.dir().write("code/web/.parcel-cache/cache", "x");
    home.dir().write("code/web/.svelte-kit/out", "x");
    home.dir().write("code/py/requirements.txt", "requests\n");
    home.dir().write("code/py/main.py", "print(1)\n");
    home.dir().write("code/py/.venv/pyvenv.cfg", "home = /usr/bin\n");
    home.dir().write("code/py/venv/pyvenv.cfg", "home = /usr/bin\n");
    home.dir().write("code/py/__pycache__/main.pyc", "x");
    home.dir().write("code/rs/Cargo.toml", "[package]\n");
    home.dir().write("code/rs/target/debug/rs", "x");
    home.dir().write("code/sw/Package.swift", "// swift\n");
    home.dir().write("code/sw/.build/debug/sw", "x");
    home.dir().write("code/app/Podfile", "");
    home.dir().write("code/app/Pods/Manifest.lock", "x");
    home.dir().write("code/app/build.gradle", "");
    home.dir().write("code/app/.gradle/8.0/x", "x");
    // A spare worktree inside a project, as the list finds them.
    const std::string repo = testing_support::initRepo(projects + "/repo");
    // A new worktree branch needs a commit to start from.
    testing_support::commitFile(repo, "a.txt", "a");
    // The worktree gets a branch of its own because git won't check out the same branch in two
    // places. It lies inside repo, so reading that project comes across it.
    git(repo, {"worktree", "add", "-q", "-b", "feature", repo + "/spare"});
    // The shared build folder sits where the window says, not where a Mac keeps it.
    const std::string derived = home.dir().write("sandbox/DerivedData/App-abc/Build/x", "x");
    // The same path goes to ProjectReader::derivedData and to the audit, so both mean the same
    // folder when they speak of the shared one.
    const std::string derivedPlace = home.path() + "/sandbox/DerivedData";
    const std::string cache = home.dir().write(".npm/_cacache/index-v5/x", "x");
    (void)derived;
    (void)cache;

    std::vector<Clutter> offered;
    for (const char* name : {"web", "py", "rs", "sw", "app", "repo"}) {
        Project project = Scan::readOne(projects + "/" + name, platform::Clock::now());
        offered.insert(offered.end(), project.clutter.begin(), project.clutter.end());
    }
    auto shared = ProjectReader::derivedData(derivedPlace);
    // Must hold before the result is dereferenced in the next step.
    ASSERT_TRUE(shared);
    offered.push_back(*shared);
    // Caches are offered from 50 MB; this one is made as the finder makes them.
    const std::string npm = home.path() + "/.npm/_cacache";
    const auto npmRebuild = Clutter::rebuildFor(Clutter::Kind::toolCache, npm, {});
    offered.push_back(Clutter{npm, Clutter::Kind::toolCache, 1, npmRebuild.command, npmRebuild.note});

    // The reasons are noted by path before the move, to be held against the review's words after
    // it.
    std::set<Clutter::Kind> kinds;
    std::map<std::string, std::string> listed;
    for (const auto& item : offered) {
        kinds.insert(item.kind);
        listed[item.url] = Cleaner::reason(item);
    }
    // Guards the test itself: a kind added to Clutter::allKinds without a sample above counts 0
    // and fails here under its raw name. Several items of one kind still count as 1, since this is
    // a set.
    for (Clutter::Kind kind : Clutter::allKinds()) EXPECT_EQ(kinds.count(kind), 1u) << Clutter::rawValue(kind);

    auto moved = Cleaner::freeUp(desktop, offered, "Free up", {});
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    // An item left behind would have no entry in the trash and would slip past the loop below, so
    // the counts must match exactly.
    ASSERT_EQ(moved->entries.size(), offered.size());

    const auto items = TrashReview::audit(desktop, home.path(), derivedPlace);
    ASSERT_EQ(items.size(), offered.size());
    for (const auto& item : items) {
        const auto& original = item.entry.original;
        EXPECT_TRUE(item.safe) << original << ": " << item.why;
        // The audit sorts by size and not in the order offered, so each item is matched to its
        // offer by path.
        const auto kind = std::find_if(offered.begin(), offered.end(), [&](const Clutter& c) { return c.url == original; });
        ASSERT_NE(kind, offered.end()) << original;
        // For these two kinds the review uses its own wording, so being safe is all that is
        // compared.
        if (kind->kind == Clutter::Kind::toolCache || kind->kind == Clutter::Kind::worktree) continue;
        EXPECT_EQ(item.why, listed[original]) << original;
        EXPECT_EQ(item.kind, Clutter::label(kind->kind)) << original;
    }
}

}  // namespace
