// What status spares itself must never change what it answers: a version's
// files kept on this computer are used only when they are the version's, and
// a row of the scan index that status believes without its pieces is still
// checked by the next save.

#include "ProjectFixture.h"

#include "versions/store/Binary.h"
#include "versions/store/KeptManifests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <set>

namespace {

using project_tests::ProjectTest;
using versions::Project;

class StatusCacheTest : public ProjectTest {
protected:
    std::string keptFolder(const Project& project) { return project.cache + "/manifests"; }

    // The version's files from its deltas alone, as a reference that owes
    // nothing to any copy.
    Manifest replayed(const Project& project, const std::string& id) {
        std::vector<const Version*> line;
        for (std::string at = id;;) {
            const Version& version = project.versions.at(at);
            line.push_back(&version);
            if (version.parents.empty()) break;
            at = version.parents.front();
        }
        Manifest out;
        for (auto it = line.rbegin(); it != line.rend(); ++it) out.apply((*it)->delta);
        return out;
    }

    // A copy file as the cache writes one, of any manifest under any id.
    static std::string copyOf(const std::string& id, const Manifest& manifest) {
        std::string out = "ostrel kept manifest " + std::to_string(StoreBinary::layout) + "\n" + id + "\n";
        StoreBinary::append(out, manifest);
        return out + Model::sha256(std::string_view(out));
    }

    static void dated(const std::string& path, std::time_t seconds) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
};

TEST_F(StatusCacheTest, AKeptCopyThatIsNotTheVersionsFilesIsNeverUsed) {
    Project project = started("p", {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}});
    const Version first = saved(project, "first", 1000);
    temp.write("p/a.txt", "alpha 2");
    ::unlink((temp / "p/c.txt").c_str());
    const Version second = saved(project, "second", 2000);
    const Manifest truth = replayed(project, second.id);
    ASSERT_EQ(truth.entries.size(), 2u);

    auto kept = project.manifest(second.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, truth);
    const std::string file = keptFolder(project) + "/" + second.id;
    const std::string good = project_tests::contentsOf(file);
    ASSERT_FALSE(good.empty()) << "the head's files are kept";

    Manifest swapped = truth;
    std::swap(swapped.entries.at("a.txt").id, swapped.entries.at("b.txt").id);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"a byte flipped", [&] {
             std::string bytes = good;
             bytes[bytes.size() / 2] ^= 0x20;
             return bytes;
         }()},
        {"cut short", good.substr(0, good.size() - 10)},
        {"two files' ids swapped, whole", copyOf(second.id, swapped)},
        {"another version's files under this name", copyOf(second.id, replayed(project, first.id))},
        {"an older layout", [&] {
             std::string bytes = copyOf(second.id, truth);
             bytes.replace(0, bytes.find('\n'), "ostrel kept manifest 1");
             return bytes;
         }()},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ASSERT_TRUE(platform::files::writeAtomically(file, one.bytes, 0600));
        auto answer = project.manifest(second.id);
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(*answer, truth);
        // The folder holds the head's files exactly: status says so.
        auto state = project.status(Project::ScanFor::comparing);
        ASSERT_TRUE(state) << state.error().message;
        EXPECT_EQ(state->base, truth);
        EXPECT_TRUE(state->delta.isEmpty());
        // A copy that was not used is replaced by a good one.
        EXPECT_EQ(KeptManifests(keptFolder(project)).read(second.id, second.tree), truth);
    }
}

TEST_F(StatusCacheTest, CopiesAreKeptPrivatelyFewAndOnlyUnderVersionIDs) {
    Project project = started("p", {{"a.txt", "0"}});
    std::vector<Version> line;
    for (std::size_t i = 0; i < KeptManifests::kept + 3; ++i) {
        temp.write("p/a.txt", std::to_string(i + 1));
        line.push_back(saved(project, "v" + std::to_string(i), 1000 + double(i)));
        ASSERT_TRUE(project.manifest(line.back().id));
    }
    const std::string folder = keptFolder(project);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto names = platform::files::names(folder);
    EXPECT_EQ(names.size(), KeptManifests::kept);
    for (const auto& name : names) {
        ASSERT_EQ(::stat((folder + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    // The newest stay: the head's copy among them.
    EXPECT_TRUE(platform::files::exists(folder + "/" + line.back().id));
    EXPECT_FALSE(platform::files::exists(folder + "/" + line.front().id));

    // A version's files rebuilt from the newest copy on its line equal those
    // rebuilt from its first version.
    temp.write("p/b.txt", "b");
    const Version next = saved(project, "next", 5000);
    auto rebuilt = project.manifest(next.id);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(*rebuilt, replayed(project, next.id));

    // Ids come from the vault's records: one that is not a version id names
    // no file.
    KeptManifests(folder).keep("../escaped", Manifest{});
    EXPECT_FALSE(platform::files::exists(project.cache + "/escaped"));
    EXPECT_FALSE(KeptManifests(folder).read("../escaped", Manifest{}.treeID()));
}

TEST_F(StatusCacheTest, StatusReadsNoUnchangedFileForItsPiecesButTheNextSaveDoes) {
    Project project = started("p", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    dated(temp / "p/a.txt", 1'600'000'000);
    dated(temp / "p/b.txt", 1'600'000'000);
    const Version first = saved(project, "first", 1000);
    settle("p");
    ASSERT_TRUE(project.status());  // an index that vouches for both files
    const std::string piece = first.delta.changed.front().chunks.front();
    ASSERT_EQ(first.delta.changed.front().path, "a.txt");
    const std::string stored = project.store.pathOf(piece);
    ASSERT_TRUE(platform::files::exists(stored));
    ASSERT_EQ(::unlink(stored.c_str()), 0);

    std::mutex lock;  // files are read side by side
    std::vector<std::string> read;
    project.afterRead = [&](const std::string& path) {
        std::lock_guard<std::mutex> held(lock);
        read.push_back(platform::files::lastComponent(path));
    };
    auto state = project.status(Project::ScanFor::comparing);
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_TRUE(state->delta.isEmpty());
    EXPECT_EQ(read, std::vector<std::string>{}) << "status compares; it reads no file its index vouches for";
    EXPECT_FALSE(project.store.has(piece));

    // A save must be able to send every piece of what it saves: the row whose
    // piece is gone is not believed, and the file is read again.
    temp.write("p/b.txt", "beta 2");
    const Version second = saved(project, "second", 2000);
    // (A file written just now may be read twice, to be sure of it.)
    EXPECT_EQ(std::set<std::string>(read.begin(), read.end()), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(project.store.has(piece));
    auto files = project.manifest(second.id);
    ASSERT_TRUE(files);
    for (const auto& [path, entry] : files->entries)
        for (const auto& id : entry.chunks) EXPECT_TRUE(project.store.has(id)) << path;
}

}  // namespace
