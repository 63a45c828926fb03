/*
 * Checks where archives can be put: which places are offered, what they are called, and whether
 * they count as leaving this computer. CloudDrives::find looks through a home for cloud drives,
 * using CloudDrives::drive to turn one folder name into a display name, path and symbol.
 * Destination::usual puts an archive folder in each drive found ahead of Documents and Desktop,
 * while forFolder judges a folder the user picked by its path. prepare then makes the folder on
 * disk. Most tests lay out folders in a fake home first, because the answers depend on what exists
 * there.
 */
#include "cleanup/Destination.h"

#include "language/L.h"
#include "platform/CloudPlaces.h"
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace files = platform::files;
using testing_support::FakeHome;
using Kind = Destination::Kind;
using Drive = CloudDrives::Drive;

namespace {

class DestinationTest : public ::testing::Test {
protected:
    // Joins text and creates nothing; a test that needs the folder has to make it through
    // home.dir().
    std::string at(const std::string& relative) const { return home.path() + "/" + relative; }
    std::string storage(const std::string& entry) const { return at("Library/CloudStorage/" + entry); }

    FakeHome home;
    L::ScopedLanguageForTesting english{false};
};

TEST_F(DestinationTest, WithoutCloudDrivesTheUsualPlacesAreDocumentsThenDesktop) {
    auto places = Destination::usual(home.path());
    // Documents gets an archive folder of its own, while Desktop is used as it is. Both are of
    // kind folder, so the symbol has to tell them apart by something other than the kind.
    std::vector<Destination> expected = {
        {"Documents", Kind::folder, at("Documents/Ostrel Zoru archives")},
        {"Desktop", Kind::folder, at("Desktop")},
    };
    EXPECT_EQ(places, expected);
    EXPECT_EQ(places[0].symbol(), "folder");
    EXPECT_EQ(places[1].symbol(), "menubar.dock.rectangle");
}

TEST_F(DestinationTest, UsualPlacesInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    auto places = Destination::usual(home.path());
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "المستندات");
    EXPECT_EQ(places[1].name, "سطح المكتب");
    // The name is now the Arabic word, so a symbol chosen by comparing with the English "Desktop"
    // alone would come out as a plain folder.
    EXPECT_EQ(places[1].symbol(), "menubar.dock.rectangle");
}

TEST_F(DestinationTest, EveryDriveGivesACloudArchiveFolderFirst) {
    home.dir().mkdir("Library/Mobile Documents/com~apple~CloudDocs");
    // When My Drive exists the archives go inside it, not beside it at the top of the account's
    // folder.
    home.dir().mkdir("Library/CloudStorage/GoogleDrive-me@example.com/My Drive");
    home.dir().mkdir("Dropbox");

    auto places = Destination::usual(home.path());
    // Three drives and the two local places make five, with the drives first.
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0], (Destination{"iCloud Drive", Kind::cloudFolder,
                                      at("Library/Mobile Documents/com~apple~CloudDocs/Ostrel Zoru archives")}));
    EXPECT_EQ(places[1], (Destination{"Google Drive", Kind::cloudFolder,
                                      storage("GoogleDrive-me@example.com/My Drive/Ostrel Zoru archives")}));
    EXPECT_EQ(places[2], (Destination{"Dropbox", Kind::cloudFolder, at("Dropbox/Ostrel Zoru archives")}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(places[i].symbol(), "icloud") << places[i].name;
        EXPECT_TRUE(places[i].leavesThisComputer());
    }
    EXPECT_EQ(places[3].name, "Documents");
    EXPECT_FALSE(places[3].leavesThisComputer());
}

TEST_F(DestinationTest, CloudStorageEntries) {
    struct Case {
        std::string entry;
        bool myDrive;
        Drive expected;  // url relative to the entry's folder
    };
    // The part before the first hyphen names the service. What follows is kept for OneDrive and
    // Dropbox, later hyphens included, so OneDrive-Acme-Corp gives "OneDrive Acme-Corp"; the word
    // Personal is dropped in either case. For Google Drive, Box and an unknown service the rest is
    // left out. Leading hyphens are skipped, and an entry of nothing but hyphens keeps its own
    // text as the name.
    const Case cases[] = {
        {"OneDrive-Personal", false, {"OneDrive", "", "cloud.fill"}},
        {"OneDrive-personal", false, {"OneDrive", "", "cloud.fill"}},
        {"OneDrive-Work", false, {"OneDrive Work", "", "cloud.fill"}},
        {"OneDrive-", false, {"OneDrive", "", "cloud.fill"}},
        {"OneDrive-Acme-Corp", false, {"OneDrive Acme-Corp", "", "cloud.fill"}},
        {"GoogleDrive-me@example.com", true, {"Google Drive", "/My Drive", "cloud.fill"}},
        {"GoogleDrive-me@example.com", false, {"Google Drive", "", "cloud.fill"}},
        {"Dropbox", false, {"Dropbox", "", "shippingbox.fill"}},
        {"Dropbox-Team", false, {"Dropbox Team", "", "shippingbox.fill"}},
        {"-Dropbox-Team", false, {"Dropbox Team", "", "shippingbox.fill"}},
        {"dropbox-Personal", false, {"Dropbox", "", "shippingbox.fill"}},
        {"Box-Box", false, {"Box", "", "shippingbox.fill"}},
        {"Example-Main", false, {"Example", "", "cloud.fill"}},
        {"---", false, {"---", "", "cloud.fill"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case: the Google entry appears twice, and the second time My Drive
        // must not be there.
        testing_support::TempDir dir;
        const std::string url = dir.mkdir(c.entry);
        if (c.myDrive) dir.mkdir(c.entry + "/My Drive");
        auto drive = CloudDrives::drive(c.entry, url);
        ASSERT_TRUE(drive.has_value()) << c.entry;
        Drive expected = c.expected;
        // The table cannot know the temporary path, so the expected url is completed here.
        expected.url = url + expected.url;
        EXPECT_EQ(*drive, expected) << c.entry;
    }
}

TEST_F(DestinationTest, FindsDrivesInOrderAndSkipsHiddenEntries) {
    // Made in an order the sort must undo.
    for (const char* entry : {"dropbox-z", "OneDrive-Work", ".hidden", "Box-Box", "Example-Main", "Dropbox-Team"})
        home.dir().mkdir(std::string("Library/CloudStorage/") + entry);
    home.dir().mkdir("Library/Mobile Documents/com~apple~CloudDocs");
    home.dir().mkdir("Dropbox");
    home.dir().mkdir("OneDrive");

    std::vector<std::string> names;
    for (const auto& d : CloudDrives::find(home.path())) names.push_back(d.name);
    // iCloud Drive leads, then the CloudStorage entries in byte order, where capitals sort before
    // small letters and dropbox-z therefore comes last. The folders directly in the home follow.
    // The plain Dropbox is kept because "Dropbox Team" and "Dropbox z" are different names.
    EXPECT_EQ(names, (std::vector<std::string>{"iCloud Drive", "Box", "Dropbox Team", "Example", "OneDrive Work",
                                               "Dropbox z", "Dropbox", "OneDrive"}));
    EXPECT_EQ(CloudDrives::find(home.path()).back(), (Drive{"OneDrive", at("OneDrive"), "cloud.fill"}));
}

TEST_F(DestinationTest, AHomeDriveIsSkippedWhenItsNameIsTaken) {
    home.dir().mkdir("Library/CloudStorage/Dropbox");
    home.dir().mkdir("Dropbox");
    home.dir().mkdir("Google Drive");
    auto drives = CloudDrives::find(home.path());
    // Both Dropbox folders would show the same name, so the CloudStorage one stands and the one in
    // the home is left out. Google Drive has no rival and stays.
    std::vector<Drive> expected = {{"Dropbox", storage("Dropbox"), "shippingbox.fill"},
                                   {"Google Drive", at("Google Drive"), "cloud.fill"}};
    EXPECT_EQ(drives, expected);
}

TEST_F(DestinationTest, AHomeDriveThatIsALinkCountsAndALinkToNothingDoesNot) {
    testing_support::TempDir elsewhere;
    // The link is followed to see whether a folder is really there, so a drive moved elsewhere is
    // found and a dangling link is not.
    home.dir().symlink(elsewhere.path(), "Dropbox");
    home.dir().symlink(home.path() + "/missing", "OneDrive");
    auto drives = CloudDrives::find(home.path());
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].name, "Dropbox");
}

TEST_F(DestinationTest, AChosenFolderIsACloudFolderOnlyInsideAFileProviderDrive) {
    struct Case {
        std::string folder;
        Kind kind;
    };
    // The test makes none of these folders, so the path decides. The match has to end at a
    // separator, which rules out CloudStorageX, and has to go below CloudStorage or Mobile
    // Documents, not stop at them. The home's own Dropbox is a plain folder here, although usual()
    // offers it as a cloud folder.
    const Case cases[] = {
        {"Library/CloudStorage/OneDrive-Work/Backups", Kind::cloudFolder},
        {"Library/CloudStorage/OneDrive-Work", Kind::cloudFolder},
        {"Library/CloudStorage", Kind::folder},
        {"Library/CloudStorageX/a", Kind::folder},
        {"Library/Mobile Documents/com~apple~CloudDocs/x", Kind::cloudFolder},
        {"Library/Mobile Documents", Kind::folder},
        {"Dropbox/archives", Kind::folder},
        {"Documents/x", Kind::folder},
        {"Library/CloudStorage/../CloudStorage/Box/x", Kind::cloudFolder},
    };
    for (const auto& c : cases) {
        auto d = Destination::forFolder(at(c.folder));
        EXPECT_EQ(d.kind, c.kind) << c.folder;
        EXPECT_EQ(d.leavesThisComputer(), c.kind == Kind::cloudFolder) << c.folder;
        // The .. in the last case is resolved to find the kind, but the folder is handed back as
        // it was spelled.
        EXPECT_EQ(d.folder, at(c.folder));
    }
    EXPECT_EQ(Destination::forFolder(at("Dropbox/archives")).name, "archives");
    EXPECT_EQ(Destination::forFolder(at("x"), std::string("Desktop")).symbol(), "menubar.dock.rectangle");
    // The cloud kind is looked at before the name, so a folder called Desktop inside a drive still
    // shows the cloud.
    EXPECT_EQ(Destination::forFolder(at("Library/CloudStorage/Box/Desktop"), std::string("Desktop")).symbol(),
              "icloud");
}

TEST_F(DestinationTest, PrepareMakesTheFolderWithItsParents) {
    Destination d{"x", Kind::folder, at("a/b/c")};
    auto made = d.prepare();
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(*made, at("a/b/c"));
    EXPECT_TRUE(files::isDirectory(at("a/b/c")));
    EXPECT_TRUE(d.prepare().ok()) << "an existing folder is fine";

    home.dir().write("file", "x");
    // A regular file stands where a parent folder is needed, so prepare has to return an error.
    EXPECT_FALSE((Destination{"x", Kind::folder, at("file/sub")}.prepare().ok()));
}

TEST(CloudPlaces, MacPlacesAndTheirCounterpartsHere) {
    namespace cloud = platform::cloudplaces;
    struct Case {
        std::string_view place;
        std::string expected;
        bool counterpart;
    };
    // /h is just a prefix, as locate builds the path from text. An unknown name is placed directly
    // under the home. The three drives that live as plain folders in the home have a counterpart,
    // and the places under Library have none.
    const Case cases[] = {
        {cloud::iCloudDrive, "/h/Library/Mobile Documents/com~apple~CloudDocs", false},
        {cloud::mobileDocuments, "/h/Library/Mobile Documents", false},
        {cloud::cloudStorage, "/h/Library/CloudStorage", false},
        {cloud::dropbox, "/h/Dropbox", true},
        {cloud::googleDrive, "/h/Google Drive", true},
        {cloud::oneDrive, "/h/OneDrive", true},
        {"Elsewhere", "/h/Elsewhere", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::locate(c.place, "/h"), c.expected) << c.place;
        EXPECT_EQ(cloud::hasCounterpart(c.place), c.counterpart) << c.place;
    }
}

}  // namespace
