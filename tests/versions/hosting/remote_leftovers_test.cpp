// What a stopped push leaves in the vault and the temporary folder, and what
// the helper says to a connection whose key opens nothing.
#include "HostingFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using hosting_test::RemoteHelper;
using ::testing::HasSubstr;
using ::testing::Not;

bool workFolderLeft(const std::string& folder) {
    for (const auto& name : platform::files::names(folder))
        if (name.rfind("ostrel-git-", 0) == 0) return true;
    return false;
}

TEST_F(RemoteHelper, CtrlCDuringAPushLeavesNoBundleNorEmptyRepositoryAndTheNextPushCompletesIt) {
    ASSERT_EQ(0, sh("git init -q -b main app").status);
    commitIn("app", "a.txt", "one");
    service.git().stallUploads(true);
    // Ctrl+C goes to git and its helper together: the job's process group.
    auto ran = sh("cd app && git remote add origin ostrel://app; set -m; "
                  "git push origin main 2>../push.txt & p=$!; "
                  "for i in $(seq 1 400); do grep -q 'ostrel: Sending' ../push.txt && break; sleep 0.05; done; "
                  "kill -INT -- -$p; wait $p; echo status=$?");
    service.git().stallUploads(false);
    EXPECT_THAT(ran.out, HasSubstr("status=130"));
    EXPECT_THAT(platform::files::readFile(temp.path() + "/push.txt").valueOr(""), HasSubstr("ostrel: Sending"));
    // git does not wait for its helper: give the helper its moment to end.
    for (int i = 0; i < 100 && workFolderLeft(temp.path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(workFolderLeft(temp.path()));
    // The repository the push had just made holds nothing: it waits in the
    // Trash rather than stand in the vault as an empty one.
    auto left = vault().repositories(true);
    ASSERT_TRUE(left);
    ASSERT_EQ(1u, left->size());
    EXPECT_TRUE((*left)[0].trashed) << "an empty repository was left in the vault";
    EXPECT_EQ(0u, changesOf("app"));
    EXPECT_THAT(platform::files::readFile(temp.path() + "/push.txt").valueOr(""),
                HasSubstr("ostrel: Stopped. Nothing more was sent."));

    // The next push takes it back out of the Trash and makes it whole.
    auto again = sh("cd app && git push -q origin main");
    ASSERT_EQ(0, again.status) << again.err;
    auto all = vault().repositories(true);
    ASSERT_TRUE(all);
    ASSERT_EQ(1u, all->size());
    EXPECT_EQ("app", (*all)[0].name);
    EXPECT_FALSE((*all)[0].trashed);
    EXPECT_EQ(1u, changesOf("app"));
}

TEST_F(RemoteHelper, APushToAVaultThatStopsAnsweringSaysSoOnceWhileItStillWaits) {
    ASSERT_EQ(0, sh("git init -q -b main app").status);
    commitIn("app", "a.txt", "one");
    service.git().stallUploads(true);
    auto pushed = sh("cd app && git remote add origin ostrel://app && OSTREL_GIT_WAIT=4 git push origin main");
    service.git().stallUploads(false);
    EXPECT_NE(0, pushed.status);
    const std::string notice = "ostrel: Ostrel Vault isn't answering; still trying\u2026\n";
    const auto told = pushed.err.find(notice);
    ASSERT_NE(std::string::npos, told) << pushed.err;
    EXPECT_EQ(std::string::npos, pushed.err.find(notice, told + 1)) << pushed.err;
    // The failure follows, as before.
    EXPECT_NE(std::string::npos, pushed.err.find("The upload didn't finish (Operation timed out", told))
        << pushed.err;
}

TEST_F(RemoteHelper, AConnectionWithAnotherKeyNeverAdvisesMakingWhatExists) {
    ASSERT_EQ(0, sh("git init -q -b main app").status);
    commitIn("app", "a.txt", "one");
    ASSERT_EQ(0, sh("cd app && git remote add origin ostrel://app && git push -q origin main").status);

    // Connected again, with a key that opens nothing of this vault.
    const nlohmann::json other{{"space", "git"},
                               {"server", service.baseURL()},
                               {"token", hosting_test::kToken},
                               {"key", VaultCrypto::base64Encode(VaultCrypto::SymmetricKey::random().view())},
                               {"email", "ana@example.com"},
                               {"grant", "g-1"}};
    ASSERT_TRUE(platform::files::writeAtomically(grantFile, other.dump(), 0600));
    const std::string count =
        "ostrel: 1 repository in your Vault can't be opened with this connection: connect again with: "
        "git-remote-ostrel connect";

    auto fetched = sh("cd app && git fetch origin");
    EXPECT_NE(0, fetched.status);
    EXPECT_THAT(fetched.err, HasSubstr(count));
    EXPECT_THAT(fetched.err, Not(HasSubstr("Make it by pushing")));

    commitIn("app", "b.txt", "two");
    auto pushed = sh("cd app && git push origin main");
    EXPECT_NE(0, pushed.status);
    EXPECT_THAT(pushed.err, HasSubstr(count));
    EXPECT_EQ(1u, service.git().repositories().size()) << "a second repository of the same name was made";

    auto listed = sh("git-remote-ostrel list");
    EXPECT_EQ(0, listed.status);
    EXPECT_EQ("", listed.out);
    EXPECT_THAT(listed.err, HasSubstr(count));
}

}  // namespace
