// The free-up dialog's decisions and the actions' sentences, in English and
// Arabic, with counts, plurals and sizes.

#include "ui/dialogs/rules/ActionWords.h"
#include "ui/dialogs/rules/FreeUpModel.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Calls the functions that word and order the free-up, Trash, archive, backup, Docker and push
// dialogs with hand-built values, and compares the text they return; no window is opened. Small
// builders make the folders, list items and Trash items. The wording depends on the language in
// force, so a test holds an L::ScopedLanguageForTesting while it makes a sentence, and several
// make the same sentence in English and then in Arabic. The last test does this from a table,
// whose rows hold a function that makes the sentence and the text expected in each language.
Clutter folder(const std::string& path, std::int64_t size, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    Clutter c;
    c.url = path;
    c.size = size;
    c.kind = kind;
    return c;
}

// Ids and names count from 1 in the order of the sizes: items({100, -1}) gives "/p/1" with 100
// bytes and "/p/2" with -1, the mark of a folder not measured yet. Tests tick rows by these ids,
// so changing the scheme breaks them.
std::vector<FreeUp::Item> items(std::initializer_list<std::int64_t> sizes) {
    std::vector<FreeUp::Item> out;
    int i = 0;
    for (auto s : sizes) {
        ++i;
        out.push_back({"/p/" + std::to_string(i), "f" + std::to_string(i), "", s, ""});
    }
    return out;
}

TEST(FreeUpSplit, KeepsWhatAProgramHoldsAndKeepsTheCallersOrder) {
    const auto offered = std::vector<Clutter>{folder("/p/a/node_modules", 5), folder("/p/b/node_modules", 9),
                                              folder("/p/c/.venv", 1, Clutter::Kind::venv)};
    // The first file lies inside /p/b/node_modules, so that whole folder is kept and "node" is
    // named as the reason. The second lies under none of the offered folders and must hold nothing
    // back.
    const std::vector<Cleaner::Usage> usage{{"/p/b/node_modules/x/y.js", "node"}, {"/elsewhere/z", "vim"}};
    const auto split = FreeUp::split(offered, usage);
    ASSERT_EQ(split.kept.size(), 1u);
    EXPECT_EQ(split.kept[0].clutter.url, "/p/b/node_modules");
    EXPECT_EQ(split.kept[0].program, "node");
    ASSERT_EQ(split.movable.size(), 2u);
    EXPECT_EQ(split.movable[0].url, "/p/a/node_modules");
    EXPECT_EQ(split.movable[1].url, "/p/c/.venv");
}

// Zero is a measured size and -1 is not, so /z comes before both unmeasured folders. /a and /c tie
// at 10 bytes and /u1 and /u2 at -1; each pair must come out as it went in, which takes a stable
// order.
TEST(FreeUpRows, LargestFirstEqualSizesInGivenOrderUnmeasuredLast) {
    const auto rows = FreeUp::rowOrder({folder("/u1", -1), folder("/a", 10), folder("/b", 30), folder("/c", 10),
                                        folder("/u2", -1), folder("/z", 0)});
    std::vector<std::string> order;
    for (const auto& r : rows) order.push_back(r.url);
    EXPECT_EQ(order, (std::vector<std::string>{"/b", "/a", "/c", "/z", "/u1", "/u2"}));
}

// A list of exactly seven has nothing left to count, so moreLine() gives no value rather than "and
// 0 more".
TEST(FreeUpList, ShowsSevenRowsThenCountsTheRestWithTheirSize) {
    L::ScopedLanguageForTesting en(false);
    FreeUp::ListModel seven(items({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(seven.shownCount(), 7u);
    EXPECT_EQ(seven.moreLine(), std::nullopt);

    // The largest item is put last on purpose: the model shows the first seven as given and
    // doesn't sort them, so the hidden row is the 2,500,000 byte one and the line says 2.5 MB.
    // Sorting is the work of rowOrder.
    FreeUp::ListModel eight(items({1000, 2, 3, 4, 5, 6, 7, 2'500'000}));
    EXPECT_EQ(eight.shownCount(), 7u);
    EXPECT_EQ(eight.moreLine(), "and 1 more, 2.5 MB");
    EXPECT_FALSE(eight.scrolls());
    eight.showAll();
    EXPECT_EQ(eight.shownCount(), 8u);
    EXPECT_EQ(eight.moreLine(), std::nullopt);
    EXPECT_FALSE(eight.scrolls());  // 8 or 9 rows grow the card

    // Ten is the first count that scrolls: the card still grows for nine rows, and from the tenth
    // the list has to move inside it.
    FreeUp::ListModel ten(items({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ten.showAll();
    EXPECT_TRUE(ten.scrolls());
}

TEST(FreeUpList, TicksSurviveShowAllAndUnmeasuredCountsZero) {
    // Every item starts ticked, the two rows beyond the first seven included: 100 + 50 + five
    // times 1 + 7 is 162. The -1 must count as 0 bytes, or the sum would be 161, yet its row still
    // counts among the nine ticked.
    FreeUp::ListModel list(items({100, -1, 50, 1, 1, 1, 1, 1, 7}));
    EXPECT_EQ(list.tickedCount(), 9);
    EXPECT_EQ(list.tickedBytes(), 162);  // the unmeasured one adds nothing
    list.tick("/p/1", false);
    list.showAll();
    EXPECT_EQ(list.ticked().count("/p/1"), 0u);
    EXPECT_EQ(list.tickedBytes(), 62);
    // "/p/1" is already unticked here, so this loop unticks it a second time. That must change
    // nothing: a running total that subtracted all 162 bytes again from the 62 left would end at
    // -100 instead of 0.
    for (const auto& item : list.items()) list.tick(item.id, false);
    EXPECT_EQ(list.tickedBytes(), 0);
    EXPECT_EQ(list.tickedCount(), 0);
    for (const auto& item : list.items()) list.tick(item.id, true);
    EXPECT_EQ(list.tickedBytes(), 162);
    EXPECT_EQ(list.tickedItems().size(), 9u);

    FreeUp::ListModel empty({});
    EXPECT_EQ(empty.tickedBytes(), 0);
    EXPECT_EQ(empty.tickedCount(), 0);
}

// A folder is named by the last part of its path, with the program that holds it in brackets.
// English changes "it's" to "they're" from the second folder on; the Arabic opening is the same
// for both counts, and its names are joined by the Arabic comma.
TEST(FreeUpTexts, KeptWarningNamesEachFolderAndItsProgram) {
    FreeUp::Split::Kept one{folder("/p/a/node_modules", 1), "node"};
    FreeUp::Split::Kept two{folder("/p/b/target", 1, Clutter::Kind::rustTarget), "cargo"};
    {
        L::ScopedLanguageForTesting en(false);
        EXPECT_EQ(FreeUp::keptWarning({one}), "Kept, because it's in use right now: node_modules (node).");
        EXPECT_EQ(FreeUp::keptWarning({one, two}),
                  "Kept, because they're in use right now: node_modules (node), target (cargo).");
    }
    L::ScopedLanguageForTesting ar(true);
    // The names inside an Arabic sentence are wrapped in invisible direction marks. L::plain takes
    // them out so that the text can be compared as it is read.
    EXPECT_EQ(L::plain(FreeUp::keptWarning({one})), "أُبقي عليها لأنها قيد الاستخدام الآن: node_modules (node).");
    EXPECT_EQ(L::plain(FreeUp::keptWarning({one, two})),
              "أُبقي عليها لأنها قيد الاستخدام الآن: node_modules (node)، target (cargo).");
}

TEST(FreeUpTexts, HeadingTotalsAndCountsInBothLanguages) {
    {
        L::ScopedLanguageForTesting en(false);
        // Sizes are decimal: 1,250,000,000 bytes is 1.25 GB, not a count in powers of 1024. The
        // second argument puts a plus after the size, and does so even when the size is zero.
        EXPECT_EQ(FreeUp::listTitle(1'250'000'000, false), "Free up 1.25 GB?");
        EXPECT_EQ(FreeUp::listTitle(0, true), "Free up Zero KB+?");
        EXPECT_EQ(FreeUp::tickedLine(3, 12), "3 of 12 ticked");
        // A negative size is shown as a state, not as a number, so a row never reads "-1 bytes".
        EXPECT_EQ(FreeUp::sizeText(-1), "Measuring…");
        // With no project name the separator goes too; otherwise the line would open with a stray
        // dot.
        EXPECT_EQ(FreeUp::itemDetail("", "Comes back with npm install"), "Comes back with npm install");
        EXPECT_EQ(FreeUp::itemDetail("shop", "x"), "shop · x");
        // rfind with position 0 can only match at the very start, so a result of 0 means "begins
        // with". The rest of the sentence is left unchecked by these lines.
        EXPECT_EQ(FreeUp::listDetail(1, false).rfind("This folder is made again", 0), 0u);
        EXPECT_EQ(FreeUp::listDetail(3, false).rfind("These 3 folders are made again", 0), 0u);
        EXPECT_EQ(FreeUp::freedDetail(1), "1 folder is in the Trash. Each project shows the command that makes its folders again.");
        EXPECT_EQ(FreeUp::freedDetail(3).rfind("3 folders are in the Trash.", 0), 0u);
    }
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(FreeUp::tickedLine(3, 12), "٣ من ١٢ محدد");
    EXPECT_EQ(FreeUp::listTitle(0, true), "أفرغ صفر كيلوبايت+؟");
    EXPECT_EQ(FreeUp::freedDetail(2).rfind("مجلدان في سلة المهملات.", 0), 0u);  // the dual alone
    // Five takes the digit and the plural noun, while two above is a single word with no digit.
    // Arabic forms have to be chosen by the count, not made by putting a number before one noun.
    EXPECT_EQ(FreeUp::freedDetail(5).rfind("٥ مجلدات في", 0), 0u);
    EXPECT_NE(FreeUp::listDetail(4, false).find("(٤)"), std::string::npos);
    // The project's name keeps its own direction ahead of the Arabic reason.
    EXPECT_EQ(FreeUp::itemDetail(".dotfiles", "يعود"), "\u2068.dotfiles\u2069 • يعود");
}

// The first number is what moved and the second what stayed, each with its own singular or plural.
// The reason is added at the end word for word, so it has to arrive as a finished sentence.
TEST(FreeUpTexts, APartMoveSaysWhatWentAndWhatStayed) {
    L::ScopedLanguageForTesting en(false);
    EXPECT_EQ(FreeUp::partlyDetail(2, 1, "The disk is full."),
              "In the Trash now: 2 folders. Still where they were: 1 folder. The disk is full.");
}

TEST(UndoWords, RestoredGoneAndBlockedParts) {
    struct Row {
        const char* name;
        Journal::UndoOutcome result;
        const char* en;
        const char* ar;
    };
    // An outcome holds the number restored, then the items already gone, then the blocked ones.
    // Only the lengths of the two lists reach the text: {"a", "b", "c"} becomes "3 had already
    // been emptied". An empty list drops its sentence, but the restored count is told even when it
    // is 0.
    const Row rows[] = {
        {"one", {1, {}, {}}, "Put 1 item back from the Trash.", "أُعيد عنصر واحد من سلة المهملات."},
        {"two", {2, {}, {}}, "Put 2 items back from the Trash.", "أُعيد عنصران من سلة المهملات."},
        {"all gone", {0, {"a", "b", "c"}, {}},
         "Put 0 items back from the Trash. 3 had already been emptied from the Trash.",
         "أُعيد ٠ عنصرًا من سلة المهملات. ٣ أُفرغت من سلة المهملات مسبقًا."},
        {"blocked", {1, {}, {"x"}},
         "Put 1 item back from the Trash. 1 stayed in the Trash because something new is in their place.",
         "أُعيد عنصر واحد من سلة المهملات. ١ بقيت في سلة المهملات لأن شيئًا جديدًا حلّ مكانها."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            L::ScopedLanguageForTesting en(false);
            EXPECT_EQ(ActionWords::undoMessage(row.result), row.en);
        }
        L::ScopedLanguageForTesting ar(true);
        // No L::plain here: these sentences carry counts and no names, so they must come out
        // without any direction marks.
        EXPECT_EQ(ActionWords::undoMessage(row.result), row.ar);
    }
    L::ScopedLanguageForTesting en(false);
    EXPECT_EQ(ActionWords::undoTooltip(std::nullopt), "Nothing to undo");
    EXPECT_EQ(ActionWords::undoTooltip(std::string("Free up space")), "Undo Free up space");
}

// Both paths end in the name, which is what the warnings show. The safe flag alone decides whether
// the item is listed as one that may hold work found nowhere else.
TrashItem trashItem(const std::string& name, bool safe, std::int64_t size = 10) {
    TrashItem item;
    item.entry = {"/home/u/p/" + name, "/trash/" + name, size};
    item.safe = safe;
    return item;
}

TEST(DeleteWords, SafeAndUnsafeItems) {
    L::ScopedLanguageForTesting en(false);
    const std::string tail = " Only Ostrel Zoru's own items in the Trash are deleted.";
    EXPECT_EQ(ActionWords::deleteDetail({trashItem("a", true)}),
              "This item was checked: the work in each is saved in Git, or its tool makes it again." + tail);
    EXPECT_EQ(ActionWords::deleteDetail({trashItem("a", true), trashItem("b", true)}).rfind("These 2 items were checked", 0), 0u);
    // One unsafe item is enough to replace the reassuring text. The count and the names cover the
    // unsafe items only, so two items with one unsafe read "1 item" and name just b.
    EXPECT_EQ(ActionWords::deleteDetail({trashItem("a", true), trashItem("b", false)}),
              "1 item may hold work that's nowhere else: b." + tail);
    std::vector<TrashItem> five;
    for (const char* n : {"a", "b", "c", "d", "e"}) five.push_back(trashItem(n, false));
    // At most three names are listed. The rest become "and more" without a number, since the 5 at
    // the start already gives the total.
    EXPECT_EQ(ActionWords::deleteDetail(five), "5 items may hold work that's nowhere else: a, b, c and more." + tail);
    EXPECT_EQ(ActionWords::deleteTitle(1'500'000), "Delete 1.5 MB for good?");
}

// The arguments are bytes freed, items deleted and items left alone. With nothing deleted the
// message opens by saying so, and with nothing left alone that part is dropped.
TEST(DeleteWords, NothingDeletedIsNeverToldAsSuccess) {
    L::ScopedLanguageForTesting en(false);
    EXPECT_EQ(ActionWords::deletedToast(0, 0, 2).rfind("Nothing was deleted. 2 left alone", 0), 0u);
    EXPECT_EQ(ActionWords::deletedToast(2'000'000, 1, 0), "Deleted 2 MB for good. That space is free now.");
    // The English guard is still alive here, and the newer one takes over for the lines below it.
    // Guards end in the reverse order of their making, so the nesting unwinds properly.
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(ActionWords::deletedToast(0, 0, 3).rfind("لم يُحذف شيء. تُرك ٣", 0), 0u);
}

TEST(DockerWords, DetailButtonAndFreed) {
    L::ScopedLanguageForTesting en(false);
    // An argument of 0 leaves the build cache out of the sentence; any cache at all, even the 5
    // below, brings it in.
    EXPECT_EQ(ActionWords::dockerDetail(0), "Images no container uses. Docker downloads or builds them again when they're needed.");
    EXPECT_EQ(ActionWords::dockerDetail(5), "Images no container uses, and Docker's build cache. Docker downloads or builds them again when they're needed.");
    EXPECT_EQ(ActionWords::dockerButton(2'470'000'000), "Clear 2.47 GB");
    // Freed space is the size before minus the size after, never below zero: 100 - 150 would be
    // -50 and gives 0, while 100 - 30 gives 70. Without a second measurement the whole first size
    // is taken as freed.
    EXPECT_EQ(ActionWords::dockerFreedBytes(100, 150), 0);  // grew meanwhile
    EXPECT_EQ(ActionWords::dockerFreedBytes(100, std::nullopt), 100);
    EXPECT_EQ(ActionWords::dockerFreedBytes(100, 30), 70);
}

TEST(ArchiveWords, LocalWorkSecretsAndResult) {
    L::ScopedLanguageForTesting en(false);
    // The first number is commits not pushed, the second changes not committed. Each has its own
    // plural, and a zero drops its half together with the "and", as the next check shows with 0
    // and 3.
    EXPECT_EQ(ActionWords::localOnlyWarning("shop", 2, 1),
              "shop has 2 commits that aren't pushed and 1 change that isn't committed. That work exists only on this computer. "
              "It will be in the archive, but the project can't be moved to the Trash until it's pushed and committed.");
    EXPECT_EQ(ActionWords::localOnlyWarning("shop", 0, 3).rfind("shop has 3 changes that aren't committed.", 0), 0u);
    EXPECT_EQ(ActionWords::secretsTitle({}), "Include secret files such as .env (none found)");
    EXPECT_EQ(ActionWords::secretsTitle({"a/.env"}), "Include secret files: .env");
    // Three files are named by the last part of their paths and the others are counted: 5 - 3 is
    // "2 more". Unlike the delete warning, no total comes earlier in the line, so the number is
    // needed here.
    EXPECT_EQ(ActionWords::secretsTitle({"a/.env", "b/key.pem", "c/id_rsa", "d/.npmrc", "e/x.key"}),
              "Include secret files: .env, key.pem, id_rsa and 2 more");
    EXPECT_EQ(ActionWords::archiveDetail(0), "A zip without its rebuildable folders, unpacked again and checked file by file with SHA-256 before anything else happens.");
    // The two zeros before the flag add nothing to the sentence. The final true adds that the
    // original is in the Trash, so it may be passed only once that move has happened.
    EXPECT_EQ(ActionWords::archivedDetail(12, "Archives", "shop 2026-01-02.zip", 2'000'000, 0, 0, true),
              "12 files match the original. Saved to Archives as shop 2026-01-02.zip, 2 MB. The original is in the Trash.");
    L::ScopedLanguageForTesting ar(true);
    // The name keeps its own digits; the count takes Arabic-Indic ones.
    EXPECT_EQ(L::plain(ActionWords::localOnlyWarning("api-v2", 3, 0)).rfind("في api-v2 إيداعات غير مرفوعة (٣)", 0), 0u);
}

TEST(BackUpWords, SkippedProjectsAndCounts) {
    L::ScopedLanguageForTesting en(false);
    GitBackup::Outcome r;
    r.folder = "/b/Git history 2026-01-02";
    // saved is still empty, so the sentence begins with "0 bundles" instead of being left out. The
    // reason's first letter is made small because it lands inside brackets in the middle of a
    // sentence.
    r.skipped = {{"empty", "No commits yet"}};
    EXPECT_EQ(ActionWords::backedUpDetail(r, "Backups"),
              "0 bundles saved to Backups in Git history 2026-01-02, each checked by Git. How to restore.txt is next to them. "
              "Not saved: empty (no commits yet).");
    r.saved = {{"shop", "/b/shop.bundle"}};
    // With no skipped project the "Not saved" part must go; the check below looks only at the
    // start, where a single bundle takes the singular.
    r.skipped.clear();
    EXPECT_EQ(ActionWords::backedUpDetail(r, "Backups").rfind("1 bundle saved", 0), 0u);
    EXPECT_EQ(ActionWords::backUpBar(1), "Backing up 1 project");
    EXPECT_EQ(ActionWords::backUpDetail(3).rfind("Every branch and tag of 3 projects,", 0), 0u);
}

TEST(TidyWords, PushWordsInOrderSavedLeftAloneNotSaved) {
    L::ScopedLanguageForTesting en(false);
    GitActions::PushPlan plan;
    plan.remoteAddress = "github.com/me/shop";
    // The lists are the branches saved, those left alone because the online copy is ahead, and
    // those that failed, each with its reason. The sentence tells them in this order.
    GitActions::PushOutcome r{{"main", "dev"}, {"old"}, {{"wip", "The network is down."}}};
    const auto words = ActionWords::pushWords(r, plan);
    // One saved branch is enough for true, even though wip failed. Callers can't read it as
    // "everything was saved"; the words carry the failure. An outcome with three empty lists gives
    // false.
    EXPECT_TRUE(words.saved);
    EXPECT_EQ(words.words,
              "Saved to github.com/me/shop: main, dev. Left alone, because the online copy already has newer work: old. "
              "Nothing was overwritten. wip wasn't saved. The network is down.");
    EXPECT_FALSE(ActionWords::pushWords({}, plan).saved);
    EXPECT_EQ(ActionWords::doAllButton(3), "Do all 3 steps");
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(ActionWords::doAllButton(3), "نفّذ الخطوات كلها (٣)");
}


// The number given to trashExplanation is the items that need a look, not the size of the Trash,
// so 0 switches to the text that says every item was checked. In the summary a kept count of 0
// drops the second half.
TEST(TrashReviewWords, ExplanationButtonAndSummaryInBothLanguages) {
    {
        L::ScopedLanguageForTesting en(false);
        EXPECT_EQ(ActionWords::trashExplanation(1).rfind("1 item needs a look, so it's unticked.", 0), 0u);
        EXPECT_EQ(ActionWords::trashExplanation(2).rfind("2 items need a look, so they're unticked.", 0), 0u);
        EXPECT_EQ(ActionWords::trashExplanation(0).rfind("Every item was checked", 0), 0u);
        EXPECT_EQ(ActionWords::trashDeleteButton(0, 0), "Nothing ticked");
        EXPECT_EQ(ActionWords::trashDeleteButton(3, 1'200'000), "Delete 3 for Good · free 1.2 MB");
        EXPECT_EQ(ActionWords::trashSummary(2, 1), "2 ticked to delete, 1 kept in the Trash");
        EXPECT_EQ(ActionWords::trashSummary(3, 0), "3 ticked to delete");
    }
    L::ScopedLanguageForTesting ar(true);
    EXPECT_EQ(ActionWords::trashExplanation(2).rfind("عنصران يحتاجان إلى نظرة، لذا لم تُحدَّد", 0), 0u);
    EXPECT_EQ(ActionWords::trashSummary(2, 1), "٢ محدد للحذف، ١ باقٍ في سلة المهملات");
}

}  // namespace

namespace {

// A sentence with a name in it, made in each language: the English as it
// always was, the Arabic in its own word order, where every name keeps its
// own characters and direction and only counts take Arabic-Indic digits.
struct NamedSentence {
    const char* name;
    // Called once under each language, so the sentence has to be built inside the function. Text
    // made beforehand and captured would stay in the language in force at that moment.
    std::function<std::string()> make;
    std::string english;
    std::string arabic;                  // as read, without the direction marks
    // Only the names listed here are looked for with their marks; a name that stands in the
    // sentence but not in this list, such as "main" in the pushed row, is not checked.
    std::vector<std::string> isolated;  // names that must stand whole in their own direction
};

void expectBothLanguages(const std::vector<NamedSentence>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            L::ScopedLanguageForTesting en(false);
            EXPECT_EQ(row.make(), row.english);
        }
        L::ScopedLanguageForTesting ar(true);
        // Made once and checked twice: without its marks for the wording, then as it is for the
        // isolated names. Either check alone would miss something, since the plain text hides a
        // lost mark and the search ignores the words around a name.
        const std::string arabic = row.make();
        EXPECT_EQ(L::plain(arabic), row.arabic);
        for (const auto& name : row.isolated)
            EXPECT_NE(arabic.find("\u2068" + name + "\u2069"), std::string::npos) << name << " in " << arabic;
    }
}

TEST(ActionSentences, NamesKeepTheirDigitsAndDirectionInsideArabicSentences) {
    GitActions::PushPlan plan;
    plan.remoteAddress = "github.com/me/shop2";
    // The empty middle list removes both "Left alone" and "Nothing was overwritten" from the
    // sentence. The failure's reason is passed through as given, so it stays English inside the
    // Arabic text.
    const GitActions::PushOutcome pushed{{"release/2.1", "main"}, {}, {{"v3-wip", "The network is down."}}};
    GitBackup::Outcome backup;
    backup.folder = "/b/Git history 2026-01-02";
    backup.saved = {{"shop 2", "/b/shop 2.bundle"}, {"api", "/b/api.bundle"}, {"web", "/b/web.bundle"}};
    std::vector<TrashItem> unsafe;
    // Four items, one over the three that are named, so "y" appears only as "and more". Names with
    // digits come first, where a conversion to Arabic-Indic digits would show.
    for (const char* n : {"build 2", "out3", "x", "y"}) unsafe.push_back(trashItem(n, false));
    const FreeUp::Split::Kept kept{folder("/p/shop 2/node_modules", 1), "node20"};
    // Some functions here capture the locals above by reference, so the table can't outlive this
    // test. Inputs put digits in names beside real counts: "shop 2" must keep its 2 while the 3
    // commits become ٣.
    const std::vector<NamedSentence> rows{
        {"archive title", [] { return ActionWords::archiveTitle("shop 2"); }, "Archive shop 2", "أرشف shop 2", {"shop 2"}},
        {"tidy title", [] { return ActionWords::tidyTitle("shop 2"); }, "Tidy shop 2 safely?", "رتّب shop 2 بأمان؟", {"shop 2"}},
        {"free up title", [] { return FreeUp::projectTitle("api-v3"); }, "Free up api-v3", "أفرغ api-v3", {"api-v3"}},
        {"work only here",
         [] { return ActionWords::localOnlyWarning("shop 2", 3, 12); },
         "shop 2 has 3 commits that aren't pushed and 12 changes that aren't committed. That work exists only on this computer. "
         "It will be in the archive, but the project can't be moved to the Trash until it's pushed and committed.",
         "في shop 2 إيداعات غير مرفوعة (٣) وتغييرات غير مودعة (١٢). هذا العمل موجود على هذا الحاسوب فقط. سيكون في الأرشيف، "
         "لكن لا يمكن نقل المشروع إلى سلة المهملات حتى يُودع ويُرفع.",
         {"shop 2"}},
        {"archived",
         [] { return ActionWords::archivedDetail(12, "Drive 2", "shop 2 2026-01-02.zip", 0, 0, 0, false); },
         "12 files match the original. Saved to Drive 2 as shop 2 2026-01-02.zip, " + Bytes::text(0) + ".",
         "يطابق الأصلَ ١٢ ملفًا. حُفظ في Drive 2 باسم shop 2 2026-01-02.zip، صفر كيلوبايت.",
         {"Drive 2", "shop 2 2026-01-02.zip"}},
        {"no secret files",
         [] { return ActionWords::secretsTitle({}); },
         "Include secret files such as .env (none found)",
         "ضمّن الملفات السرية مثل .env (لم يُعثر على شيء)",
         {".env"}},
        {"secret files",
         [] { return ActionWords::secretsTitle({"a/key2.pem", "b/.env", "c/id_rsa", "d/x1", "e/x2"}); },
         "Include secret files: key2.pem, .env, id_rsa and 2 more",
         "ضمّن الملفات السرية: key2.pem، .env، id_rsa و٢ غيرها",
         {"key2.pem", ".env"}},
        {"pushed",
         [&] { return ActionWords::pushWords(pushed, plan).words; },
         "Saved to github.com/me/shop2: release/2.1, main. v3-wip wasn't saved. The network is down.",
         "حُفظ في github.com/me/shop2: release/2.1، main. لم يُحفظ v3-wip. The network is down.",
         {"github.com/me/shop2", "release/2.1", "v3-wip"}},
        {"backed up",
         [&] { return ActionWords::backedUpDetail(backup, "Backups 2"); },
         "3 bundles saved to Backups 2 in Git history 2026-01-02, each checked by Git. How to restore.txt is next to them.",
         "حُفظت ٣ حزم في Backups 2 داخل Git history 2026-01-02، وفحص Git كل واحدة منها. الملف How to restore.txt بجانبها.",
         {"Backups 2", "Git history 2026-01-02"}},
        {"may hold work",
         [&] { return ActionWords::deleteDetail(unsafe); },
         "4 items may hold work that's nowhere else: build 2, out3, x and more. Only Ostrel Zoru's own items in the Trash are deleted.",
         "قد يحتوي ٤ عناصر على عمل غير موجود في أي مكان آخر: build 2، out3، x وغيرها. لا يُحذف من سلة المهملات إلا عناصر "
         "Ostrel Zoru نفسه.",
         {"build 2", "out3"}},
        {"kept in use",
         [&] { return FreeUp::keptWarning({kept}); },
         "Kept, because it's in use right now: node_modules (node20).",
         "أُبقي عليها لأنها قيد الاستخدام الآن: node_modules (node20).",
         {"node20"}},
    };
    expectBothLanguages(rows);
}

}  // namespace
