/*
 * Feeds link strings to shell::openLink and compares the calls it makes on a recording target with
 * an expected list, so order, extra calls and missing calls all count. The answers openLink needs
 * come from callbacks in ShellServices, here tied to a small account check, an in-memory vault
 * destination or a fixed reply. Two further tests call signedInText and parseLink directly,
 * without a target.
 */
#include "app/shell/AppLink.h"

#include "language/L.h"
#include "vault/VaultConnection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class RecordingTarget final : public shell::LinkTarget {
public:
    Log log;
    void showMainWindow() override { log.push_back("window"); }
    void vaultConnected() override { log.push_back("vaultConnected"); }
    void startScan() override { log.push_back("scan"); }
    void backUpUnpushed() override { log.push_back("backUp"); }
    void openSettings() override { log.push_back("settings"); }
    // The prefix carries overSettings into the log, so a toast shown in the wrong place fails the
    // comparison even when its text is right.
    void toast(const std::string& text, bool overSettings) override {
        log.push_back(std::string(overSettings ? "toast over settings: " : "toast: ") + text);
    }
};

// The account's sign-in check as its Part has it: the app's scheme, host
// "signed-in", a state this process issued and has not used, a token.
struct Account {
    // States still open to a reply. handle() erases the one it matches, so "s1" works once per
    // Account.
    std::set<std::string> issued{"s1"};
    // Stays nullopt until a reply is accepted, then holds the address, or "" if the link had none.
    std::optional<std::string> email;
    bool handle(std::string_view url) {
        auto link = shell::parseLink(url);
        if (!link || link->scheme != "ostrel-code" || link->host != "signed-in") return false;
        auto state = link->item("state");
        auto token = link->item("token");
        // The order matters: erase returns 0 for an unknown state and so refuses the reply, and it
        // runs before the token is looked at. A reply with "s1" but no token is refused and still
        // uses up "s1".
        if (!state || !issued.erase(*state) || !token || token->empty()) return false;
        email = link->item("email").value_or("");
        return true;
    }
};

// An empty expected list means the link is dropped without even showing the window.
struct Row {
    const char* name;
    const char* url;
    Log expected;
};

TEST(AppLink, EachFormDoesWhatItShould) {
    L::ScopedLanguageForTesting english(false);
    const std::vector<Row> rows = {
        {"scan request", "ostrel-code://check", {"window", "scan"}},
        {"scan request with a path and query", "ostrel-code://check/x?y=1", {"window", "scan"}},
        {"back-up request", "ostrel-code://backup", {"window", "backUp"}},
        {"host in capitals is not a request", "ostrel-code://CHECK", {"window"}},
        {"scheme in capitals is not a request", "OSTREL-CODE://check", {"window"}},
        {"another scheme is not a request", "ostrel-bar://check", {"window"}},
        {"no host", "ostrel-code:check", {"window"}},
        {"empty host", "ostrel-code:///check", {"window"}},
        {"another host", "ostrel-code://settings", {"window"}},
        {"not a URL: blanks", "ostrel code://check", {}},
        {"not a URL: no scheme", "//check", {}},
        {"not a URL: empty", "", {}},
        {"sign-in, quiet", "ostrel-code://signed-in?state=s1&token=t&email=a%40b.c&quiet=1",
         {"toast: Signed in as a@b.c"}},
        {"sign-in, not quiet", "ostrel-code://signed-in?state=s1&token=t&email=a@b.c",
         {"settings", "toast over settings: Signed in as a@b.c"}},
        {"sign-in, quiet other than 1", "ostrel-code://signed-in?state=s1&token=t&quiet=yes",
         {"settings", "toast over settings: Signed in as "}},
        {"sign-in with an unknown state", "ostrel-code://signed-in?state=zz&token=t", {}},
        {"sign-in without a token", "ostrel-code://signed-in?state=s1", {}},
        {"grant with no pending request", "ostrel-code://vault?grant=abc", {"window"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, because an accepted sign-in spends "s1" and the next sign-in row
        // would then be refused.
        Account account;
        // No request is started on it, so handle() turns the grant row down and openLink falls
        // back to showing the window.
        VaultDestination destination("zoru", "ostrel-code", std::make_shared<MemoryGrantStore>());
        shell::ShellServices services;
        services.handleVaultReply = [&](std::string_view url) { return destination.handle(url); };
        services.handleSignInReply = [&](std::string_view url, auto) { return account.handle(url); };
        services.accountEmail = [&] { return account.email; };
        RecordingTarget target;
        shell::openLink(row.url, services, target, platform::TimePoint{});
        EXPECT_EQ(target.log, row.expected);
    }
}

TEST(AppLink, ASignInReplyIsAcceptedOnceAndThenIgnoredCompletely) {
    L::ScopedLanguageForTesting english(false);
    Account account;
    shell::ShellServices services;
    services.handleSignInReply = [&](std::string_view url, auto) { return account.handle(url); };
    services.accountEmail = [&] { return account.email; };
    RecordingTarget target;
    const char* url = "ostrel-code://signed-in?state=s1&token=t&quiet=1";
    shell::openLink(url, services, target, platform::TimePoint{});
    // By now "s1" has been erased, so handle() returns false and the log must not grow, not even
    // by a "window".
    shell::openLink(url, services, target, platform::TimePoint{});
    EXPECT_EQ(target.log, (Log{"toast: Signed in as "}));
}

TEST(AppLink, WithoutAnAccountServiceASignInReplyDoesNothing) {
    // No callbacks are set, so openLink has to cope with an empty sign-in handler.
    shell::ShellServices none;
    RecordingTarget target;
    shell::openLink("ostrel-code://signed-in?state=s1&token=t", none, target, platform::TimePoint{});
    EXPECT_TRUE(target.log.empty());
}

TEST(AppLink, AnAcceptedGrantTellsTheWindowAndNothingElse) {
    shell::ShellServices services;
    // Accepts any reply, which leads to vaultConnected in place of the plain "window" of a refused
    // grant.
    services.handleVaultReply = [](std::string_view) { return true; };
    RecordingTarget target;
    shell::openLink("ostrel-code://vault?grant=x", services, target, platform::TimePoint{});
    EXPECT_EQ(target.log, (Log{"vaultConnected"}));
}

TEST(AppLink, SignedInToastNamesTheAccountInBothLanguages) {
    {
        // The inner block ends this language setting before the Arabic one begins.
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(shell::signedInText(std::nullopt), "Signed in as your Ostrel Account");
        EXPECT_EQ(shell::signedInText("ann@example.com"), "Signed in as ann@example.com");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(shell::signedInText(std::nullopt), "تم تسجيل الدخول باسم حسابك في Ostrel");
    // U+2068 and U+2069 isolate the address, so its left-to-right text does not reorder the
    // right-to-left sentence around it.
    EXPECT_EQ(shell::signedInText("a1@b.c"), "تم تسجيل الدخول باسم \u2068a1@b.c\u2069");
}

TEST(AppLink, ParsesQueryItemsDecodedAndHostWithoutPortOrUser) {
    // One link covers several rules: "u@" and ":80" drop out of the host, "%2B" decodes to "+",
    // "x" without "=" gives "" and not nullopt, and the first "grant" wins over the second.
    auto link = shell::parseLink("ostrel-code://u@vault:80/p?grant=a%2Bb&x&grant=second#frag");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->scheme, "ostrel-code");
    EXPECT_EQ(link->host, "vault");
    EXPECT_EQ(link->item("grant"), "a+b");
    EXPECT_EQ(link->item("x"), "");
    EXPECT_EQ(link->item("missing"), std::nullopt);
}

}  // namespace
