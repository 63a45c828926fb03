// The other actions on the demo sandbox: archive to a destination folder
// (the zip checked with unzip), a git-history backup (the bundle checked by
// git), a project's plan run against the sandbox's local bare remote,
// deleting for good from the Trash place, Docker's leftovers, and the
// faults mended on the way (a move that stops part-way, secrets that would
// only be in the Trash).

#include "ActionFixture.h"
#include "ui/window/TidyFlow.h"

#include "cleanup/Archiver.h"
#include "cleanup/Journal.h"
#include "git/GitActions.h"
#include "projects/Advice.h"
#include "testing/TempDir.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/kit/OTButton.h"
#include "ui/dialogs/TickOption.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/SafekeepingFlow.h"


#include <filesystem>
#include <fstream>

using namespace Qt::Literals::StringLiterals;

namespace actions_test {
namespace {

using Actions = OnTheDemo;

// Gives null when no dialog is open or the open one has no button by that id. Callers use the
// result at once, so call it only after a wait has shown that the expected dialog is up.
OTButton* buttonNamed(MainWindowController& main, const QString& id) {
    return main.dialogs().modal() ? main.dialogs().modal()->findChild<OTButton*>(id) : nullptr;
}

// Runs a real program and hands back its status and output. The tool has to be installed on the
// machine, because the lookup's result is dereferenced directly. With an empty folder the request
// keeps its default working directory.
platform::ProcessOutput runTool(const std::string& tool, const std::vector<std::string>& args,
                                const std::string& folder = {}) {
    platform::ProcessRequest r;
    r.executable = *platform::findExecutable(tool);
    r.arguments = args;
    if (!folder.empty()) r.workingDirectory = folder;
    return platform::systemRunner().run(r);
}

TEST_F(Actions, ArchivesAProjectIntoTheDestinationAndTheZipHoldsItsFiles) {
    WindowSources s = sources(true);
    // Set before the sources are moved into the controller; after the move this local no longer
    // reaches it.
    s.savedFolder = sandbox->saved();
    MainWindowController main(std::move(s));
    scan(main);
    const Project* notes = named(main, "ml-notebooks");
    ASSERT_NE(notes, nullptr);
    main.safekeeping().archiveProject(notes->url);
    ASSERT_TRUE(waitForTitle(main, "Archive ml-notebooks")) << titleOf(main);
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Archived and checked")) << titleOf(main);
    ASSERT_TRUE(main.safekeeping().lastSaved().has_value());
    const std::string zip = *main.safekeeping().lastSaved();
    EXPECT_EQ(platform::files::parent(zip), sandbox->saved());
    // The number of files in front of this sentence is left open, so the test holds whatever the
    // sandbox project contains.
    EXPECT_NE(detailOf(main).find(" files match the original. Saved to Archives as "), std::string::npos) << detailOf(main);
    // With -Z1 unzip prints bare entry names, one to a line, so the output can be searched for
    // folder names.
    const auto listing = runTool("unzip", {"-Z1", zip});
    ASSERT_EQ(listing.status, 0);
    EXPECT_NE(listing.output.find("ml-notebooks/"), std::string::npos);
    EXPECT_EQ(listing.output.find(".venv/"), std::string::npos);  // rebuildable folders stay out
    // -t reads every entry and compares its checksum, so status 0 means the files can be read back
    // and not merely that they are listed.
    EXPECT_EQ(runTool("unzip", {"-tq", zip}).status, 0);
    EXPECT_TRUE(platform::files::exists(notes->url));  // the original stays without the Trash box
}

TEST_F(Actions, TrashingTheOriginalWithSecretsLeftOutAsksOnceMore) {
    // A pushed project with nothing uncommitted, whose one secret file git
    // ignores: the archive leaves it out, so the Trash would hold its only copy.
    std::ofstream(sandbox->home() + "/Developer/pathfinder-rs/.env.local") << "MAPS_KEY=sample\n";
    WindowSources s = sources(true);
    s.savedFolder = sandbox->saved();
    MainWindowController main(std::move(s));
    scan(main);
    const Project* chosen = named(main, "pathfinder-rs");
    ASSERT_NE(chosen, nullptr);
    ASSERT_FALSE(chosen->hasLocalOnlyWork());
    // Copied, because the project has left the list by the time the path is last used.
    const std::string path = chosen->url;
    // The list must be exactly this one file. Together with the check for local-only work, it
    // leaves the secret as the one reason for the second question.
    ASSERT_EQ(Archiver::contents(path, false).secrets, std::vector<std::string>{".env.local"});
    main.safekeeping().archiveProject(path);
    // The boxes are told apart by position: 0 is about secret files, 1 about the original. Adding
    // a tick box to this dialog or changing their order means changing these indexes.
    auto boxes = main.dialogs().modal()->findChildren<TickOption*>();
    ASSERT_EQ(boxes.size(), 2);
    // Waits for the wording about secret files before pressing, so that the dialog already knows
    // of the secret when it decides whether to warn.
    ASSERT_TRUE(waitFor([&] { return boxes[0]->text().startsWith(u"Include secret files: "_s); }));
    boxes[1]->setChecked(true);  // the original to the Trash, secrets left out
    // The first press runs nothing; it only turns the button's label into the warning's "Archive
    // anyway".
    main.dialogs().pressPrimary();
    // Not run yet: the warning says the Trash would hold the secrets' only copy.
    EXPECT_EQ(buttonNamed(main, u"archive.run"_s)->text(), u"Archive anyway"_s);
    EXPECT_TRUE(platform::files::exists(path));
    // The same action pressed a second time counts as the consent, and now the archive runs.
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Archived and checked")) << titleOf(main);
    EXPECT_NE(detailOf(main).find("The original is in the Trash."), std::string::npos);
    EXPECT_FALSE(platform::files::exists(path));
    EXPECT_EQ(named(main, platform::files::lastComponent(path)), nullptr);  // it left the list
}

TEST_F(Actions, BacksUpOneProjectsHistoryAsABundleGitAccepts) {
    WindowSources s = sources(true);
    s.savedFolder = sandbox->saved();
    MainWindowController main(std::move(s));
    scan(main);
    const Project* shop = named(main, "storefront-web");
    ASSERT_NE(shop, nullptr);
    main.safekeeping().backUpProjects({shop->url});
    ASSERT_TRUE(waitForTitle(main, "Back up Git history"));
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "History backed up")) << titleOf(main) << detailOf(main);
    // rfind with position 0 equal to 0 is a starts-with test; what follows in the folder's name is
    // left open.
    EXPECT_EQ(detailOf(main).rfind("1 bundle saved to Backups in Git history ", 0), 0u) << detailOf(main);
    ASSERT_TRUE(main.safekeeping().lastSaved().has_value());
    // For a backup lastSaved is the folder that holds the bundles, whereas for an archive it is
    // the zip itself.
    const std::string bundle = *main.safekeeping().lastSaved() + "/storefront-web.bundle";
    ASSERT_TRUE(platform::files::exists(bundle)) << bundle;
    // git checks a bundle only from inside a repository; an empty one holds nothing it could lean on.
    const std::string empty = *main.safekeeping().lastSaved() + "/verify";
    ASSERT_EQ(runTool("git", {"init", "-q", empty}, *main.safekeeping().lastSaved()).status, 0);
    EXPECT_EQ(runTool("git", {"bundle", "verify", bundle}, empty).status, 0);
    EXPECT_TRUE(platform::files::exists(*main.safekeeping().lastSaved() + "/How to restore.txt"));
}

TEST_F(Actions, TidiesAProjectsPlanAgainstTheLocalBareRemote) {
    MainWindowController main(sources(true));
    scan(main);
    const Project* shop = named(main, "storefront-web");
    ASSERT_NE(shop, nullptr);
    // A copy, so that the url and the plan made from it stay good while the run changes the
    // project in the window.
    const Project project = *shop;
    // The test works out the plan itself, to know beforehand how many steps the dialog should
    // offer.
    auto steps = Advice::plan(project, nullptr, GitActions::pushPlan(project.url), GitActions::switchPlan(project.url));
    ASSERT_FALSE(steps.empty());
    std::size_t runnable = 0, freeUps = 0;
    for (const auto& s : steps) {
        // Counts what the dialog will run. A plan of one push, one free-up, one note and one step
        // waiting for another gives runnable 2 and freeUps 1, and the button must then read "Do
        // all 2 steps".
        if (std::holds_alternative<PlanStep::Note>(s.action) || s.waitingFor) continue;
        ++runnable;
        if (std::holds_alternative<PlanStep::FreeUp>(s.action)) ++freeUps;
    }
    ASSERT_GT(runnable, 0u);
    main.tidy().confirmDoAll(project.url, steps);  // notes and waiting steps are dropped
    ASSERT_TRUE(waitForTitle(main, "Tidy storefront-web safely?"));
    EXPECT_EQ(buttonNamed(main, u"tidy.run"_s)->text().toStdString(), "Do all " + std::to_string(runnable) + " steps");
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "storefront-web is tidy")) << titleOf(main);
    const std::string words = detailOf(main);
    // Checked only when the plan frees something; otherwise no folder went to the Trash and there
    // is no such batch to look for.
    if (freeUps > 0) {
        EXPECT_NE(words.find(" to the Trash."), std::string::npos) << words;
        EXPECT_EQ(Journal::lastUndoable()->title, "Tidy storefront-web");
    }
    for (const auto& s : steps) {
        // A push that waits for another step was dropped from the run, so only a push that could
        // run must be mentioned in the result.
        if (auto* push = std::get_if<PlanStep::Push>(&s.action); push && !s.waitingFor) {
            EXPECT_NE(words.find("Saved to "), std::string::npos) << words;
        }
    }
}

TEST_F(Actions, DeletesForGoodFromTheTrashPlaceAndNothingOutsideIt) {
    MainWindowController main(sources(true));
    scan(main);
    // The reference is used only for the request just below, before the move changes the project
    // list.
    const Project& first = main.model().result().projects.front();
    main.freeUp().freeUpProject(first.url);
    // The list comes up some time after the request, so the wait is for the list widget itself.
    // Pressing the primary button before it is there would not move anything.
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash"));
    main.dialogs().modal()->closeModal();
    // The journal's record of the move is the yardstick for how many items the Trash place must
    // show.
    const auto batch = *Journal::lastUndoable();

    main.showSection(Sidebar::Section::trash);
    // An unset value means the Trash has not been read yet, which differs from a Trash read and
    // found empty.
    ASSERT_TRUE(waitFor([&] { return main.trash().items().has_value(); }));
    auto* view = main.trashView();
    ASSERT_EQ(view->items().size(), batch.entries.size());
    ASSERT_FALSE(view->chosen().empty());
    // Kept before the deletion, because the view's own choice changes once the items are gone, and
    // their paths are checked afterwards.
    const auto chosen = view->chosen();
    view->deletePressed();
    // The middle of the title depends on what is chosen, so only its two ends are compared.
    ASSERT_TRUE(titleOf(main).rfind("Delete ", 0) == 0 && titleOf(main).ends_with(" for good?")) << titleOf(main);
    Toast::setOffScreen(false);
    main.dialogs().pressPrimary();
    // Waits for both signs of the end, the dialog closed and the toast shown, with a minute
    // allowed for the work on disk.
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr && !Toast::shownText().isEmpty(); }, 60'000));
    EXPECT_TRUE(Toast::shownText().startsWith(u"Deleted "_s)) << Toast::shownText().toStdString();
    EXPECT_FALSE(Toast::shownText().startsWith(u"Deleted Zero KB"_s));
    for (const auto& item : chosen) EXPECT_FALSE(platform::files::exists(item.entry.inTrash)) << item.entry.inTrash;
    // Only the chosen items may leave: with 5 entries in the batch and 3 chosen, 2 must remain.
    // The list is tested for being set first, since it may be unset while it is read again.
    ASSERT_TRUE(waitFor([&] { return main.trash().items() && main.trash().items()->size() == batch.entries.size() - chosen.size(); }));
}

TEST_F(Actions, PutsAnItemBackFromTheTrashPlaceOrSaysWhyItCannot) {
    MainWindowController main(sources(true));
    scan(main);
    // Two folders are the least this test can use: one goes back, the other finds its place taken.
    const auto many = std::find_if(main.model().result().projects.begin(), main.model().result().projects.end(),
                                   [](const Project& p) { return p.clutter.size() >= 2; });
    ASSERT_NE(many, main.model().result().projects.end());
    main.freeUp().freeUpProject(many->url);
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Freed and in the Trash"));
    main.dialogs().modal()->closeModal();
    main.showSection(Sidebar::Section::trash);
    ASSERT_TRUE(waitFor([&] { return main.trash().items().has_value(); }));
    ASSERT_GE(main.trash().items()->size(), 2u);
    const std::size_t before = main.trash().items()->size();
    // Both items are copies, because the list they come from is replaced after the first one goes
    // back.
    const TrashItem back = (*main.trash().items())[0];
    const TrashItem blocked = (*main.trash().items())[1];
    Toast::setOffScreen(false);

    main.trash().putBack(back);
    ASSERT_TRUE(waitFor([&] { return Toast::shownText().startsWith(u"Put "_s); }, 60'000));
    EXPECT_EQ(Toast::shownText().toStdString(), "Put " + back.name() + " back where it was.");
    EXPECT_TRUE(platform::files::exists(back.entry.original));
    EXPECT_FALSE(platform::files::exists(back.entry.inTrash));
    // With 2 items before, 1 must remain. The second half of the test starts from this count.
    ASSERT_TRUE(waitFor([&] { return main.trash().items() && main.trash().items()->size() == before - 1; }));

    // Something new in the other one's place: nothing moves, and it stays listed.
    const std::string newcomer = blocked.entry.original + "/new.txt";
    // The item's old place exists again, with a file in it, so putting the item back would have to
    // merge with or replace something new.
    std::filesystem::create_directories(blocked.entry.original);
    std::ofstream(newcomer) << "mine\n";
    main.trash().putBack(blocked);
    // The toast of the first put-back may still be showing, so the wait looks for words that only
    // the refusal has, not just for any text.
    ASSERT_TRUE(waitFor([&] { return Toast::shownText().contains(u"couldn't go back"_s); }, 60'000));
    EXPECT_EQ(Toast::shownText().toStdString(), blocked.name() + " couldn't go back: something new is in its place.");
    EXPECT_TRUE(platform::files::exists(blocked.entry.inTrash));
    EXPECT_TRUE(platform::files::exists(newcomer));
    // The count below was already right before this attempt. Handling pending events first gives a
    // refresh the chance to run, so the check does not simply pass on the old list.
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return main.trash().items() && main.trash().items()->size() == before - 1; }));
}

TEST_F(Actions, DeletingItemsOutsideEveryTrashSaysNothingWasDeleted) {
    MainWindowController main(sources(true));
    scan(main);
    TrashItem outside;
    // Built by hand: the path that should lie in the Trash is a real folder in Documents. The item
    // is marked safe, so its place is what must keep it from being deleted.
    outside.entry = {home.path() + "/gone", home.dir().mkdir("Documents/kept"), 5000};
    outside.safe = true;
    main.freeUp().confirmDeleteForGood({outside});
    Toast::setOffScreen(false);
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr && !Toast::shownText().isEmpty(); }, 60'000));
    EXPECT_TRUE(Toast::shownText().startsWith(u"Nothing was deleted. 1 left alone"_s)) << Toast::shownText().toStdString();
    EXPECT_TRUE(platform::files::exists(outside.entry.inTrash));
}

TEST_F(Actions, ClearsDockersLeftoversInTheDemoWithoutRunningDocker) {
    WindowSources s = sources(true);
    // The two figures add up to 2,470,000,000 bytes, which the button and the toast show as 2.47
    // GB, in decimal units.
    testing_support::fixedDocker(s, Docker::Leftovers{1'830'000'000, 640'000'000});
    MainWindowController main(std::move(s));
    scan(main);
    ASSERT_TRUE(waitFor([&] { return main.model().docker().has_value(); }));
    main.freeUp().dockerPressed();
    ASSERT_TRUE(waitForTitle(main, "Clear Docker's leftovers?"));
    EXPECT_EQ(buttonNamed(main, u"docker.run"_s)->text(), u"Clear 2.47 GB"_s);
    Toast::setOffScreen(false);
    // Only the growth of the counter is compared, so the test does not depend on where it starts.
    const auto freedBefore = freed();
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr && !Toast::shownText().isEmpty(); }, 60'000));
    EXPECT_EQ(Toast::shownText(), u"Docker freed 2.47 GB."_s);
    EXPECT_EQ(freed() - freedBefore, 2'470'000'000);
    ASSERT_TRUE(main.model().docker().has_value());
    EXPECT_EQ(main.model().docker()->total(), 0);
}

// Moves the first `allowed` items into a folder, then refuses.
class StoppingTrash final : public Trasher {
public:
    StoppingTrash(std::string folder, int allowed) : inner_(std::move(folder)), allowed_(allowed) {}
    platform::Result<std::string> trash(const std::string& path) override {
        // The test reads the count before lowering it. With allowed 1 the first call sees 1 and
        // moves the item, the second sees 0 and fails, and later calls see negative numbers and
        // fail too.
        if (allowed_-- <= 0) return platform::fail("The Trash refused it.");
        return inner_.trash(path);
    }
    // Passed straight on, so an item that did move is still recognised as being in this Trash.
    bool holds(const std::string& path) const override { return inner_.holds(path); }

private:
    FolderTrash inner_;
    int allowed_;
};

TEST_F(Actions, AMoveThatStopsPartWaySaysWhatMovedAndTheWindowFollows) {
    WindowSources s = sources(true);
    // One move is allowed, into the sandbox's own Trash folder, so exactly the first row succeeds.
    s.trash = std::make_shared<StoppingTrash>(sandbox->trash(), 1);
    MainWindowController main(std::move(s));
    scan(main);
    // At least two folders are needed, one to move and one to stay. The loop does not stop at a
    // match, so the last such project is taken.
    const Project* withClutter = nullptr;
    for (const auto& p : main.model().result().projects)
        if (p.clutter.size() >= 2) withClutter = &p;
    ASSERT_NE(withClutter, nullptr);
    // The path is copied and the project looked up again later, because the pointer refers to
    // results that change when a folder moves.
    const std::string path = withClutter->url;
    main.freeUp().freeUpProject(path);
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
    // Taken before the press, because the result replaces the list in the dialog and the rows are
    // compared with the journal afterwards.
    const auto rows = main.dialogs().modal()->findChild<FreeUpList*>()->model().items();
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitForTitle(main, "Some folders didn't move")) << titleOf(main);
    // With 3 rows the text says "2 folders" stayed, with 2 rows "1 folder". The last sentence is
    // the failure text from StoppingTrash, passed on unchanged.
    EXPECT_EQ(detailOf(main), "In the Trash now: 1 folder. Still where they were: " + std::to_string(rows.size() - 1) +
                                  (rows.size() - 1 == 1 ? " folder" : " folders") + ". The Trash refused it.");
    // What moved is journalled, counted and gone from the window; Undo offers it.
    const auto batch = Journal::lastUndoable();
    ASSERT_TRUE(batch.has_value());
    ASSERT_EQ(batch->entries.size(), 1u);
    EXPECT_EQ(batch->entries[0].original, rows[0].id);  // the largest row goes first
    // Only the folder that moved counts as freed, not the whole request.
    EXPECT_EQ(freed(), batch->size());
    const Project* after = named(main, platform::files::lastComponent(path));
    ASSERT_NE(after, nullptr);
    for (const auto& c : after->clutter) EXPECT_NE(c.url, rows[0].id);
    EXPECT_EQ(after->clutter.size(), rows.size() - 1);
}

}  // namespace
}  // namespace actions_test
