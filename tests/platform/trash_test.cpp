/*
 * Moves real files and folders into a Trash, reads back where they came from, restores or erases
 * them, and looks at the disk after each step. An item at files/NAME is paired with
 * info/NAME.trashinfo, and most checks are about keeping those two in step. The data folder handed
 * to the calls selects the home Trash, here one under a FakeHome. One fixture covers that Trash
 * alone, a second adds the trash-cli tools as an outside reader and writer, and a third mounts
 * another file system to test the Trash folders at its top.
 */
#include "platform/Trash.h"

#include "platform/Process.h"
#include "testing/Needs.h"
#include "testing/ScratchMount.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash = platform::trash;
using testing_support::FakeHome;
using testing_support::ScratchMount;
using testing_support::TempDir;

namespace {

// Uses lstat so that a link counts as present by itself, even when its target is gone.
bool present(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A file that cannot be opened reads as empty text, so comparing with non-empty content also
// proves that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TrashTest : public ::testing::Test {
protected:
    // Must stay first: members are initialised in order of declaration, and the paths below are
    // built from it.
    FakeHome home;
    std::string dataHome = home.path() + "/.local/share";
    std::string files = dataHome + "/Trash/files";
    std::string info = dataHome + "/Trash/info";
};

TEST_F(TrashTest, MovesAFolderAndWritesItsInfoFile) {
    std::string folder = home.dir().mkdir("my proj/node_modules");
    home.dir().write("my proj/node_modules/a/index.js", "x");

    auto placed = trash::moveToTrash(folder, dataHome);

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(*placed, files + "/node_modules");
    EXPECT_FALSE(present(folder));
    EXPECT_EQ(slurp(*placed + "/a/index.js"), "x");
    std::string text = slurp(info + "/node_modules.trashinfo");
    // The dot does not match a newline, so the group holds just the path, and regex_match must
    // cover the whole text, so an extra line or a missing final newline fails.
    std::regex shape("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    EXPECT_EQ(m[1].str(), trash::encodePath(folder));
    // Looks for the escaped space literally, because the comparison above would still pass if
    // encodePath escaped nothing.
    EXPECT_NE(m[1].str().find("my%20proj"), std::string::npos);
    EXPECT_EQ(trash::originalOf(*placed, dataHome), folder);
}

TEST_F(TrashTest, TakesANewNameWhenTheInfoOrTheItemIsTaken) {
    // Another program's info file, and an orphan in files/ without one.
    home.dir().write(".local/share/Trash/info/build.trashinfo", "[Trash Info]\nPath=/elsewhere/build\n");
    home.dir().write(".local/share/Trash/files/build 2", "orphan");
    std::string folder = home.dir().mkdir("p/build");

    auto placed = trash::moveToTrash(folder, dataHome);

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    // "build" is taken by the info file and "build 2" by the orphan, so the third name is the
    // first one free on both sides.
    EXPECT_EQ(*placed, files + "/build 3");
    EXPECT_EQ(slurp(files + "/build 2"), "orphan");
    EXPECT_FALSE(present(info + "/build 2.trashinfo")) << "the failed reservation is given back";
    // There is no files/build here: the original path is read from the info file alone.
    EXPECT_EQ(trash::originalOf(files + "/build", dataHome), "/elsewhere/build");
    EXPECT_EQ(trash::originalOf(*placed, dataHome), folder);
}

TEST_F(TrashTest, KeepsTheExtensionWhenRenaming) {
    home.dir().write(".local/share/Trash/info/report.zip.trashinfo", "[Trash Info]\nPath=/x/report.zip\n");
    auto placed = trash::moveToTrash(home.dir().write("report.zip", "z"), dataHome);
    ASSERT_TRUE(placed.ok());
    // The number goes before the extension, so the renamed item keeps its file type.
    EXPECT_EQ(*placed, files + "/report 2.zip");
}

TEST_F(TrashTest, AMissingItemIsAnErrorAndLeavesNoInfo) {
    auto placed = trash::moveToTrash(home.path() + "/nothing-here", dataHome);
    ASSERT_FALSE(placed.ok());
    // An info file left behind would list an item that the Trash does not hold.
    EXPECT_FALSE(present(info + "/nothing-here.trashinfo"));
}

TEST_F(TrashTest, ASymbolicLinkGoesInAsTheLink) {
    std::string target = home.dir().mkdir("real");
    home.dir().write("real/keep.txt", "k");
    std::string link = home.dir().symlink(target, "p/link");

    auto placed = trash::moveToTrash(link, dataHome);

    ASSERT_TRUE(placed.ok());
    // Had the link been followed, the target folder would have been moved and this file would be
    // gone from its place.
    EXPECT_EQ(slurp(target + "/keep.txt"), "k");
    struct stat st;
    ASSERT_EQ(lstat(placed->c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Slashes and the characters - _ . ~ stay as they are; other bytes outside letters and digits are
// escaped one at a time, so "ü" becomes %C3%BC from its two UTF-8 bytes.
TEST(TrashPathText, EncodesAndDecodes) {
    struct Case {
        std::string path, encoded;
    } cases[] = {
        {"/home/a/p/node_modules", "/home/a/p/node_modules"},
        {"/home/a/my proj/x", "/home/a/my%20proj/x"},
        {"/t/100%/ü", "/t/100%25/%C3%BC"},
        {"/t/a#b?c=d&e", "/t/a%23b%3Fc%3Dd%26e"},
        {"/t/.hidden~-_", "/t/.hidden~-_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trash::encodePath(c.path), c.encoded);
        EXPECT_EQ(trash::decodePath(c.encoded), c.path);
    }
    // One bad escape makes the whole path undecodable instead of being passed through as text.
    EXPECT_EQ(trash::decodePath("/a/%2"), std::nullopt);
    EXPECT_EQ(trash::decodePath("/a/%zz"), std::nullopt);
    // An escaped slash decodes to a real one, and the doubled slash is not collapsed.
    EXPECT_EQ(trash::decodePath("/a/%2f"), "/a//");
}

TEST_F(TrashTest, TellsWhatLiesInsideTheTrash) {
    home.dir().mkdir(".local/share/Trash/files/item/sub");
    std::string outside = home.dir().mkdir("Documents/secret");
    home.dir().symlink(home.path() + "/Documents", ".local/share/Trash/files/link");
    home.dir().symlink(dataHome + "/Trash/files", "shortcut");

    // Links and ".." in the leading folders are resolved, but the last component is not. So
    // files/link is inside as an item, while files/link/secret resolves to Documents/secret and is
    // outside. The files folder itself does not count, only what lies below it.
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {files + "/item", true},
        {files + "/item/sub", true},
        {files + "/item/../item", true},
        {files + "/link", true},               // the trashed link itself
        {files + "/link/secret", false},       // through it, outside
        {files + "/../../Trash/files/item", true},
        {files + "/../info/item.trashinfo", false},
        {files, false},
        {dataHome + "/Trash", false},
        {home.path() + "/shortcut/item", true}, // a link to the Trash from outside
        {outside, false},
        {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(trash::isInsideTrash(c.path, dataHome), c.inside) << c.path;
}

TEST_F(TrashTest, RestorePutsTheItemBackAndDropsItsInfo) {
    std::string folder = home.dir().mkdir("p/q/dist");
    home.dir().write("p/q/dist/a.js", "a");
    auto placed = trash::moveToTrash(folder, dataHome);
    ASSERT_TRUE(placed.ok());
    // rmdir removes only an empty folder, so this also confirms that dist has left. The restore
    // below then has to create p/q again before it can move the item back.
    ASSERT_EQ(rmdir((home.path() + "/p/q").c_str()), 0);  // the parent went meanwhile

    ASSERT_TRUE(trash::restore(*placed, folder, dataHome).ok());

    EXPECT_EQ(slurp(folder + "/a.js"), "a");
    EXPECT_FALSE(present(*placed));
    EXPECT_FALSE(present(info + "/dist.trashinfo"));
}

TEST_F(TrashTest, RestoreNeverReplacesWhatStandsAtTheOriginal) {
    std::string folder = home.dir().mkdir("p/dist");
    auto placed = trash::moveToTrash(folder, dataHome);
    ASSERT_TRUE(placed.ok());
    home.dir().mkdir("p/dist");  // an empty folder: a plain rename would replace it

    auto back = trash::restore(*placed, folder, dataHome);

    ASSERT_FALSE(back.ok());
    EXPECT_EQ(back.error().code, EEXIST);
    // After a refused restore the item and its info both stay, so it can still be restored later.
    EXPECT_TRUE(present(*placed));
    EXPECT_TRUE(present(info + "/dist.trashinfo"));
}

TEST_F(TrashTest, RestoreAndEraseRefuseWhatIsNotInTheTrash) {
    std::string outside = home.dir().mkdir("Documents/work");
    home.dir().symlink(home.path() + "/Documents", ".local/share/Trash/files/docs");

    // The second path begins inside files/ but passes through the docs link, so it names the same
    // real folder as the first. A check on the text of the path alone would accept it.
    for (const std::string& path : {outside, files + "/docs/work"}) {
        auto erased = trash::erase(path, dataHome);
        ASSERT_FALSE(erased.ok()) << path;
        EXPECT_EQ(erased.error().code, trash::notInTrash);
        auto restored = trash::restore(path, home.path() + "/elsewhere", dataHome);
        ASSERT_FALSE(restored.ok()) << path;
        EXPECT_EQ(restored.error().code, trash::notInTrash);
    }
    // The folder has survived both erase calls and both restore calls, and nothing was created at
    // the restore target.
    EXPECT_TRUE(present(outside));
    EXPECT_FALSE(present(home.path() + "/elsewhere"));
}

TEST_F(TrashTest, EraseRemovesReadOnlyTreesAndTheInfo) {
    std::string folder = home.dir().mkdir("p/cache/mod/v1");
    home.dir().write("p/cache/mod/v1/go.mod", "module x");
    // Entries of a folder without write permission cannot be removed by an ordinary user, so erase
    // has to deal with the modes before it can empty the tree. The files are written first because
    // these modes would block that too.
    chmod((folder).c_str(), 0555);
    chmod((home.path() + "/p/cache/mod").c_str(), 0555);
    std::string outside = home.dir().write("outside.txt", "keep");
    // Erase must remove this link without following it, or the file outside the tree would be
    // lost.
    home.dir().symlink(outside, "p/cache/link-out");
    auto placed = trash::moveToTrash(home.path() + "/p/cache", dataHome);
    ASSERT_TRUE(placed.ok());

    auto erased = trash::erase(*placed, dataHome);

    ASSERT_TRUE(erased.ok()) << erased.error().message;
    EXPECT_FALSE(present(*placed));
    EXPECT_FALSE(present(info + "/cache.trashinfo"));
    EXPECT_EQ(slurp(outside), "keep");
}

TEST_F(TrashTest, ReadsARelativePathAgainstTheTrashsBase) {
    home.dir().write(".local/share/Trash/files/old", "o");
    home.dir().write(".local/share/Trash/info/old.trashinfo",
                     "[Trash Info]\nPath=docs/old%20one\nDeletionDate=2024-01-02T03:04:05\n");
    home.dir().write(".local/share/Trash/files/bad", "b");
    home.dir().write(".local/share/Trash/info/bad.trashinfo", "[Other]\nPath=/x\n");

    // The base is the folder that holds Trash, and escapes are decoded as well: docs/old%20one
    // becomes docs/old one below dataHome.
    EXPECT_EQ(trash::originalOf(files + "/old", dataHome), dataHome + "/docs/old one");
    // The Path line is well formed but stands under the wrong group header, so it does not count.
    EXPECT_EQ(trash::originalOf(files + "/bad", dataHome), std::nullopt);
    EXPECT_EQ(trash::originalOf(files + "/none", dataHome), std::nullopt);
}

// What we trash must be what the desktop's own tools see, and what they trash
// must not be mistaken for ours.
class TrashCliTest : public TrashTest {
protected:
    // Runs one of the trash-cli programs with HOME and XDG_DATA_HOME pointing at the fake home, so
    // that it works on the same Trash as the calls under test. The time limit keeps a stuck tool
    // from hanging the run.
    platform::ProcessOutput tool(const std::string& name, const std::vector<std::string>& args) {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/" + name;
        request.arguments = args;
        request.environment = {{"HOME", home.path()}, {"XDG_DATA_HOME", dataHome}};
        request.timeout = std::chrono::seconds(60);
        return platform::runProcess(request);
    }
    void SetUp() override {
        OZ_NEEDS(access("/usr/bin/trash-list", X_OK) == 0, "trash-cli is not installed");
    }
};

TEST_F(TrashCliTest, TrashListShowsOurItemsWithTheirOriginalPaths) {
    std::string a = home.dir().mkdir("my proj/node_modules");
    std::string b = home.dir().mkdir("other/ü dist");
    ASSERT_TRUE(trash::moveToTrash(a, dataHome).ok());
    ASSERT_TRUE(trash::moveToTrash(b, dataHome).ok());

    auto listed = tool("trash-list", {});

    ASSERT_EQ(listed.status, 0) << listed.error;
    // The tool prints a space between date and time where the info file has a T; what follows the
    // time is the original path.
    std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)");
    std::vector<std::string> paths;
    std::istringstream lines(listed.output);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) paths.push_back(m[1].str());
    }
    // Sorted so that the order of the listing does not matter; "my proj" sorts before "other",
    // which matches {a, b}.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{a, b})) << listed.output;
}

TEST_F(TrashCliTest, AnItemTrashedByTrashPutIsReadAndNeverOverwritten) {
    std::string theirs = home.dir().mkdir("a/node_modules");
    home.dir().write("a/node_modules/theirs.txt", "theirs");
    auto put = tool("trash-put", {theirs});
    ASSERT_EQ(put.status, 0) << put.error;
    ASSERT_TRUE(present(files + "/node_modules"));
    EXPECT_EQ(trash::originalOf(files + "/node_modules", dataHome), theirs);

    std::string ours = home.dir().mkdir("b/node_modules");
    auto placed = trash::moveToTrash(ours, dataHome);

    ASSERT_TRUE(placed.ok());
    // Only a different name is required here, not a particular one; what matters is that the item
    // trashed first stays whole.
    EXPECT_NE(*placed, files + "/node_modules");
    EXPECT_EQ(slurp(files + "/node_modules/theirs.txt"), "theirs");
    EXPECT_EQ(trash::originalOf(*placed, dataHome), ours);
}

// Names that need escaping in Path= go both ways: trash-list and trash-restore
// read ours, and we read what trash-put wrote.
TEST_F(TrashCliTest, UnusualNamesRoundTripWithTrashCli) {
    // "%41" has to be stored as %2541, or it would be read back as "A". The line break must be
    // escaped because an info file is read line by line.
    const std::vector<std::string> names = {"a b", "100%", "\u00FC \u0639\u0631\u0628\u064A", "new\nline",
                                            "x#?&=+;,@$!*()'", "%41"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        std::string ours = home.dir().mkdir("ours" + std::to_string(i) + "/" + names[i]);
        auto placed = trash::moveToTrash(ours, dataHome);
        ASSERT_TRUE(placed.ok()) << placed.error().message;

        auto listed = tool("trash-list", {});
        ASSERT_EQ(listed.status, 0) << listed.error;
        // The leading space and the final newline pin the whole path, so a longer or shortened one
        // does not match. Searching the raw output also works for the name that contains a line
        // break.
        EXPECT_NE(listed.output.find(" " + ours + "\n"), std::string::npos) << listed.output;

        // Built by hand because tool() sets neither standard input nor a working folder.
        platform::ProcessRequest restore;
        restore.executable = "/usr/bin/trash-restore";
        restore.arguments = {ours};
        restore.workingDirectory = home.path();
        restore.environment = {{"HOME", home.path()}, {"XDG_DATA_HOME", dataHome}};
        // Picks entry 0 at the prompt. The rounds leave the Trash empty behind them, so our item
        // is the only candidate.
        restore.input = "0\n";
        restore.timeout = std::chrono::seconds(60);
        auto restored = platform::runProcess(restore);
        ASSERT_EQ(restored.status, 0) << restored.output << restored.error;
        EXPECT_TRUE(present(ours)) << restored.output;
        EXPECT_FALSE(present(*placed));
        EXPECT_FALSE(present(info + "/" + names[i] + ".trashinfo"));

        // Uses the same name again, which works because our item has already left the Trash;
        // otherwise trash-put would have to choose another name and the checks on files/ would
        // fail.
        std::string theirs = home.dir().mkdir("theirs" + std::to_string(i) + "/" + names[i]);
        auto put = tool("trash-put", {theirs});
        ASSERT_EQ(put.status, 0) << put.error;
        ASSERT_TRUE(present(files + "/" + names[i]));
        EXPECT_EQ(trash::originalOf(files + "/" + names[i], dataHome), theirs);
        // Besides testing restore on a foreign item, this empties the Trash for the next round.
        ASSERT_TRUE(trash::restore(files + "/" + names[i], theirs, dataHome).ok());
        EXPECT_TRUE(present(theirs));
    }
}

// A second mount of the test's own: its top folder is where the Trash rules
// for other drives apply.
class TrashTopdirTest : public ::testing::Test {
public:
    // Public, because the row lambdas further down reach these members through a TrashTopdirTest
    // reference, which protected access from a derived test class does not allow.
    FakeHome home;
    std::string dataHome = home.path() + "/.local/share";
    TempDir scratch{"oz-mount-"};
    std::string top = scratch.path();
    // Filled in SetUp, once the folder exists. Declared after scratch, so it is destroyed before
    // the folder it is mounted on.
    std::optional<ScratchMount> mount;
    std::string uid = std::to_string(getuid());

    void SetUp() override {
        mount.emplace(top);
        OZ_NEEDS(mount->mounted(), "a second mount: " + mount->refused());
    }
    // Makes one level below the current top, so parents must be made first and an existing folder
    // counts as a failure. The chmod gives the exact mode: with a umask of 022, mkdir alone would
    // turn 0777 into 0755.
    std::string folder(const std::string& relative, mode_t mode = 0755) {
        std::string path = top + "/" + relative;
        EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;  // past the umask
        return path;
    }
};

// Another mount takes its own Trash at its top, never the home one (which would
// mean copying across devices).
TEST_F(TrashTopdirTest, AnotherMountUsesItsOwnTrash) {
    std::string item = folder("build");
    std::string own = top + "/.Trash-" + uid;

    auto placed = trash::moveToTrash(item, dataHome);

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(*placed, own + "/files/build");
    // Only the home data folder is passed in, so the Trash of the other mount has to be recognised
    // from the item's own path.
    EXPECT_TRUE(trash::isInsideTrash(*placed, dataHome));
    EXPECT_EQ(trash::originalOf(*placed, dataHome), item);
    EXPECT_FALSE(present(dataHome + "/Trash/files/build"));
    EXPECT_TRUE(trash::erase(*placed, dataHome).ok());
    EXPECT_FALSE(present(*placed));
    EXPECT_FALSE(present(own + "/info/build.trashinfo"));
}

// The administrator's shared .Trash holds one folder per user; anyone can make
// that folder first, so only one that is ours, private and no link is used.
TEST_F(TrashTopdirTest, ThePerUserFolderOfASharedTrashIsUsedOnlyWhenItIsOursAndPrivate) {
    // One arrangement of the top folder and the Trash expected to be used. Where usesShared is
    // false the move must still succeed, falling back to .Trash-UID beside the shared folder.
    struct Row {
        const char* name;
        std::function<void(TrashTopdirTest&)> prepare;
        bool usesShared;
        bool needsRoot = false;
    };
    const std::vector<Row> rows = {
        {"no shared .Trash", [](TrashTopdirTest&) {}, false},
        {"shared .Trash, no folder of ours yet", [](TrashTopdirTest& t) { t.folder(".Trash", 01777); }, true},
        {"shared .Trash, our private folder",
         [](TrashTopdirTest& t) { t.folder(".Trash", 01777), t.folder(".Trash/" + t.uid, 0700); }, true},
        {".Trash without the sticky bit", [](TrashTopdirTest& t) { t.folder(".Trash", 0777); }, false},
        {".Trash is a link to a shared folder",
         [](TrashTopdirTest& t) {
             // The link's target has the full shared mode, sticky bit included, so being a link is
             // the one thing wrong with .Trash in this row.
             t.folder("elsewhere", 01777);
             ASSERT_EQ(::symlink("elsewhere", (t.top + "/.Trash").c_str()), 0);
         },
         false},
        {"our folder open to others",
         [](TrashTopdirTest& t) { t.folder(".Trash", 01777), t.folder(".Trash/" + t.uid, 0755); }, false},
        {"our folder is a link",
         [](TrashTopdirTest& t) {
             t.folder(".Trash", 01777), t.folder("planted", 0700);
             // The target is relative to .Trash, so it leads to top/planted. That folder is
             // private and ours, which leaves the link as the only reason to refuse it.
             ASSERT_EQ(::symlink("../planted", (t.top + "/.Trash/" + t.uid).c_str()), 0);
         },
         false},
        {"our folder made by another user",
         [](TrashTopdirTest& t) {
             t.folder(".Trash", 01777);
             // The mode is the private 0700, so ownership alone must rule this folder out.
             ASSERT_EQ(::chown(t.folder(".Trash/" + t.uid, 0700).c_str(), 65534, 65534), 0);
         },
         false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && getuid() != 0) continue;  // only root can give a folder away
        // A new mount for each row, so that no .Trash made by an earlier row can affect the
        // outcome.
        TempDir fresh("oz-mount-");
        ScratchMount again(fresh.path());
        ASSERT_TRUE(again.mounted()) << again.refused();
        // folder() and the row lambdas work from top, so it has to point at the new mount before
        // prepare runs.
        top = fresh.path();
        row.prepare(*this);
        std::string item = folder("build");

        auto placed = trash::moveToTrash(item, dataHome);

        ASSERT_TRUE(placed.ok()) << placed.error().message;
        std::string root = row.usesShared ? top + "/.Trash/" + uid : top + "/.Trash-" + uid;
        EXPECT_EQ(*placed, root + "/files/build");
        EXPECT_EQ(trash::originalOf(*placed, dataHome), item);
        if (row.usesShared) {
            struct stat info;
            ASSERT_EQ(::lstat(root.c_str(), &info), 0);
            // The mask takes in the sticky and set-id bits as well as the permissions. In the row
            // without a folder of ours, this shows that the move created one with exactly 0700.
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
        // The fresh mount ends with this pass, so top goes back to the folder that outlives the
        // loop.
        top = scratch.path();
    }
}

// What lies in a per-user folder that is not ours was put there by someone
// else: it is never taken for ours, put back or deleted.
TEST_F(TrashTopdirTest, ItemsInAPerUserFolderThatIsNotOursAreNotOurs) {
    folder(".Trash", 01777);
    // The owner is the current user, but 0755 lets others read it, and that is enough for it not
    // to count as ours. The rest is laid out like a proper Trash, so the refusals below come from
    // this mode.
    std::string theirs = folder(".Trash/" + uid, 0755);
    folder(".Trash/" + uid + "/files");
    folder(".Trash/" + uid + "/info");
    std::string planted = theirs + "/files/report.txt";
    // If creat fails it returns -1 and closing that fails too, so the one check covers both calls.
    ASSERT_EQ(::close(::creat(planted.c_str(), 0644)), 0);
    std::string original = home.path() + "/report.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the calls below look for it.
    std::ofstream(theirs + "/info/report.txt.trashinfo") << trash::infoText(original, 0);

    EXPECT_FALSE(trash::isInsideTrash(planted, dataHome));
    EXPECT_EQ(trash::originalOf(planted, dataHome), std::nullopt);
    EXPECT_EQ(trash::infoFileOf(planted, dataHome), std::nullopt);
    // Neither refusal may have a side effect: nothing appears at the original path, and the
    // planted file stays where it is.
    EXPECT_FALSE(trash::restore(planted, original, dataHome).ok());
    EXPECT_FALSE(present(original));
    EXPECT_FALSE(trash::erase(planted, dataHome).ok());
    EXPECT_TRUE(present(planted));
}

}  // namespace
