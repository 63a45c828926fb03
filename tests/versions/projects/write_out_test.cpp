// Scanning a folder (special files, names, the index) and writing versions
// out, including versions crafted to write outside the folder.

#include "ProjectFixture.h"

#include <sys/socket.h>
#include <sys/un.h>

using versions::Project;

namespace {

using nlohmann::json;
using namespace project_tests;

class WriteOutTest : public ProjectTest {
protected:
    // A version made by hand (as a damaged or hostile vault could hand it
    // over), whose pieces are in the store, added to the project.
    std::string crafted(Project& project, std::vector<Entry> entries) {
        for (auto& entry : entries) {
            if (entry.mode == Entry::Mode::link || !entry.chunks.empty()) {
                const std::string& content = entry.id;  // the content is given in `id`
                const std::string id = Model::sha256(std::string_view(content));
                EXPECT_TRUE(project.store.put(id, VaultCrypto::viewOf(content)));
                entry.size = std::int64_t(content.size());
                entry.id = id;
                entry.chunks = {id};
            }
        }
        Delta delta{entries, {}};
        Version version(Manifest(entries).treeID(), {}, kAna, 5, "crafted", delta);
        project.versions[version.id] = version;
        return version.id;
    }
    Entry file(const std::string& path, const std::string& content) {
        return Entry(path, Entry::Mode::file, 0, content, {"x"});
    }
    // Sets the modification date of a path under the temporary folder.
    void dated(const std::string& relative, std::time_t seconds, long nanos = 0) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanos}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (temp / relative).c_str(), times, 0), 0) << relative;
    }
};

TEST_F(WriteOutTest, ScansPassOverSpecialFilesAndRefuseNamesThatCannotTravel) {
    Project project = started("p", {{"a.txt", "a"}});
    ASSERT_EQ(::mkfifo((temp / "p/pipe").c_str(), 0644), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (temp / "p/sock").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto scanned = project.scan();  // would wait for ever if the pipe were opened
    ::close(sock);
    ASSERT_TRUE(scanned) << scanned.error().message;
    EXPECT_EQ(scanned->entries.size(), 1u);

    temp.write("p/sub/bad\xfe.txt", "x");
    auto badName = project.scan();
    ASSERT_FALSE(badName);
    EXPECT_EQ(badName.error().message,
              "The name sub/bad\\xFE.txt isn't UTF-8 text, so it can't be kept in a version. Rename it (its odd "
              "bytes are shown as \\x and two digits), or leave it out with a line in .ostrelignore, and try again.");
    temp.write("p/.ostrelignore", "*.txt\n");
    EXPECT_TRUE(project.scan());  // an ignored name is never looked at
    ::unlink((temp / "p/.ostrelignore").c_str());
    ::unlink((temp / "p/sub/bad\xfe.txt").c_str());

    temp.write("p/caf\xc3\xa9", "composed");
    temp.write("p/cafe\xcc\x81", "decomposed");
    auto collision = project.scan();
    ASSERT_FALSE(collision);
    EXPECT_EQ(collision.error().message,
              "Two names in p differ only in how their letters are composed (caf\xc3\xa9). Rename one of them and try again.");
}

TEST_F(WriteOutTest, TheIndexSparesUnchangedFilesAndNeverTrustsMissingPieces) {
    Project project = started("p", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    // Last changed well before the index, so its rows are trusted at all.
    dated("p/a.txt", 1'600'000'000);
    dated("p/b.txt", 1'600'000'000);
    settle("p");
    auto first = project.scan();
    ASSERT_TRUE(first);
    auto index = json::parse(contentsOf(temp / "p/.ostrel/index.json"));
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index["a.txt"]["id"], first->entries.at("a.txt").id);
    EXPECT_TRUE(index["a.txt"]["modified"].is_number());

    // A row that lies is believed while the file's size and times match...
    index["a.txt"]["id"] = std::string(64, '0');
    temp.write("p/.ostrel/index.json", index.dump());
    EXPECT_EQ(project.scan()->entries.at("a.txt").id, std::string(64, '0'));
    // ...but not once a piece it names is gone from the store.
    index["a.txt"]["chunks"] = json::array({std::string(64, '1')});
    temp.write("p/.ostrel/index.json", index.dump());
    EXPECT_EQ(project.scan()->entries.at("a.txt"), first->entries.at("a.txt"));
    // A damaged index counts as none.
    temp.write("p/.ostrel/index.json", R"({"a.txt": {"size": 5}})");
    EXPECT_EQ(*project.scan(), *first);
}

TEST_F(WriteOutTest, TheIndexReadsBackOddNamesAndExactDates) {
    const std::vector<std::string> names{"quote\"d.txt", "back\\slash.txt", "tab\tand\x01.txt",
                                         "\xc3\xbc" "n\xc3\xaf" "code.txt", "sub/plain.txt"};
    std::map<std::string, std::string> files;
    for (const auto& name : names) files[name] = "before";
    Project project = started("p", files);
    // Dates with every digit taken: a row is reused only on an exact match.
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + long(i), 123'456'789 + long(i)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (temp / ("p/" + names[i])).c_str(), times, 0), 0);
    }
    settle("p");
    auto first = project.scan();
    ASSERT_TRUE(first) << first.error().message;
    const auto written = json::parse(contentsOf(temp / "p/.ostrel/index.json"));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(written.contains(name));
        EXPECT_EQ(written[name]["id"], first->entries.at(name).id);
    }

    // Every row read back exactly (names, dates to the nanosecond, inode and
    // device) is believed: rows that lie about the id are taken as they are.
    const std::string real = "\"id\":\"" + Model::sha256(std::string_view("before")) + "\"";
    const std::string lie = "\"id\":\"" + std::string(64, '0') + "\"";
    std::string text = contentsOf(temp / "p/.ostrel/index.json");
    for (auto at = text.find(real); at != std::string::npos; at = text.find(real, at)) text.replace(at, real.size(), lie);
    temp.write("p/.ostrel/index.json", text);
    auto believed = project.scan();
    ASSERT_TRUE(believed);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(believed->entries.at(name).id, std::string(64, '0'));
    }

    // Same size and date, other bytes: the rows no longer vouch for them.
    for (std::size_t i = 0; i < names.size(); ++i) {
        temp.write("p/" + names[i], "after!");
        struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + long(i), 123'456'789 + long(i)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (temp / ("p/" + names[i])).c_str(), times, 0), 0);
    }
    auto again = project.scan();
    ASSERT_TRUE(again);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(again->entries.at(name).id, Model::sha256(std::string_view("after!")));
    }
}

// A row vouches for a file only while the file is as it was then (its size,
// both times, inode and device) and was last changed before the index was
// written and before the scan that wrote it began; times put back do not
// hide an edit, and a file as new as its index is read again ("racy").
TEST_F(WriteOutTest, ARowIsTrustedOnlyForAFileChangedBeforeTheIndexAndTheScan) {
    const std::time_t now = std::time(nullptr);
    const std::string lie = std::string(64, '0');
    struct Case {
        const char* name;
        std::time_t fileDate;                  // set before the first scan, and put back after an edit
        bool edited;                           // same size, other bytes
        std::optional<std::time_t> indexDate;  // the index's date set after the first scan
        bool trusted;
    };
    const std::vector<Case> cases{
        {"unchanged, older than the index and the scan", now - 2000, false, std::nullopt, true},
        {"edited, its dates put back", now - 2000, true, std::nullopt, false},
        {"unchanged, as new as the index", now - 2000, false, now - 1000, false},
        {"dated after the scan began, index newer", now + 1000, false, now + 2000, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& one = cases[i];
        SCOPED_TRACE(one.name);
        const std::string name = "p" + std::to_string(i);
        Project project = started(name, {{"a.txt", "before"}});
        dated(name + "/a.txt", one.fileDate, 5);
        settle(name);
        auto first = project.scan();
        ASSERT_TRUE(first) << first.error().message;
        auto index = json::parse(contentsOf(temp / (name + "/.ostrel/index.json")));
        index["a.txt"]["id"] = lie;
        temp.write(name + "/.ostrel/index.json", index.dump());
        if (one.indexDate) dated(name + "/.ostrel/index.json", *one.indexDate, 5);

        if (one.edited) {
            temp.write(name + "/a.txt", "after!");
            dated(name + "/a.txt", one.fileDate, 5);
        }
        auto again = project.scan();
        ASSERT_TRUE(again);
        const std::string real = Model::sha256(std::string_view(one.edited ? "after!" : "before"));
        EXPECT_EQ(again->entries.at("a.txt").id, one.trusted ? lie : real);
        // A row read again is written again, so the lie is gone from the index.
        if (!one.trusted) {
            EXPECT_EQ(json::parse(contentsOf(temp / (name + "/.ostrel/index.json")))["a.txt"]["id"], real);
        }
    }
}

TEST_F(WriteOutTest, AnIndexOfAnotherShapeCountsAsNone) {
    Project project = started("p", {{"a.txt", "alpha"}});
    dated("p/a.txt", 1'600'000'000);
    settle("p");
    auto first = project.scan();
    ASSERT_TRUE(first);
    const json real = json::parse(contentsOf(temp / "p/.ostrel/index.json"));
    const std::string lie = std::string(64, '0');
    json lying = real["a.txt"];
    lying["id"] = lie;
    std::string row = lying.dump();
    row.pop_back();  // open, as the cases below close it
    // The shape the index had before it kept change times, inodes and devices.
    json older = lying;
    for (const char* gone : {"changed", "inode", "device"}) older.erase(gone);
    json numbered = lying;
    numbered["chunks"] = json::array({7});
    struct Case {
        const char* name;
        std::string text;
        bool believed;
    };
    const std::vector<Case> cases{
        {"a row as written", "{\"a.txt\":" + row + "}}", true},
        {"spaces and another field, nested", "{ \"a.txt\" : " + row + R"( , "note": {"x": [1, {"y": null}]} } })", true},
        {"the older shape", json{{"a.txt", older}}.dump(), false},
        {"an inode that is negative", "{\"a.txt\":" + row + ",\"inode\":-1}}", false},
        {"a field missing", R"({"a.txt":{"size":5,"id":")" + lie + R"(","chunks":[]}})", false},
        {"a size that is text", R"({"a.txt":{"size":"5","modified":1,"id":")" + lie + R"(","chunks":[]}})", false},
        {"a piece that is a number", json{{"a.txt", numbered}}.dump(), false},
        {"a row that is an array", R"({"a.txt":[5]})", false},
        {"an array", "[" + row + "}]", false},
        {"cut short", "{\"a.txt\":" + row, false},
        {"more after the end", "{\"a.txt\":" + row + "}} {}", false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        temp.write("p/.ostrel/index.json", one.text);
        auto scanned = project.scan();
        ASSERT_TRUE(scanned);
        EXPECT_EQ(scanned->entries.at("a.txt").id, one.believed ? lie : first->entries.at("a.txt").id);
    }
}

TEST_F(WriteOutTest, TheModeComesFromTheFileEvenWhenItsRowIsReused) {
    Project project = started("p", {{"run.sh", "echo"}});
    settle("p");
    ASSERT_TRUE(project.scan());
    // The row is made to match the file after its mode changed (a change of
    // mode is a change of status) and to lie about its id.
    ASSERT_EQ(::chmod((temp / "p/run.sh").c_str(), 0755), 0);
    struct stat info {};
    ASSERT_EQ(::stat((temp / "p/run.sh").c_str(), &info), 0);
    auto index = json::parse(contentsOf(temp / "p/.ostrel/index.json"));
    index["run.sh"]["changed"] = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    index["run.sh"]["id"] = std::string(64, '0');  // only a reused row can give this id
    settle("p");
    temp.write("p/.ostrel/index.json", index.dump());
    auto scanned = project.scan();
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->entries.at("run.sh").id, std::string(64, '0'));
    EXPECT_EQ(scanned->entries.at("run.sh").mode, Entry::Mode::exec);

    // A touch alone (same content, new time) reads the file again.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (temp / "p/run.sh").c_str(), times, 0), 0);
    EXPECT_EQ(project.scan()->entries.at("run.sh").id, Model::sha256(std::string_view("echo")));
}

TEST_F(WriteOutTest, ScanProgressCountsRegularFilesEvery200) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 450; ++i) files["f" + std::to_string(i)] = "";  // empty: nothing to store
    Project project = started("p", files);
    temp.symlink("f1", "p/link");
    std::vector<std::int64_t> counts;
    ASSERT_TRUE(project.scan([&](std::int64_t n) { counts.push_back(n); }));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{200, 400}));
}

TEST_F(WriteOutTest, WritingOutMakesTheFolderMatchAndTrashesWhatGoes) {
    Project project = started("p", {{"stay.txt", "stay"}, {"dir/old.txt", "old"}, {"swap", "a file"}});
    ASSERT_EQ(::chmod((temp / "p/stay.txt").c_str(), 0755), 0);
    const Version before = saved(project, "before", 1);
    ::unlink((temp / "p/dir/old.txt").c_str());
    ::unlink((temp / "p/swap").c_str());
    temp.write("p/swap/inner.txt", "now a folder");
    temp.symlink("nowhere", "p/dangling");
    ASSERT_EQ(::chmod((temp / "p/stay.txt").c_str(), 0644), 0);
    const Version after = saved(project, "after", 2);

    std::vector<std::string> steps;
    ::umask(0077);
    auto written = project.writeOut(before.id, [&](const std::string& s) { steps.push_back(s); });
    ::umask(0022);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(steps, std::vector<std::string>{"Writing 3 files"});
    EXPECT_EQ(treeOf(temp / "p"), (std::map<std::string, std::string>{{"dir", "d"},
                                                                       {"dir/old.txt", "f 644 old"},
                                                                       {"stay.txt", "x 755 stay"},
                                                                       {"swap", "f 644 a file"}}));
    EXPECT_EQ(contentsOf(temp / "p/.ostrel/index.json"), "{}");
    // The link, swap's file, then the emptied folder swap, and the old stay.txt.
    EXPECT_EQ(trashed().size(), 4u);

    steps.clear();
    ASSERT_TRUE(project.writeOut(after.id, [&](const std::string& s) { steps.push_back(s); }));
    ASSERT_TRUE(project.writeOut(after.id, [&](const std::string& s) { steps.push_back(s); }));
    EXPECT_EQ(steps.back(), "Writing 0 files");
    EXPECT_FALSE(platform::files::exists(temp / "p/dir"));  // emptied, so removed
    EXPECT_EQ(treeOf(temp / "p").at("dangling"), "l -> nowhere");
}

TEST_F(WriteOutTest, CraftedVersionsWriteNothingOutsideTheFolder) {
    Project project = started("p", {{"mine.txt", "mine"}});
    temp.mkdir("outside");
    temp.mkdir("p/.git/hooks");
    temp.symlink(temp / "outside", "p/planted");
    temp.write("p/.ostrelignore", "planted\n");
    const auto before = treeOf(temp / "p");

    struct Row {
        const char* name;
        std::vector<Entry> entries;
        std::string sentence;
    };
    const std::string refused = "This version can't be written out: it names “%s”, which isn't a place inside the "
                                "project folder. Nothing was changed.";
    auto sentence = [&](const std::string& path) {
        std::string out = refused;
        return out.replace(out.find("%s"), 2, path);
    };
    Entry outsideLink("a", Entry::Mode::link, 0, temp / "outside", {});
    const std::vector<Row> rows = {
        {"a parent step", {file("../x", "evil")}, sentence("../x")},
        {"an absolute path", {file("/etc/x", "evil")}, sentence("/etc/x")},
        {"git's hooks", {file(".git/hooks/post-checkout", "evil")}, sentence(".git/hooks/post-checkout")},
        // One folder on a file system that ignores letter case.
        {"git's hooks in capitals", {file(".GIT/hooks/post-checkout", "evil")}, sentence(".GIT/hooks/post-checkout")},
        {"the tool's state in mixed case", {file(".Ostrel/state.json", "{}")}, sentence(".Ostrel/state.json")},
        {"the tool's own state", {file("sub/.ostrel/state.json", "{}")}, sentence("sub/.ostrel/state.json")},
        {"an empty component", {file("a//x", "evil")}, sentence("a//x")},
        {"a link the version makes, then writes through", {outsideLink, file("a/x", "evil")}, sentence("a/x")},
        {"a link planted in the folder", {file("planted/x", "evil")}, "planted is a file where a folder should be."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto written = project.writeOut(crafted(project, row.entries));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, row.sentence);
        EXPECT_EQ(treeOf(temp / "p"), before);
        EXPECT_TRUE(platform::files::names(temp / "outside").empty());
        EXPECT_TRUE(trashed().empty());
    }
}

TEST_F(WriteOutTest, AFileWhereAFolderShouldBeStopsBeforeAnythingMoves) {
    Project project = started("p", {{"keep.txt", "k"}});
    const Version empty = saved(project, "one", 1);
    temp.write("p/data/x.txt", "x");
    const Version withData = saved(project, "two", 2);
    ASSERT_TRUE(project.writeOut(empty.id));
    temp.write("p/data", "an ignored file");
    temp.write("p/.ostrelignore", "data\n");
    auto written = project.writeOut(withData.id);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "data is a file where a folder should be.");
    EXPECT_EQ(contentsOf(temp / "p/data"), "an ignored file");
}

TEST_F(WriteOutTest, WithoutATrashFolderItemsGoToTheDesktopTrash) {
    testing_support::FakeHome home;
    tool_tests::ScopedVariable noFolder("OSTREL_TRASH_FOLDER", std::nullopt);
    Project project = started("p", {{"a.txt", "a"}});
    const Version one = saved(project, "one", 1);
    temp.write("p/a.txt", "changed");
    ASSERT_TRUE(project.writeOut(one.id));
    EXPECT_EQ(contentsOf(temp / "p/a.txt"), "a");
    auto inTrash = platform::files::names(home.path() + "/.local/share/Trash/files");
    ASSERT_EQ(inTrash.size(), 1u);
    EXPECT_EQ(contentsOf(home.path() + "/.local/share/Trash/files/" + inTrash[0]), "changed");
}

}  // namespace
