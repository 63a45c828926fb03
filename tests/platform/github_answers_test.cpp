#include "platform/GitHubAnswers.h"
#include "platform/Http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace github = platform::github;
using github::Json;

// A page of `size` elements named "<page>-<i>", with a non-object every
// tenth place; wrapped under "repositories" when `wrapped`.
Json pageOf(int page, int size, bool wrapped) {
    Json items = Json::array();
    for (int i = 0; i < size; ++i) {
        if (i % 10 == 9) items.push_back(i);
        else items.push_back({{"full_name", std::to_string(page) + "-" + std::to_string(i)}});
    }
    return wrapped ? Json{{"repositories", items}} : items;
}

// Pages are asked while full (every element counts, objects or not) and at
// most ten; only objects are taken; a failure ends the listing with itself,
// after what came before it was taken; an answer of another shape is the end.
TEST(GitHubPages, AreReadWhileFullAndAtMostTenTakingOnlyObjects) {
    struct Row {
        const char* name;
        const char* key;
        std::vector<int> sizes;  // of pages 1, 2, ...; past the end: a failure
        int failAt;              // the page that fails; 0: none
        bool oddShape;           // page 2 is of another shape than asked
        int wantAsked;
        std::size_t wantTaken;
        bool wantOk;
    };
    const std::vector<Row> rows{
        {"a short first page is the last", "repositories", {99}, 0, false, 1, 90, true},
        {"a full page with non-objects asks for the next", "repositories", {100, 3}, 0, false, 2, 93, true},
        {"a bare array", nullptr, {100, 0}, 0, false, 2, 90, true},
        {"never past ten pages", nullptr, std::vector<int>(12, 100), 0, false, 10, 900, true},
        {"a failing page ends it with its failure", "repositories", {100, 100, 100}, 3, false, 3, 180, false},
        {"an answer of another shape ends it quietly", "repositories", {100, 100}, 0, true, 2, 90, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        std::vector<std::string> taken;
        auto fetch = [&](int number) -> platform::Result<Json> {
            EXPECT_EQ(number, ++asked);
            if (number == row.failAt) return platform::fail("page " + std::to_string(number) + " failed");
            if (row.oddShape && number == 2) return Json{{"message", "Not Found"}};
            return pageOf(number, row.sizes.at(std::size_t(number - 1)), row.key != nullptr);
        };
        auto read = github::readPages(fetch, row.key, [&](const Json& entry) {
            taken.push_back(entry.at("full_name").get<std::string>());
        });
        EXPECT_EQ(read.ok(), row.wantOk);
        if (!row.wantOk) {
            EXPECT_EQ(read.error().message, "page " + std::to_string(row.failAt) + " failed");
        }
        EXPECT_EQ(asked, row.wantAsked);
        EXPECT_EQ(taken.size(), row.wantTaken);
        if (!taken.empty()) {
            EXPECT_EQ(taken.front(), "1-0");
        }
    }
}

// Where a token may go: only to the host it is meant for, over https, or
// between addresses on this computer (where the test servers are).
TEST(GitHubAddresses, ATokenGoesOnlyToTheSameHost) {
    struct Row {
        const char* url;
        const char* base;
        bool same;
    };
    const Row rows[] = {
        {"https://github.com/ana/web.git", "https://github.com", true},
        {"https://GitHub.com:443/ana/web.git", "https://github.com", true},
        {"http://github.com/ana/web.git", "https://github.com", false},
        {"https://github.com.evil.example/x.git", "https://github.com", false},
        {"https://evil.example/github.com/x.git", "https://github.com", false},
        {"https://token@github.com/x.git", "https://github.com", false},
        {"https://x:y@github.com/x.git", "https://github.com", false},
        {"file:///srv/x.git", "https://github.com", false},
        {"/srv/x.git", "https://github.com", false},
        {"ext::sh -c id", "https://github.com", false},
        {"http://127.0.0.1:8123/x.git", "http://127.0.0.1:9000", true},
        {"http://127.0.0.1:8123/x.git", "https://github.com", false},
        {"https://github.com/x.git", "http://127.0.0.1:9000", false},
        {"", "https://github.com", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(platform::http::sameHost(row.url, row.base), row.same);
    }
    EXPECT_EQ(platform::http::origin("https://GitHub.com/ana/web.git"), "https://github.com");
    EXPECT_EQ(platform::http::origin("http://127.0.0.1:8123/x.git"), "http://127.0.0.1:8123");
}

// Clients make folders of a repository's name.
TEST(GitHubRepoEntries, ANameThatIsNoFolderNameIsNoEntry) {
    for (const char* name : {"", ".", "..", "a/b", "../x", "a\\b", "a\nb", "a\x7f"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(github::repoEntry({{"full_name", std::string("ana/") + name}, {"name", name}}));
    }
    for (const char* name : {"web", ".github", "a..b", "café"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(github::repoEntry({{"full_name", std::string("ana/") + name}, {"name", name}}));
    }
}

}  // namespace
