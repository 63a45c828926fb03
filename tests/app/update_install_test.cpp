#include "app/shell/UpdateInstall.h"

#include "language/L.h"
#include "platform/Digest.h"
#include "platform/Files.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::SigningKey;
using testing_support::TempDir;
using testing_support::UpdateSite;
using testing_support::ZipEntry;
using update::FailureKind;

// The new program writes its version and arguments where the test says, so
// a relaunch shows which program ran.
const char* kNewProgram = "#!/bin/sh\necho \"2.0 $*\" > \"$OZ_RELAUNCH_OUT\"\n";

std::vector<ZipEntry> newVersion(const std::string& top = "zoru-2.0") {
    return {
        {top + "/", "", 040755},
        {top + "/bin/", "", 040755},
        {top + "/bin/ostrel-zoru", kNewProgram, 0100755},
        {top + "/share/ostrel-zoru/version", "2.0", 0100644},
    };
}

class UpdateInstall : public ::testing::Test {
protected:
    TempDir sandbox{"oz-update-"};
    std::string tmp = sandbox.mkdir("tmp");
    testing_support::ScopedTmpdir scopedTmp{tmp};
    std::string installFolder = sandbox / "zoru";
    SigningKey maker;
    UpdateSite site;
    // Runs unzip for real, noting the mode of the folder it unpacks into.
    std::vector<mode_t> stagingModes;
    testing_support::ScriptedRunner runner{
        [this](const platform::ProcessRequest& request) -> std::optional<platform::ProcessOutput> {
            struct stat info {};
            if (request.arguments.size() == 5 &&
                ::stat(platform::files::parent(request.arguments[4]).c_str(), &info) == 0)
                stagingModes.push_back(info.st_mode & 07777);
            return std::nullopt;
        }};
    L::ScopedLanguageForTesting english{false};

    void SetUp() override {
        sandbox.write("zoru/bin/ostrel-zoru", "#!/bin/sh\necho 1.0\n");
        ASSERT_EQ(::chmod((installFolder + "/bin/ostrel-zoru").c_str(), 0755), 0);
        sandbox.write("zoru/share/ostrel-zoru/version", "1.0");
    }

    update::Installation where() {
        update::Installation installation;
        installation.installFolder = installFolder;
        installation.makerKey = maker.publicKey();
        installation.runner = &runner;
        return installation;
    }

    update::Feed feedFor(const std::string& archive, const std::string& signature) {
        update::Feed feed;
        feed.version = "2.0";
        feed.url = site.putArchive("/zoru-2.0.zip", archive);
        feed.sha256 = platform::sha256Hex(archive);
        feed.signature = signature;
        return feed;
    }

    std::string installedVersion() {
        return platform::files::readFile(installFolder + "/share/ostrel-zoru/version").valueOr("missing");
    }
    // Nothing left behind: no staging folder, no copy beside the install.
    void expectNoLeftovers() {
        EXPECT_TRUE(platform::files::names(tmp).empty());
        for (const auto& name : platform::files::names(sandbox.path())) {
            EXPECT_TRUE(name == "zoru" || name == "tmp") << name;
        }
    }
};

TEST_F(UpdateInstall, ASignedUpdateReplacesTheFolderAndRelaunchesTheNewProgram) {
    std::string archive = testing_support::makeZip(newVersion());
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), where());
    ASSERT_FALSE(failure) << update::failureText(*failure);
    EXPECT_EQ(installedVersion(), "2.0");
    expectNoLeftovers();
    ASSERT_EQ(stagingModes.size(), 1u);
    EXPECT_EQ(stagingModes[0], 0700u);

    // The relaunch replaces this (forked) process with the new program.
    std::string out = sandbox / "relaunched";
    ::setenv("OZ_RELAUNCH_OUT", out.c_str(), 1);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        update::relaunch(installFolder + "/bin/ostrel-zoru", {"--after-update"});
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::unsetenv("OZ_RELAUNCH_OUT");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(platform::files::readFile(out).valueOr(""), "2.0 --after-update\n");
}

TEST_F(UpdateInstall, ARefusedUpdateChangesNothingAndSaysWhy) {
    SigningKey stranger;
    std::string good = testing_support::makeZip(newVersion());
    std::string tampered = good;
    auto version = tampered.find("2.0 $*");
    ASSERT_NE(version, std::string::npos);
    tampered[version] = '3';
    auto withOutside = newVersion();
    withOutside.push_back({"zoru-2.0/../../escaped", "x", 0100644});
    auto withLink = newVersion();
    withLink.push_back({"zoru-2.0/share/home", "/home", 0120777});
    std::string noProgram = testing_support::makeZip({{"zoru-2.0/share/ostrel-zoru/version", "2.0", 0100644}});
    std::string outside = testing_support::makeZip(withOutside);
    std::string link = testing_support::makeZip(withLink);

    struct Row {
        const char* name;
        std::string archive;
        std::optional<std::string> signature;
        FailureKind kind;
    };
    const Row rows[] = {
        {"unsigned", good, std::nullopt, FailureKind::notSigned},
        {"signed by another key", good, stranger.sign(good), FailureKind::notSigned},
        {"changed after signing", tampered, maker.sign(good), FailureKind::notSigned},
        {"a name reaching outside", outside, maker.sign(outside), FailureKind::replace},
        {"a link", link, maker.sign(link), FailureKind::replace},
        {"no program in it", noProgram, maker.sign(noProgram), FailureKind::notSigned},
        {"not a zip", "garbage", maker.sign("garbage"), FailureKind::notSigned},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        update::Feed feed = feedFor(row.archive, "");
        feed.signature = row.signature;
        auto failure = update::downloadAndInstall(feed, where());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.kind);
        EXPECT_EQ(installedVersion(), "1.0");
        EXPECT_FALSE(platform::files::exists(sandbox / "escaped"));
        EXPECT_FALSE(platform::files::exists(tmp + "/escaped"));
        expectNoLeftovers();
    }
    // Refused before unpacking, all but the one whose entries only unzip
    // could show to hold no program.
    EXPECT_EQ(stagingModes.size(), 1u);
}

TEST_F(UpdateInstall, ADownloadThatCannotBeTrustedIsNeverUnpacked) {
    std::string archive = testing_support::makeZip(newVersion());
    struct Row {
        const char* name;
        std::optional<std::string> url;
        std::string sha256;
        FailureKind kind;
    };
    const Row rows[] = {
        {"no address", std::nullopt, platform::sha256Hex(archive), FailureKind::download},
        {"plain http elsewhere", "http://example.invalid/zoru.zip", platform::sha256Hex(archive), FailureKind::download},
        {"not found", site.address() + "/missing.zip", platform::sha256Hex(archive), FailureKind::download},
        {"digest differs", site.putArchive("/a.zip", archive), platform::sha256Hex("other"), FailureKind::mismatch},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        update::Feed feed{"2.0", std::nullopt, row.url, row.sha256, std::nullopt, maker.sign(archive)};
        auto failure = update::downloadAndInstall(feed, where());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.kind);
        EXPECT_EQ(installedVersion(), "1.0");
        expectNoLeftovers();
    }
    EXPECT_TRUE(stagingModes.empty());
}

TEST_F(UpdateInstall, TheDigestMayBeWrittenInCapitals) {
    std::string archive = testing_support::makeZip(newVersion());
    update::Feed feed = feedFor(archive, maker.sign(archive));
    for (auto& c : feed.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(update::downloadAndInstall(feed, where()));
    EXPECT_EQ(installedVersion(), "2.0");
}

TEST_F(UpdateInstall, AFolderSharedWithOtherProgramsIsNeverReplaced) {
    sandbox.write("zoru/bin/python3", "");
    std::string archive = testing_support::makeZip(newVersion());
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), where());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::replace);
    EXPECT_EQ(update::failureText(*failure), "Couldn't replace the app: its folder is shared with other programs");
    EXPECT_EQ(installedVersion(), "1.0");
    expectNoLeftovers();
}

TEST(UpdateInstallFolder, IsTheFolderAboveBinAndOnlyTheFamilysOwnCounts) {
    EXPECT_EQ(update::installFolderOf("/opt/ostrel-zoru/bin/ostrel-zoru"), "/opt/ostrel-zoru");
    TempDir dir;
    dir.write("own/bin/ostrel-zoru");
    dir.write("own/bin/ostrel-git");
    dir.write("own/bin/git-remote-ostrel");
    dir.write("own/share/ostrel-zoru/x");
    dir.write("usr/bin/ostrel-zoru");
    dir.write("usr/include/stdio.h");
    EXPECT_TRUE(update::isOwnInstallFolder(dir / "own", "ostrel-zoru"));
    EXPECT_FALSE(update::isOwnInstallFolder(dir / "usr", "ostrel-zoru"));
    EXPECT_FALSE(update::isOwnInstallFolder(dir / "own", "ostrel-other"));
}

TEST(UpdateArchive, RefusesNamesThatLeaveTheirFolder) {
    struct Row {
        const char* name;
        bool safe;
    };
    const Row rows[] = {
        {"zoru/bin/ostrel-zoru", true},   {"zoru/a..b", true},         {"../x", false},
        {"zoru/../../x", false},          {"/etc/passwd", false},      {"zoru\\..\\x", false},
        {"zoru/..", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto failure = update::unsafeEntry(testing_support::makeZip({{row.name, "x", 0100644}}));
        EXPECT_EQ(!failure, row.safe);
        if (failure) {
            EXPECT_EQ(failure->kind, FailureKind::replace);
        }
    }
}

}  // namespace
