// A folder's life as a versions project against the loopback vault: start,
// save, clone and link on other folders, open and load, and the state file.

#include "ProjectFixture.h"

#include "platform/Environment.h"
#include "testing/Needs.h"
#include "testing/ScratchMount.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultCrypto.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

using versions::Project;

namespace {

using nlohmann::json;
using namespace project_tests;

// Takes folders through start, save, clone, link, open and status against the loopback vault, and
// checks the outcome in the returned Project, in the files on disk and in the requests the service
// received. Projects are started below temp and share one cache root through OSTREL_GIT_CACHE, so
// a clone or a later open can use the pieces and records an earlier save left there. Where a test
// needs a computer that holds none of them, it points the variable elsewhere or removes the store
// first. Error sentences are compared word for word, so a reworded message has to change here as
// well.
class ProjectLifeTest : public ProjectTest {};

TEST_F(ProjectLifeTest, StartSaveAndCloneGiveTheSameFilesOnAnotherFolder) {
    // The set holds cases that are easily lost on the way: an empty file, a folder inside a
    // folder, a script that becomes executable below, and a log file the project's own
    // .ostrelignore leaves out.
    Project first = started("shop", {{"README.md", "# Shop\n"},
                                     {"src/app.js", "console.log(1)\n"},
                                     {"src/deep/empty.txt", ""},
                                     {"tools/run.sh", "#!/bin/sh\necho run\n"},
                                     {"debug.log", "noise"},
                                     {".ostrelignore", "*.log\n"}});
    // The mode and the two links are put in place after the start but before the save, so the
    // version records them. The target of the dangling link need not exist, since treeOf compares
    // the text of a link and doesn't follow it.
    ASSERT_EQ(::chmod((temp / "shop/tools/run.sh").c_str(), 0755), 0);
    temp.symlink("src/app.js", "shop/current");
    temp.symlink("../elsewhere", "shop/dangling");
    const Version version = saved(first, "First version");
    EXPECT_TRUE(version.parents.empty());
    EXPECT_EQ(first.names.branches.at("main"), version.id);
    EXPECT_EQ(first.names.head, "main");

    // The name is matched without regard to case: SHOP finds the project started as shop.
    auto clone = Project::clone("SHOP", temp / "copy", shared);
    ASSERT_TRUE(clone) << clone.error().message;
    auto expected = treeOf(temp / "shop");
    // debug.log matches *.log in .ostrelignore, so the version doesn't hold it and the copy must
    // lack it. Everything else has to agree, modes and link targets included; treeOf leaves out
    // .ostrel on both sides.
    expected.erase("debug.log");
    EXPECT_EQ(treeOf(temp / "copy"), expected);
    EXPECT_EQ(clone->head, (Project::Head{"main", version.id}));
    EXPECT_EQ(clone->tip, first.tip);

    // The second folder opens as the same project and is clean.
    auto opened = Project::open(temp / "copy", shared);
    ASSERT_TRUE(opened) << opened.error().message;
    auto status = opened->status();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->delta.isEmpty());
}

TEST_F(ProjectLifeTest, TheStateFileRecordsRepositoryHeadAndHeldChanges) {
    Project project = started("notes", {{"a.txt", "a"}});
    EXPECT_EQ(contentsOf(temp / "notes/.ostrel/.gitignore"), "*\n");
    auto state = json::parse(contentsOf(temp / "notes/.ostrel/state.json"));
    // A project without a version has a branch in its head and no version key at all, not a null
    // one, while "have" is written as an empty array. The whole object is compared, so an extra
    // key fails here too.
    EXPECT_EQ(state, (json{{"project", project.repo.label()}, {"name", "notes"}, {"head", {{"branch", "main"}}},
                           {"have", json::array()}}));
    saved(project, "One");
    state = json::parse(contentsOf(temp / "notes/.ostrel/state.json"));
    // The save fills in the head's version and puts the one change it sent, the project's tip,
    // into "have".
    EXPECT_EQ(state["head"], (json{{"branch", "main"}, {"version", *project.head.version}}));
    EXPECT_EQ(state["have"], json::array({*project.tip}));

    // A "have" entry that is no id goes; other content of .gitignore stays.
    temp.write("notes/.ostrel/.gitignore", "mine\n");
    state["have"].push_back("not-an-id");
    // A head with a version and a null branch stands for a folder that is on no branch. The null
    // is accepted on reading and comes back as an absent key on writing.
    state["head"] = {{"version", *project.head.version}, {"branch", nullptr}};
    temp.write("notes/.ostrel/state.json", state.dump());
    auto opened = Project::open(temp / "notes", shared);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->head, (Project::Head{std::nullopt, project.head.version}));
    // Nothing was saved since the edit: the open alone wrote the state file again, without the bad
    // entry and without the null branch.
    state = json::parse(contentsOf(temp / "notes/.ostrel/state.json"));
    EXPECT_EQ(state["have"], json::array({*project.tip}));
    EXPECT_EQ(state["head"], (json{{"version", *project.head.version}}));
    EXPECT_EQ(contentsOf(temp / "notes/.ostrel/.gitignore"), "mine\n");
}

TEST_F(ProjectLifeTest, AStatusOfAnUnchangedFolderWritesNothingInIt) {
    Project project = started("quiet", {{"a.txt", "a"}, {"src/b.txt", "b"}});
    saved(project, "One");
    // A file written again gets a new inode: the same inode is the same file.
    auto inodes = [&] {
        std::vector<ino_t> out;
        for (const char* name : {"quiet/.ostrel/state.json", "quiet/.ostrel/index.json"}) {
            struct stat info {};
            EXPECT_EQ(::stat((temp / name).c_str(), &info), 0) << name;
            out.push_back(info.st_ino);
        }
        return out;
    };
    // Opens the project anew on each call, so reading and tidying the state file is covered as
    // well as the scan. ASSERT macros need a function that returns void, hence ADD_FAILURE and an
    // empty Delta. That Delta looks like a clean folder, but the recorded failure still fails the
    // test.
    auto status = [&]() -> Delta {
        auto opened = Project::open(temp / "quiet", shared);
        if (!opened) {
            ADD_FAILURE() << opened.error().message;
            return {};
        }
        auto answer = opened->status();
        if (!answer) {
            ADD_FAILURE() << answer.error().message;
            return {};
        }
        return answer->delta;
    };
    // The first status after a save may still write the index, so the inodes are taken after it
    // and compared only across the second one.
    EXPECT_TRUE(status().isEmpty());
    const auto before = inodes();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(inodes(), before);

    temp.write("quiet/src/b.txt", "bb");
    EXPECT_EQ(status().changed.size(), 1u);
    // The inodes come in the order of the names in the lambda: 0 is state.json, 1 is index.json.
    // An edit that isn't saved moves neither head nor held changes, so only the index may be
    // replaced.
    const auto after = inodes();
    EXPECT_EQ(after[0], before[0]) << "the state did not change";
    EXPECT_NE(after[1], before[1]) << "the index must follow the changed file";
    // The index now knows the new content of b.txt, but that must not make the file count as
    // saved: it stays changed against the version.
    EXPECT_EQ(status().changed.size(), 1u);
}

TEST_F(ProjectLifeTest, OpeningSaysWhyAFolderIsNoProject) {
    Project project = started("gone", {{"a", "a"}});
    const std::string state = contentsOf(temp / "gone/.ostrel/state.json");
    struct Row {
        const char* name;
        std::string stateText;
        std::string sentence;
    };
    const std::vector<Row> rows = {
        {"no state file", "", "plain isn't an Ostrel project yet. Start one with: ostrel-git init"},
        {"state without have", R"({"project": "x", "name": "n", "head": {}})",
         "plain isn't an Ostrel project yet. Start one with: ostrel-git init"},
        {"a repository that is gone",
         R"({"project": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "n", "head": {}, "have": []})",
         "This project isn't in your Vault any more."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(platform::files::makeFolders(temp / "plain/.ostrel"));
        // The rows use the same folder one after the other, so the state file is removed, not
        // written empty, for the row that has none. The .ostrel folder stays, which shows that the
        // folder alone doesn't make a project.
        if (row.stateText.empty()) ::unlink((temp / "plain/.ostrel/state.json").c_str());
        else temp.write("plain/.ostrel/state.json", row.stateText);
        auto opened = Project::open(temp / "plain", shared);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message, row.sentence);
    }
    // The vault still knows a trashed repository, so this sentence can name it and give the
    // command that brings it back, unlike the one for a repository that is gone.
    ASSERT_TRUE(vault.trash(project.repo));
    auto trashed = Project::open(temp / "gone", shared);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().message,
              "gone is in your Vault's Trash. Put it back with: ostrel-git restore-project \"gone\"");
}

TEST_F(ProjectLifeTest, AGitHistoryRepositoryIsNotOpenedAsVersions) {
    auto made = vault.create("Mirror");
    ASSERT_TRUE(made);
    // One ref at a 40-character id is enough for the repository to count as git history. The clone
    // below asks for it in lower case, and the sentence gives the name as the vault keeps it.
    ASSERT_TRUE(vault.push(*made, std::nullopt, Refs{{{"refs/heads/main", std::string(40, 'a')}}, std::nullopt},
                           std::nullopt));
    auto clone = Project::clone("mirror", temp / "m", shared);
    ASSERT_FALSE(clone);
    EXPECT_EQ(clone.error().message,
              "Mirror keeps git history, not versions of a folder. Use it with git: git clone ostrel://Mirror");
}

TEST_F(ProjectLifeTest, StartingNamesFreelyAndRefusesAProject) {
    Project first = started("app");
    ASSERT_TRUE(platform::files::makeFolders(temp / "other/app"));
    // Without a name the folder's last component is taken. Both folders are called app, and since
    // the first one has that name in the vault, the second becomes "app 2" instead of failing.
    auto second = Project::start(temp / "other/app", std::nullopt, shared);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(second->repo.name, "app 2");
    // The folder is what is refused here, so giving a free name such as x doesn't help.
    auto again = Project::start(temp / "app", std::string("x"), shared);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "app is already an Ostrel project.");
    // An empty name is not the same as none: nullopt takes the folder's name, while an empty
    // string is an error.
    auto nameless = Project::start(temp / "fresh", std::string(""), shared);
    ASSERT_FALSE(nameless);
    EXPECT_EQ(nameless.error().message, "Give the repository a name.");
    // A folder that does not exist yet gets made with its state.
    auto made = Project::start(temp / "not/yet", std::nullopt, shared);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_TRUE(platform::files::exists(temp / "not/yet/.ostrel/state.json"));
}

TEST_F(ProjectLifeTest, CloningNeedsALiveProjectAndAnEmptyPlace) {
    Project project = started("site", {{"index.html", "<p>"}});
    saved(project, "v1");
    // One hidden file, such as the .DS_Store the macOS Finder leaves, is enough for the folder to
    // count as not empty.
    temp.write("busy/.DS_Store", "x");
    auto busy = Project::clone("site", temp / "busy", shared);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message, "busy already exists and isn't empty.");
    // To a clone a trashed project is one that doesn't exist, whereas opening its folder says it
    // is in the Trash. The refusal must also come without the target folder having been made.
    ASSERT_TRUE(vault.trash(project.repo));
    auto trashed = Project::clone("site", temp / "copy", shared);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().message, "No project called site in your Vault. See them with: ostrel-git projects");
    EXPECT_FALSE(platform::files::exists(temp / "copy"));
}

TEST_F(ProjectLifeTest, CloningAProjectWithoutVersionsLeavesOnlyItsState) {
    // The returned Project is dropped at once; the repository it made in the vault is all the
    // clone needs.
    started("blank");
    auto clone = Project::clone("blank", temp / "copy", shared);
    ASSERT_TRUE(clone) << clone.error().message;
    // The head names main although no such branch has a version yet, so a first save in the copy
    // has a branch to go to.
    EXPECT_EQ(clone->head, (Project::Head{"main", std::nullopt}));
    EXPECT_EQ(platform::files::names(temp / "copy"), std::vector<std::string>{".ostrel"});
}

// A clone cut short leaves nothing but what was there before: never a folder
// that opens as the project with files missing (its status would call them
// removed, and a save there would record that).
TEST_F(ProjectLifeTest, ACloneThatFailsLeavesNothingBehind) {
    const std::string disk = temp.mkdir("disk");
    testing_support::ScratchMount mount(disk, "64k");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    // large.bin with its 300 KiB can't fit on the 64k disk while small.txt can, so a clone there
    // could stop with only some of the files written. The project itself lies outside that mount,
    // so starting and saving it are not affected.
    Project project = started("big", {{"small.txt", "s"}, {"large.bin", std::string(300 * 1024, 'z')}});
    saved(project, "v1");
    struct Row {
        const char* name;
        std::string target;
        bool targetWasThere;
        std::function<void()> fault;
    };
    const Row rows[] = {
        {"the disk fills while writing", disk + "/copy", false, [] {}},
        {"into an empty folder on a full disk", disk + "/made", true, [&] { ASSERT_EQ(::mkdir((disk + "/made").c_str(), 0755), 0); }},
        {"the vault stops giving the pack", temp / "elsewhere/copy", false,
         [&] {
             // The folder above the target is made here so that its names can be compared before
             // and after. Removing the store forces a download, which then gets the 503; with the
             // pieces still held the clone would not ask for the pack and would succeed.
             temp.mkdir("elsewhere");
             ASSERT_TRUE(platform::files::removeTree(project.store.folder()));
             git().failNextDownload(503);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.fault();
        const std::string above = platform::files::parent(row.target);
        // The names beside the target are compared, not just the target, so that a half-written
        // folder under another name shows up too. They are read after the fault has run, because
        // that may itself make the folder the clone is pointed at.
        const auto before = platform::files::names(above);
        auto clone = Project::clone("big", row.target, shared);
        ASSERT_FALSE(clone);
        EXPECT_EQ(platform::files::names(above), before);
        // A folder that was there stays and must be empty again; one that the clone made must be
        // gone.
        EXPECT_EQ(platform::files::exists(row.target), row.targetWasThere);
        if (row.targetWasThere) {
            EXPECT_TRUE(platform::files::names(row.target).empty());
        }
        EXPECT_FALSE(Project::open(row.target, shared));
    }
}

// Inside a project's folder the commands don't take the folder for a new
// one: they say where the project is, and to run there.
TEST_F(ProjectLifeTest, OpeningASubfolderSaysWhereItsProjectIs) {
    started("shop", {{"tools/run.sh", "echo"}});
    auto inside = Project::open(temp / "shop/tools", shared);
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error().message, "tools is inside the Ostrel project at " + temp / "shop" +
                                          ". Run the command there: cd \"" + temp / "shop" + "\"");
    // loose lies beside shop and not below it, so there is no project above it to point to, and
    // the sentence is the one about starting a project.
    temp.mkdir("loose");
    auto loose = Project::open(temp / "loose", shared);
    ASSERT_FALSE(loose);
    EXPECT_EQ(loose.error().message, "loose isn't an Ostrel project yet. Start one with: ostrel-git init");
}

TEST_F(ProjectLifeTest, LinkingFindsTheVersionTheFilesMatch) {
    Project project = started("proj", {{"a.txt", "one"}});
    const Version v1 = saved(project, "v1", 1000);
    temp.write("proj/a.txt", "two");
    const Version v2 = saved(project, "v2", 2000);

    struct Row {
        const char* name;
        std::string content;
        bool exact, behind;
        std::optional<std::string> version;
    };
    // exact says that the files match a version, behind that this version is not the newest. "two"
    // matches v2 and "one" matches v1, which is exact but behind. "three" matches neither, so the
    // head falls back to the newest version, v2, with exact false.
    const std::vector<Row> rows = {
        {"the newest version", "two", true, false, v2.id},
        {"an older version", "one", true, true, v1.id},
        {"no version", "three", false, false, v2.id},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own, linked1 to linked3, because a folder that has been
        // linked is a project and would be refused the next time.
        const std::string folder = temp / ("linked" + std::to_string(++n));
        temp.write("linked" + std::to_string(n) + "/a.txt", row.content);
        auto linked = Project::link(folder, "proj", shared);
        ASSERT_TRUE(linked) << linked.error().message;
        EXPECT_EQ(linked->exact, row.exact);
        EXPECT_EQ(linked->behind, row.behind);
        EXPECT_EQ(linked->project.head, (Project::Head{"main", row.version}));
        // Linking leaves the files alone: the folder that matched v1 keeps "one" although main has
        // moved on to "two".
        EXPECT_EQ(contentsOf(folder + "/a.txt"), row.content);
        EXPECT_TRUE(platform::files::exists(folder + "/.ostrel/state.json"));
    }
    auto again = Project::link(temp / "linked1", "proj", shared);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "linked1 is already an Ostrel project.");
}

TEST_F(ProjectLifeTest, LinkingPrefersANewestVersionOnAnyBranchToAnOlderOneOnMain) {
    Project project = started("proj", {{"a.txt", "one"}});
    const Version v1 = saved(project, "v1", 1000);
    // Works on a copy of the names and sends it without a change, which gives v1 a second branch.
    // When main then moves on to v3, v1 is an older version there but still the newest on feature.
    Names withFeature = project.names;
    withFeature.branches["feature"] = v1.id;
    ASSERT_TRUE(project.send({}, withFeature));  // a change of names only: no file
    EXPECT_EQ(json::parse(service.lastRequest("/api/git/push")->body)["size"], 0);
    temp.write("proj/a.txt", "three");
    saved(project, "v3", 3000);

    temp.write("copy/a.txt", "one");
    // The content "one" matches v1 alone. Seen from main that would be a match that is behind;
    // seen from feature it is the newest, so the link takes feature and behind is false.
    auto linked = Project::link(temp / "copy", "proj", shared);
    ASSERT_TRUE(linked) << linked.error().message;
    EXPECT_TRUE(linked->exact);
    EXPECT_FALSE(linked->behind);
    EXPECT_EQ(linked->project.head, (Project::Head{"feature", v1.id}));
}

TEST_F(ProjectLifeTest, AFailedLinkLeavesNoProjectBehind) {
    Project project = started("proj", {{"a.txt", "one"}});
    saved(project, "v1");
    // A folder with a .ostrel folder already (an index of an earlier try) and
    // a name the scan refuses.
    temp.write("copy/.ostrel/index.json", "{}");
    temp.write("copy/a.txt", "one");
    temp.write("copy/bad\xff.txt", "x");
    auto linked = Project::link(temp / "copy", "proj", shared);
    ASSERT_FALSE(linked);
    // The state file is what makes the folder a project. Had the failed link left one, the second
    // try below would be refused as already an Ostrel project; the index may stay.
    EXPECT_FALSE(platform::files::exists(temp / "copy/.ostrel/state.json"));
    ::unlink((temp / "copy/bad\xff.txt").c_str());
    auto retried = Project::link(temp / "copy", "proj", shared);
    ASSERT_TRUE(retried) << retried.error().message;
    EXPECT_TRUE(retried->exact);
}

TEST_F(ProjectLifeTest, LoadingDownloadsOnlyChangesNotHeldAndCachesRecords) {
    Project project = started("proj", {{"a.txt", std::string(5000, 'a')}});
    saved(project, "v1", 1000);
    temp.write("proj/b.txt", std::string(3000, 'b'));
    saved(project, "v2", 2000);

    // The copy stands for another computer: a cache of its own.
    tool_tests::ScopedVariable elsewhere{"OSTREL_GIT_CACHE", temp / "other-cache"};
    auto clone = Project::clone("proj", temp / "copy", shared);
    ASSERT_TRUE(clone);
    // The new cache holds no piece of the project, so the pack of the latest change has to come
    // down, and it comes once.
    EXPECT_EQ(seen("/git-files/" + project.repo.tip.value()).size(), 1u);
    EXPECT_EQ(clone->haveChanges, project.haveChanges);
    // One record is kept per change, and the two saves sent two.
    EXPECT_EQ(platform::files::names(clone->cache + "/records").size(), 2u);

    // The service keeps every request since the test began, the clone's download among them, so
    // only those from this position on belong to the open.
    const std::size_t before = service.requests().size();
    auto opened = Project::open(temp / "copy", shared);
    ASSERT_TRUE(opened);
    const auto requests = service.requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        EXPECT_NE(requests[i].path.rfind("/git-files/", 0), 0u) << requests[i].path;
    // The held changes' records came from the cache, not the answer.
    EXPECT_EQ(json::parse(service.lastRequest("/api/git/fetch")->body)["lean"], true);
    EXPECT_EQ(opened->versions.size(), 2u);
    EXPECT_EQ(opened->mainBranch(), "main");
    // A downloaded pack is a work file: with the clone and the open done, none may be left over.
    for (const auto& name : tool_tests::workFiles()) EXPECT_EQ(name.find(".pack"), std::string::npos) << name;
}

// The computer that sent a change holds its record already: the next load
// of the project asks once, leanly, and the vault's answer brings no record,
// where without the kept records it would ask a second time for all of them.
TEST_F(ProjectLifeTest, ASentChangeKeepsItsRecordSoTheNextLoadAsksOnceAndLeanly) {
    Project project = started("proj", {{"a.txt", "one"}});
    saved(project, "v1", 1000);
    temp.write("proj/b.txt", "two");
    saved(project, "v2", 2000);
    // The record files are named by change id, so the names in the folder can be compared directly
    // with the held changes.
    const auto records = platform::files::names(project.cache + "/records");
    EXPECT_EQ(std::set<std::string>(records.begin(), records.end()), project.haveChanges);

    // The start and the saves may have fetched as well, so the check is for one request more than
    // before and not for a total of one.
    const std::size_t before = seen("/api/git/fetch").size();
    auto opened = Project::open(temp / "proj", shared);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto fetches = seen("/api/git/fetch");
    ASSERT_EQ(fetches.size(), before + 1);
    EXPECT_EQ(json::parse(fetches.back().body)["lean"], true);
    EXPECT_EQ(opened->versions.size(), 2u);
    EXPECT_EQ(opened->versions, project.versions);
}

// A piece missing or damaged in this computer's cache is the cache's loss,
// not the project's: the clone fetches it again from the vault.
TEST_F(ProjectLifeTest, ACloneDownloadsOnlyPacksWhosePiecesThisComputerLacksOrHoldsDamaged) {
    const std::string big(6000, 'a');
    enum class Cache { whole, pieceGone, pieceCutShort, pieceRewritten, everyPieceCutShort };
    struct Row {
        const char* name;
        Cache cache;
        std::size_t downloads;
    };
    const Row rows[] = {{"held", Cache::whole, 0},
                        {"gone", Cache::pieceGone, 1},
                        {"cut", Cache::pieceCutShort, 1},
                        {"other", Cache::pieceRewritten, 1},
                        // Many damaged pieces of one pack: the pack comes once.
                        {"many", Cache::everyPieceCutShort, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        std::string content = big + name;
        // The 6004 bytes of big and "many", followed by four runs of chunkSize bytes, make the
        // five pieces checked below. The runs use different letters, so the pieces differ in
        // content.
        if (row.cache == Cache::everyPieceCutShort)
            for (char fill : {'p', 'q', 'r', 's'}) content += std::string(Model::chunkSize, fill);
        Project project = started(name, {{"a.txt", content}});
        const Version version = saved(project, "v1");
        if (row.cache == Cache::everyPieceCutShort) {
            // A scan gives the pieces of each file as the project names them, and pathOf turns
            // such a name into the file in the store that is to be damaged.
            auto entry = project.scan();
            ASSERT_TRUE(entry);
            const auto& chunks = entry->entries.at("a.txt").chunks;
            ASSERT_EQ(chunks.size(), 5u);
            for (const auto& chunk : chunks) ASSERT_EQ(0, ::truncate(project.store.pathOf(chunk).c_str(), 100));
        } else if (row.cache != Cache::whole) {
            auto entry = project.scan();
            ASSERT_TRUE(entry);
            const auto& chunks = entry->entries.at("a.txt").chunks;
            ASSERT_FALSE(chunks.empty());
            const std::string piece = project.store.pathOf(chunks.front());
            if (row.cache == Cache::pieceGone) {
                ASSERT_EQ(0, ::unlink(piece.c_str()));
            }
            if (row.cache == Cache::pieceCutShort) {
                ASSERT_EQ(0, ::truncate(piece.c_str(), 100));
            }
            // The piece is there and not short, only its content is wrong: 6006 bytes with an x
            // put in, for a file of 6005. temp.write takes a path relative to the test's folder,
            // so that prefix and the slash are cut off.
            if (row.cache == Cache::pieceRewritten) temp.write(piece.substr(temp.path().size() + 1), big + "x" + name);
        }

        auto clone = Project::clone(name, temp / (name + "-copy"), shared);
        ASSERT_TRUE(clone) << clone.error().message;
        EXPECT_EQ(seen("/git-files/" + project.repo.tip.value()).size(), row.downloads);
        EXPECT_EQ(clone->head, (Project::Head{"main", version.id}));
        // The number of downloads alone would not do: a damaged piece used unnoticed needs no
        // download either, and only the files show it.
        EXPECT_EQ(treeOf(temp / (name + "-copy")), treeOf(temp / name));
        EXPECT_EQ(clone->haveChanges, project.haveChanges);
        auto status = clone->status();
        ASSERT_TRUE(status) << status.error().message;
        EXPECT_TRUE(status->delta.isEmpty());
    }
}

// Opening takes the descriptions it decoded before from this computer's cache
// of them; whatever became of that cache, the project must load as from the
// records themselves.
TEST_F(ProjectLifeTest, OpeningLoadsTheSameHistoryWhateverBecameOfTheDecodedCache) {
    Project project = started("proj", {{"a.txt", "one"}});
    saved(project, "v1", 1000);
    temp.write("proj/b.txt", "two");
    const Version second = saved(project, "v2", 2000);
    ASSERT_TRUE(project.branch("topic"));
    // A second project supplies a history file that is well formed but tells of other versions,
    // for the last row below.
    Project other = started("other", {{"c.txt", "three"}});
    saved(other, "elsewhere", 3000);
    // The file is made by loading, not by saving, so the other project has to be opened once to
    // have one.
    ASSERT_TRUE(Project::open(temp / "other", shared));

    // Saving decodes nothing: the first load makes the file. The records are
    // let age first, so that every load here notes the same of their files.
    const std::string history = project.cache + "/history";
    ASSERT_FALSE(platform::files::exists(history));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    auto expected = Project::open(temp / "proj", shared);
    ASSERT_TRUE(expected) << expected.error().message;
    ASSERT_EQ(expected->versions.size(), 2u);
    const std::string kept = contentsOf(history);
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"as the last load left it", kept},
        {"a digit of a version id changed", [&] {
             // Changes one digit and keeps the length, so the damage can't be told from the file's
             // size.
             std::string bad = kept;
             const std::size_t at = bad.find(second.id);
             EXPECT_NE(at, std::string::npos);
             bad[at] = bad[at] == '0' ? '1' : '0';
             return bad;
         }()},
        {"cut short", kept.substr(0, kept.size() - 100)},
        {"another project's", contentsOf(other.cache + "/history")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        temp.write(history.substr(temp.path().size() + 1), row.bytes);
        auto opened = Project::open(temp / "proj", shared);
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened->versions, expected->versions);
        EXPECT_EQ(opened->names, expected->names);
        // The load also repairs the file: after each row it holds the same bytes as after the
        // first load, so a damaged cache costs one slower open and doesn't stay damaged.
        EXPECT_EQ(contentsOf(history), kept);
    }

    // Another folder of the project on this computer, sharing the cache, saves.
    auto copy = Project::clone("proj", temp / "copy", shared);
    ASSERT_TRUE(copy) << copy.error().message;
    temp.write("copy/a.txt", "changed");
    // The history file has two versions at this point. The next open of proj has to add this third
    // one to them and not take the file for the whole history.
    const Version third = saved(*copy, "v3", 4000);
    auto opened = Project::open(temp / "proj", shared);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->versions.size(), 3u);
    EXPECT_EQ(opened->versions.at(third.id), third);
    EXPECT_EQ(opened->names.branches.at("main"), third.id);
}

TEST_F(ProjectLifeTest, TheMainBranchIsChosenInItsOrder) {
    Project project = started("p");
    struct Row {
        std::map<std::string, std::string> branches;
        std::optional<std::string> head;
        std::string main;
    };
    // The head branch comes first, then one called main, then the first by name; without branches
    // the answer is still main. Of beta and alpha, alpha is chosen without a head and beta when
    // the head names it. Of b and B it is B, which comes first in byte order.
    const std::vector<Row> rows = {
        {{}, std::nullopt, "main"},
        {{{"beta", "1"}, {"alpha", "2"}}, std::nullopt, "alpha"},
        {{{"beta", "1"}, {"main", "2"}, {"Alpha", "3"}}, std::nullopt, "main"},
        {{{"beta", "1"}, {"alpha", "2"}}, std::string("beta"), "beta"},
        {{{"b", "1"}, {"B", "2"}}, std::nullopt, "B"},
    };
    for (const Row& row : rows) {
        // The names are only set in memory and not sent, so ids such as "1" need not be versions
        // of the project.
        project.names = Names{row.branches, {}, row.head};
        EXPECT_EQ(project.mainBranch(), row.main);
    }
}

TEST_F(ProjectLifeTest, TheCacheRootFollowsItsVariable) {
    {
        // A relative value is taken from the working directory, so the root comes out absolute.
        // The braces end this setting before the same variable is set again below.
        tool_tests::ScopedVariable set("OSTREL_GIT_CACHE", "relative/cache");
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        EXPECT_EQ(Project::cacheRoot(), std::string(here) + "/relative/cache");
    }
    // An empty variable counts as not set: the root is then the "Ostrel Git" folder below the
    // platform's cache home, which is moved into the test's folder here.
    tool_tests::ScopedVariable empty("OSTREL_GIT_CACHE", "");
    platform::Environment moved = platform::environment();
    moved.cacheHome = temp / "xdg";
    platform::ScopedEnvironment cacheHome(moved);
    EXPECT_EQ(Project::cacheRoot(), temp / "xdg/Ostrel Git");
}

}  // namespace
