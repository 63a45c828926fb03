// The main road on the demo sandbox: scan, Free up, the ticked list, Move to
// Trash, the result, one journal batch, Undo and the sizes back; and a
// request whose folders are all in use.

#include "ActionFixture.h"

#include "cleanup/Journal.h"
#include "projects/Bytes.h"
#include "projects/ProjectReader.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/kit/OTButton.h"
#include "ui/dialogs/rules/FreeUpModel.h"
#include "ui/window/FreeUpFlow.h"

#include <QAbstractButton>

#include <fstream>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace actions_test {
namespace {

using FreeUpRoad = OnTheDemo;

std::int64_t onDisk(const std::vector<std::string>& folders) {
    std::int64_t total = 0;
    for (const auto& f : folders) total += Bytes::size(f);
    return total;
}

TEST_F(FreeUpRoad, MovesTheTickedFoldersThenUndoPutsThemBackWithTheirSizes) {
    MainWindowController main(sources(false));
    scan(main);
    std::vector<Clutter> offered;
    for (const auto& entry : main.everything())
        for (const auto& c : entry.clutter) offered.push_back(c);
    ASSERT_GE(offered.size(), 3u);
    const std::int64_t before = main.model().result().clutterSize();
    std::vector<std::string> paths;
    for (const auto& c : offered) paths.push_back(c.url);
    const std::int64_t bytesOnDisk = onDisk(paths);
    ASSERT_GT(bytesOnDisk, 0);

    main.freeUp().freeAll();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    EXPECT_EQ(lsofRuns, 1);  // one look at what is open, for the whole request
    auto* list = main.dialogs().modal()->findChild<FreeUpList*>();
    // Every folder offered, largest first, every one ticked.
    const auto& items = list->model().items();
    ASSERT_EQ(items.size(), offered.size());
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].size >= 0) {
            EXPECT_LE(items[i].size, items[i - 1].size) << items[i].id;
        }
    }
    EXPECT_EQ(list->tickedCount(), static_cast<int>(items.size()));
    bool unmeasured = false;
    for (const auto& item : items) unmeasured = unmeasured || item.size < 0;
    EXPECT_EQ(titleOf(main), FreeUp::listTitle(list->tickedBytes(), unmeasured));
    EXPECT_EQ(titleOf(main).rfind("Free up ", 0), 0u);

    main.dialogs().modal()->findChild<OTButton*>(u"freeup.move"_s)->click();
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash")) << titleOf(main);
    EXPECT_EQ(detailOf(main), std::to_string(items.size()) +
                                  " folders are in the Trash. Each project shows the command that makes its folders again.");

    // One journal batch with every folder; the folders are gone from disk
    // and from the window.
    const auto batches = Journal::load();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].title, "Free up space");
    EXPECT_EQ(batches[0].entries.size(), items.size());
    for (const auto& p : paths) EXPECT_FALSE(platform::files::exists(p)) << p;
    EXPECT_EQ(main.model().result().clutterSize(), 0);
    for (const auto& entry : main.everything()) EXPECT_TRUE(entry.clutter.empty()) << entry.url;
    EXPECT_EQ(freed(), batches[0].size());
    // The Undo button offers this batch by its title.
    bool undoOffered = false;
    for (auto* b : main.window()->findChildren<QAbstractButton*>())
        undoOffered = undoOffered || (b->isEnabled() && b->toolTip() == u"Undo Free up space"_s);
    EXPECT_TRUE(undoOffered);

    Toast::setOffScreen(false);
    main.dialogs().modal()->findChild<OTButton*>(u"freed.undo"_s)->click();
    EXPECT_EQ(main.dialogs().modal(), nullptr);  // Undo closes the result first
    ASSERT_TRUE(waitFor([&] { return !Toast::shownText().isEmpty(); }, 60'000));
    EXPECT_EQ(Toast::shownText().toStdString(), "Put " + std::to_string(items.size()) + " items back from the Trash.");
    for (const auto& p : paths) EXPECT_TRUE(platform::files::exists(p)) << p;
    EXPECT_EQ(onDisk(paths), bytesOnDisk);
    // The window reads the folders again and measures them: the sizes come back.
    ASSERT_TRUE(waitFor([&] { return main.model().result().clutterSize() == before; }, 120'000))
        << main.model().result().clutterSize() << " vs " << before;
    EXPECT_FALSE(Journal::lastUndoable().has_value());
    EXPECT_TRUE(Journal::load()[0].undone);
    EXPECT_EQ(freed(), 0) << "what came back is no longer freed";
}

// Freeing twice and undoing both leaves nothing counted; undoing a batch the
// figure never counted (an archive's original) takes nothing off.
TEST_F(FreeUpRoad, UndoTakesBackWhatItPutsBackFromFreedSoFar) {
    MainWindowController main(sources(false));
    scan(main);
    std::vector<const Project*> withClutter;
    for (const auto& p : main.model().result().projects)
        if (!p.clutter.empty()) withClutter.push_back(&p);
    ASSERT_GE(withClutter.size(), 2u);
    const std::string first = withClutter[0]->url, second = withClutter[1]->url;
    for (const std::string& url : {first, second}) {
        main.freeUp().freeUpProject(url);
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
        main.dialogs().pressPrimary();
        ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash")) << titleOf(main);
        main.dialogs().modal()->closeModal();
    }
    const auto batches = Journal::load();
    ASSERT_EQ(batches.size(), 2u);
    const std::int64_t both = batches[0].size() + batches[1].size();
    ASSERT_GT(batches[1].size(), 0);
    EXPECT_EQ(freed(), both);

    // Undo is offered again, for this batch, once the one before has ended.
    const auto offersUndoOf = [&](const std::string& title) {
        for (auto* b : main.window()->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->toolTip() == QString::fromStdString("Undo " + title)) return true;
        return false;
    };
    // A batch of the user's own, moved but never counted as freed.
    const std::string own = home.dir().write("notes/draft.txt", "words");
    ASSERT_TRUE(Journal::trash(*platform::services().trash, {{home.path() + "/notes", 5'000'000'000}}, "Archive").ok());
    main.trash().undo();
    ASSERT_TRUE(waitFor([&] { return offersUndoOf(batches[1].title); }, 60'000));
    EXPECT_TRUE(platform::files::exists(own));
    EXPECT_EQ(freed(), both);

    main.trash().undo();
    ASSERT_TRUE(waitFor([&] { return offersUndoOf(batches[0].title); }, 60'000));
    EXPECT_EQ(freed(), batches[0].size());
    main.trash().undo();
    ASSERT_TRUE(waitFor([&] { return !Journal::lastUndoable() && freed() == 0; }, 60'000)) << freed();
}

// After freeing, a project's size is its folder measured again, not its
// old size less what went: what was written since the scan is counted, and
// a project still holding files never reads "Zero KB".
TEST_F(FreeUpRoad, AProjectsSizeAfterFreeingIsItsFolderMeasuredAgain) {
    MainWindowController main(sources(false));
    scan(main);
    std::string url;
    for (const auto& p : main.model().result().projects)
        if (!p.clutter.empty() && p.worktrees.empty()) {
            url = p.url;
            break;
        }
    ASSERT_FALSE(url.empty());
    // Written after the scan: the size the window holds does not know it.
    std::ofstream(url + "/notes-since-the-scan.txt") << std::string(300'000, 'n');
    main.freeUp().freeUpProject(url);
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash")) << titleOf(main);
    const std::int64_t measured = ProjectReader::read(url).size;
    ASSERT_GE(measured, 300'000);
    const auto shown = [&]() -> const Project* {
        for (const auto& p : main.model().result().projects)
            if (p.url == url) return &p;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return shown() && shown()->size == measured; }, 60'000))
        << (shown() ? shown()->size : -2) << " shown, " << measured << " on disk";
    EXPECT_TRUE(shown()->clutter.empty());
}

// What the list offered reads safe in the Trash review once moved, for the
// same reason the list gave.
TEST_F(FreeUpRoad, TheTrashReviewAgreesWithTheListItMovedFrom) {
    MainWindowController main(sources(true));
    scan(main);
    main.freeUp().freeAll();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    std::map<std::string, std::string> listed;
    for (const auto& item : main.dialogs().modal()->findChild<FreeUpList*>()->model().items()) listed[item.id] = item.detail;
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash")) << titleOf(main);
    main.dialogs().modal()->closeModal();

    main.showSection(Sidebar::Section::trash);
    ASSERT_TRUE(waitFor([&] { return main.trash().items().has_value(); }));
    ASSERT_EQ(main.trash().items()->size(), listed.size());
    bool sharedBuild = false, environment = false;
    for (const auto& item : *main.trash().items()) {
        const auto& original = item.entry.original;
        EXPECT_TRUE(item.safe) << original << ": " << item.why;
        ASSERT_TRUE(listed.count(original)) << original;
        sharedBuild = sharedBuild || original.ends_with("/DerivedData");
        environment = environment || item.kind == "Python environment";
        if (item.kind == "Spare copy" || item.kind == "Download cache") continue;
        EXPECT_TRUE(listed[original].ends_with(item.why)) << listed[original] << " | " << item.why;
    }
    EXPECT_TRUE(sharedBuild);
    EXPECT_TRUE(environment);
}

TEST_F(FreeUpRoad, FoldersAllInUseAreKeptAndNothingMoves) {
    MainWindowController main(sources(false));
    scan(main);
    const Project* withClutter = nullptr;
    for (const auto& p : main.model().result().projects)
        if (p.clutter.size() >= 2) withClutter = &p;
    ASSERT_NE(withClutter, nullptr);
    std::vector<std::string> folders;
    for (const auto& c : withClutter->clutter) folders.push_back(c.url);
    holdOpen(folders, "node");
    const std::string name = withClutter->name();

    main.freeUp().freeUpProject(withClutter->url);
    ASSERT_TRUE(waitForTitle(main, "Nothing to move right now")) << titleOf(main);
    EXPECT_EQ(detailOf(main), "Everything here is in use by a program.");
    EXPECT_EQ(main.dialogs().modal()->findChild<FreeUpList*>(), nullptr);
    // The warning names each folder and its program.
    bool named = false;
    for (auto* label : main.dialogs().modal()->findChildren<QLabel*>())
        if (label->text().startsWith(u"Kept, because they're in use right now: "_s))
            named = label->text().count(u"(node)"_s) == static_cast<int>(folders.size());
    EXPECT_TRUE(named);
    for (const auto& f : folders) EXPECT_TRUE(platform::files::exists(f));
    EXPECT_TRUE(Journal::load().empty());
    main.dialogs().pressPrimary();  // Close
    EXPECT_EQ(main.dialogs().modal(), nullptr);
}

TEST_F(FreeUpRoad, DemoModeRunsNoLsofAndAProjectsRequestIsTitledByIt) {
    MainWindowController main(sources(true));
    scan(main);
    const Project& first = main.model().result().projects.front();
    ASSERT_FALSE(first.clutter.empty());
    main.freeUp().freeUpProject(first.url);
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    EXPECT_EQ(lsofRuns, 0);
    main.dialogs().pressPrimary();  // Move to Trash
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash")) << titleOf(main);
    EXPECT_EQ(Journal::lastUndoable()->title, "Free up " + first.name());
}

}  // namespace
}  // namespace actions_test
