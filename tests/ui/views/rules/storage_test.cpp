/*
 * Checks how storage figures are gathered and how they become cards. The first group builds a
 * temporary home on disk, runs StorageFacts::local over it and compares the totals. The second
 * group skips the disk: it fills a StorageFacts by hand, changes one fact at a time and asks
 * StoragePlan::cards for a new list. Cards are found by position, so adding a drive or Docker
 * moves those after it. English is in force in both fixtures, and Arabic is switched on inside
 * single tests.
 */
#include "ui/views/rules/StorageFacts.h"
#include "ui/views/rules/StoragePlan.h"

#include "cleanup/Journal.h"
#include "language/L.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using testing_support::FakeHome;

// Members are constructed in the order written, so the home exists before the trash object does.
class StorageFactsTest : public ::testing::Test {
protected:
    FakeHome home;
    L::ScopedLanguageForTesting en{false};
    SystemTrash desktop;
};

TEST_F(StorageFactsTest, MeasuresAFixtureHome) {
    // A Dropbox drive with an archive in its archives folder, a OneDrive without one.
    home.dir().write("Dropbox/Ostrel Zoru archives/app.zip", std::string(3000, 'z'));
    home.dir().mkdir("OneDrive");
    // Colima's disk: a sparse 60 MB image holding 8 KB counts what it takes, not what it claims.
    const std::string disk = home.dir().mkdir(".colima/_lima/_disks/colima") + "/diffdisk";
    testing_support::sparseFile(disk, 60'000'000);
    {
        // "r+" writes over the start of the file and keeps its length. Opening with "w" would cut
        // it to nothing, and the 60 MB claim this test relies on would be gone.
        std::FILE* f = std::fopen(disk.c_str(), "r+");
        ASSERT_NE(f, nullptr);
        std::string data(8192, 'd');
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    // One journalled folder still in the Trash, one put back by Undo.
    auto kept = Journal::trash(desktop, {{home.dir().mkdir("p/node_modules"), 700}}, "Free up");
    // Both results are checked before going on, since undo dereferences the second one.
    ASSERT_TRUE(kept.ok());
    auto undone = Journal::trash(desktop, {{home.dir().mkdir("q/node_modules"), 900}}, "Free up");
    ASSERT_TRUE(undone.ok());
    Journal::undo(*undone, desktop);

    // The sums are easy to trace: 1000 + 500 = 1500 for the projects and 50 + 7 = 57 for their Git
    // history.
    std::vector<Project> projects{{.url = "/a", .size = 1000, .gitSize = 50}, {.url = "/b", .size = 500, .gitSize = 7}};
    auto f = StorageFacts::local(projects, home.path(), desktop, {100'000, 40'000}, true);

    EXPECT_EQ(f.diskTotal, 100'000);
    EXPECT_EQ(f.diskFree, 40'000);
    // Just the 700 bytes of the first folder count. The 900 went back with Undo, although they had
    // passed through the journal too.
    EXPECT_EQ(f.inTrash, 700);
    EXPECT_EQ(f.projects, 1500);
    EXPECT_EQ(f.gitHistory, 57);
    ASSERT_EQ(f.drives.size(), 2u);
    EXPECT_EQ(f.drives[0].drive.name, "Dropbox");
    EXPECT_EQ(f.drives[0].archives, 3000);
    EXPECT_EQ(f.drives[1].archives, 0);  // listed even without an archives folder
    // A range, because the file system decides how many blocks the 8192 bytes take. The upper
    // bound is far below the claimed 60 MB, so using the file's length instead would fail.
    EXPECT_GE(f.docker, 8192);
    EXPECT_LT(f.docker, 1'000'000);
    EXPECT_TRUE(f.vaultInstalled);
    // The local measurement leaves the GitHub facts and the unused Docker space at their defaults.
    EXPECT_FALSE(f.gitHub.has_value());
    EXPECT_EQ(f.gitHubRepos, 0);
    EXPECT_EQ(f.dockerUnused, 0);
}

TEST_F(StorageFactsTest, AnEmptyHomeHasNothing) {
    auto f = StorageFacts::local({}, home.path(), desktop, {}, false);
    // Comparing the whole struct also catches a field that picks up a value when nothing is there.
    EXPECT_EQ(f, StorageFacts{});
}

// This reads the real machine, so it can check relations between the numbers but not exact sizes.
TEST(StartupDisk, ReadsTheRootVolume) {
    auto d = StorageFacts::startupDisk();
    EXPECT_GT(d.total, 0);
    EXPECT_LE(d.free, d.total);
}

std::vector<std::string> titles(const std::vector<StoragePlan::Card>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(c.title);
    return out;
}

class StoragePlanTest : public ::testing::Test {
protected:
    // Returns a fresh copy for each test to alter. 500 GB with 200 GB free leaves 300 GB used, and
    // there is no drive, Docker, account or vault until a test adds one.
    StorageFacts facts() const {
        StorageFacts f;
        f.diskTotal = 500'000'000'000;
        f.diskFree = 200'000'000'000;
        f.projects = 40'000'000'000;
        f.gitHistory = 3'000'000'000;
        return f;
    }
    L::ScopedLanguageForTesting en{false};
};

TEST_F(StoragePlanTest, CardsComeInPageOrderWithADriveAndDockerWhenThereAreSome) {
    auto f = facts();
    EXPECT_EQ(titles(StoragePlan::cards(f, false)), (std::vector<std::string>{"This computer", "GitHub", "Ostrel Vault"}));
    // An empty drive still gets its card, between GitHub and the vault.
    f.drives.push_back({{"Dropbox", "/h/Dropbox", ""}, 0});
    EXPECT_EQ(titles(StoragePlan::cards(f, false)), (std::vector<std::string>{"This computer", "GitHub", "Dropbox", "Ostrel Vault"}));
    // A single byte is enough for a Docker card, which follows the drives.
    f.docker = 1;
    EXPECT_EQ(titles(StoragePlan::cards(f, false))[3], "Docker");
}

TEST_F(StoragePlanTest, ThisComputerShowsTheTrashOnlyWhenSomethingIsThere) {
    auto f = facts();
    auto mac = StoragePlan::cards(f, false)[0];
    EXPECT_FALSE(mac.warning);
    EXPECT_TRUE(mac.buttons.empty());
    EXPECT_EQ(mac.big, "200 GB free");
    EXPECT_EQ(mac.small, "of 500 GB");
    // The legend leaves out empty parts and puts up to three in a row. Three parts fill one row;
    // the Trash makes four, which gives rows of three and one.
    auto legend = StoragePlan::legend(mac.bar);
    ASSERT_EQ(legend.size(), 1u);  // code, everything else, free
    EXPECT_EQ(legend[0].size(), 3u);
    f.inTrash = 2'000'000;
    // A card is a snapshot of the facts, so it has to be built again after each change.
    mac = StoragePlan::cards(f, false)[0];
    EXPECT_EQ(*mac.warning, "2 MB Ostrel Zoru moved is still in the Trash, so Undo works. It becomes free space when you empty the Trash.");
    ASSERT_EQ(mac.buttons.size(), 1u);
    EXPECT_EQ(mac.buttons[0].action, "openTrash");
    legend = StoragePlan::legend(mac.bar);  // four parts: three over one
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[1].size(), 1u);
    EXPECT_EQ(StoragePlan::legendText(legend[0][0]), "Your code · 40.00 GB");
}

// Free space beside the parts it is compared with: two decimals on one
// item and one on the next read as two precisions; every item keeps both.
TEST_F(StoragePlanTest, ALegendShowsEverySizeToOnePrecision) {
    struct Row {
        const char* name;
        std::int64_t bytes;
        const char* shown;
    };
    // From gigabytes up there are two decimals, below that at most one. The unit is chosen after
    // rounding: 999,950,000 bytes would round to 1000.0 MB and so becomes 1.00 GB, while
    // 999,940,000 stays at 999.9 MB. The largest 64-bit count checks the top of the range.
    for (const Row& row : {Row{"gigabytes with two decimals", 172'480'000'000, "172.48 GB"},
                           Row{"gigabytes with one", 73'200'000'000, "73.20 GB"},
                           Row{"whole gigabytes", 40'000'000'000, "40.00 GB"},
                           Row{"megabytes rounding into gigabytes", 999'950'000, "1.00 GB"},
                           Row{"gigabytes rounding into terabytes", 999'999'000'000, "1.00 TB"},
                           Row{"terabytes", 1'250'000'000'000, "1.25 TB"},
                           Row{"megabytes as they are", 1'230'000, "1.2 MB"},
                           Row{"just below a gigabyte", 999'940'000, "999.9 MB"},
                           Row{"the largest count", std::numeric_limits<std::int64_t>::max(), "9.22 EB"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StoragePlan::legendText({"Free", row.bytes, Ink::accent}), std::string("Free · ") + row.shown);
    }
    // In Arabic, with its own digits and decimal separator.
    L::ScopedLanguageForTesting arabic(true);
    // The separator comes from the language code, so this test fixes the digits and decimals but
    // not the separator.
    EXPECT_EQ(StoragePlan::legendText({"متاح", 73'200'000'000, Ink::accent}),
              "متاح" + L::separator() + "٧٣٫٢٠ غيغابايت");
    EXPECT_EQ(StoragePlan::legendText({"متاح", 40'000'000'000, Ink::accent}),
              "متاح" + L::separator() + "٤٠٫٠٠ غيغابايت");
    EXPECT_EQ(StoragePlan::legendText({"متاح", 6'140'000'000, Ink::accent}),
              "متاح" + L::separator() + "٦٫١٤ غيغابايت");
}

TEST_F(StoragePlanTest, NoEverythingElseWhenTheKnownPartsExceedTheUsedSpace) {
    auto f = facts();
    // Code and Docker make 310 GB, but 500 - 200 = 300 GB is used. The remainder would be -10 GB,
    // so it is held at 0, and the legend must then leave that part out.
    f.projects = 290'000'000'000;
    f.docker = 20'000'000'000;
    auto bar = StoragePlan::cards(f, false)[0].bar;
    EXPECT_EQ(bar[3].bytes, 0);
    for (const auto& row : StoragePlan::legend(bar))
        for (const auto& s : row) EXPECT_NE(s.name, "Everything else");
}

TEST_F(StoragePlanTest, GitHubCardFollowsTheAccount) {
    auto f = facts();
    auto card = StoragePlan::cards(f, false)[1];
    EXPECT_EQ(card.status, "Not connected");
    EXPECT_EQ(card.big, "—");
    ASSERT_EQ(card.buttons.size(), 1u);
    EXPECT_EQ(card.buttons[0].action, "connectGitHub");
    f.gitHub = GitHub::Account{"octo", std::string("free")};
    // One repository checks the singular in English, and later the Arabic form that uses a word
    // instead of a digit.
    f.gitHubRepos = 1;
    card = StoragePlan::cards(f, false)[1];
    EXPECT_EQ(card.status, "Connected as @octo");
    EXPECT_EQ(card.big, "1 repository");
    EXPECT_EQ(card.small, "");
    EXPECT_EQ(card.cost, "Free plan · $0");
    EXPECT_TRUE(card.buttons.empty());
    // With an account but no known plan, the card offers to open billing in place of naming the
    // plan.
    f.gitHub->plan.reset();
    f.gitHubSize = 5'000'000;
    card = StoragePlan::cards(f, false)[1];
    EXPECT_EQ(card.small, "5 MB on GitHub");
    ASSERT_EQ(card.buttons.size(), 1u);
    EXPECT_EQ(card.buttons[0].action, "openBilling");
    L::ScopedLanguageForTesting ar(true);
    f.gitHubRepos = 1;
    EXPECT_EQ(StoragePlan::cards(f, false)[1].big, "مستودع واحد");
}

TEST_F(StoragePlanTest, DockerOffersToClearFromAHundredMillionBytes) {
    auto f = facts();
    f.docker = 8'000'000'000;
    // One byte below the limit already reads "100 MB" after rounding, yet gets no button. The
    // limit is tested on the bytes, not on the shown text.
    f.dockerUnused = 99'999'999;
    auto card = StoragePlan::cards(f, false)[2];
    EXPECT_EQ(card.cost, "100 MB it doesn't use");
    EXPECT_TRUE(card.buttons.empty());
    f.dockerUnused = 100'000'000;
    card = StoragePlan::cards(f, false)[2];
    ASSERT_EQ(card.buttons.size(), 1u);
    EXPECT_EQ(card.buttons[0].title, "Clear 100 MB…");
    f.dockerUnused = 0;
    EXPECT_EQ(StoragePlan::cards(f, false)[2].cost, "Free");
}

TEST_F(StoragePlanTest, DrivesAndTheVaultSayWhereTheyStand) {
    auto f = facts();
    // The drives take positions 2 and 3. iCloud Drive has its own plan wording, while another
    // drive lends its name to the text. Zero bytes of archives read "No archives yet".
    f.drives = {{{"iCloud Drive", "/i", ""}, 0}, {{"Dropbox", "/d", ""}, 4'000'000}};
    auto cards = StoragePlan::cards(f, false);
    EXPECT_EQ(cards[2].cost, "Your iCloud+ plan");
    EXPECT_EQ(cards[2].big, "No archives yet");
    EXPECT_EQ(cards[3].cost, "Your Dropbox plan");
    EXPECT_EQ(cards[3].big, "4 MB");
    EXPECT_EQ(cards[3].small, "of Ostrel Zoru archives");
    EXPECT_EQ(cards.back().status, "Not on this computer");
    EXPECT_TRUE(cards.back().highlight);
    EXPECT_EQ(cards.back().compare.size(), 5u);
    f.vaultInstalled = true;
    // Installed and connected are separate: the fact says the vault is on this computer, and the
    // second argument to cards says whether it is connected.
    EXPECT_EQ(StoragePlan::cards(f, false).back().status, "On this computer, not connected yet");
    EXPECT_EQ(StoragePlan::cards(f, true).back().status, "Connected");
    EXPECT_EQ(StoragePlan::cards(f, true).back().cost, "For 3 GB of Git history");
    EXPECT_EQ(cards[1].accessibility(), "GitHub. Not connected. —. Connect to see your plan and repositories.");
}

TEST_F(StoragePlanTest, NamesOnTheCardsKeepTheirDigitsInArabic) {
    auto f = facts();
    f.gitHub = GitHub::Account{"ann2", std::string("pro_2024")};
    f.drives = {{{"Dropbox 2", "/d", ""}, 0}};
    struct Row {
        const char* name;
        // Takes the cards as an argument because they are built twice for each row, once in each
        // language.
        std::function<std::string(const std::vector<StoragePlan::Card>&)> field;
        std::string english;
        std::string arabic;  // as read, without the direction marks
        std::string isolated;
    };
    const std::vector<Row> rows{
        {"account", [](const auto& cards) { return cards[1].status; }, "Connected as @ann2", "متصل باسم @ann2", "@ann2"},
        {"plan", [](const auto& cards) { return cards[1].cost; }, "Pro 2024 plan", "خطة Pro 2024", "Pro 2024"},
        {"drive", [](const auto& cards) { return cards[2].cost; }, "Your Dropbox 2 plan", "خطة Dropbox 2 الخاصة بك", "Dropbox 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.field(StoragePlan::cards(f, false)), row.english);
        // Lives for one pass of the loop, so the next row's English check runs in English again.
        L::ScopedLanguageForTesting ar(true);
        const std::string arabic = row.field(StoragePlan::cards(f, false));
        EXPECT_EQ(L::plain(arabic), row.arabic);
        EXPECT_NE(arabic.find("\u2068" + row.isolated + "\u2069"), std::string::npos) << arabic;
    }
}

}  // namespace
