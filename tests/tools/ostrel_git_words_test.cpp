// Words a command doesn't take are refused, never dropped; what a save says
// of a file that kept changing; the export from a folder inside a project.

#include "OstrelGitRun.h"

#include "platform/Files.h"
#include "testing/VaultGitService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::HasSubstr;

class Words : public OstrelGitTest {
protected:
    void SetUp() override {
        OstrelGitTest::SetUp();
        ASSERT_EQ(run({"init", "--name", "shop"}).status, 0);
        write("a.txt", "one");
        ASSERT_EQ(run({"save", "-m", "first"}).status, 0);
    }
};

TEST_F(Words, EveryCommandRefusesWordsItDoesNotTakeAndDoesNothing) {
    write("a.txt", "two");
    const std::string rest = ". Words that go together, such as a message, go in quotes: ";
    struct Row {
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Row rows[] = {
        {{"save", "-m", "fixed", "the", "bug"},
         "save doesn't take \"the bug\"" + rest + "ostrel-git save -m \"fixed the bug\". Nothing was done."},
        {{"save", "-m", "x", "extra"}, "save doesn't take \"extra\"" + rest + "ostrel-git save -m \"x extra\". Nothing was done."},
        {{"status", "extra"}, "status doesn't take \"extra\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"projects", "foo"}, "projects doesn't take \"foo\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"fetch", "foo"}, "fetch doesn't take \"foo\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"init", "foo"}, "init doesn't take \"foo\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"connect", "now"}, "connect doesn't take \"now\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"disconnect", "foo"},
         "disconnect doesn't take \"foo\"" + rest + "ostrel-git save -m \"what changed\". Nothing was done."},
        {{"history", "main", "extra"}, "history doesn't take \"extra\"" + rest + "ostrel-git history \"main extra\". Nothing was done."},
        {{"branch", "my", "feature"}, "branch doesn't take \"feature\"" + rest + "ostrel-git branch \"my feature\". Nothing was done."},
        {{"switch", "my", "feature"}, "switch doesn't take \"feature\"" + rest + "ostrel-git switch \"my feature\". Nothing was done."},
        {{"tag", "v1", "main", "extra"}, "tag doesn't take \"extra\"" + rest + "ostrel-git tag v1 \"main extra\". Nothing was done."},
        {{"restore", "main", "now"}, "restore doesn't take \"now\"" + rest + "ostrel-git restore \"main now\". Nothing was done."},
        {{"compare", "main", "main", "x"}, "compare doesn't take \"x\"" + rest + "ostrel-git compare main \"main x\". Nothing was done."},
        {{"clone", "shop", "my", "copy"}, "clone doesn't take \"copy\"" + rest + "ostrel-git clone shop \"my copy\". Nothing was done."},
        {{"link", "shop", "x"}, "link doesn't take \"x\"" + rest + "ostrel-git link \"shop x\". Nothing was done."},
        {{"export", "my", "file.bundle"},
         "export doesn't take \"file.bundle\"" + rest + "ostrel-git export \"my file.bundle\". Nothing was done."},
        {{"trash", "my", "shop"}, "trash doesn't take \"shop\"" + rest + "ostrel-git trash \"my shop\". Nothing was done."},
        {{"restore-project", "my", "shop"},
         "restore-project doesn't take \"shop\"" + rest + "ostrel-git restore-project \"my shop\". Nothing was done."},
        {{"import", "my", "folder"}, "import doesn't take \"folder\"" + rest + "ostrel-git import \"my folder\". Nothing was done."},
        {{"--version", "extra"}, "--version doesn't take \"extra\". Nothing was done."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front() + " " + row.arguments.back());
        const Ran ran = run(row.arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.last(), "ostrel: " + row.sentence);
    }
    // Nothing was saved, sent, made or moved.
    EXPECT_EQ(run({"history", "--all", "--json"}).answer().size(), 1u);
    EXPECT_EQ(service.git().repositories().size(), 1u);
    EXPECT_EQ(read("work/a.txt"), "two");
    EXPECT_FALSE(platform::files::exists(temp / "work/my"));
    const Ran status = run({"status", "--json"});
    ASSERT_EQ(status.status, 0) << status.last();
    EXPECT_EQ(status.answer()["branch"], "main");
    EXPECT_EQ(status.answer()["version"]["message"], "first");

    // The words a command does take still work, the option's value standing last.
    const Ran quoted = run({"save", "-m", "fixed the bug"});
    EXPECT_EQ(quoted.status, 0) << quoted.last();
    EXPECT_EQ(run({"save", "-m"}).last(), "ostrel: Say what changed: ostrel-git save -m \"what changed\"");
}

// A file appended to all the time changes between every two reads of it.
// It is big, so that a read takes far longer than the appender can be kept
// waiting for a core, and the appending has begun when the object is made.
class Appender {
public:
    explicit Appender(const std::string& path) : path_(path), thread_([this] { run(); }) {
        while (!started_) std::this_thread::yield();
    }
    ~Appender() {
        done_ = true;
        thread_.join();
    }

private:
    void run() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) {
            started_ = true;
            return;
        }
        (void)!::write(fd, "z", 1);
        started_ = true;
        while (!done_) (void)!::write(fd, "z", 1);
        ::close(fd);
    }
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> started_{false};
    std::thread thread_;
};

// A file that kept changing while it was saved: the version before keeps its
// copy when it had one; when none had it (as in a first save) it is said to
// be left out, never to have kept a version that doesn't exist.
TEST_F(OstrelGitTest, AFileThatKeptChangingIsSaidKeptOrLeftOutAsItWas) {
    ASSERT_EQ(run({"init"}).status, 0);
    write("log.bin", std::string(16 << 20, 'l'));
    write("notes.txt", "one");
    Ran first;
    {
        Appender appending(temp / "work/log.bin");
        first = run({"save", "-m", "first"});
    }
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.last(), "ostrel: log.bin changed each time it was read; left out of this version");

    write("notes.txt", "two");
    ASSERT_EQ(run({"save", "-m", "second, with the log"}).status, 0);
    write("notes.txt", "three");
    Ran third;
    {
        Appender appending(temp / "work/log.bin");
        third = run({"save", "-m", "third"});
    }
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(third.last(), "ostrel: log.bin changed while it was saved; kept its last version");
}

TEST_F(Words, ExportWorksFromAFolderInsideTheProject) {
    ASSERT_TRUE(platform::files::makeFolders(temp / "work/docs"));
    const Ran exported = run({"export", "../../shop.bundle"}, "work/docs");
    ASSERT_EQ(exported.status, 0) << exported.last();
    EXPECT_TRUE(platform::files::exists(temp / "shop.bundle"));
    EXPECT_FALSE(platform::files::exists(temp / "work/docs/.ostrel"));
    // What writes is still refused there.
    const Ran saved = run({"save", "-m", "x"}, "work/docs");
    EXPECT_EQ(saved.status, 1);
    EXPECT_THAT(saved.last(), HasSubstr("is inside the Ostrel project at"));
}

}  // namespace
