// The GitHub rows' load without a window: which repositories are kept, their
// details in listing order, and loads that a newer one has overtaken.

#include "ui/window/state/GitHubList.h"

#include "language/L.h"
#include "projects/GitCheck.h"
#include "testing/GitHubEmulator.h"
#include "testing/GitHubSignIn.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

using nlohmann::json;

namespace {

// Padding to three digits makes string order follow number order (r009 before r010), which the
// listing test relies on when it compares names with a less-than.
std::string nameOf(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "r%03d", i);
    return name;
}

json entry(int i) {
    const std::string full = "o/" + nameOf(i);
    return {{"full_name", full}, {"name", nameOf(i)}, {"html_url", "https://github.com/" + full}};
}

// The remote goes through GitCheck::displayRemote, and the report has to exist before its remote
// is set, as git is an optional. The path only has to differ from one project to the next.
Project clone(const std::string& remote) {
    Project p;
    p.url = "/home/u/" + remote;
    p.git = GitReport{};
    p.git->remote = GitCheck::displayRemote(remote);
    return p;
}

class GitHubListTest : public ::testing::Test {
protected:
    // Must stay declared before secrets and client: members are built in this order, and both take
    // the emulator's token or address.
    testing_support::GitHubEmulator github;
    std::shared_ptr<platform::SecretStore> secrets = testing_support::gitHubSignIn(github.token());
    GitHub::Client client{secrets, {github.address(), github.address()}};
    // The client holds the same store, so a change here shows in its next load without building a
    // new client. No token means the entry is removed, not saved empty.
    void signIn(std::optional<std::string> token) {
        if (token) (void)secrets->save(GitHub::service(), "token", *token);
        else (void)secrets->remove(GitHub::service(), "token");
    }
    // Counts requests whose path begins with the prefix. The trailing slash matters:
    // "/user/installations" also counts the listing itself, "/user/installations/" only what lies
    // below it.
    int seen(const std::string& prefix) const {
        int n = 0;
        for (const auto& r : github.requests()) n += r.path.rfind(prefix, 0) == 0;
        return n;
    }
};

// Of 75 names, 11 are cloned and 64 remain, so the limit of sixty cuts off r071 to r074.
TEST_F(GitHubListTest, KeepsTheFirstSixtyNotClonedHereInListingOrder) {
    std::vector<GitHub::Repo> listed;
    for (int i = 0; i < 75; ++i) listed.push_back(*GitHub::repo(entry(i)));
    std::vector<Project> projects;
    // The clones use the ssh form and a capital O while the listing has https and a small o, so
    // matching has to see past both.
    for (int i = 0; i < 75; i += 7) projects.push_back(clone("git@github.com:O/" + nameOf(i) + ".git"));  // 11 of them
    projects.push_back(clone("https://github.com/someone-else/" + nameOf(1) + ".git"));  // a fork is not a clone
    const auto kept = GitHubList::notHere(listed, projects);
    ASSERT_EQ(kept.size(), 60u);
    // r000 is cloned, so r001 comes first. It would be missing if the fork above were matched by
    // name alone.
    EXPECT_EQ(kept.front().name, nameOf(1));
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1].name, kept[i].name);
    for (const auto& r : kept) EXPECT_FALSE(GitHub::isCloned(r, projects)) << r.fullName;
    EXPECT_EQ(kept.back().name, nameOf(69));  // 70 names up to r069, 10 of them cloned
}

// Pull requests of r000, r001 and r002 are held back 300, 200 and 100 ms, so they finish in
// reverse. Each repository has its own second branch (b0, b1 and so on), which shows that details
// landed on the right row and not just that names are sorted.
TEST_F(GitHubListTest, DetailsKeepTheListingOrderHoweverTheyFinish) {
    json all = json::array();
    for (int i = 0; i < 12; ++i) {
        all.push_back(entry(i));
        github.setRepo("o/" + nameOf(i), json::object(), json::array({{{"name", "main"}}, {{"name", "b" + std::to_string(i)}}}));
    }
    // The first ones answer last.
    for (int i = 0; i < 3; ++i) github.delayPath("/repos/o/" + nameOf(i) + "/pulls", std::chrono::milliseconds(300 - 100 * i));
    github.addInstallation(1, all);
    GitHubList::Loads loads;
    const auto answer = GitHubList::load(client, {}, loads, loads.start());
    ASSERT_TRUE(answer.connected);
    ASSERT_TRUE(answer.repos);
    ASSERT_EQ(answer.repos->size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const auto& r = (*answer.repos)[std::size_t(i)];
        EXPECT_EQ(r.name, nameOf(i));
        ASSERT_EQ(r.branches.size(), 2u);
        EXPECT_EQ(r.branches[1].name, "b" + std::to_string(i));
    }
}

TEST_F(GitHubListTest, ALoadOvertakenWhileListingAsksForNoDetails) {
    github.addInstallation(1, json::array({entry(1), entry(2)}));
    github.delayPath("/user/installations", std::chrono::milliseconds(400));
    GitHubList::Loads loads;
    // Taken before the thread exists, so the start made there is certain to be the newer one.
    const auto first = loads.start();
    // Starts the newer load after about 100 ms, well inside the 400 ms for which the listing is
    // held back. The first load then finds itself overtaken once the listing arrives.
    std::thread newer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loads.start();
    });
    const auto answer = GitHubList::load(client, {}, loads, first);
    newer.join();
    EXPECT_FALSE(answer.repos);
    EXPECT_FALSE(loads.isCurrent(first));
    EXPECT_EQ(seen("/repos/"), 0);
}

// The window asks its loads to stop when it closes: a listing GitHub holds
// back is given up once the stop is asked, and the answer keeps the rows as
// they are instead of filling them.
TEST_F(GitHubListTest, AStoppedLoadEndsItsRequestAndBringsNoRows) {
    github.addInstallation(1, json::array({entry(1), entry(2)}));
    github.delayPath("/user/installations", std::chrono::seconds(4));
    GitHubList::Loads loads;
    std::stop_source source;
    // Waits until the listing request has reached the emulator, so the stop hits a request in
    // progress and not a load that hasn't begun.
    std::thread stopper([&] {
        while (seen("/user/installations") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        source.request_stop();
    });
    const auto answer = GitHubList::load(client, {}, loads, loads.start(), source.get_token());
    stopper.join();
    // A stop is not a sign-out: the account still reads as connected, and only the missing rows
    // tell the window to leave its list alone.
    EXPECT_TRUE(answer.connected);
    EXPECT_FALSE(answer.repos);
    EXPECT_EQ(seen("/user/installations/"), 0);
    EXPECT_EQ(seen("/repos/"), 0);
}

TEST_F(GitHubListTest, SignedOutOrRefusedTheListEmpties) {
    signIn(std::nullopt);
    GitHubList::Loads loads;
    auto answer = GitHubList::load(client, {}, loads, loads.start());
    EXPECT_FALSE(answer.connected);
    // Without a token the load ends before anything is sent.
    EXPECT_TRUE(github.requests().empty());

    signIn("gho_revoked");
    answer = GitHubList::load(client, {}, loads, loads.start());
    EXPECT_FALSE(answer.connected);  // the 401 signed the app out
    EXPECT_FALSE(answer.repos);

    // The refusal above removed the sign-in, so a good token has to be saved again before the 503
    // can be tested on its own.
    signIn(github.token());
    github.failPath("/user/installations", 503);
    answer = GitHubList::load(client, {}, loads, loads.start());
    EXPECT_TRUE(answer.connected);
    EXPECT_FALSE(answer.repos);  // a failed listing keeps the rows as they are
}

// The title counts the repositories chosen, the detail those not on this computer, and zero has a
// sentence of its own.
TEST(GitHubChosen, TheDialogCountsWhatWasChosenAndWhatIsNotHere) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(GitHubList::chosenTitle(1), "1 repository connected");
        EXPECT_EQ(GitHubList::chosenTitle(3), "3 repositories connected");
        EXPECT_EQ(GitHubList::chosenDetail(0), "Read-only. They're all on this computer already, so they're checked with your projects.");
        EXPECT_EQ(GitHubList::chosenDetail(1), "Read-only. 1 isn't on this computer, so it's now under On GitHub.");
        EXPECT_EQ(GitHubList::chosenDetail(2), "Read-only. 2 aren't on this computer, so they're now under On GitHub.");
    }
    L::ScopedLanguageForTesting arabic(true);
    // Arabic has a dual form, so two is told by the noun alone, without a digit.
    EXPECT_EQ(GitHubList::chosenTitle(2), "تم ربط مستودعان");
    EXPECT_EQ(GitHubList::chosenDetail(12), "للقراءة فقط. ما ليس منها على هذا الحاسوب (١٢) تجده الآن ضمن «على GitHub».");
}

}  // namespace
