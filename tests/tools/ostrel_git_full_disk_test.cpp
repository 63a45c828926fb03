// The tool on a disk with no room left: what needs to write nothing still
// works, and what needs room says the disk is full instead of blaming the
// data.

#include "OstrelGitRun.h"

#include "testing/Needs.h"
#include "testing/ScratchMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::HasSubstr;
using ::testing::Not;

// Bytes that don't compress, so what is sent is as big as the file.
std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string out(size, '\0');
    for (char& c : out) c = char(random());
    return out;
}

// Writes into `path` until the disk refuses; true when it did with ENOSPC.
bool fillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    int error = 0;
    for (;;) {
        if (::write(fd, block.data(), block.size()) < 0) {
            error = errno;
            break;
        }
    }
    // Whatever is left below a whole block goes too.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    return error == ENOSPC;
}

TEST_F(OstrelGitTest, OnAFullDiskStatusWorksAndAStoppedCloneSaysTheDiskIsFull) {
    const std::string disk = temp.mkdir("disk");
    testing_support::ScratchMount mount(disk, "2m");
    OZ_NEEDS(mount.mounted(), "a second mount: " + mount.refused());
    // Everything the tool writes lives on the small disk.
    ASSERT_TRUE(platform::files::makeFolders(disk + "/tmp"));
    ASSERT_TRUE(platform::files::makeFolders(disk + "/shop"));
    extra["OSTREL_GIT_CACHE"] = disk + "/cache";
    extra["TMPDIR"] = disk + "/tmp";
    temp.write("disk/shop/notes.txt", "first notes\n");
    temp.write("disk/shop/big.bin", noise(300 * 1024));
    ASSERT_EQ(run({"init"}, "disk/shop").status, 0);
    Ran saved = run({"save", "-m", "First"}, "disk/shop");
    ASSERT_EQ(saved.status, 0) << saved.last();

    ASSERT_TRUE(fillUp(disk + "/filler"));
    Ran clean = run({"status", "--json"}, "disk/shop");
    ASSERT_EQ(clean.status, 0) << clean.last();
    EXPECT_EQ(clean.answer()["clean"], true);

    // A file made shorter needs no room; reading it anew needs none either.
    {
        const int fd = ::open((disk + "/shop/notes.txt").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "short\n", 6), 6);
        ::close(fd);
    }
    Ran changed = run({"status", "--json"}, "disk/shop");
    ASSERT_EQ(changed.status, 0) << changed.last();
    ASSERT_EQ(changed.answer()["changed"].size(), 1u);
    EXPECT_EQ(changed.answer()["changed"][0]["path"], "notes.txt");
    // Saving it needs room: said as such, and nothing is sent.
    Ran noRoom = run({"save", "-m", "Second"}, "disk/shop");
    EXPECT_EQ(noRoom.status, 1);
    EXPECT_THAT(noRoom.last(), HasSubstr("the disk is full"));
    EXPECT_EQ(run({"history", "--json"}, "disk/shop").answer().size(), 1u);

    // A clone on another computer (a cache of its own) has room to fetch
    // the locked change but not to unlock it: the disk is full, and the
    // folder it was unlocking into (beside that cache, never the temporary
    // folder) is named; nothing is left there.
    struct stat filled {};
    ASSERT_EQ(::stat((disk + "/filler").c_str(), &filled), 0);
    ASSERT_EQ(::truncate((disk + "/filler").c_str(), filled.st_size - 450 * 1024), 0);
    extra["OSTREL_GIT_CACHE"] = disk + "/other-cache";
    Ran cloned = run({"clone", "shop", disk + "/copy"}, "disk");
    EXPECT_EQ(cloned.status, 1);
    EXPECT_THAT(cloned.last(), HasSubstr("the disk is full"));
    EXPECT_THAT(cloned.last(), HasSubstr(disk + "/other-cache/"));
    for (const auto& label : platform::files::names(disk + "/other-cache"))
        EXPECT_TRUE(platform::files::names(disk + "/other-cache/" + label + "/incoming").empty()) << label;
    EXPECT_THAT(cloned.last(), Not(HasSubstr("damaged")));
    EXPECT_FALSE(platform::files::exists(disk + "/copy"));
    EXPECT_TRUE(platform::files::names(disk + "/tmp").empty());
}

}  // namespace
