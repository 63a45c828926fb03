/*
 * Runs whole updates in a sandbox: a test builds and signs a zip, serves it from an UpdateSite,
 * passes it to downloadAndInstall and reads the outcome back from disk. The UpdateInstall fixture
 * holds the install folder, key, site and runner; feedFor describes an archive to the installer
 * and where() describes the running install. After the call a test looks at the returned failure,
 * the version now installed and what lies beside it. The plain tests near the end try the folder
 * and archive name rules directly, with no download.
 */
#include "app/shell/UpdateInstall.h"

#include "language/L.h"
#include "platform/Digest.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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

// The top argument is the single folder the archive's entries sit under. Version 2.0 with build 20
// is newer than the 1.0 with build 10 that SetUp installs, so this archive passes the version
// check unless a test alters it.
std::vector<ZipEntry> newVersion(const std::string& top = "zoru-2.0") {
    return testing_support::buildEntries(top, "2.0", "20", kNewProgram);
}

// A file that can't be read or decoded gives "missing", which equals no version the tests expect.
// A comparison then fails with a readable text instead of touching an empty optional.
std::string versionIn(const std::string& folder) {
    auto text = platform::files::readFile(folder + "/version.json");
    auto version = text ? update::decodeVersionFile(*text) : std::nullopt;
    return version ? version->version : "missing";
}

// Members are built in the order they are declared, and tmp, scopedTmp and installFolder each use
// an earlier one, so keep that order. Each test gets a fresh fixture and so its own sandbox.
class UpdateInstall : public ::testing::Test {
protected:
    TempDir sandbox{"oz-update-"};
    std::string tmp = sandbox.mkdir("tmp");
    // Keeps temporary files in a folder of the sandbox, which lets expectNoLeftovers require that
    // folder to be empty.
    testing_support::ScopedTmpdir scopedTmp{tmp};
    std::string installFolder = sandbox / "zoru";
    SigningKey maker;
    UpdateSite site;
    // Runs unzip for real, noting the mode of the folder it unpacks into.
    std::vector<mode_t> stagingModes;
    // The hook sees a request before it is run, and returning nullopt leaves the real run to go
    // ahead. The mode has to be read at this moment, because the staging folder is gone by the
    // time downloadAndInstall returns.
    testing_support::ScriptedRunner runner{
        [this](const platform::ProcessRequest& request) -> std::optional<platform::ProcessOutput> {
            struct stat info {};
            // Five arguments mark the unpacking call, whose last one is a path inside the staging
            // folder. The mask 07777 drops the file type bits, so a folder is noted as 0700 and
            // not as 040700.
            if (request.arguments.size() == 5 &&
                ::stat(platform::files::parent(request.arguments[4]).c_str(), &info) == 0)
                stagingModes.push_back(info.st_mode & 07777);
            return std::nullopt;
        }};
    // Failure texts are compared word for word below, so the language is fixed for as long as the
    // fixture lives.
    L::ScopedLanguageForTesting english{false};

    // Version and build must agree with those in where(), which tells the installer what is
    // running.
    void SetUp() override { testing_support::writeInstall(installFolder, "1.0", "10", "#!/bin/sh\necho 1.0\n"); }

    // Gives a new value on each call, so a test may change its own copy. It points at the
    // fixture's runner and must not outlive the fixture. The places lie under the sandbox, which
    // is where a replaced install goes to the Trash.
    update::Installation where() {
        update::Installation installation;
        installation.installFolder = installFolder;
        installation.makerKey = maker.publicKey();
        installation.runner = &runner;
        installation.version = "1.0";
        installation.build = "10";
        installation.places = platform::Environment::sandboxed(sandbox / "home");
        return installation;
    }

    // The digest is taken from the very bytes that are served, so a feed from here passes the
    // digest check and a refusal must come from something else. The version is what the feed
    // claims, whatever the archive holds, and the build is left unset.
    update::Feed feedFor(const std::string& archive, const std::string& signature) {
        update::Feed feed;
        feed.version = "2.0";
        feed.url = site.putArchive("/zoru-2.0.zip", archive);
        feed.sha256 = platform::sha256Hex(archive);
        feed.signature = signature;
        return feed;
    }

    std::string installedVersion() { return versionIn(installFolder); }
    // Nothing left behind: no staging folder, no copy beside the install
    // but the replaced one, kept.
    void expectNoLeftovers(bool replaced = false) {
        EXPECT_TRUE(platform::files::names(tmp).empty());
        // Every name beside the install must be on this list, so a forgotten working copy fails
        // the test and is printed. The flag only permits the kept install; tests that need it to
        // exist check it themselves.
        for (const auto& name : platform::files::names(sandbox.path())) {
            EXPECT_TRUE(name == "zoru" || name == "tmp" || name == "home" || (replaced && name == "zoru.previous"))
                << name;
        }
    }
};

TEST_F(UpdateInstall, ASignedUpdateReplacesTheFolderAndRelaunchesTheNewProgram) {
    std::string archive = testing_support::makeZip(newVersion());
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), where());
    ASSERT_FALSE(failure) << update::failureText(*failure);
    EXPECT_EQ(installedVersion(), "2.0");
    expectNoLeftovers(true);
    ASSERT_EQ(stagingModes.size(), 1u);
    // Mode 0700 shuts out other users, who could otherwise reach the unpacked files before they
    // are moved into place.
    EXPECT_EQ(stagingModes[0], 0700u);

    // The relaunch replaces this (forked) process with the new program.
    std::string out = sandbox / "relaunched";
    ::setenv("OZ_RELAUNCH_OUT", out.c_str(), 1);
    // A successful relaunch doesn't return, so it needs a process of its own. The variable is set
    // before the fork so that the child, and the script it becomes, inherit it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Control comes back only if the new program couldn't be started. The child then leaves
        // with 127 through _exit, which skips the test program's exit handlers and makes the
        // status check below fail.
        update::relaunch(installFolder + "/bin/ostrel-zoru", {"--after-update"});
        ::_exit(127);
    }
    int status = 0;
    // Waiting for the child also makes sure the script has finished writing its output before the
    // file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::unsetenv("OZ_RELAUNCH_OUT");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(platform::files::readFile(out).valueOr(""), "2.0 --after-update\n");
}

// The rows run one after another against the same install, which works because a refusal must
// leave it at 1.0. The failure kind shows which check stopped the update.
TEST_F(UpdateInstall, ARefusedUpdateChangesNothingAndSaysWhy) {
    SigningKey stranger;
    std::string good = testing_support::makeZip(newVersion());
    std::string tampered = good;
    // The script's text can be found in the zip's bytes, so the entry is stored uncompressed; the
    // ASSERT guards that. One character is changed in place and the length stays the same.
    auto version = tampered.find("2.0 $*");
    ASSERT_NE(version, std::string::npos);
    tampered[version] = '3';
    auto withOutside = newVersion();
    // The name goes down one folder and up two, so it ends one level above the folder being
    // unpacked into.
    withOutside.push_back({"zoru-2.0/../../escaped", "x", 0100644});
    auto withLink = newVersion();
    // Mode 0120777 marks a symbolic link, whose target is the entry's data; 0100644 in the other
    // entries marks a regular file.
    withLink.push_back({"zoru-2.0/share/home", "/home", 0120777});
    std::string noProgram = testing_support::makeZip({{"zoru-2.0/version.json", R"({"version":"2.0"})", 0100644}});
    std::string outside = testing_support::makeZip(withOutside);
    std::string link = testing_support::makeZip(withLink);

    struct Row {
        const char* name;
        std::string archive;
        std::optional<std::string> signature;
        FailureKind kind;
    };
    // The digest is right in all these rows, because feedFor hashes the row's own archive, even
    // the tampered one. The refusals thus come from the signature or the contents. The kind
    // notSigned also covers a correctly signed archive that is no zip or holds no program.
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
        // Set apart from feedFor, which takes a plain string and so can't express a feed with no
        // signature at all.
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
    // The last row downloads in full and fails because the digest belongs to other bytes, hence
    // mismatch. The others never yield an archive, hence download.
    const Row rows[] = {
        {"no address", std::nullopt, platform::sha256Hex(archive), FailureKind::download},
        {"plain http elsewhere", "http://example.invalid/zoru.zip", platform::sha256Hex(archive), FailureKind::download},
        {"not found", site.address() + "/missing.zip", platform::sha256Hex(archive), FailureKind::download},
        {"digest differs", site.putArchive("/a.zip", archive), platform::sha256Hex("other"), FailureKind::mismatch},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled by position: version, build, url, sha256, notes, signature. The signature is good
        // for the archive in all rows, so it can't be the cause of a refusal.
        update::Feed feed{"2.0", std::nullopt, row.url, row.sha256, std::nullopt, maker.sign(archive)};
        auto failure = update::downloadAndInstall(feed, where());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.kind);
        EXPECT_EQ(installedVersion(), "1.0");
        expectNoLeftovers();
    }
    // The list gathers over all rows, so one unpacking in any of them would show here.
    EXPECT_TRUE(stagingModes.empty());
}

TEST_F(UpdateInstall, TheDigestMayBeWrittenInCapitals) {
    std::string archive = testing_support::makeZip(newVersion());
    update::Feed feed = feedFor(archive, maker.sign(archive));
    // Changes only the letters of the hex digest, so the value is the same and the whole install
    // must go through.
    for (auto& c : feed.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto failure = update::downloadAndInstall(feed, where());
    EXPECT_FALSE(failure) << update::failureText(*failure);
    EXPECT_EQ(installedVersion(), "2.0");
}

// The data this process may take in memory, from /proc: what a cap on it
// starts from.
std::uint64_t dataBytesInUse() {
    // The kernel gives VmData in units of 1024 bytes, hence the factor. Searching with the newline
    // in front ties the match to the start of a line, and those 8 characters are skipped; stoull
    // passes over the blanks and stops at the unit. If the file or the line is missing the result
    // is 0.
    auto status = platform::files::readFile("/proc/self/status");
    if (!status) return 0;
    const auto at = status->find("\nVmData:");
    return at == std::string::npos ? 0 : std::stoull(status->substr(at + 8)) * 1024;
}

// The archive is streamed into the file its digest and signature are
// checked on, never held whole: with the process's data capped well below
// the archive's size (a memory that runs out, injected), a large signed
// archive is still read to its end and proved, then refused for not being
// a zip, the first thing that is wrong with it.
#if defined(__SANITIZE_ADDRESS__)
#define OZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer with a macro and Clang through __has_feature. The question is nested
// because a preprocessor without __has_feature couldn't parse it in the same condition as the
// defined() test.
#define OZ_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(UpdateInstall, AnArchiveLargerThanTheMemoryLeftIsStillReadAndProved) {
#ifdef OZ_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory and maps its own under the cap";
#endif
    // 96u << 20 is 96 MiB, three times the 32 MiB of room the child gets below.
    std::string archive(96u << 20, 'z');
    // Marks the first byte of each 4096-byte block with the low 8 bits of the block's number, so
    // the byte at 8192 becomes 2 and the content isn't one repeated letter.
    for (std::size_t at = 0; at < archive.size(); at += 4096) archive[at] = char(at >> 12);
    const update::Feed feed = feedFor(archive, maker.sign(archive));
    const update::Installation installation = where();
    // Gives up the test's own copy before the child starts, so that those 96 MiB aren't in the
    // usage the cap is measured from. Feed and installation are built first, since signing and
    // serving need the bytes.
    archive.clear();
    archive.shrink_to_fit();
    // Runs in a child of this process; the site goes on serving from here.
    const auto cappedRun = [&] {
        // The exit code carries the outcome to the parent: 0 for the expected refusal, 2 for any
        // other result, 3 if the cap couldn't be set, and 4 for an exception such as a failed
        // allocation.
        rlimit cap{};
        // The cap is relative to what the process already uses, because a fixed number could lie
        // below that and make the first allocation fail.
        cap.rlim_cur = cap.rlim_max = dataBytesInUse() + (32u << 20);
        if (::setrlimit(RLIMIT_DATA, &cap) != 0) std::_Exit(3);
        std::optional<update::Failure> failure;
        try {
            failure = update::downloadAndInstall(feed, installation);
        } catch (...) {
            std::_Exit(4);
        }
        // _Exit runs no destructors or exit handlers, so the child can't clean up files the parent
        // still uses.
        std::_Exit(failure && failure->kind == FailureKind::notSigned ? 0 : 2);
    };
    // An ordinary process can't raise a lowered hard limit again, so the cap must be spent on a
    // process that ends with it. The empty pattern accepts any error output.
    EXPECT_EXIT(cappedRun(), ::testing::ExitedWithCode(0), "");
    expectNoLeftovers();
}

TEST_F(UpdateInstall, AFolderSharedWithOtherProgramsIsNeverReplaced) {
    // The install's list doesn't name this file, and that alone makes the folder shared. The
    // update itself is signed and newer, so nothing else could refuse it.
    sandbox.write("zoru/bin/python3", "");
    std::string archive = testing_support::makeZip(newVersion());
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), where());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::replace);
    EXPECT_EQ(update::failureText(*failure), "Couldn't replace the app: its folder is shared with other programs");
    EXPECT_EQ(installedVersion(), "1.0");
    expectNoLeftovers();
}

TEST_F(UpdateInstall, TheReplacedInstallIsKeptBesideAndTheOneBeforeGoesToTheTrash) {
    std::string second = testing_support::makeZip(newVersion());
    ASSERT_FALSE(update::downloadAndInstall(feedFor(second, maker.sign(second)), where()));
    EXPECT_EQ(versionIn(update::previousFolderOf(installFolder)), "1.0");

    auto installation = where();
    // where() still describes 1.0, so the running version and build are brought into line with
    // what the first update installed.
    installation.version = "2.0";
    installation.build = "20";
    std::string third = testing_support::makeZip(testing_support::buildEntries("zoru-3.0", "3.0", "30"));
    auto feed = feedFor(third, maker.sign(third));
    // feedFor writes 2.0 into its feeds, so the offer is corrected to match the archive.
    feed.version = "3.0";
    auto failure = update::downloadAndInstall(feed, installation);
    ASSERT_FALSE(failure) << update::failureText(*failure);
    EXPECT_EQ(installedVersion(), "3.0");
    EXPECT_EQ(versionIn(update::previousFolderOf(installFolder)), "2.0");
    auto trashed = platform::files::names(installation.places.dataHome + "/Trash/files");
    // The name in the Trash isn't assumed. The single entry is taken as found and known by the
    // version inside it.
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(versionIn(installation.places.dataHome + "/Trash/files/" + trashed[0]), "1.0");
    expectNoLeftovers(true);
}

TEST_F(UpdateInstall, OnlyASignedBuildNewerThanTheRunningOneInstallsWhateverTheFeedSays) {
    // The feed offers each as "99.0"; what counts is the archive's own file.
    struct Row {
        const char* name;
        std::vector<ZipEntry> entries;
        bool installs;
    };
    // Drops the version file from an otherwise good archive, so that its absence is the one thing
    // wrong.
    auto noVersionFile = newVersion();
    noVersionFile.erase(std::remove_if(noVersionFile.begin(), noVersionFile.end(),
                                       [](const ZipEntry& e) { return e.name.ends_with("version.json"); }),
                        noVersionFile.end());
    auto unreadable = testing_support::buildEntries("zoru", "2.0", "20");
    for (auto& entry : unreadable) {
        // Bare text in place of the JSON object, so the file is there but can't be decoded.
        if (entry.name.ends_with("version.json")) entry.data = "2.0";
    }
    // The running install is 1.0 with build 10. Version 0.9 loses at once; 1.0 ties and leaves it
    // to the build, where 9 and 10 are refused and 11 installs. The installing row must stay last,
    // because the refused rows expect to find 1.0 on disk.
    const Row rows[] = {
        {"an old build", testing_support::buildEntries("zoru-0.9", "0.9", "5"), false},
        {"the running build itself", testing_support::buildEntries("zoru", "1.0", "10"), false},
        {"an older build of the same version", testing_support::buildEntries("zoru", "1.0", "9"), false},
        {"no version file", noVersionFile, false},
        {"a version file that is not one", unreadable, false},
        {"a later build of the same version", testing_support::buildEntries("zoru", "1.0", "11"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string archive = testing_support::makeZip(row.entries);
        update::Feed feed = feedFor(archive, maker.sign(archive));
        // Version 99.0 would let every row in if the feed were believed, and build 1 fits none of
        // the archives.
        feed.version = "99.0";
        feed.build = "1";
        auto failure = update::downloadAndInstall(feed, where());
        if (row.installs) {
            EXPECT_FALSE(failure) << update::failureText(*failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, FailureKind::notNewer);
        EXPECT_EQ(update::failureText(*failure),
                  "The update isn't newer than the version you have, so it wasn't installed.");
        EXPECT_EQ(installedVersion(), "1.0");
        expectNoLeftovers();
    }
}

// Only a folder named after the install with ".update-" and six characters is swept. Each of the
// others misses on one point: "notes" and "longer-name" have the wrong length, and "Xy98Zw" has
// the right shape but is a regular file.
TEST_F(UpdateInstall, CopiesACrashLeftBesideTheInstallAreSweptAndNothingElse) {
    sandbox.write("zoru.update-Ab12Cd/new/bin/ostrel-zoru", "half");
    sandbox.write("zoru.update-notes", "mine");
    sandbox.write("zoru.update-Xy98Zw", "a file of the user's");
    sandbox.mkdir("zoru.update-longer-name");
    // An install kept by an earlier update. It has to make way for 1.0, which is the one replaced
    // now.
    sandbox.write("zoru.previous/version.json", R"({"version":"0.9"})");
    std::string archive = testing_support::makeZip(newVersion());
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), where());
    ASSERT_FALSE(failure) << update::failureText(*failure);
    EXPECT_FALSE(platform::files::exists(sandbox / "zoru.update-Ab12Cd"));
    EXPECT_TRUE(platform::files::isRegularFile(sandbox / "zoru.update-notes"));
    EXPECT_TRUE(platform::files::isDirectory(sandbox / "zoru.update-longer-name"));
    EXPECT_TRUE(platform::files::isRegularFile(sandbox / "zoru.update-Xy98Zw"));
    // The install kept before is in the Trash, not deleted.
    EXPECT_EQ(versionIn(update::previousFolderOf(installFolder)), "1.0");
    auto trashed = platform::files::names(where().places.dataHome + "/Trash/files");
    ASSERT_EQ(trashed.size(), 1u);
}

// Installed with --prefix ~/.local: the prefix is full of other programs'
// data, and only the app's own folder in it may change.
TEST_F(UpdateInstall, AnUpdateUnderAHomePrefixLeavesEveryOtherProgramsDataAlone) {
    std::string home = sandbox / "home";
    std::string local = home + "/.local";
    sandbox.write("home/.local/share/Trash/files/holiday.jpg", "photo");
    sandbox.write("home/.local/share/keyrings/login.keyring", "secrets");
    sandbox.write("home/.local/share/other-app/notes.txt", "notes");
    sandbox.write("home/.local/lib/python3.11/site-packages/x.py", "x");
    // Snapshots of path and content, taken before any update, to be compared with the same folders
    // afterwards.
    auto share = testing_support::tree(local + "/share");
    auto lib = testing_support::tree(local + "/lib");
    std::string archive = testing_support::makeZip(newVersion());

    // An install that put its programs straight into ~/.local/bin.
    sandbox.write("home/.local/bin/ostrel-zoru", "#!/bin/sh\necho 1.0\n");
    sandbox.write("home/.local/bin/ostrel-git", "");
    auto flat = where();
    // For a program directly in ~/.local/bin the folder above bin is ~/.local itself. Replacing
    // that would take the data of all the other programs with it, so the update must be refused.
    flat.installFolder = update::installFolderOf(local + "/bin/ostrel-zoru");
    auto failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), flat);
    ASSERT_TRUE(failure);
    EXPECT_EQ(update::failureText(*failure), "Couldn't replace the app: its folder is shared with other programs");
    EXPECT_EQ(testing_support::tree(local + "/share"), share);
    EXPECT_EQ(testing_support::tree(local + "/lib"), lib);
    EXPECT_EQ(platform::files::readFile(local + "/bin/ostrel-zoru").valueOr(""), "#!/bin/sh\necho 1.0\n");

    // The install step's own layout: a folder of its own, linked from bin.
    ASSERT_TRUE(platform::files::removeTree(local + "/bin"));
    testing_support::writeInstall(local + "/lib/ostrel-zoru", "1.0", "10");
    sandbox.symlink("../lib/ostrel-zoru/bin/ostrel-zoru", "home/.local/bin/ostrel-zoru");
    auto own = where();
    // The link has to be resolved first: the folder above the link's own bin would be ~/.local
    // again, while the resolved path leads to lib/ostrel-zoru.
    own.installFolder = update::installFolderOf(platform::files::resolved(local + "/bin/ostrel-zoru"));
    EXPECT_EQ(own.installFolder, platform::files::resolved(local + "/lib/ostrel-zoru"));
    failure = update::downloadAndInstall(feedFor(archive, maker.sign(archive)), own);
    ASSERT_FALSE(failure) << update::failureText(*failure);
    // Read through the link, which still works because the new folder takes the same path as the
    // old one.
    EXPECT_EQ(platform::files::readFile(local + "/bin/ostrel-zoru").valueOr(""), kNewProgram);
    EXPECT_EQ(testing_support::tree(local + "/share"), share);
    auto libNow = testing_support::tree(local + "/lib");
    // Walks the old snapshot only, since lib now also holds the app and its kept copy and the two
    // maps can't be equal. A lost file reads as empty through operator[], so x.py, which has
    // content, would show as changed.
    for (const auto& [path, bytes] : lib) EXPECT_EQ(libNow[path], bytes) << path;
    EXPECT_EQ(versionIn(local + "/lib/ostrel-zoru.previous"), "1.0");
}

TEST(UpdateInstallFolder, IsTheFolderAboveBin) {
    EXPECT_EQ(update::installFolderOf("/opt/ostrel-zoru/bin/ostrel-zoru"), "/opt/ostrel-zoru");
}

// Each folder gets a whole install of the app (program, version file, a list
// naming everything in it) where it can, so only the rule of the row refuses it.
TEST(UpdateInstallFolder, OnlyAFolderTheAppOwnsAloneAndHoldingNoPlaceOfTheUsersCounts) {
    struct Row {
        const char* name;
        // Gets the places by reference because a row may move the data or config home before the
        // check.
        std::function<std::string(const TempDir&, platform::Environment&)> folder;
        // Whether the test writes a full install into the folder. It is false for system folders,
        // which the test must leave alone, and for the folder that is meant to lack its list.
        bool install;
        bool own;
    };
    // The inner lambda copies the pointer, which stays valid because the rows pass string
    // literals.
    auto at = [](const char* relative) {
        return [relative](const TempDir& dir, platform::Environment&) { return dir / relative; };
    };
    auto systemPlace = [](const char* path) {
        return [path](const TempDir&, platform::Environment&) { return std::string(path); };
    };
    const Row rows[] = {
        {"the app's own folder", at("home/.local/lib/ostrel-zoru"), true, true},
        {"an own folder inside the data home", at("home/.local/share/ostrel-zoru"), true, true},
        {"home", at("home"), true, false},
        {"the prefix ~/.local", at("home/.local"), true, false},
        {"the data home", at("home/.local/share"), true, false},
        {"the state home", at("home/.local/state"), true, false},
        {"the config home", at("home/.config"), true, false},
        {"the cache home", at("home/.cache"), true, false},
        {"a folder holding a data home set elsewhere",
         [](const TempDir& dir, platform::Environment& places) {
             // The data home becomes apps/data and the folder under test is apps. The folder is
             // thus not a place of the user's itself but contains one, which must refuse it as
             // well.
             places.dataHome = dir / "apps/data";
             return dir / "apps";
         },
         true, false},
        {"a folder holding the config home set elsewhere",
         [](const TempDir& dir, platform::Environment& places) {
             places.configHome = dir / "settings/config";
             return dir / "settings";
         },
         true, false},
        {"the root", systemPlace("/"), false, false},
        {"/usr", systemPlace("/usr"), false, false},
        {"/usr/local", systemPlace("/usr/local"), false, false},
        {"/opt", systemPlace("/opt"), false, false},
        {"a folder without its list", at("plain"), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        auto places = platform::Environment::sandboxed(dir / "home");
        for (const char* place : {".local/share", ".local/state", ".config", ".cache"}) dir.mkdir(std::string("home/") + place);
        // Must run before the check, since this call may change places.
        std::string folder = row.folder(dir, places);
        dir.mkdir("apps/data");
        dir.mkdir("settings/config");
        // The prefix test in the other branch, rfind from position 0, holds only for paths within
        // the TempDir. It keeps the test from writing to "/" or "/usr".
        if (row.install) {
            testing_support::writeInstall(folder, "1.0", "10");
        } else if (folder.rfind(dir.path(), 0) == 0) {
            dir.write("plain/bin/ostrel-zoru", "#!/bin/sh\n");
        }
        // notOwnFolder gives a value when it refuses the folder, so an empty result means the app
        // owns it alone.
        EXPECT_EQ(!update::notOwnFolder(folder, "ostrel-zoru", places), row.own);
    }
}

TEST(UpdateInstallFolder, AnythingTheListDoesNotNameMakesTheFolderShared) {
    struct Row {
        const char* name;
        // Makes one change to a complete install, so a refusal can be traced to that change.
        std::function<void(const TempDir&)> add;
        bool own;
    };
    const Row rows[] = {
        {"nothing added", [](const TempDir&) {}, true},
        {"another program in bin", [](const TempDir& dir) { dir.write("zoru/bin/python3", ""); }, false},
        {"another folder", [](const TempDir& dir) { dir.write("zoru/include/stdio.h", ""); }, false},
        {"a link", [](const TempDir& dir) { dir.symlink("/", "zoru/share"); }, false},
        {"a listed name made a link",
         [](const TempDir& dir) {
             // The name stays on the list and only its type changes, so checking names alone would
             // miss it. An ASSERT leaves just the lambda it stands in, which works because the
             // lambda returns void.
             ASSERT_EQ(::unlink((dir / "zoru/version.json").c_str()), 0);
             dir.symlink("/etc/passwd", "zoru/version.json");
         },
         false},
        {"the list gone", [](const TempDir& dir) { ASSERT_EQ(::unlink((dir / "zoru/manifest").c_str()), 0); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        testing_support::writeInstall(dir / "zoru", "1.0", "10");
        row.add(dir);
        auto places = platform::Environment::sandboxed(dir / "home");
        EXPECT_EQ(!update::notOwnFolder(dir / "zoru", "ostrel-zoru", places), row.own);
        // The same folder asked about for another program is refused in every row, even the one
        // where nothing was added.
        EXPECT_EQ(!update::notOwnFolder(dir / "zoru", "ostrel-other", places), false);
    }
    // A link to an own folder is not the folder.
    TempDir dir;
    testing_support::writeInstall(dir / "zoru", "1.0", "10");
    dir.symlink(dir / "zoru", "link");
    EXPECT_FALSE(update::notOwnFolder(dir / "zoru", "ostrel-zoru", platform::Environment::sandboxed(dir / "home")));
    // The folder behind the link was accepted just above, so it is the link itself that is
    // refused.
    EXPECT_TRUE(update::notOwnFolder(dir / "link", "ostrel-zoru", platform::Environment::sandboxed(dir / "home")));
}

TEST(UpdateArchive, RefusesNamesThatLeaveTheirFolder) {
    struct Row {
        const char* name;
        bool safe;
    };
    // Names are judged by their parts. "a..b" is an ordinary name, while a part that is exactly
    // ".." is refused even in "zoru/..", which would climb no higher than the starting folder. A
    // backslash counts as a separator too.
    const Row rows[] = {
        {"zoru/bin/ostrel-zoru", true},   {"zoru/a..b", true},         {"../x", false},
        {"zoru/../../x", false},          {"/etc/passwd", false},      {"zoru\\..\\x", false},
        {"zoru/..", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each name goes into a zip of a single entry and is read from the archive's bytes, so
        // nothing is unpacked here.
        auto failure = update::unsafeEntry(testing_support::makeZip({{row.name, "x", 0100644}}));
        EXPECT_EQ(!failure, row.safe);
        if (failure) {
            EXPECT_EQ(failure->kind, FailureKind::replace);
        }
    }
}

}  // namespace
