/*
 * Checks sign-in, token lookup, the address override and repository listing of the GitHub client
 * against an emulator. A Harness owns the emulator and the recorders, and its seams give the
 * client callbacks that write into them. A test scripts the emulator's answers, calls the client,
 * then reads back the requests, waits, printed lines and opened pages. Answers must be set before
 * the call, and the Harness must outlive the seams made from it. The last test checks the
 * emulator's own paging, which the listing tests build on.
 */
#include "versions/hosting/GitHub.h"

#include "platform/Http.h"
#include "testing/GitHubEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using nlohmann::json;
using testing_support::GitHubEmulator;
namespace gh = Import::GitHub;

// Seams over the emulator: no real waiting, no real environment, no browser.
struct Harness {
    // Declared before the environment, whose override is filled from this emulator's address in
    // the constructor.
    GitHubEmulator github;
    std::map<std::string, std::string> environment;
    std::unique_ptr<platform::SecretStore> store = platform::SecretStore::memory();
    std::vector<long long> sleeps;
    std::vector<std::string> said;
    std::vector<std::string> opened;

    // Without this override the client would use GitHub's public addresses, as the end of the
    // address test shows.
    Harness() { environment["OSTREL_GITHUB_API"] = github.address(); }

    // The callbacks hold this and the store is passed as a bare pointer, so the result is usable
    // only while the Harness lives and stays where it is.
    gh::Seams seams() {
        gh::Seams seams;
        // An unset name gives nullopt, while one set to an empty string gives that empty string.
        // The client treats the two differently for the address override.
        seams.environment = [this](const char* name) -> std::optional<std::string> {
            auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        seams.store = store.get();
        // Returns at once, so a run of waits adding up to an hour costs no time and leaves its
        // exact lengths to compare.
        seams.sleep = [this](std::chrono::seconds interval) { sleeps.push_back(interval.count()); };
        seams.say = [this](std::string_view line) { said.emplace_back(line); };
        seams.openPage = [this](const std::string& page) { opened.push_back(page); };
        return seams;
    }
};

// Any error answer of the token poll can be made this way; the default is the one that means the
// user hasn't typed the code yet.
json pending(const char* error = "authorization_pending") { return {{"error", error}}; }

// The short name is what follows the slash: owner/r1000 gives r1000. Without a slash, find gives
// npos, adding one wraps to zero, and the whole name is used.
json entry(const std::string& fullName, json extra = json::object()) {
    json out = {{"full_name", fullName}, {"name", fullName.substr(fullName.find('/') + 1)},
                {"clone_url", "https://github.invalid/" + fullName + ".git"}, {"private", true},
                {"default_branch", "trunk"}};
    // Keys in extra replace those above, so a test can put a null or a wrong type in a field's
    // place.
    out.update(extra);
    return out;
}

TEST(GitHubSignIn, SpeaksTheDeviceFlowOnTheWireAndShowsTheCode) {
    Harness h;
    // One pending answer and then the grant make two polls, which with the request for the code
    // gives the three requests counted below.
    h.github.setPollAnswers({pending(), h.github.granted()});
    auto token = gh::signIn(h.seams());
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_EQ(*token, h.github.token());

    auto seen = h.github.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/login/device/code");
    // The whole form is compared, so an added field, such as a scope, would fail here.
    EXPECT_EQ(seen[0].form, (std::map<std::string, std::string>{{"client_id", gh::clientID}}));
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].accept, "application/json");
    EXPECT_EQ(seen[0].userAgent, "Ostrel Git");
    EXPECT_EQ(seen[1].path, "/login/oauth/access_token");
    // The device code from the first answer has to come back in the poll; it is how GitHub knows
    // which sign-in is meant.
    EXPECT_EQ(seen[1].form["device_code"], "device-1");
    EXPECT_EQ(seen[1].form["grant_type"], "urn:ietf:params:oauth:grant-type:device_code");
    // The form's values are percent-encoded but for RFC 3986's unreserved marks.
    EXPECT_EQ(seen[1].body, "client_id=" + std::string(gh::clientID) +
                                "&device_code=device-1&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");

    // The emulator's page is on another host than the one configured: the
    // configured one's own page is shown and opened instead.
    const std::string page = h.github.address() + "/login/device";
    ASSERT_EQ(h.said.size(), 1u);
    EXPECT_EQ(h.said[0], "ostrel: Sign in to GitHub. Type this code at " + page + ":\n\n    WDJB-MJHT\n");
    EXPECT_EQ(h.opened, std::vector<std::string>{page});
    // What is said lands on the user's screen, so the token must not appear in it.
    for (const auto& line : h.said) EXPECT_EQ(line.find(h.github.token()), std::string::npos);
}

// The page address comes from the answer and is opened in the browser: only
// one on the configured GitHub is, else GitHub's own sign-in page; an answer
// whose page is no address at all is no usable answer, and nothing opens.
TEST(GitHubSignIn, OpensOnlyAPageOnTheConfiguredGitHub) {
    // The three outcomes: the answer's page is opened as it stands, the configured GitHub's page
    // takes its place, or the sign-in fails.
    enum class Opens { given, own, nothing };
    struct Row {
        const char* name;
        std::string given;
        Opens opens;
    };
    Harness probe;
    const std::string base = probe.github.address();
    const Row rows[] = {
        {"a page on the configured address", base + "/login/device?x=1", Opens::given},
        {"another host", "https://evil.example/login/device", Opens::own},
        {"plain http elsewhere", "http://github.com/login/device", Opens::own},
        {"a file", "file:///etc/passwd", Opens::own},
        {"a login in the address", "http://user:pw@127.0.0.1/login/device", Opens::own},
        {"a script", "javascript:alert(1)", Opens::nothing},
        {"a command line", "--help", Opens::nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        // Neither interval nor lifetime is given, so the client's own defaults carry these rows.
        json code = {{"device_code", "device-1"}, {"user_code", "AB-CD"}, {"verification_uri", row.given}};
        h.github.setCodeAnswer(code);
        h.github.setPollAnswers({h.github.granted()});
        auto token = gh::signIn(h.seams());
        // The failure has to come before the code is shown, hence both recorders must be empty and
        // not just the list of opened pages.
        if (row.opens == Opens::nothing) {
            ASSERT_FALSE(token);
            EXPECT_EQ(token.error().message, "GitHub didn't give a sign-in code. Try again.");
            EXPECT_TRUE(h.opened.empty());
            EXPECT_TRUE(h.said.empty());
            continue;
        }
        ASSERT_TRUE(token) << token.error().message;
        const std::string page = row.opens == Opens::given ? row.given : h.github.address() + "/login/device";
        EXPECT_EQ(h.opened, std::vector<std::string>{page});
    }
}

// Each row scripts one code answer and its poll answers, then states the outcome and the exact
// waits. The waits matter as much as the outcome, because polling faster than GitHub asks is
// answered with slow_down.
TEST(GitHubSignIn, EveryAnswerEndsAsItShould) {
    struct Row {
        const char* name;
        json code;
        std::vector<json> polls;
        std::optional<std::string> failure;  // none: signed in
        std::vector<long long> sleeps;
    };
    // Rows using this as it stands rely on the defaults: 5 seconds between polls and 900 seconds
    // of lifetime.
    json code = {{"device_code", "device-1"}, {"user_code", "AB-CD"}};
    // Works on a copy, so one row's extra fields don't leak into the next.
    auto with = [&](json extra) { json out = code; out.update(extra); return out; };
    // A null json() among the polls stands for a granted answer and is filled in by the loop. Each
    // slow_down adds five to the interval, giving 5, 10, 15. A lifetime of 12 still has time left
    // after 5 + 5 = 10, so a third wait follows and ends at 15. The huge numbers fit no signed
    // 64-bit integer and must be bounded before conversion: the interval to 300, the lifetime to
    // 3600, which is twelve waits of 300.
    std::vector<Row> rows = {
        {"interval 1 is raised to 5", with({{"interval", 1}}), {pending(), json()}, {}, {5, 5}},
        {"interval 8 is kept", with({{"interval", 8}}), {pending(), json()}, {}, {8, 8}},
        {"slow_down twice adds five each time", with({{"interval", 5}}),
         {pending("slow_down"), pending("slow_down"), json()}, {}, {5, 10, 15}},
        {"a huge interval is bounded", with({{"interval", 18446744073709551615ULL}}), {json()}, {}, {300}},
        {"an interval of 7.5 is cut to 7", with({{"interval", 7.5}}), {json()}, {}, {7}},
        {"expired_token", code, {pending(), pending("expired_token")}, "The code ran out. Try again.", {5, 5}},
        {"access_denied", code, {pending("access_denied")}, "GitHub sign-in was refused.", {5}},
        {"unknown error with its description", code,
         {{{"error", "incorrect_client_credentials"}, {"error_description", "The client is unknown."}}},
         "The client is unknown.", {5}},
        {"a poll answer that is not JSON", code, {"<html>oops</html>"}, "GitHub didn't sign you in.", {5}},
        {"an empty access token is no token", code, {{{"access_token", ""}}}, "GitHub didn't sign you in.", {5}},
        {"a code without lifetime", code, {pending()}, std::nullopt, {}},  // checked below
        {"expires_in 0", with({{"expires_in", 0}}), {json()}, "The code ran out. Try again.", {}},
        {"a lifetime of 12 s ends after three polls", with({{"expires_in", 12}}), {pending()},
         "The code ran out. Try again.", {5, 5, 5}},
        {"a huge lifetime is bounded", with({{"expires_in", 1e300}, {"interval", 300}}), {pending()},
         "The code ran out. Try again.", std::vector<long long>(12, 300)},
        {"no device code", {{"user_code", "AB"}}, {}, "GitHub didn't give a sign-in code. Try again.", {}},
        {"no user code with description", {{"device_code", "d"}, {"error_description", "Bad client."}}, {},
         "Bad client.", {}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new Harness per row starts with no recorded waits and its own scripted answers.
        Harness h;
        h.github.setCodeAnswer(row.code);
        // Filled in here because the granted answer comes from this row's emulator, which didn't
        // exist when the table was built. That is also why the rows are not const.
        for (auto& poll : row.polls)
            if (poll.is_null()) poll = h.github.granted();
        h.github.setPollAnswers(row.polls);
        auto token = gh::signIn(h.seams());
        // Handled apart since its empty failure would otherwise read as signed in, and 180 waits
        // are easier to check by count than to list.
        if (std::string(row.name) == "a code without lifetime") {
            ASSERT_FALSE(token);
            EXPECT_EQ(token.error().message, "The code ran out. Try again.");
            EXPECT_EQ(h.sleeps.size(), 180u);  // 900 s at 5 s
            continue;
        }
        if (row.failure) {
            ASSERT_FALSE(token);
            EXPECT_EQ(token.error().message, *row.failure);
        } else {
            ASSERT_TRUE(token) << token.error().message;
            EXPECT_EQ(*token, h.github.token());
        }
        // Reached by successes and failures alike, so a refused sign-in must also stop waiting at
        // the right moment.
        EXPECT_EQ(h.sleeps, row.sleeps);
    }
}

// Walks down the sources by taking away the one that answered: the given token, the environment,
// the store, and last a sign-in. The flag decides whether a token got by signing in is saved.
TEST(GitHubToken, IsLookedForInOrderAndKeptOnlyWhenAsked) {
    Harness h;
    // An empty --token falls through to the environment.
    h.environment["GITHUB_TOKEN"] = "from-environment";
    EXPECT_EQ(gh::token(std::string(), false, h.seams()).valueOr(""), "from-environment");
    // GITHUB_TOKEN is still set here, so this shows that a given token goes first.
    EXPECT_EQ(gh::token(std::string("given"), false, h.seams()).valueOr(""), "given");

    h.environment.erase("GITHUB_TOKEN");
    ASSERT_TRUE(h.store->save(gh::tokenService, gh::tokenAccount, "kept"));
    EXPECT_EQ(gh::token(std::nullopt, true, h.seams()).valueOr(""), "kept");
    // Covers the three lookups above: a token found in any of those places costs no request to
    // GitHub.
    EXPECT_TRUE(h.github.requests().empty());

    // With the environment and the store both empty, a sign-in is the one source left.
    ASSERT_TRUE(h.store->remove(gh::tokenService, gh::tokenAccount));
    EXPECT_EQ(gh::token(std::nullopt, false, h.seams()).valueOr(""), h.github.token());
    // The outer value is the load's success and the inner one whether an entry exists: a missing
    // entry is no error. The flag was false, so nothing may have been saved.
    EXPECT_FALSE(h.store->load(gh::tokenService, gh::tokenAccount).value().has_value());
    // The store is still empty, so this signs in a second time, and now the token is kept.
    EXPECT_EQ(gh::token(std::nullopt, true, h.seams()).valueOr(""), h.github.token());
    EXPECT_EQ(h.store->load(gh::tokenService, gh::tokenAccount).value(), std::optional(h.github.token()));
}

// Plain http is accepted for this computer alone, since elsewhere the token would travel
// unencrypted. An empty value counts as a bad address, not as an unset one.
TEST(GitHubAddress, AnOverrideMustBeSecureOrOnThisComputer) {
    struct Row { const char* value; bool usable; };
    for (Row row : {Row{"https://ghe.example.com/", true}, Row{"http://127.0.0.1:9", true},
                    Row{"http://localhost:9", true}, Row{"http://example.com", false}, Row{"", false},
                    Row{"not an address", false}, Row{"ftp://127.0.0.1", false}}) {
        SCOPED_TRACE(row.value);
        Harness h;
        h.environment["OSTREL_GITHUB_API"] = row.value;
        auto bases = gh::bases(h.seams());
        EXPECT_EQ(bases.ok(), row.usable);
        if (!row.usable) {
            EXPECT_EQ(bases.error().message, "OSTREL_GITHUB_API must be an https address, or http on this computer.");
            // A request must fail on the same rows; otherwise the refusal would hold for the
            // lookup of the addresses but not for the calls that carry a token.
            EXPECT_FALSE(gh::data("/user", "secret", h.seams()));
        }
    }
    Harness h;
    // Removes the entry the constructor set, which is different from setting it empty: now the
    // public addresses apply.
    h.environment.erase("OSTREL_GITHUB_API");
    auto bases = gh::bases(h.seams());
    EXPECT_EQ(bases->api, "https://api.github.com");
    EXPECT_EQ(bases->web, "https://github.com");
}

// Sets 212 entries, of which 210 remain: the repeated owner/r1000 and the one without a full name
// drop out. Order ignores case, but sameness does not.
TEST(GitHubListing, ReadsTheUsersRepositoriesAcrossPagesSortedAndOnce) {
    Harness h;
    json repos = json::array();
    // Numbers from 1000 to 1204 have equal length, so their text order is their number order.
    for (int i = 0; i < 205; ++i) repos.push_back(entry("owner/r" + std::to_string(1000 + i)));
    // Three fields of a wrong type. The entry must survive with the defaults checked at the end:
    // the public clone address, main, and not private.
    repos.push_back(entry("zeta/x", {{"clone_url", nullptr}, {"default_branch", 3}, {"private", "yes"}}));
    repos.push_back(entry("alpha/zeta"));
    repos.push_back(entry("Alpha/beta"));
    repos.push_back(entry("beta/x"));
    // Differs from alpha/zeta by case alone, so it is a repository of its own, and the sort sees
    // the two as equal. A stable order then keeps the one found first in front.
    repos.push_back(entry("ALPHA/ZETA"));
    repos.push_back(entry("owner/r1000"));  // seen again on a later page
    repos.push_back({{"name", "no-full-name"}});
    h.github.setUserRepos(repos);

    auto list = gh::repositories(h.github.token(), h.seams());
    ASSERT_TRUE(list) << list.error().message;
    // An assert, not an expect, because the lines below index into the list.
    ASSERT_EQ(list->size(), 210u);
    EXPECT_EQ((*list)[0].fullName, "Alpha/beta");
    EXPECT_EQ((*list)[1].fullName, "alpha/zeta");  // found before ALPHA/ZETA, and kept before it
    EXPECT_EQ((*list)[2].fullName, "ALPHA/ZETA");
    EXPECT_EQ((*list)[3].fullName, "beta/x");
    EXPECT_EQ((*list)[4], (gh::Repo{"owner/r1000", "r1000", "https://github.invalid/owner/r1000.git", true, "trunk"}));
    // A missing clone address is GitHub's public one, never the override.
    EXPECT_EQ(list->back(), (gh::Repo{"zeta/x", "x", "https://github.com/zeta/x.git", false, "main"}));

    std::vector<std::string> pages;
    for (const auto& seen : h.github.requests()) {
        EXPECT_EQ(seen.authorization, "Bearer " + h.github.token());
        EXPECT_EQ(seen.accept, "application/vnd.github+json");
        pages.push_back(seen.path);
    }
    std::string own = "/user/repos?per_page=100&affiliation=owner,collaborator,organization_member&page=";
    // At 100 a page, 212 entries fill two pages and leave 12 on the third, and that short page
    // ends the reading. The installations are asked for first; none were added here, so the user's
    // own list is read.
    EXPECT_EQ(pages, (std::vector<std::string>{"/user/installations?per_page=100", own + "1", own + "2", own + "3"}));
}

// Installation 7 holds 101 repositories, one more than a page, so org/shared is found only if its
// second page is read. Installation 9 repeats that name and adds Org/Shared, which makes 100 + 1 +
// 1 = 102.
TEST(GitHubListing, ReadsThroughInstallationsWithoutFallingBack) {
    Harness h;
    json first = json::array();
    for (int i = 0; i < 100; ++i) first.push_back(entry("org/a" + std::to_string(100 + i)));
    first.push_back(entry("org/shared"));
    h.github.addInstallation(7, first);
    h.github.addInstallation(9, json::array({entry("org/shared"), entry("Org/Shared")}));
    h.github.addInstallation(11, json::array());
    // A decoy: were the user's own list read as well, this entry would raise the count to 103.
    h.github.setUserRepos(json::array({entry("mine/never-read")}));
    // One installation that fails must not cost the user the repositories of the others.
    h.github.failPath("/user/installations/11/repositories", 500);

    auto list = gh::repositories(h.github.token(), h.seams());
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(list->size(), 102u);
    EXPECT_EQ(std::count_if(list->begin(), list->end(), [](const gh::Repo& r) { return r.fullName == "org/shared"; }), 1);
    EXPECT_EQ(std::count_if(list->begin(), list->end(), [](const gh::Repo& r) { return r.fullName == "Org/Shared"; }), 1);
    for (const auto& seen : h.github.requests()) EXPECT_EQ(seen.path.find("/user/repos"), std::string::npos);
}

// No answer is held whole past what GitHub ever sends.
TEST(GitHubListing, AnAnswerPastTheLimitIsLeftUnread) {
    Harness h;
    // The description alone is 17 × 1,048,576 = 17,825,792 bytes, and the fields around it push
    // the answer past the limit. The entry is otherwise ordinary, so its size is what fails it.
    json repos = json::array({entry("ana/web", {{"description", std::string(17u << 20, 'x')}})});
    h.github.setUserRepos(repos);
    auto list = gh::repositories(h.github.token(), h.seams());
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().message, "GitHub's answer was larger than 17 MB, more than any answer it gives; it was left "
                                    "unread. Try again in a moment.");
}

TEST(GitHubListing, ARefusedTokenEndsInTheSignInSentence) {
    Harness h;
    auto list = gh::repositories("not-the-token", h.seams());
    ASSERT_FALSE(list);
    // rfind with position 0 matches at the start only. The sentence is checked by its beginning
    // and a later part, leaving open how the program is named in between.
    EXPECT_EQ(list.error().message.rfind("GitHub didn't accept the sign-in. Try again with: ", 0), 0u);
    EXPECT_NE(list.error().message.find(" import github --sign-in"), std::string::npos);
    // The error text is shown to the user, so the refused token must not be repeated in it.
    EXPECT_EQ(list.error().message.find("not-the-token"), std::string::npos);

    // The token is good this time, so a server's failure must not be told as a refused sign-in:
    // signing in again wouldn't help.
    h.github.failPath("/user/repos", 502);
    auto broken = gh::repositories(h.github.token(), h.seams());
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "GitHub didn't answer as it should. Try again in a moment.");
}

// Of r0 to r4, two a page, page 2 holds r2 and r3. If the emulator ignored the page number, the
// listing tests would prove little about paging.
TEST(GitHubEmulator, ServesTheAskedPage) {
    GitHubEmulator github;
    json repos = json::array();
    for (int i = 0; i < 5; ++i) repos.push_back(entry("o/r" + std::to_string(i)));
    github.setUserRepos(repos);
    platform::http::Request request;
    request.url = github.address() + "/user/repos?per_page=2&page=2";
    request.headers = {{"Authorization", "Bearer " + github.token()}};
    auto answer = platform::http::perform(request);
    // The answer is a variant, and std::get throws if it holds something other than a response;
    // the assert gives a plain failure first.
    ASSERT_TRUE(std::holds_alternative<platform::http::Response>(answer));
    auto body = json::parse(std::get<platform::http::Response>(answer).body);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]["full_name"], "o/r2");
}

}  // namespace
