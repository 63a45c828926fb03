// Listing the repositories through the App's installations, page by page,
// reading one repository and the account, against the loopback emulator.

#include "GitHubFixture.h"

using nlohmann::json;

namespace {

// The name is what follows the slash. Without a slash, find gives npos, and adding 1 wraps to 0,
// so the whole text is used. The three fields that GitHub::repo insists on are present, so an
// entry counts unless a test removes one.
json repoEntry(const std::string& fullName) {
    const std::string name = fullName.substr(fullName.find('/') + 1);
    return {{"full_name", fullName}, {"name", name}, {"html_url", "https://github.com/" + fullName},
            {"clone_url", "https://github.com/" + fullName + ".git"}};
}

// Numbers are padded to four digits so that order by name is also order by number: r0002 comes
// before r0010. That holds for the 1,050 entries used here, up to r1049.
json many(const std::string& owner, int count, int from = 0) {
    json out = json::array();
    for (int i = from; i < from + count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%04d", i);
        out.push_back(repoEntry(owner + "/" + name));
    }
    return out;
}

std::vector<std::string> names(const std::vector<GitHub::Repo>& repos) {
    std::vector<std::string> out;
    for (const auto& r : repos) out.push_back(r.fullName);
    return out;
}

}  // namespace

// An account with the App installed nowhere is a success with an empty list, not an error. No
// repository page is asked for, since there is no installation to ask about.
TEST_F(GitHubTest, NoInstallationsGiveAnEmptyListAfterOneRequest) {
    signIn();
    auto none = client.repositories();
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(github.requests().size(), 1u);
    EXPECT_EQ(github.requests()[0].path, "/user/installations?per_page=100");

    // An answer that lacks the installations list altogether is read as none.
    github.setAnswer("/user/installations", {{"total_count", 0}});
    auto missing = client.repositories();
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
}

TEST_F(GitHubTest, PagesAreReadWhileFullAndAtMostTenPerInstallation) {
    signIn();
    struct Row {
        const char* name;
        int entries;
        int wantPages;
    };
    // A page of 100 may have more behind it, so another is asked; a shorter page ends the reading.
    // 250 is read as 100, 100 and 50. Exactly 100 costs one extra, empty page, and 1,050 stops
    // after ten pages with the last 50 entries left out.
    const Row rows[] = {{"99 entries: one page", 99, 1}, {"exactly 100: a second page is asked", 100, 2},
                        {"250: three pages", 250, 3}, {"1,050: the tenth page is the last asked", 1050, 10}};
    long long id = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has an emulator of its own, so requests from earlier rows don't enter its page
        // count. It takes the same token as the shared one, because the client sends the token
        // that signIn stored.
        testing_support::GitHubEmulator own(github.token());
        own.addInstallation(++id, many("o", row.entries));
        // Only the second address, the one for the API, points at the row's emulator; the sign-in
        // address plays no part in a listing.
        auto listed = at(github.address(), own.address()).repositories();
        ASSERT_TRUE(listed) << listed.error().message;
        EXPECT_EQ(listed->size(), std::size_t(std::min(row.entries, 1000)));
        int pages = 0;
        for (const auto& r : own.requests()) {
            // The request for the installations themselves is not a page of repositories and is
            // left out of the count.
            if (r.path.find("/repositories?") == std::string::npos) continue;
            ++pages;
            // The running count doubles as the expected page number, which proves that pages are
            // asked in order from 1 with no gap or repeat.
            EXPECT_EQ(r.path, "/user/installations/" + std::to_string(id) + "/repositories?per_page=100&page=" + std::to_string(pages));
        }
        EXPECT_EQ(pages, row.wantPages);
    }
}

TEST_F(GitHubTest, SkippedEntriesStillCountTowardsAFullPage) {
    signIn();
    json page = many("o", 100);
    // Every third entry from 0 to 99 loses its page address, 34 in all, and can't be read as a
    // repository. Counting only the 66 readable ones would make the first page look short, and the
    // last entry on page two would never be found.
    for (int i = 0; i < 100; i += 3) page[std::size_t(i)].erase("html_url");
    json all = page;
    all.push_back(repoEntry("o/zz-last"));
    github.addInstallation(7, all);
    auto listed = client.repositories();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 100u - 34u + 1u);
    EXPECT_EQ(listed->back().fullName, "o/zz-last");
}

TEST_F(GitHubTest, InstallationsAreMergedOnceEachSortedWithoutRegardToCase) {
    signIn();
    // Compared with case, Owner/Beta would come before owner/alpha, as capitals sort first. The
    // expected order has it last, so case must be ignored in sorting.
    json first = json::array({repoEntry("Owner/Beta"), repoEntry("owner/alpha")});
    first[0]["private"] = true;
    json second = json::array({repoEntry("Other/x"), repoEntry("Owner/Beta")});
    // Only the numeric ids 1 and 2 count. Were the text "1" taken as a number, installation 1
    // would be asked twice, which the request counts below would show.
    github.setAnswer("/user/installations",
                     {{"installations", json::array({{{"id", "1"}}, {{"id", 1}}, {{"id", 2}}, 5, {{"app_slug", "x"}}})}});
    github.addInstallation(1, first);
    github.addInstallation(2, second);
    auto listed = client.repositories();
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"Other/x", "owner/alpha", "Owner/Beta"}));
    EXPECT_TRUE(listed->back().isPrivate);  // the fields of the first seen
    EXPECT_EQ(seen("/user/installations/1/"), 1);
    EXPECT_EQ(seen("/user/installations/2/"), 1);
}

// The three repositories already read from installation 1 are dropped with the failure, so a
// partial list can't pass for a whole one. A 502 says nothing about the token, so the sign-in
// stays.
TEST_F(GitHubTest, AFailingPageFailsTheWholeListing) {
    signIn();
    github.addInstallation(1, many("a", 3));
    github.addInstallation(2, many("b", 3));
    github.failPath("/user/installations/2/repositories", 502);
    auto listed = client.repositories();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "GitHub answered 502.");
    EXPECT_TRUE(client.isConnected());
}

TEST_F(GitHubTest, ARepositoryIsReadWithItsDefaultsAndRefusedWithoutItsIdentity) {
    // The ssh clone address is taken as given and not rewritten to match the https page.
    const json full = {{"full_name", "o/n"}, {"name", "n"}, {"html_url", "https://github.com/o/n"}, {"clone_url", "git@github.com:o/n.git"},
                       {"private", true}, {"archived", true}, {"fork", true}, {"default_branch", "trunk"},
                       {"pushed_at", "2024-01-31T09:00:00Z"}, {"size", 2048}};
    auto read = GitHub::repo(full);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cloneURL, "git@github.com:o/n.git");
    EXPECT_TRUE(read->isPrivate && read->isArchived && read->isFork);
    EXPECT_EQ(read->defaultBranch, "trunk");
    EXPECT_EQ(read->pushedAt, platform::parseISO8601("2024-01-31T09:00:00Z"));
    EXPECT_EQ(read->sizeKB, 2048);

    // A field of the wrong type is treated as if it were absent, not as a reason to refuse the
    // repository. The clone address is then built from the page address with .git added.
    const json bare = {{"full_name", "o/n"}, {"name", "n"}, {"html_url", "https://github.com/o/n"}, {"size", true},
                       {"private", "yes"}, {"default_branch", 3}, {"pushed_at", "last week"}};
    auto defaults = GitHub::repo(bare);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->cloneURL, "https://github.com/o/n.git");
    EXPECT_EQ(defaults->defaultBranch, "main");
    EXPECT_EQ(defaults->sizeKB, 0);
    EXPECT_FALSE(defaults->isPrivate);
    EXPECT_FALSE(defaults->pushedAt);

    // These three fields have no default. Each is tried both missing and as a number, on a fresh
    // copy, so one key's damage doesn't hide another's.
    for (const char* key : {"full_name", "name", "html_url"}) {
        SCOPED_TRACE(key);
        json missing = full;
        missing.erase(key);
        EXPECT_FALSE(GitHub::repo(missing));
        missing[key] = 1;
        EXPECT_FALSE(GitHub::repo(missing));
    }
    json badPage = full;
    // A string is not enough for the page address: it has to parse as one as well.
    badPage["html_url"] = "not an address";
    EXPECT_FALSE(GitHub::repo(badPage));
}

TEST_F(GitHubTest, TheAccountIsReadWithOrWithoutItsPlan) {
    signIn();
    github.setAnswer("/user", {{"login", "octo"}, {"plan", {{"name", "PRO"}}}});
    auto pro = client.account();
    ASSERT_TRUE(pro);
    EXPECT_EQ(*pro, (GitHub::Account{"octo", std::string("PRO")}));
    // The plan name is stored as it came but matched without regard to case, so PRO still gets its
    // price.
    EXPECT_EQ(pro->planWords(), std::string("Pro plan · $") + GitHub::proPrice + " a month");

    struct Row {
        const char* name;
        std::string body;
        std::optional<GitHub::Account> want;
    };
    // Only the login is required. A plan that is missing or has no name leaves the plan unknown,
    // and planWords then says so instead of assuming the free one.
    const Row rows[] = {
        {"a plan without a name", R"({"login":"o","plan":{"space":1}})", GitHub::Account{"o", std::nullopt}},
        {"no plan", R"({"login":"o"})", GitHub::Account{"o", std::nullopt}},
        {"no login", R"({"plan":{"name":"free"}})", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GitHub::readAccount(row.body), row.want);
    }
    EXPECT_EQ((GitHub::Account{"o", std::nullopt}.planWords()), "GitHub keeps your plan private from apps");
    EXPECT_EQ((GitHub::Account{"o", std::string("business")}.planWords()), "Business plan");

    // With the API address out of reach the account is simply absent, so callers see no difference
    // from an unreadable answer.
    EXPECT_FALSE(at(github.address(), deadAddress).account());
}

TEST_F(GitHubTest, JsonNumbersAreOnlyNumbers) {
    // Fractions are cut towards zero, so -2.5 gives -2 and not -3. A value such as 1e300 is held
    // to the largest 64-bit number, because converting it directly would be undefined. Text and
    // booleans are refused, though nlohmann would convert a boolean if asked.
    const json values = {{"int", 7}, {"cut", 7.9}, {"negative", -2.5}, {"text", "7"}, {"truth", true}, {"huge", 1e300}};
    EXPECT_EQ(GitHub::number(GitHub::member(&values, "int")), 7);
    EXPECT_EQ(GitHub::number(GitHub::member(&values, "cut")), 7);
    EXPECT_EQ(GitHub::number(GitHub::member(&values, "negative")), -2);
    EXPECT_FALSE(GitHub::number(GitHub::member(&values, "text")));
    EXPECT_FALSE(GitHub::number(GitHub::member(&values, "truth")));
    EXPECT_FALSE(GitHub::number(GitHub::member(&values, "missing")));
    EXPECT_EQ(GitHub::number(GitHub::member(&values, "huge")), std::numeric_limits<std::int64_t>::max());
    // Entries that aren't objects are dropped one by one, leaving two of the four, while a body
    // that isn't an array gives an empty list.
    EXPECT_EQ(GitHub::list(R"([{"a":1},2,"x",{"b":2}])").size(), 2u);
    EXPECT_TRUE(GitHub::list(R"({"a":1})").empty());
}

// An answer is held whole before it is read: one longer than any GitHub gives
// is cut off at the limit and read as no answer, its length declared or not.
TEST_F(GitHubTest, AnAnswerPastTheLimitIsLeftUnread) {
    signIn();
    for (const auto& row : testing_support::answersAround(platform::github::maxAnswerBytes)) {
        SCOPED_TRACE(row.name);
        github.answerNextLong("/user", row.answer);
        auto answer = client.get("/user");
        if (row.taken) {
            ASSERT_TRUE(answer.ok()) << answer.error().message;
            // The full size is compared so that an answer cut short can't pass as one that was
            // accepted.
            EXPECT_EQ(answer->size(), row.answer.bytes);
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error().message,
                      "GitHub's answer was longer than any answer it gives, so it was left unread. Try again in a moment.");
        }
    }
    EXPECT_EQ(kept("token"), github.token()) << "a long answer signs nobody out";
}
