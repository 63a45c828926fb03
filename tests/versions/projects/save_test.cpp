// Saving and sending versions, status after the usual edits, history and the
// names a user may give for a version.

#include "ProjectFixture.h"

#include "versions/store/Json.h"

using versions::Project;

namespace {

using nlohmann::json;
using namespace project_tests;

class SaveTest : public ProjectTest {
protected:
    std::vector<std::string> steps;
    ProgressText record = [this](const std::string& step) { steps.push_back(step); };

    // The change record the vault holds for the newest change.
    ChangeMeta lastMeta(const Project& project) {
        auto chain = vault.chain(project.repo);
        EXPECT_TRUE(chain);
        auto meta = StoreJson::changeMeta(chain->changes.back().meta);
        EXPECT_TRUE(meta);
        return meta.value_or(ChangeMeta{});
    }
};

std::vector<std::string> pathsOf(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.path);
    return out;
}

TEST_F(SaveTest, StatusAndHistoryFollowTheUsualEdits) {
    Project project = started("p", {{"keep.txt", "keep"},
                                    {"edit.txt", "before"},
                                    {"gone.txt", "bye"},
                                    {"old/name.txt", "moving"},
                                    {"script.sh", "echo"},
                                    {".ostrelignore", "*.tmp\n"}});
    const Version first = saved(project, "First", 1000);

    temp.write("p/edit.txt", "after");
    ::unlink((temp / "p/gone.txt").c_str());
    ASSERT_EQ(::rename((temp / "p/old/name.txt").c_str(), (temp / "p/new-name.txt").c_str()), 0);
    ASSERT_EQ(::chmod((temp / "p/script.sh").c_str(), 0755), 0);
    temp.write("p/cache.tmp", "ignored");
    temp.write("p/empty", "");
    temp.symlink("keep.txt", "p/shortcut");

    auto status = project.status();
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(pathsOf(status->delta.changed),
              (std::vector<std::string>{"edit.txt", "empty", "new-name.txt", "script.sh", "shortcut"}));
    EXPECT_EQ(status->delta.removed, (std::vector<std::string>{"gone.txt", "old/name.txt"}));
    const Entry& script = status->now.entries.at("script.sh");
    EXPECT_EQ(script.mode, Entry::Mode::exec);
    EXPECT_EQ(script.chunks, status->base.entries.at("script.sh").chunks);
    EXPECT_TRUE(status->now.entries.at("empty").chunks.empty());
    const Entry& link = status->now.entries.at("shortcut");
    EXPECT_EQ(link.mode, Entry::Mode::link);
    EXPECT_EQ(link.size, 8);
    EXPECT_EQ(link.chunks, std::vector<std::string>{link.id});
    EXPECT_EQ(status->now.entries.count("cache.tmp"), 0u);

    // The rename sends no piece of its own; the edit, the link and nothing else do.
    const Version second = saved(project, "Second\nwith details", 2000);
    EXPECT_EQ(lastMeta(project).pack.size(), 2u);
    auto history = project.history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].id, second.id);
    EXPECT_EQ((*history)[1].id, first.id);
    EXPECT_EQ(second.parents, std::vector<std::string>{first.id});
    EXPECT_TRUE(project.status()->delta.isEmpty());

    auto rebuilt = project.manifest(second.id);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(*rebuilt, project.status()->now);
}

TEST_F(SaveTest, ProgressTellsWhatIsPackedAndSent) {
    Project project = started("p", {{"a", "same"}, {"b", "same"}});
    ASSERT_TRUE(project.save("one", kAna, 1, record));
    EXPECT_EQ(steps.at(0), "Reading the folder");
    EXPECT_EQ(steps.at(1), "Packing 1 piece");
    EXPECT_EQ(steps.at(2).rfind("Locking ", 0), 0u);
    EXPECT_EQ(steps.at(3).rfind("Sending ", 0), 0u);

    steps.clear();
    temp.write("p/c", "new c");
    temp.write("p/d", "new d");
    ASSERT_TRUE(project.save("two", kAna, 2, record));
    EXPECT_EQ(steps.at(1), "Packing 2 pieces");

    steps.clear();
    ::unlink((temp / "p/c").c_str());
    const std::size_t commits = seen("/api/git/commit").size();
    ASSERT_TRUE(project.save("three", kAna, 3, record));
    EXPECT_EQ(steps, (std::vector<std::string>{"Reading the folder", "Nothing new to send"}));
    EXPECT_EQ(seen("/api/git/commit").size(), commits);
    EXPECT_EQ(json::parse(service.lastRequest("/api/git/push")->body)["size"], 0);
}

TEST_F(SaveTest, SavingRefusesWhatCannotBeSaved) {
    Project project = started("p", {{"a", "a"}});
    Project empty = started("empty");
    auto nothing = empty.save("x", kAna, 1);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().message, "Nothing changed since the start. Nothing to save.");

    saved(project, "\n\nFirst line\nmore", 1);
    auto unchanged = project.save("again", kAna, 2);
    ASSERT_FALSE(unchanged);
    EXPECT_EQ(unchanged.error().message, "Nothing changed since First line. Nothing to save.");

    temp.write("p/a", "changed");
    project.head.branch.reset();
    auto bare = project.save("x", kAna, 3);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().message, "You're on a version, not a branch. Make a branch first: ostrel-git branch <name>");
}

// Tools that copy or restore files put their dates back (cp -p, rsync -t,
// tar, touch -r); an edit of the same size must still be seen.
TEST_F(SaveTest, AnEditWhoseDatesArePutBackIsSeenAndSaved) {
    struct Case {
        const char* name;
        bool replaced;  // by a file renamed over it, so another inode
    };
    const Case cases[] = {{"rewritten in place", false}, {"replaced by a copy", true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& one = cases[i];
        SCOPED_TRACE(one.name);
        const std::string name = "p" + std::to_string(i);
        const std::string file = temp / (name + "/a.txt");
        Project project = started(name, {{"a.txt", "before"}});
        struct timespec back[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), back, 0), 0);
        settle(name);
        saved(project, "First", 1);
        ASSERT_TRUE(project.status()->delta.isEmpty());

        if (one.replaced) {
            temp.write(name + "/copy", "after!");
            ASSERT_EQ(::rename((temp / (name + "/copy")).c_str(), file.c_str()), 0);
        } else {
            temp.write(name + "/a.txt", "after!");
        }
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), back, 0), 0);
        const std::string edited = Model::sha256(std::string_view("after!"));
        auto status = project.status();
        ASSERT_TRUE(status);
        ASSERT_EQ(status->delta.changed.size(), 1u);
        EXPECT_EQ(status->delta.changed[0].id, edited);
        const Version second = saved(project, "Second", 2);
        EXPECT_EQ(project.manifest(second.id)->entries.at("a.txt").id, edited);
    }
}

// A file written while a save reads it would be stored torn (old bytes and
// new); it is read again, and one that changes every time is kept as it was.
TEST_F(SaveTest, AFileChangedWhileItIsReadIsReadAgainOrKeptAsItWas) {
    struct Case {
        const char* name;
        bool inFirstVersion;
        int rewrites;  // how many reads of big.bin see it change
        bool kept;
    };
    const Case cases[] = {
        {"changed during the first read only", true, 1, false},
        {"changed during every read", true, 1000, true},
        {"a new file changed during every read", false, 1000, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& one = cases[i];
        SCOPED_TRACE(one.name);
        const std::string name = "p" + std::to_string(i);
        std::map<std::string, std::string> files{{"other.txt", "one"}};
        if (one.inFirstVersion) files["big.bin"] = "first-0";
        Project project = started(name, files);
        const Version first = saved(project, "one", 1);

        temp.write(name + "/other.txt", "two");
        temp.write(name + "/big.bin", "reads-0");
        int rewrites = 0;
        project.afterRead = [&](const std::string& path) {
            if (path != temp / (name + "/big.bin") || rewrites == one.rewrites) return;
            // The same size and the dates put back: only the change time and
            // the bytes differ.
            ++rewrites;
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            temp.write(name + "/big.bin", "reads-" + std::to_string(rewrites % 10));
            struct timespec back[2] = {info.st_atim, info.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), back, 0), 0);
        };
        auto second = project.save("two", kAna, 2);
        ASSERT_TRUE(second) << second.error().message;
        auto manifest = project.manifest(second->id);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->entries.at("other.txt").id, Model::sha256(std::string_view("two")));
        if (!one.kept) {
            EXPECT_TRUE(project.keptAsBefore.empty());
            EXPECT_EQ(manifest->entries.at("big.bin").id, Model::sha256(std::string_view("reads-1")));
            continue;
        }
        EXPECT_EQ(project.keptAsBefore, std::vector<std::string>{"big.bin"});
        if (one.inFirstVersion)
            EXPECT_EQ(manifest->entries.at("big.bin"), project.manifest(first.id)->entries.at("big.bin"));
        else
            EXPECT_EQ(manifest->entries.count("big.bin"), 0u);

        // With nothing else to save, nothing is saved, and the sentence says why.
        auto again = project.save("three", kAna, 3);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message,
                  "big.bin changed each time it was read, and nothing else changed since two. Nothing was saved.");
        EXPECT_EQ(project.keptAsBefore, std::vector<std::string>{"big.bin"});
    }
}

TEST_F(SaveTest, AnotherComputersSaveIsNeverOverwritten) {
    Project mine = started("mine", {{"a", "a"}});
    saved(mine, "v1", 1);
    auto theirs = Project::clone("mine", temp / "theirs", shared);
    ASSERT_TRUE(theirs);
    temp.write("theirs/a", "theirs");
    saved(*theirs, "their change", 2);

    // The next command here sees that the branch moved: caught before
    // anything is sent.
    temp.write("mine/a", "mine");
    auto reopened = Project::open(temp / "mine", shared);
    ASSERT_TRUE(reopened);
    const std::size_t pushes = seen("/api/git/push").size();
    auto moved = reopened->save("my change", kAna, 3);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message, "main moved on in your Vault since this folder last saw it. Run: ostrel-git fetch");
    EXPECT_EQ(seen("/api/git/push").size(), pushes);

    // A save on a new branch passes that check; when the other computer
    // pushed in between, the vault refuses the stale tip.
    temp.write("theirs/a", "theirs again");
    saved(*theirs, "their second change", 4);
    reopened->head.branch = "mine-too";
    auto stale = reopened->save("my change", kAna, 5);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message, testing_support::VaultGitService::staleTip);
    EXPECT_EQ(reopened->names.branches.count("mine-too"), 0u);
    EXPECT_EQ(vault.chain(mine.repo)->changes.size(), 3u);
}

// Two saves at once in one folder: the second is told that the first is
// running, not that someone changed the repository, and sends nothing; the
// first ends as usual, and a save after it runs.
TEST_F(SaveTest, TheLoserOfTwoSavesAtOnceIsToldAnotherSaveIsRunning) {
    Project first = started("shop", {{"a", "a"}});
    saved(first, "v1", 1);
    temp.write("shop/a", "edited");
    auto second = Project::open(temp / "shop", shared);
    ASSERT_TRUE(second);
    std::optional<platform::Result<Version>> loser;
    std::size_t pushesBefore = 0;
    const ProgressText meanwhile = [&](const std::string& step) {
        if (step != "Reading the folder" || loser) return;
        pushesBefore = seen("/api/git/push").size();
        loser.emplace(second->save("the same edit", kAna, 3));
    };
    auto winner = first.save("edited", kAna, 2, meanwhile);
    ASSERT_TRUE(winner) << winner.error().message;
    ASSERT_TRUE(loser);
    ASSERT_FALSE(*loser);
    EXPECT_EQ(loser->error().message, "Another save is running in this folder. Wait for it to end, then save again.");
    EXPECT_EQ(seen("/api/git/push").size(), pushesBefore + 1);

    temp.write("shop/a", "again");
    EXPECT_TRUE(first.save("after", kAna, 4));
}

// A second save of the same folder, opened while the first one runs (the
// window's save pressed twice), meets the first one's version in the vault:
// it is the folder's own, so the second save finds nothing new rather than
// the branch moved on or the tip gone stale, and the folder saves on top of it.
TEST_F(SaveTest, ASaveOpenedWhileAnotherRanTakesThatVersionAsTheFoldersOwn) {
    enum class Opened { beforeTheSave, afterTheVaultTookIt };
    for (const Opened when : {Opened::beforeTheSave, Opened::afterTheVaultTookIt}) {
        SCOPED_TRACE(when == Opened::beforeTheSave ? "opened before the save" : "opened after the vault took it");
        const std::string name = when == Opened::beforeTheSave ? "desk" : "bench";
        Project first = started(name, {{"a", "a"}});
        saved(first, "v1", 1);
        temp.write(name + "/a", "edited");
        std::optional<platform::Result<Project>> second;
        if (when == Opened::beforeTheSave) second.emplace(Project::open(temp / name, shared));
        else service.git().onNextCommit([&] { second.emplace(Project::open(temp / name, shared)); });
        const Version edited = saved(first, "edited", 2);
        ASSERT_TRUE(second);
        ASSERT_TRUE(*second) << (*second).error().message;
        Project& again = **second;

        auto repeat = again.save("edited", kAna, 3);
        ASSERT_FALSE(repeat);
        EXPECT_EQ(repeat.error().message, "Nothing changed since edited. Nothing to save.");
        EXPECT_EQ(again.head.version, edited.id);

        temp.write(name + "/a", "more");
        const Version more = saved(again, "more", 4);
        EXPECT_EQ(more.parents, std::vector<std::string>{edited.id});
        auto reopened = Project::open(temp / name, shared);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->head.version, more.id);
    }
}

// Bytes that neither repeat a piece nor deflate much.
std::string noise(std::size_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 56);
    }
    return out;
}

TEST_F(SaveTest, ASaveCutOffWhileSendingKeepsWhatArrivedAndTheNextSendsOnlyTheRest) {
    // Seven pieces: one of a.txt, then six of big.bin (five whole megabytes and a tail).
    Project project = started("web", {{"a.txt", "hello"}, {"big.bin", noise((5u << 20) + 100, 7)}});
    const auto files = treeOf(temp / "web");
    project.piecesPerChange = 3;

    struct Sent {
        std::size_t uploads = 0;
        std::uint64_t bytes = 0;
    };
    auto sentSince = [this](std::size_t from) {
        Sent sent;
        const auto all = service.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].path.rfind("/git-upload/", 0) != 0) continue;
            ++sent.uploads;
            sent.bytes += all[i].bodySize;
        }
        return sent;
    };

    // The vault goes away after three megabytes: within the second change's upload.
    service.git().failUploadsPast(3u << 20);
    auto cut = project.save("First", kAna, 1000);
    service.git().failUploadsPast(std::nullopt);
    ASSERT_FALSE(cut) << "the save was not cut off";
    EXPECT_TRUE(project.versions.empty());
    // What arrived stays in the vault, and adds no version.
    auto held = vault.chain(project.repo);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->changes.size(), 1u);
    auto first = StoreJson::changeMeta(held->changes[0].meta);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->versions.empty());
    EXPECT_EQ(first->pack.size(), 3u);

    // The next run learns from the vault what it holds and sends the rest only.
    const std::size_t before = service.requests().size();
    auto again = Project::open(temp / "web", shared);
    ASSERT_TRUE(again) << again.error().message;
    again->piecesPerChange = 3;
    const Version version = saved(*again, "First");
    const Sent rest = sentSince(before);
    EXPECT_EQ(rest.uploads, 2u);
    // Four pieces: three whole megabytes and the tail, locked; not the five and more of the whole.
    EXPECT_GT(rest.bytes, 3u << 20);
    EXPECT_LT(rest.bytes, (3u << 20) + (256u << 10));

    auto copy = Project::clone("web", temp / "copy", shared);
    ASSERT_TRUE(copy) << copy.error().message;
    EXPECT_EQ(treeOf(temp / "copy"), files);
    EXPECT_EQ(copy->head.version, version.id);
}

// A change's share is counted in bytes: small pieces travel together, up to
// a bound on the rows, and whole pieces still go a share at a time; the first
// of several changes carries no more than 16 megabytes.
TEST_F(SaveTest, SmallPiecesShareAChangeUpToItsBytesAndRows) {
    struct Case {
        const char* what;
        std::size_t smallFiles;
        std::size_t wholePieces;  // in one more file
        std::vector<std::size_t> rowsPerChange;
        std::size_t share = 3;
    } cases[] = {
        {"ten small files fit one change", 10, 0, {10}},
        {"rows past 64 times the share start a change", 200, 0, {192, 8}},
        {"whole pieces go a share at a time", 0, 7, {3, 3, 1}},
        {"small pieces fill a share's room beside whole ones", 2, 4, {4, 2}},
        {"a larger share: all in one change", 0, 18, {18}, 18},
        {"a larger share: the first of several is smaller", 0, 19, {16, 3}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "share" + std::to_string(&c - cases);
        std::map<std::string, std::string> files;
        for (std::size_t i = 0; i < c.smallFiles; ++i)
            files["small/" + std::to_string(i) + ".txt"] = noise(100 + i, 1000 + i);
        if (c.wholePieces > 0) files["whole.bin"] = noise(c.wholePieces << 20, 5);
        Project project = started(name, files);
        project.piecesPerChange = c.share;
        const Version version = saved(project, "First");

        auto chain = vault.chain(project.repo);
        ASSERT_TRUE(chain);
        std::vector<std::size_t> rows;
        for (const auto& change : chain->changes) rows.push_back(StoreJson::changeMeta(change.meta)->pack.size());
        EXPECT_EQ(rows, c.rowsPerChange);

        auto copy = Project::clone(name, temp / (name + "-copy"), shared);
        ASSERT_TRUE(copy) << copy.error().message;
        EXPECT_EQ(treeOf(temp / (name + "-copy")), treeOf(temp / name));
        EXPECT_EQ(copy->head.version, version.id);
    }
}

TEST_F(SaveTest, NamesResolveInTheirOrder) {
    Project project = started("p");
    auto version = [](const std::string& id, double time, std::vector<std::string> parents = {}) {
        Version v;
        v.id = id;
        v.time = time;
        v.parents = std::move(parents);
        return v;
    };
    const std::string a = "aaaa" + std::string(60, '1'), b = "aaab" + std::string(60, '2'),
                      c = "aaac" + std::string(60, '3'), d = "dddd" + std::string(60, '4');
    project.versions = {{a, version(a, 1)}, {b, version(b, 2, {a})}, {c, version(c, 2, {a})}, {d, version(d, 3, {b, c})}};
    project.names = Names{{{"main", d}, {"both", b}}, {{"both", c}, {"v1", a}}, std::string("main")};
    project.head.version = b;
    struct Row {
        std::string name;
        std::optional<std::string> id;
        std::string sentence;
    };
    const std::vector<Row> rows = {
        {"main", d, ""},
        {"both", b, ""},
        {"v1", a, ""},
        {"HEAD", b, ""},
        {"head", b, ""},
        {"DDDD", d, ""},
        {"aaa", std::nullopt, "aaa could be 3 versions. Give more of the id."},
        {"Main", std::nullopt, "No branch, tag or version called Main."},
        {"zz", std::nullopt, "No branch, tag or version called zz."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto resolved = project.resolve(row.name);
        if (row.id) {
            ASSERT_TRUE(resolved) << resolved.error().message;
            EXPECT_EQ(*resolved, *row.id);
        } else {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error().message, row.sentence);
        }
    }
    project.head.version.reset();
    EXPECT_EQ(project.resolve("HEAD").error().message, "No branch, tag or version called HEAD.");

    // Both lines of the merge, once each; equal times in id order.
    auto merged = project.history(std::string("main"));
    ASSERT_TRUE(merged);
    std::vector<std::string> ids;
    for (const auto& v : *merged) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{d, b, c, a}));
    EXPECT_TRUE(project.history()->empty());
    project.versions.erase(a);
    EXPECT_EQ(project.history(std::string("both"))->size(), 1u);  // stops quietly at the gap
    auto missing = project.manifest(b);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Version " + a.substr(0, 10) + " isn't in this project.");
    EXPECT_EQ(project.history(std::string("nope"), true)->size(), 3u);
}

}  // namespace
