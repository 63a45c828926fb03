/*
 * Exercises the Trash journal on real files in a temporary home, checking what each call returns,
 * what lies on disk and what Journal::load reads back. Tests on the JournalTest fixture share its
 * fake home and its trasher, which a test may swap before moving something. They usually trash a
 * few folders, disturb the disk or the journal, then call undo, putBack or deleteForGood with the
 * entries the move gave them. The free-name and format tests work on names and JSON text alone,
 * without the fixture.
 */
#include "cleanup/Journal.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include "testing/Needs.h"
#include "testing/ScratchMount.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace files = platform::files;
using testing_support::FakeHome;
using testing_support::TempDir;

namespace {

// Reads a whole file as text. A file that can't be opened gives an empty string and no error, so
// comparing the result with non-empty text also proves that the file is there.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture object for each test, so the Trash and the journal start out
// empty every time.
class JournalTest : public ::testing::Test {
protected:
    // Moved items lie here under their own names; the matching records lie beside it in info, as
    // the item's name plus .trashinfo.
    std::string trashFiles() const { return home.path() + "/.local/share/Trash/files"; }
    // Makes one folder per relative path and trashes them as a single batch. Each counts as 100
    // bytes whatever it holds, which is where totals such as 200 for two restored items come from.
    // The check is an EXPECT because ASSERT can't return out of a function that has a result;
    // after a failed move the test goes on with an empty batch.
    TrashBatch batchOf(const std::vector<std::string>& relatives) {
        std::vector<Journal::Item> items;
        for (const auto& r : relatives) items.push_back({home.dir().mkdir(r), 100});
        auto batch = Journal::trash(*trasher, items, "Free up");
        EXPECT_TRUE(batch.ok());
        return batch.ok() ? *batch : TrashBatch{};
    }

    // Members are built in this order and destroyed in reverse, so the fake home outlives the
    // trasher.
    FakeHome home;
    // Messages are compared word for word, so the language has to be fixed; false is English, true
    // is Arabic.
    L::ScopedLanguageForTesting english{false};
    // The desktop's Trash, unless a test moves items through another.
    std::shared_ptr<Trasher> trasher = std::make_shared<SystemTrash>();
};

// Items move in the order given, and the missing third one ends the run. The first two stay in the
// Trash and in the journal, while the fourth is not touched. The caller gets only the error here,
// so the journal is where the two moved entries can be found.
TEST_F(JournalTest, ABatchWhoseThirdItemFailsJournalsTheFirstTwo) {
    std::string a = home.dir().mkdir("p/a"), b = home.dir().mkdir("p/b"), d = home.dir().mkdir("p/d");
    std::string missing = home.path() + "/p/c";

    auto batch = Journal::trash(*trasher, {{a, 1}, {b, 2}, {missing, 3}, {d, 4}}, "Free up");

    ASSERT_FALSE(batch.ok());
    // The item is named by the last component of its path, so p/c appears as c.
    EXPECT_EQ(batch.error().message, "\u201C" "c\u201D couldn't be moved to the Trash.");
    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].entries.size(), 2u);
    EXPECT_EQ(stored[0].entries[0].original, a);
    EXPECT_EQ(stored[0].entries[0].inTrash, trashFiles() + "/a");
    EXPECT_EQ(stored[0].entries[1].original, b);
    // The sum of the sizes the caller stated, 1 + 2; the folders themselves are empty.
    EXPECT_EQ(stored[0].size(), 3);
    EXPECT_TRUE(files::exists(d));
    EXPECT_FALSE(files::exists(a));
}

// Having nothing to move counts as success, and it must not leave a journal file behind.
TEST_F(JournalTest, NoItemsGiveAnEmptyBatchAndNoFile) {
    auto batch = Journal::trash(*trasher, {}, "Nothing");
    ASSERT_TRUE(batch.ok());
    EXPECT_TRUE(batch->entries.empty());
    EXPECT_FALSE(files::exists(Journal::file()));
}

TEST_F(JournalTest, KeepsTheNewest200Batches) {
    std::vector<TrashBatch> batches(201);
    for (std::size_t i = 0; i < batches.size(); ++i) {
        batches[i].title = "batch " + std::to_string(i);
        batches[i].entries = {{"/o/" + std::to_string(i), "/t/" + std::to_string(i), 1}};
    }
    Journal::save(std::vector<TrashBatch>(batches.begin(), batches.end() - 1));
    ASSERT_EQ(Journal::load().size(), 200u);

    // The list runs from oldest to newest: a new batch goes to the end, and the limit cuts from
    // the front. With batches 0 to 199 stored, adding batch 200 pushes out batch 0.
    Journal::record(batches.back());

    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 200u);
    EXPECT_EQ(stored.front().title, "batch 1");
    EXPECT_EQ(stored.back().title, "batch 200");
}

// Undo treats entries one by one. The first is blocked because its original path exists again, the
// second goes back, and the third goes back once its parent q has been remade. The batch stays
// open with just the blocked entry until a later undo succeeds.
TEST_F(JournalTest, UndoPutsBackAllButAnOriginalRecreatedMeanwhile) {
    TrashBatch batch = batchOf({"p/first", "p/second", "q/third"});
    ASSERT_EQ(batch.entries.size(), 3u);
    // Writing the file also creates p/first, the very path the first entry would return to.
    home.dir().write("p/first/new.txt", "new work");  // recreated by the user
    // rmdir takes only an empty folder, so its success also shows that q/third has left.
    ASSERT_EQ(rmdir((home.path() + "/q").c_str()), 0);   // a parent gone

    auto result = Journal::undo(batch, *trasher);

    EXPECT_EQ(result.restored, 2);
    EXPECT_EQ(result.restoredBytes, 200) << "only what came back counts";
    EXPECT_EQ(result.blocked, std::vector<std::string>{"first"});
    EXPECT_TRUE(result.gone.empty());
    EXPECT_TRUE(files::isDirectory(home.path() + "/p/second"));
    EXPECT_TRUE(files::isDirectory(home.path() + "/q/third"));
    EXPECT_EQ(slurp(home.path() + "/p/first/new.txt"), "new work");
    // The record must go along with the item, or the Trash would list something that is no longer
    // there.
    EXPECT_FALSE(files::exists(home.path() + "/.local/share/Trash/info/second.trashinfo"));

    // The blocked entry stays journalled, in the Trash review and for Undo.
    auto held = Journal::stillInTrash(*trasher);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].entry, batch.entries[0]);
    auto again = Journal::lastUndoable();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id, batch.id);
    // Same id but fewer entries: undo has shrunk the stored batch to what is still waiting.
    EXPECT_EQ(again->entries, std::vector<TrashBatch::Entry>{batch.entries[0]});

    ASSERT_TRUE(files::removeTree(home.path() + "/p/first").ok());
    // The retry uses the batch read back from the journal, which no longer names the two items
    // already restored.
    auto retried = Journal::undo(*again, *trasher);
    EXPECT_EQ(retried.restored, 1);
    EXPECT_FALSE(Journal::lastUndoable().has_value());
    // A finished batch is flagged, not removed, and the flag is what makes lastUndoable pass over
    // it.
    EXPECT_TRUE(Journal::load().at(0).undone);
}

// An item erased from the Trash can't come back, so it is reported and does not hold the batch
// open, whereas a blocked item does.
TEST_F(JournalTest, UndoReportsGoneItemsAndMarksTheBatchUndone) {
    TrashBatch batch = batchOf({"p/a", "p/b"});
    ASSERT_TRUE(platform::trash::erase(batch.entries[1].inTrash, home.path() + "/.local/share").ok());

    auto result = Journal::undo(batch, *trasher);

    // The fields in order are restored, gone, blocked and restoredBytes: one item back, b gone,
    // nothing blocked, 100 bytes.
    EXPECT_EQ(result, (Journal::UndoOutcome{1, {"b"}, {}, 100}));
    EXPECT_TRUE(Journal::load().at(0).undone);
    EXPECT_TRUE(Journal::stillInTrash(*trasher).empty());
}

// Undo works from the batch it is handed, not from the stored copy. Finding no such id in the
// journal must neither stop the moves nor add the batch again.
TEST_F(JournalTest, UndoOfABatchNoLongerStoredStillMovesItsItemsBack) {
    TrashBatch batch = batchOf({"p/a"});
    Journal::save({});

    auto result = Journal::undo(batch, *trasher);

    EXPECT_EQ(result.restored, 1);
    EXPECT_TRUE(files::isDirectory(home.path() + "/p/a"));
    EXPECT_TRUE(Journal::load().empty());
    // An empty journal is still a file; saving an empty list does not delete it.
    EXPECT_TRUE(files::exists(Journal::file()));
}

// The search runs from the newest batch back. Here the last has no entries and the one before is
// already undone, so both must be passed over to reach the first.
TEST_F(JournalTest, LastUndoableSkipsUndoneAndEmptyBatches) {
    TrashBatch wanted, undone, empty;
    wanted.title = "wanted";
    wanted.entries = {{"/o/a", "/t/a", 1}};
    undone.entries = {{"/o/b", "/t/b", 1}};
    undone.undone = true;
    Journal::save({wanted, undone, empty});

    auto last = Journal::lastUndoable();

    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->title, "wanted");
}

// The number starts at 2 and goes before the last extension only, so x.tar.gz gives x.tar 2.gz,
// and a leading dot does not begin an extension. Names that differ only in case count as taken:
// with a.txt and A 2.TXT present, 2 is used up and a 3.txt comes out. This holds beyond ASCII too,
// as the umlaut case shows.
TEST(JournalFreeName, TakesTheFirstFreeNameWithoutRegardToCase) {
    TempDir dir;
    struct Case {
        std::vector<std::string> present;
        std::string name, expected;
    } cases[] = {
        {{"a.txt", "A 2.TXT"}, "a.txt", "a 3.txt"},
        {{"Report.zip"}, "report.zip", "report 2.zip"},
        {{"build", "build 2"}, "build", "build 3"},
        {{".env"}, ".env", ".env 2"},
        {{"\u00DCber.txt"}, "\u00FCber.txt", "\u00FCber 2.txt"},
        {{"x.tar.gz"}, "x.tar.gz", "x.tar 2.gz"},
        {{}, "a.txt", "a.txt"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder per case keeps the files of one case from taking names in the next.
        std::string folder = dir.mkdir("case" + std::to_string(n++));
        // TempDir paths are relative to its root, while freeName is given the absolute folder,
        // hence the cut to the last component.
        for (const auto& p : c.present) dir.write(files::lastComponent(folder) + "/" + p, "");
        EXPECT_EQ(Journal::freeName(c.name, folder), folder + "/" + c.expected) << c.name;
    }
    // A folder that does not exist has no names taken, so the name comes back unchanged.
    EXPECT_EQ(Journal::freeName("a.txt", dir.path() + "/missing"), dir.path() + "/missing/a.txt");
}

// The id and date are fixed so that the encoded text can be compared character by character. The
// values are chosen to be awkward: a fraction of a second, quotes in the title and slashes in the
// paths.
TrashBatch fixedBatch() {
    TrashBatch b;
    b.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    b.date = *platform::parseISO8601("2026-03-01T10:20:30.750Z");
    b.title = "Free up \"web\"";
    b.entries = {{"/home/a/p/node_modules", "/home/a/.local/share/Trash/files/node_modules", 1234}};
    return b;
}

// Pins the stored form: keys in alphabetical order, two spaces per level, slashes escaped, an
// empty list on one line. The date is cut to whole seconds, not rounded, since 10:20:30.750 would
// otherwise become 10:20:31.
TEST(JournalFormat, WritesTheStoredFormExactly) {
    TrashBatch undone = fixedBatch();
    undone.undone = true;
    undone.entries.clear();

    std::string text = Journal::encode({fixedBatch(), undone});

    EXPECT_EQ(text, R"([
  {
    "date": "2026-03-01T10:20:30Z",
    "entries": [
      {
        "inTrash": "\/home\/a\/.local\/share\/Trash\/files\/node_modules",
        "original": "\/home\/a\/p\/node_modules",
        "size": 1234
      }
    ],
    "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    "title": "Free up \"web\"",
    "undone": false
  },
  {
    "date": "2026-03-01T10:20:30Z",
    "entries": [],
    "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    "title": "Free up \"web\"",
    "undone": true
  }
])");
    auto back = Journal::decode(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    // Compared with the whole second and not with the date of fixedBatch, because the .750 is lost
    // in writing.
    EXPECT_EQ((*back)[0].date, *platform::parseISO8601("2026-03-01T10:20:30Z"));
    EXPECT_EQ((*back)[0].entries, fixedBatch().entries);
    EXPECT_EQ((*back)[0].title, fixedBatch().title);
    EXPECT_TRUE((*back)[1].undone);
}

// Reading is more lenient than writing: compact text, unescaped slashes and unknown keys are
// accepted. Ids come back in upper case, so the same id compares equal however it was written.
TEST(JournalFormat, ReadsPlainSlashesAndLowerCaseIds) {
    auto back = Journal::decode(
        R"([{"date":"2026-03-01T10:20:30Z","entries":[{"inTrash":"/t/x","original":"/o/x","size":5}],)"
        R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"t","undone":false,"extra":1}])");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)[0].id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ((*back)[0].entries[0].inTrash, "/t/x");
}

// Each broken batch follows a good one in the array, and still nothing is returned: a journal
// decodes as a whole or not at all.
TEST(JournalFormat, AnyFaultyPartMakesTheWholeJournalUnreadable) {
    const std::string good =
        R"({"date":"2026-03-01T10:20:30Z","entries":[{"inTrash":"/t","original":"/o","size":5}],)"
        R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","undone":false})";
    // The base text must decode, or the cases below would pass for the wrong reason.
    ASSERT_TRUE(Journal::decode("[" + good + "]").has_value());
    // Each case swaps one piece of the good batch. 9223372036854775808 is one more than a signed
    // 64-bit integer can hold, 0 does not pass for false, and a date with a fraction is refused
    // although the encoder accepts one and drops it.
    struct Case {
        std::string from, to;
    } cases[] = {
        {R"(,"undone":false)", ""},
        {R"("2026-03-01T10:20:30Z")", R"("2026-03-01T10:20:30.500Z")"},
        {R"("2026-03-01T10:20:30Z")", R"("2026-03-01 10:20:30")"},
        {R"("2026-03-01T10:20:30Z")", R"("9999-12-31T00:00:00Z")"},  // past what a date can hold
        {R"("size":5)", R"("size":"5")"},
        {R"("size":5)", R"("size":5.5)"},
        {R"("size":5)", R"("size":9223372036854775808)"},
        {R"("original":"/o",)", ""},
        {R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")", R"("not-a-uuid")"},
        {R"("undone":false)", R"("undone":0)"},
        {R"("title":"t")", R"("title":null)"},
    };
    for (const auto& c : cases) {
        std::string broken = good;
        // The text in from must occur in good letter for letter: otherwise find gives npos and
        // replace throws std::out_of_range.
        broken.replace(broken.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(Journal::decode("[" + good + "," + broken + "]").has_value()) << broken;
    }
    EXPECT_FALSE(Journal::decode(good).has_value());  // not an array
    EXPECT_FALSE(Journal::decode("[").has_value());
}

// An unreadable journal loads as empty, so a plain save would overwrite whatever it still held.
// Recording therefore sets the old bytes aside under .bad first and then starts a new list.
TEST_F(JournalTest, ACorruptJournalIsKeptAsideBeforeTheNextSave) {
    ASSERT_TRUE(files::makeFolders(files::parent(Journal::file())).ok());
    ASSERT_TRUE(files::writeAtomically(Journal::file(), "[{\"date\": \"broken").ok());
    EXPECT_TRUE(Journal::load().empty());

    TrashBatch b = fixedBatch();
    Journal::record(b);

    EXPECT_EQ(slurp(Journal::file() + ".bad"), "[{\"date\": \"broken");
    ASSERT_EQ(Journal::load().size(), 1u);
    Journal::record(TrashBatch{});  // a readable journal is simply replaced
    EXPECT_EQ(slurp(Journal::file() + ".bad"), "[{\"date\": \"broken");
    // An entry-less batch given to record is stored like any other; it is Journal::trash that
    // writes nothing when there is nothing to move.
    EXPECT_EQ(Journal::load().size(), 2u);
}

// Recording reads the file, adds a batch and writes the file back, so two writers overlapping
// could each drop the other's batch. A second process and two threads run at once because a lock
// may hold between processes and not between threads, or the reverse. The 90 batches stay under
// the limit of 200, so none can vanish by being the oldest.
TEST_F(JournalTest, WritersAtTheSameTimeLoseNoBatch) {
    constexpr int perWriter = 30;
    auto write = [](const std::string& who) {
        for (int i = 0; i < perWriter; ++i) {
            TrashBatch b;
            b.title = who + std::to_string(i);
            b.entries = {{"/o", "/t", 1}};
            Journal::record(b);
        }
    };
    // The fork comes before the threads start. A child gets only the forking thread, so a lock
    // held by another thread at that moment would stay locked in the child for good.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write("process ");
        // Returning here would carry on the test run in the child and destroy its copy of the
        // fixture, whose home the parent is still using. _exit skips destructors and exit
        // handlers.
        _exit(0);
    }
    std::thread one(write, "thread a "), two(write, "thread b ");
    one.join();
    two.join();
    int status = 0;
    waitpid(child, &status, 0);
    // Checked before counting, so that a crashed child is not mistaken for lost batches.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Every title is unique, so 90 different ones mean that no batch was lost.
    std::set<std::string> titles;
    for (const auto& b : Journal::load()) titles.insert(b.title);
    EXPECT_EQ(titles.size(), 3u * perWriter);
}

// A path in the Trash does not identify an item. Once ours is erased, a folder from elsewhere
// takes the same path, and each operation on the old entry must treat its item as gone and leave
// the newcomer alone.
TEST_F(JournalTest, AnItemThatReplacedOursInTheTrashIsNotOurs) {
    TrashBatch batch = batchOf({"p/node_modules"});
    std::string dataHome = home.path() + "/.local/share";
    // The user empties the Trash; later something else of the same name goes in.
    ASSERT_TRUE(platform::trash::erase(batch.entries[0].inTrash, dataHome).ok());
    std::string other = home.dir().mkdir("other/node_modules");
    home.dir().write("other/node_modules/precious.txt", "keep");
    // Moved without going through Journal, so no entry describes this item.
    auto placed = platform::trash::moveToTrash(other, dataHome);
    ASSERT_TRUE(placed.ok());
    // The newcomer must have landed on exactly the old path, or the checks below would prove
    // nothing.
    ASSERT_EQ(*placed, batch.entries[0].inTrash);

    EXPECT_TRUE(Journal::stillInTrash(*trasher).empty());
    EXPECT_FALSE(Journal::putBack(batch.entries[0], *trasher));
    EXPECT_EQ(Journal::deleteForGood(batch.entries, *trasher), 0);
    EXPECT_EQ(slurp(*placed + "/precious.txt"), "keep");
    EXPECT_EQ(Journal::undo(batch, *trasher).gone, std::vector<std::string>{"node_modules"});
    EXPECT_FALSE(files::exists(home.path() + "/p/node_modules"));
}

// Unlike undo, which flags a finished batch, putBack takes the entry out of the stored batch.
TEST_F(JournalTest, PutBackRemakesTheParentAndForgetsTheEntry) {
    TrashBatch batch = batchOf({"p/deep/dist", "p/other"});
    // Both items are in the Trash by now, so this removes just their empty former parents, p and
    // p/deep.
    ASSERT_TRUE(files::removeTree(home.path() + "/p").ok());

    EXPECT_TRUE(Journal::putBack(batch.entries[0], *trasher));

    EXPECT_TRUE(files::isDirectory(home.path() + "/p/deep/dist"));
    EXPECT_FALSE(files::exists(home.path() + "/.local/share/Trash/info/dist.trashinfo"));
    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].entries, std::vector<TrashBatch::Entry>{batch.entries[1]});

    EXPECT_TRUE(Journal::putBack(batch.entries[1], *trasher));
    EXPECT_TRUE(Journal::load().empty()) << "forgetting the last entry drops the batch";
}

// A refusal must change nothing: the item stays in the Trash and the journal keeps the same bytes.
TEST_F(JournalTest, PutBackIsBlockedByAnExistingOriginal) {
    TrashBatch batch = batchOf({"p/dist"});
    home.dir().mkdir("p/dist");  // empty: a plain rename would replace it
    std::string before = slurp(Journal::file());

    EXPECT_FALSE(Journal::putBack(batch.entries[0], *trasher));

    EXPECT_TRUE(files::exists(batch.entries[0].inTrash));
    EXPECT_EQ(slurp(Journal::file()), before);
}

// The entry's inTrash names a folder in Documents. The journal is an ordinary file that could hold
// any path, so being listed there is not enough for a move; the place itself is checked, by
// putBack and undo alike.
TEST_F(JournalTest, PutBackMovesOnlyWhatLiesInATrash) {
    std::string outside = home.dir().mkdir("Documents/report");
    TrashBatch forged;
    forged.entries = {{home.path() + "/Projects/report", outside, 10}};
    // Recording stores the entry as given; the check comes when something is to be moved.
    Journal::record(forged);

    EXPECT_FALSE(Journal::putBack(forged.entries[0], *trasher));
    EXPECT_EQ(Journal::undo(forged, *trasher).restored, 0);
    EXPECT_TRUE(files::isDirectory(outside));
    EXPECT_FALSE(files::exists(home.path() + "/Projects/report"));
}

// Of the three entries only the middle one may go. The first points straight into Documents. The
// third begins with the Trash folder's path but runs through a symlink, so its real place is
// Documents/thesis, and comparing path prefixes would let it pass.
TEST_F(JournalTest, DeleteForGoodOnlyInsideTheTrash) {
    TrashBatch batch = batchOf({"p/node_modules"});
    std::string documents = home.dir().mkdir("Documents/thesis");
    home.dir().write("Documents/thesis/chapter.txt", "mine");
    home.dir().symlink(home.path() + "/Documents", ".local/share/Trash/files/docs");
    TrashBatch forged;
    forged.entries = {{"/x/thesis", documents, 7}, {"/x/chapter", trashFiles() + "/docs/thesis", 9}};
    Journal::record(forged);
    std::vector<TrashBatch::Entry> asked = {forged.entries[0], batch.entries[0], forged.entries[1]};
    std::vector<int> reported;

    auto freed = Journal::deleteForGood(asked, *trasher, [&](int position) { reported.push_back(position); });

    // Just the real item's 100 bytes; the 7 and 9 of the refused entries are not counted.
    EXPECT_EQ(freed, 100);
    EXPECT_FALSE(files::exists(batch.entries[0].inTrash));
    EXPECT_FALSE(files::exists(home.path() + "/.local/share/Trash/info/node_modules.trashinfo"));
    EXPECT_EQ(slurp(documents + "/chapter.txt"), "mine");
    // Positions count from 1, so the second entry asked for is reported as 2.
    EXPECT_EQ(reported, std::vector<int>{2}) << "the position in the list, skipped items unreported";
    auto stored = Journal::load();
    // The real batch lost its only entry and was dropped, while the refused entries stay
    // journalled.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].entries, forged.entries);
}

// Another mount's Trash counts as a Trash; the user's Documents never do.
TEST_F(JournalTest, DeleteForGoodInAnotherMountsTrashButNotInDocuments) {
    TempDir drive("oz-mount-");
    testing_support::ScratchMount mount(drive.path());
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    const std::string item = drive.path() + "/build";
    ASSERT_EQ(mkdir(item.c_str(), 0700), 0);
    // A rename can't cross file systems, so an item on this mount goes to a Trash on the same
    // mount, outside the home.
    auto batch = Journal::trash(*trasher, {{item, 40}}, "Free up");
    ASSERT_TRUE(batch.ok()) << batch.error().message;
    std::string documents = home.dir().mkdir("Documents/thesis");
    TrashBatch forged;
    forged.entries = {{home.path() + "/x/thesis", documents, 7}};
    Journal::record(forged);
    std::vector<int> reported;

    auto freed = Journal::deleteForGood({batch->entries[0], forged.entries[0]}, *trasher,
                                        [&](int position) { reported.push_back(position); });

    EXPECT_EQ(freed, 40);
    EXPECT_EQ(reported, std::vector<int>{1});
    EXPECT_FALSE(files::exists(batch->entries[0].inTrash));
    EXPECT_TRUE(files::isDirectory(documents));
    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].entries, forged.entries);
}

// The desktop's Trash, on a disk that fills up just before the given move.
class FillingTrash final : public Trasher {
public:
    // fillBefore counts moves from 1: with 2, the first move still finds room on the disk and the
    // second does not.
    FillingTrash(std::string disk, int fillBefore) : disk_(std::move(disk)), fillBefore_(fillBefore) {}
    platform::Result<std::string> trash(const std::string& path) override {
        // Filling happens just once, as the counter equals the limit on a single call. The move
        // itself can still succeed when the item lies on a different disk from the one filled.
        if (++moves_ == fillBefore_) fill();
        return real_.trash(path);
    }
    bool holds(const std::string& path) const override { return real_.holds(path); }

private:
    // Each block is flushed at once so that a full disk shows in the stream's state, which ends
    // the loop at the next write. The cap of 100000 blocks, about 410 MB, ends it on a disk that
    // is larger than expected.
    void fill() const {
        std::ofstream out(disk_ + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 100000 && out.write(block.data(), block.size()); ++i) out.flush();
    }
    SystemTrash real_;
    std::string disk_;
    int fillBefore_;
    int moves_ = 0;
};

// A journal that cannot be written (the disk is full) stops the batch before
// anything more moves, and says so: an item in the Trash that the journal does
// not know of could never be undone.
TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheBatch) {
    TempDir disk("oz-mount-");
    // At 64k the mount has room for no more than 16 of the filler's 4096-byte blocks.
    testing_support::ScratchMount mount(disk.path(), "64k");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    // Puts the journal on the small disk while the items and their Trash stay in the home, so that
    // saving fails but moving still works.
    testing_support::ScopedSupportFolder support(disk.path());
    std::string a = home.dir().mkdir("p/a"), b = home.dir().mkdir("p/b"), c = home.dir().mkdir("p/c");
    // The first item is moved and journalled, then the disk fills. The second is moved, can't be
    // journalled and is put back; the third is not tried.
    trasher = std::make_shared<FillingTrash>(disk.path(), 2);

    auto batch = Journal::trash(*trasher, {{a, 1}, {b, 2}, {c, 3}}, "Free up");

    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error().message, "The Trash journal couldn't be saved (is the disk full?), so \u201C" "b"
                                     "\u201D was put back and nothing more was moved.");
    EXPECT_FALSE(files::exists(a)) << "journalled before the disk filled";
    EXPECT_TRUE(files::isDirectory(b));
    EXPECT_TRUE(files::isDirectory(c));
    EXPECT_EQ(files::names(trashFiles()), std::vector<std::string>{"a"});
    // The failed save must leave the former journal whole, with the first item still in it.
    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].entries.size(), 1u);
    EXPECT_EQ(stored[0].entries[0].original, a);
}

TEST_F(JournalTest, FolderTrashKeepsDemoItemsOutOfTheTrash) {
    std::string demo = home.path() + "/demo-trash";
    // batchOf uses the fixture's trasher, so it has to be swapped before the batch is made.
    trasher = std::make_shared<FolderTrash>(demo);
    // Takes the plain name in advance, so the moved folder has to become node_modules 2.
    home.dir().mkdir("demo-trash/node_modules");

    TrashBatch batch = batchOf({"p/node_modules"});

    ASSERT_EQ(batch.entries.size(), 1u);
    EXPECT_EQ(batch.entries[0].inTrash, demo + "/node_modules 2");
    // The desktop's Trash was not even created.
    EXPECT_FALSE(files::exists(trashFiles()));
    EXPECT_EQ(Journal::stillInTrash(*trasher).size(), 1u);
    EXPECT_TRUE(Journal::putBack(batch.entries[0], *trasher));
    EXPECT_TRUE(files::isDirectory(home.path() + "/p/node_modules"));
}

TEST_F(JournalTest, DemoItemsGoForGoodFromTheDemoFolderButNothingOutsideIt) {
    std::string demo = home.path() + "/demo-trash";
    trasher = std::make_shared<FolderTrash>(demo);
    // Two items of the same name share the demo folder, so deleting the first must not reach the
    // second.
    TrashBatch batch = batchOf({"p/node_modules", "q/node_modules"});
    ASSERT_EQ(batch.entries.size(), 2u);
    // An entry claiming a place outside the demo folder and every Trash.
    TrashBatch::Entry outside{home.path() + "/x", home.dir().mkdir("Documents/x"), 7};

    std::vector<int> reported;
    auto freed = Journal::deleteForGood({batch.entries[0], outside}, *trasher, [&](int at) { reported.push_back(at); });

    EXPECT_EQ(freed, 100);
    EXPECT_EQ(reported, std::vector<int>{1});
    EXPECT_FALSE(files::exists(batch.entries[0].inTrash));
    EXPECT_TRUE(files::exists(outside.inTrash));
    EXPECT_TRUE(files::exists(batch.entries[1].inTrash));
    ASSERT_EQ(Journal::stillInTrash(*trasher).size(), 1u);
    EXPECT_EQ(Journal::stillInTrash(*trasher)[0].entry, batch.entries[1]);
}

// Where trash gives either a batch or an error, trashSome gives both: the batch of what moved
// before the failure, and the reason it stopped.
TEST_F(JournalTest, APartMoveKeepsTheBatchOfWhatMovedAndTheError) {
    std::string a = home.dir().mkdir("p/a"), missing = home.path() + "/p/gone", d = home.dir().mkdir("p/d");

    auto moved = Journal::trashSome(*trasher, {{a, 5}, {missing, 3}, {d, 4}}, "Free up");

    ASSERT_TRUE(moved.error.has_value());
    ASSERT_EQ(moved.batch.entries.size(), 1u);
    EXPECT_EQ(moved.batch.entries[0].original, a);
    EXPECT_EQ(moved.batch.size(), 5);
    ASSERT_EQ(Journal::load().size(), 1u);
    // The returned batch carries the stored id, so it can be matched with its journalled copy.
    EXPECT_EQ(Journal::load()[0].id, moved.batch.id);
    EXPECT_TRUE(files::exists(d));
}

// The byte FF can't occur in UTF-8, so this path could not be written to the JSON journal
// faithfully. The item is refused before it moves, and no journal file appears.
TEST_F(JournalTest, ANameThatIsNotTextIsNotMoved) {
    std::string odd = home.dir().mkdir(std::string("p/bad\xFF" "name"));
    auto batch = Journal::trash(*trasher, {{odd, 1}}, "Free up");
    ASSERT_FALSE(batch.ok());
    EXPECT_TRUE(files::exists(odd));
    EXPECT_FALSE(files::exists(Journal::file()));
}

// The desktop's own tools see what a batch put in the Trash, where it came from.
TEST_F(JournalTest, TrashListShowsABatchsItems) {
    OZ_NEEDS(access("/usr/bin/trash-list", X_OK) == 0, "trash-cli is not installed");
    // The space in web app matters: a .trashinfo record stores the path percent-encoded, and the
    // tool must get the original back from it.
    TrashBatch batch = batchOf({"web app/node_modules", "api/target"});
    ASSERT_EQ(batch.entries.size(), 2u);
    platform::ProcessRequest request;
    request.executable = "/usr/bin/trash-list";
    // The tool is a separate process and finds the Trash through these variables, so they point it
    // at the fake home.
    request.environment = {{"HOME", home.path()}, {"XDG_DATA_HOME", home.path() + "/.local/share"}};
    request.timeout = std::chrono::seconds(60);

    auto listed = platform::runProcess(request);

    ASSERT_EQ(listed.status, 0) << listed.error;
    // The leading space and the closing newline pin both ends of the path, so a longer path that
    // merely contains it does not match.
    for (const auto& entry : batch.entries)
        EXPECT_NE(listed.output.find(" " + entry.original + "\n"), std::string::npos) << listed.output;
}

// The items are in the Trash by the time the batch is recorded: a title that is
// not clean text must not cost the batch (and with it Undo).
TEST_F(JournalTest, ATitleThatIsNotCleanTextStillRecordsTheBatch) {
    std::string a = home.dir().mkdir("p/node_modules");

    // E9 begins a three-byte UTF-8 sequence, and nothing follows it here.
    auto batch = Journal::trash(*trasher, {{a, 5}}, "Free up caf\xE9");

    ASSERT_TRUE(batch.ok());
    auto stored = Journal::load();
    ASSERT_EQ(stored.size(), 1u);
    // EF BF BD is U+FFFD, the replacement character. A faulty title is repaired, whereas a faulty
    // path is refused, because a changed path would no longer lead to the item.
    EXPECT_EQ(stored[0].title, "Free up caf\xEF\xBF\xBD");
    EXPECT_EQ(stored[0].entries, batch->entries);
    EXPECT_EQ(Journal::lastUndoable()->id, batch->id);
}

TEST_F(JournalTest, ErrorsComeInArabicToo) {
    // Overrides the fixture's English until the end of this test body.
    L::ScopedLanguageForTesting arabic{true};
    auto batch = Journal::trash(*trasher, {{home.path() + "/gone 2", 1}}, "x");
    ASSERT_FALSE(batch.ok());
    // The name keeps its own digit inside the Arabic sentence.
    EXPECT_EQ(L::plain(batch.error().message), "تعذّر نقل \u00ABgone 2\u00BB إلى سلة المهملات.");
}

}  // namespace
