/*
 * Takes the update controller from a check through the offer, download and signature check to the
 * installed files and the restart. A local site serves the feed and archive, a throwaway key signs
 * them, and the installation is a small folder in a sandbox. Alerts and restarts go to recording
 * functions, so nothing is shown or started. Checks run in the background, so the tests wait for a
 * signal or a recorded restart before they look at the disk.
 */
#include "app/UpdateController.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "platform/Digest.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "testing/ScratchMount.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using testing_support::ZipEntry;

// Holds an installed version 1.0 and a controller that trusts the key made for this test.
class Updates : public ::testing::Test {
protected:
    testing_support::TempDir sandbox{"oz-update-gui-"};
    // Points temporary files into the sandbox, so the tests can tell whether an update left
    // anything behind there.
    testing_support::ScopedTmpdir tmp{sandbox.mkdir("tmp")};
    platform::Defaults defaults{"com.ostrel.zoru", sandbox.mkdir("defaults")};
    testing_support::SigningKey maker;
    testing_support::UpdateSite site;
    L::ScopedLanguageForTesting english{false};
    std::vector<std::string> alerts;
    std::vector<std::string> relaunched;
    std::unique_ptr<UpdateController> controller;

    // A test may change this, but it takes effect only when makeController() runs again.
    std::string installFolder = sandbox / "zoru";

    void SetUp() override {
        testing_support::writeInstall(installFolder, "1.0", "10");
        // The feed address is in the store before the controller is made and before a check can
        // run.
        ASSERT_TRUE(defaults.set(update::feedOverrideKey, site.feedAddress()));
        makeController();
    }

    void makeController() {
        update::Installation where;
        where.installFolder = installFolder;
        where.makerKey = maker.publicKey();
        where.places = platform::Environment::sandboxed(sandbox / "home");
        controller = std::make_unique<UpdateController>(defaults, update::AppVersion{"Ostrel Zoru", "1.0", "10"},
                                                        where);
        // The user answers "Update Now" to every offer.
        controller->showAlert = [this](const update::Alert& alert) {
            // The same 0 also answers the failure and up-to-date alerts, so no alert holds a test
            // up.
            alerts.push_back(alert.title + " | " + alert.text);
            return 0;
        };
        // Records which program would be started in place of starting it.
        controller->relaunch = [this](const std::string& executable, const std::vector<std::string>&) {
            relaunched.push_back(executable);
        };
    }

    // The digest is worked out from the archive as served, so it matches even for an altered one.
    // What then has to give the alteration away is the signature.
    void offer(const std::string& archive, const std::string& signature) {
        site.setFeed({{"version", "2.0"},
                      {"url", site.putArchive("/zoru-2.0.zip", archive)},
                      {"sha256", platform::sha256Hex(archive)},
                      {"signature", signature}});
    }

    // Reads the version from disk, so it tells what is really installed; "missing" stands for a
    // file that cannot be read or decoded.
    std::string installedVersion() {
        auto text = platform::files::readFile(installFolder + "/version.json");
        auto version = text ? update::decodeVersionFile(*text) : std::nullopt;
        return version ? version->version : "missing";
    }
};

std::string newVersion() { return testing_support::makeZip(testing_support::buildEntries("zoru-2.0", "2.0", "20")); }

TEST_F(Updates, AnAcceptedSignedUpdateIsInstalledAndTheNewProgramStarted) {
    std::string archive = newVersion();
    offer(archive, maker.sign(archive));
    controller->check(true);
    // The restart comes after the files are in place, so once it is recorded the installed version
    // can be read.
    QTRY_COMPARE_WITH_TIMEOUT(relaunched.size(), std::size_t{1}, 10000);
    EXPECT_EQ(relaunched[0], sandbox / "zoru/bin/ostrel-zoru");
    EXPECT_EQ(installedVersion(), "2.0");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Ostrel Zoru 2.0 is ready | A newer version is available. You have 1.0.");
    EXPECT_TRUE(platform::files::names(sandbox / "tmp").empty());
}

TEST_F(Updates, ATamperedUpdateIsRefusedAndTheRunningVersionStays) {
    std::string archive = newVersion();
    // Signed before the change below, so the signature belongs to the untouched bytes.
    std::string signature = maker.sign(archive);
    // Skips the 12 letters of "version.json" and turns the next "2.0" into "9.0". The length stays
    // the same, and the text must be stored uncompressed for the search to find it.
    archive[archive.find("2.0", archive.find("version.json") + 12)] = '9';
    offer(archive, signature);
    // Set up before the check starts, so an early signal is not missed.
    QSignalSpy failed(controller.get(), &UpdateController::installFailed);
    controller->check(true);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    EXPECT_EQ(failed[0][0].toString(),
              QStringLiteral("The update isn't signed by Ostrel, so it wasn't installed."));
    EXPECT_EQ(alerts.back(), "The update didn't install | The update isn't signed by Ostrel, so it wasn't installed.");
    EXPECT_TRUE(relaunched.empty());
    EXPECT_EQ(installedVersion(), "1.0");
    EXPECT_TRUE(platform::files::names(sandbox / "tmp").empty());
    // The next check works normally.
    site.setFeed({{"version", "1.0"}, {"sha256", "ab"}});
    // A fresh spy on a second check shows that the failed install does not block later ones.
    QSignalSpy ended(controller.get(), &UpdateController::checkEnded);
    controller->check(true);
    QTRY_COMPARE(ended.size(), 1);
    EXPECT_EQ(alerts.back(), "You're up to date | Ostrel Zoru 1.0 is the latest version.");
}

// Installed where this user cannot change the app's folder (here a read-only
// file system, which even root cannot write): the offer says how to get the
// new version, and nothing is downloaded.
TEST_F(Updates, WhereTheAppCannotReplaceItselfTheOfferSaysHowToInstallAndDownloadsNothing) {
    std::string shared = sandbox.mkdir("shared");
    // A local variable, so it is destroyed before the fixture's sandbox, which holds its folder.
    testing_support::ScratchMount mount(shared, "4m");
    // Mounting needs rights a test run may lack, so the test is skipped then, with the reason
    // given.
    if (!mount.mounted()) GTEST_SKIP() << mount.refused();
    installFolder = shared + "/zoru";
    testing_support::writeInstall(installFolder, "1.0", "10");
    // The installation was written above, while the file system still took writes.
    ASSERT_EQ(::mount(nullptr, shared.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << errno;
    // The controller from SetUp was made for the old folder, so a new one is needed.
    makeController();
    std::string archive = newVersion();
    offer(archive, maker.sign(archive));
    QSignalSpy ended(controller.get(), &UpdateController::checkEnded);
    controller->check(true);
    QTRY_COMPARE(ended.size(), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "Ostrel Zoru 2.0 is available | You have 1.0. This copy can't update itself: you can't change its "
              "folder (the disk is read-only). Download the new version from https://ostrel.com and install it "
              "the way you installed this one.");
    // The archive was on offer with a valid signature, yet the feed is the only thing fetched.
    EXPECT_EQ(site.requested(), std::vector<std::string>{"/updates/zoru.json"});
    EXPECT_EQ(controller->progressWindow(), nullptr);
    EXPECT_TRUE(relaunched.empty());
    EXPECT_EQ(installedVersion(), "1.0");
}

}  // namespace
