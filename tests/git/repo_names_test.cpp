// Repository names and addresses built from outside input: a remote, a
// repository record, a setting. What passes is exactly an owner/name on the
// configured host; anything else gives nothing.

#include "git/GitHubNames.h"

#include <gtest/gtest.h>

namespace {

// An empty expected value means the remote has to be refused.
struct RemoteCase {
    const char* label;
    const char* remote;
    std::optional<std::string> expected;
};

TEST(GitHubNames, ARemoteNamesARepositoryOnlyOnTheExactHost) {
    // Two rules meet in these rows. The host is compared whole, ignoring case, so neither a longer
    // host ending in github.com nor one beginning with it passes. After the host come exactly two
    // parts, less one trailing slash and one ".git": "o/a.git.git" gives "o/a.git", not "o/a".
    const RemoteCase cases[] = {
        {"display form", "github.com/northwind/storefront-web", "northwind/storefront-web"},
        {"https with .git", "https://github.com/northwind/site.git", "northwind/site"},
        {"scp form", "git@github.com:northwind/site.git", "northwind/site"},
        {"ssh with user", "ssh://git@github.com/northwind/site", "northwind/site"},
        {"host in other case", "GitHub.com/northwind/site", "northwind/site"},
        {"dots in the name stay whole", "github.com/o/site.github.io", "o/site.github.io"},
        {"only the last .git goes", "github.com/o/a.git.git", "o/a.git"},
        {"trailing slash", "https://github.com/o/n/", "o/n"},
        {"look-alike host", "evilgithub.com/o/n", std::nullopt},
        {"host as a subdomain", "github.com.evil.example/o/n", std::nullopt},
        {"host as a pattern", "githubXcom/o/n", std::nullopt},
        {"host in the path", "example.com/github.com/o/n", std::nullopt},
        {"an option for a name", "github.com/o/--upload-pack=x", std::nullopt},
        {"a name starting with a hyphen", "github.com/-o/n", std::nullopt},
        {"spaces", "github.com/o/n m", std::nullopt},
        {"a deeper path", "github.com/o/n/tree/main", std::nullopt},
        {"dot-dot", "github.com/o/..", std::nullopt},
        {"no name", "github.com/o", std::nullopt},
        {"a local path", "/srv/git/site.git", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Comparing optionals makes a refused row stricter: a wrong name fails it just as an
        // accepted one does.
        EXPECT_EQ(GitHubNames::fromRemote(c.remote, "github.com"), c.expected);
    }
}

TEST(GitHubNames, PagesAreHttpsOnTheConfiguredOriginOnly) {
    EXPECT_EQ(GitHubNames::page("https://github.com", "o/n", "/settings#danger-zone"),
              "https://github.com/o/n/settings#danger-zone");
    // The origin is a setting, so another https host works as well. Without a third argument the
    // page address ends at the name.
    EXPECT_EQ(GitHubNames::page("https://ghe.example", "o/n"), "https://ghe.example/o/n");
    // The origin must be a bare https scheme and host: a user part or a path after the host gives
    // nothing.
    EXPECT_FALSE(GitHubNames::page("http://github.com", "o/n"));
    EXPECT_FALSE(GitHubNames::page("https://user@github.com", "o/n"));
    EXPECT_FALSE(GitHubNames::page("https://github.com/extra", "o/n"));
    EXPECT_FALSE(GitHubNames::page("javascript:alert(1)//", "o/n"));
    // The name is checked again here, so a caller can't reach another page through extra path
    // parts or a query.
    EXPECT_FALSE(GitHubNames::page("https://github.com", "o/n/../../x"));
    EXPECT_FALSE(GitHubNames::page("https://github.com", "o/n?x=1"));
}

TEST(GitHubNames, ACloneAddressIsCheckedBeforeItGoesIntoACommand) {
    const char* web = "https://github.com";
    // An accepted address comes back as written, with or without ".git", whereas fromRemote drops
    // the suffix.
    EXPECT_EQ(GitHubNames::cloneAddress("https://github.com/o/n.git", web), "https://github.com/o/n.git");
    EXPECT_EQ(GitHubNames::cloneAddress("https://github.com/o/n", web), "https://github.com/o/n");
    // Each entry breaks one rule: shell text after the address, a user part, plain http, a
    // different host, a query, a third path part, an option, or no text at all.
    const char* refused[] = {
        "https://github.com/o/n.git; rm -rf ~",
        "https://github.com/o/n.git$(id)",
        "https://token@github.com/o/n.git",
        "http://github.com/o/n.git",
        "https://github.com.evil.example/o/n.git",
        "https://evil.example/o/n.git",
        "https://github.com/o/n.git?x",
        "https://github.com/o/n/extra.git",
        "--upload-pack=x",
        "",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(GitHubNames::cloneAddress(address, web));
    }
}

TEST(GitHubNames, FullNames) {
    EXPECT_TRUE(GitHubNames::isFullName("northwind/storefront-web"));
    EXPECT_TRUE(GitHubNames::isFullName("a/b_c.d"));
    EXPECT_FALSE(GitHubNames::isFullName("northwind"));
    EXPECT_FALSE(GitHubNames::isFullName("o/n/x"));
    // A hyphen may stand inside an owner but not at its end.
    EXPECT_FALSE(GitHubNames::isFullName("o-/n"));
    EXPECT_FALSE(GitHubNames::isFullName("o/."));
    // Forty characters is one more than GitHub allows for an owner.
    EXPECT_FALSE(GitHubNames::isFullName(std::string(40, 'a') + "/n"));
    // Letters outside ASCII are refused, even where a locale would count them as letters.
    EXPECT_FALSE(GitHubNames::isFullName("ö/n"));
}

}  // namespace
