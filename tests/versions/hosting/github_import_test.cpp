// GitHub repositories into the vault through git-remote-ostrel: the GitHub
// emulator lists repositories whose clone addresses are bare repositories on
// this disk, and real git then clones them back out of the vault.
#include "HostingFixture.h"

#include "testing/GitHttpBackend.h"
#include "testing/GitHubEmulator.h"
#include "versions/hosting/GitHubImport.h"
#include "versions/hosting/Unpacked.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using namespace hosting_test;
using nlohmann::json;

// Runs the built import command in a shell against a GitHub emulator and judges it by exit status,
// messages, requests and what git reads back from the vault. A test makes bare repositories below
// gh, lists their addresses with setUserRepos, and then calls helper, which reads that listing.
// The emulator's token is shared: the helper presents it and the fixture's git server expects it.
class GitHubImport : public RemoteHelper {
protected:
    testing_support::GitHubEmulator github;
    std::unique_ptr<testing_support::GitHttpBackend> server;

    // The address of a repository below "gh", served over loopback http as
    // GitHub serves its own (a clone from anywhere else is refused).
    std::string served(const std::string& path) {
        // The server starts on the first call and is reused, so addresses within one test share
        // it. The path isn't looked up here: served("bo/nowhere.git") gives a well-formed address
        // on the accepted server, whose clone then fails.
        if (!server) server = std::make_unique<testing_support::GitHttpBackend>(temp.path() + "/gh", github.token());
        return server->address() + "/" + path;
    }

    // A bare repository as GitHub would serve it: main, dev, a tag, and a
    // pull request's ref whose commit is on no branch.
    std::string makeRemote(const std::string& owner, const std::string& name) {
        const std::string src = "src-" + owner + "-" + name;
        const std::string bare = "gh/" + owner + "/" + name + ".git";
        EXPECT_EQ(0, sh("git init -q -b main " + src).status);
        commitIn(src, "a.txt", owner + " one");
        commitIn(src, "b.txt", owner + " two");
        // proposal grows from dev, so its commit is one past dev. main is checked out again before
        // the bare clone, which makes main the clone's HEAD. That clone copies proposal as a
        // branch too, so it is deleted there, leaving refs/pull/1/head as the one ref that reaches
        // its commit.
        EXPECT_EQ(0, sh("cd " + src + " && git tag v1 && git checkout -q -b dev && printf x > c.txt && git add -A && "
                        "git commit -qm dev && git checkout -q -b proposal && printf y > d.txt && git add -A && "
                        "git commit -qm proposal && git checkout -q main && mkdir -p ../gh/" + owner +
                        " && git clone -q --bare . ../" + bare + " && git push -q ../" + bare +
                        " proposal:refs/pull/1/head && git -C ../" + bare + " branch -D proposal")
                         .status);
        return served(owner + "/" + name + ".git");
    }

    // ana's repositories are marked private and others aren't, which is why listings show
    // "(private)" after ana/web alone. The address is passed separately, so an entry can name one
    // repository and point at another.
    json entry(const std::string& owner, const std::string& name, const std::string& cloneURL) {
        return {{"full_name", owner + "/" + name}, {"name", name}, {"clone_url", cloneURL},
                {"private", owner == "ana"}, {"default_branch", "main"}};
    }

    // args goes into the shell line unquoted, so one string can carry several arguments. The two
    // variables hold for this one command.
    Ran helper(const std::string& args) {
        return sh("OSTREL_GITHUB_API=" + quote(github.address()) + " GITHUB_TOKEN=" + quote(github.token()) +
                  " git-remote-ostrel import github " + args);
    }

    // Keeps the trailing newline and drops the exit status, so expected values end in "\n" and an
    // empty string means nothing was printed.
    std::string lines(const std::string& command) { return sh(command).out; }
};

TEST_F(GitHubImport, BringsTwoRepositoriesInAndGitClonesOneBackWithTheSameHistory) {
    const std::string web = makeRemote("ana", "web");
    const std::string api = makeRemote("bo", "api");
    github.setUserRepos(json::array({entry("bo", "api", api), entry("ana", "web", web)}));

    auto ran = helper("--all --into work");
    ASSERT_EQ(0, ran.status) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Fetching ana/web from GitHub\n"));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: ana/web is in your Vault, and checked out at " + temp.path() + "/work/web\n"));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: 2 of 2 imported.\n"));
    EXPECT_EQ(ran.err.find(github.token()), std::string::npos);

    auto cloned = sh("git clone -q ostrel://web back");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(lines("git -C src-ana-web log --format=%H%n%an%n%s main dev"),
              lines("git -C back log --format=%H%n%an%n%s origin/main origin/dev"));
    EXPECT_EQ(lines("git -C src-ana-web rev-parse v1"), lines("git -C back rev-parse v1"));
    // The pull request's ref is GitHub's, not the repository's.
    EXPECT_EQ("", lines("git -C back for-each-ref refs/pull 'refs/remotes/origin/proposal'"));
    // A missing ref alone wouldn't show that the commit stayed behind, so the object itself is
    // looked for; cat-file -e exits non-zero when it is absent. substr(0, 40) cuts the newline off
    // the hash.
    EXPECT_NE(0, sh("git -C back cat-file -e " + lines("git -C src-ana-web rev-parse proposal").substr(0, 40)).status);

    // The working clone: GitHub as "github", the vault as "ostrel" and where a push goes.
    const std::string work = "work/web";
    EXPECT_EQ(web + "\n", lines("git -C " + work + " remote get-url github"));
    EXPECT_EQ("ostrel://web\n", lines("git -C " + work + " remote get-url ostrel"));
    EXPECT_EQ("ostrel\n", lines("git -C " + work + " config remote.pushDefault"));
    EXPECT_EQ("ostrel/dev\n", lines("git -C " + work + " rev-parse --abbrev-ref dev@{upstream}"));
    EXPECT_EQ("ostrel/main\n", lines("git -C " + work + " rev-parse --abbrev-ref main@{upstream}"));
    EXPECT_EQ(lines("git -C src-ana-web rev-parse dev"), lines("git -C " + work + " rev-parse refs/remotes/ostrel/dev"));

    // The unpacked-changes note holds the one bundle, so a fetch downloads nothing.
    auto repository = vault().find("web");
    ASSERT_TRUE(repository && *repository);
    auto chain = vault().chain(**repository);
    ASSERT_TRUE(chain);
    ASSERT_EQ(1u, chain->changes.size());
    EXPECT_EQ(std::set<std::string>{chain->changes[0].id},
              Unpacked::read(temp.path() + "/" + work + "/.git", (*repository)->label()));
    // The import and the clone are already in the request log, so this count marks where the
    // fetch's own requests begin.
    const auto before = service.requests().size();
    auto fetched = sh("git -C " + work + " fetch -q ostrel");
    ASSERT_EQ(0, fetched.status) << fetched.err;
    // rfind from position 0 can match only at the start, so npos means the path doesn't begin with
    // /git-files/.
    for (std::size_t i = before; i < service.requests().size(); ++i)
        EXPECT_EQ(service.requests()[i].path.rfind("/git-files/", 0), std::string::npos);
    EXPECT_EQ(1u, changesOf("api"));
}

TEST_F(GitHubImport, ChoosesByNameListsOtherwiseAndGoesOnAfterAFailure) {
    const std::string web = makeRemote("ana", "web");
    // Two names differ only in case and share ana's bare repository, while bo/gone has an address
    // with no repository behind it.
    github.setUserRepos(json::array({entry("ana", "web", web),
                                     entry("bo", "gone", served("bo/nowhere.git")),
                                     entry("bo", "Web", web)}));

    // No entry matches this name, so the helper lists instead of importing. That counts as
    // success, with the names on standard output and the heading on standard error.
    auto listing = helper("nothing/here");
    ASSERT_EQ(0, listing.status) << listing.err;
    EXPECT_EQ("ana/web  (private)\nbo/gone\nbo/Web\n", listing.out);
    EXPECT_EQ("ostrel: GitHub repositories you can import (name them, or use --all):\n", listing.err);
    EXPECT_TRUE(service.git().repositories().empty());

    // "WEB" names both webs; the same name twice in the vault becomes "Web 2".
    // One failure among them fails the run, after the others were imported.
    auto ran = helper("WEB bo/gone --into work");
    EXPECT_EQ(1, ran.status) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("ostrel: bo/gone wasn't imported: git -c credential.helper= failed.\n"));
    // Two arguments select three repositories, because WEB matches both spellings; hence "of 3".
    EXPECT_THAT(ran.err, ::testing::EndsWith("ostrel: 2 of 3 imported; 1 failed.\n"));
    EXPECT_EQ(1u, changesOf("web"));
    EXPECT_EQ(1u, changesOf("Web 2"));
    // The working folder takes the vault's numbered name, so the two clones don't collide under
    // work.
    EXPECT_TRUE(platform::files::isDirectory(temp.path() + "/work/Web 2"));
}

TEST_F(GitHubImport, ARunWhereEveryRepositoryFailsIsAFailureThatNamesEachOne) {
    // Both addresses are on the server the import accepts, so the failures come from the
    // repositories being absent, not from a refused address.
    github.setUserRepos(json::array({entry("bo", "gone", served("bo/nowhere.git")),
                                     entry("bo", "lost", served("bo/lost.git"))}));

    auto ran = helper("--all --into work");
    EXPECT_EQ(1, ran.status) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("ostrel: bo/gone wasn't imported: "));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: bo/lost wasn't imported: "));
    EXPECT_THAT(ran.err, ::testing::EndsWith("ostrel: 0 of 2 imported; 2 failed.\n"));
    EXPECT_EQ("", ran.out);
}

// A listing names any clone address it likes, and the token goes where the
// clone goes: only GitHub's own (here the loopback emulator's) is cloned.
TEST_F(GitHubImport, ACloneAddressOffGitHubIsRefusedBeforeGitRuns) {
    // The repository really exists, so the first two rows point at something git could clone, and
    // a refusal can't be put down to a missing repository.
    makeRemote("ana", "web");
    const std::string bare = temp.path() + "/gh/ana/web.git";
    struct Row {
        const char* name;
        std::string address;
    };
    // The ext:: row would make git run a command: "% " is that transport's escaped space, so sh -c
    // would receive touch and the path of ran. The file's absence after the run shows that the
    // command didn't start.
    const Row rows[] = {
        {"a file on this computer", "file://" + bare},
        {"a plain path", bare},
        {"another host", "https://evil.example/ana/web.git"},
        {"a login in the address", "http://x:y@127.0.0.1:1/ana/web.git"},
        {"git's own transport", "ext::sh -c touch% " + temp.path() + "/ran"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        github.setUserRepos(json::array({entry("ana", "web", row.address)}));
        auto ran = helper("ana/web --into work");
        EXPECT_EQ(1, ran.status);
        EXPECT_THAT(ran.err, HasSubstr("ostrel: ana/web wasn't imported: GitHub gave ana/web a clone address that "
                                       "isn't on GitHub: " + row.address + ". Nothing was fetched.\n"));
        EXPECT_EQ(0u, changesOf("web"));
        EXPECT_FALSE(platform::files::exists(temp.path() + "/work/web"));
        EXPECT_FALSE(platform::files::exists(temp.path() + "/ran"));
    }
}

// Names become folders: a listing entry whose name would step out of
// --into, or into a folder, is never listed.
TEST_F(GitHubImport, ARepositoryNamedLikeAPathIsLeftOutOfTheListing) {
    const std::string web = makeRemote("ana", "web");
    // The four entries share one working address, so only the name can decide which are left out.
    github.setUserRepos(json::array({entry("ana", "..", web), entry("ana", ".", web), entry("ana", "a/../../b", web),
                                     entry("ana", "web", web)}));
    auto listing = helper("nothing/here");
    ASSERT_EQ(0, listing.status) << listing.err;
    EXPECT_EQ("ana/web  (private)\n", listing.out);
    // The folder is made before the names are taken, so it isn't a difference itself; a changed
    // list afterwards would mean that something landed beside it.
    ASSERT_TRUE(platform::files::makeFolders(temp.path() + "/into"));
    const auto before = platform::files::names(temp.path());
    auto ran = helper("--all --into into");
    ASSERT_EQ(0, ran.status) << ran.err;
    // Left-out entries aren't counted as failures: the total is 1, not 4.
    EXPECT_THAT(ran.err, ::testing::EndsWith("ostrel: 1 of 1 imported.\n"));
    EXPECT_EQ(before, platform::files::names(temp.path()));
    EXPECT_EQ(std::vector<std::string>{"web"}, platform::files::names(temp.path() + "/into"));
}

TEST_F(GitHubImport, NoRepositoriesPointsAtTheInstallationPageAndARefusedTokenAtSigningIn) {
    auto none = helper("--all");
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("ostrel: GitHub shows no repositories for this sign-in. Choose some at "
              "github.com/apps/ostrel-code/installations/new\n",
              none.err);
    auto refused = sh("OSTREL_GITHUB_API=" + quote(github.address()) +
                      " git-remote-ostrel import github --all --token wrong-token");
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("ostrel: GitHub didn't accept the sign-in. Try again with: git-remote-ostrel import github --sign-in\n",
              refused.err);

    // The token can come on standard input, out of the process list's reach.
    auto piped = sh("printf 'wrong-token\\n' | OSTREL_GITHUB_API=" + quote(github.address()) +
                    " git-remote-ostrel import github --all --token-file -");
    EXPECT_EQ(refused.err, piped.err);
    // This token has no newline after it and is still read. The status is 1 again, but the message
    // is the one for an empty listing, which shows that the token was accepted.
    auto fine = sh("printf %s " + quote(github.token()) + " | OSTREL_GITHUB_API=" + quote(github.address()) +
                   " git-remote-ostrel import github --all --token-file -");
    EXPECT_EQ(1, fine.status);
    EXPECT_THAT(fine.err, HasSubstr("GitHub shows no repositories for this sign-in."));
    auto empty = sh("OSTREL_GITHUB_API=" + quote(github.address()) +
                    " git-remote-ostrel import github --all --token-file - < /dev/null");
    EXPECT_EQ("ostrel: Standard input holds no GitHub token.\n", empty.err);
}

// Taken names are compared without regard to case, while the result keeps the spelling asked for.
// For web, web itself is taken and "Web 2" blocks "web 2", so the answer is "web 3"; api meets API
// and becomes "api 2". A folder that doesn't exist has no entries, so the name stays unnumbered.
TEST(GitHubFreeName, TakesTheNextNumberPastEntriesOfAnyCase) {
    testing_support::TempDir temp{"oz-free-"};
    for (const char* name : {"web", "Web 2", "API"}) ASSERT_TRUE(platform::files::makeFolders(temp.path() + "/" + name));
    struct Row { const char* name; const char* expected; };
    for (Row row : {Row{"web", "web 3"}, Row{"api", "api 2"}, Row{"new", "new"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(temp.path() + "/" + row.expected, VaultGitFiles::freeName(row.name, temp.path()));
    }
    EXPECT_EQ(temp.path() + "/missing/x", VaultGitFiles::freeName("x", temp.path() + "/missing"));
}

TEST_F(GitHubImport, AClonePastAPasswordGetsTheTokenOnlyFromTheCredentialHelper) {
    makeRemote("ana", "web");
    // This local server hides the fixture's member of the same name, so its request log holds just
    // this import's traffic.
    testing_support::GitHttpBackend server(temp.path() + "/gh", github.token());
    const std::string address = server.address() + "/ana/web.git";
    github.setUserRepos(json::array({entry("ana", "web", address)}));

    auto ran = helper("ana/web --into work");
    ASSERT_EQ(0, ran.status) << ran.err;
    EXPECT_EQ(lines("git -C src-ana-web rev-parse main dev"), lines("git -C work/web rev-parse refs/remotes/ostrel/main refs/remotes/ostrel/dev"));
    const auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.front().accepted);  // git asks without a login first, as with GitHub
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& r) { return r.accepted && r.user == "x-access-token"; }));
    for (const auto& r : seen) EXPECT_EQ(r.target.find(github.token()), std::string::npos);
    // The token is nowhere in the folder: not in the remote's address, not in the configuration.
    EXPECT_EQ(address + "\n", lines("git -C work/web remote get-url github"));
    // grep -l prints the names of files that hold the token, so empty output means there are none.
    // It exits non-zero without a match, hence the || true.
    EXPECT_EQ("", lines("grep -rl " + quote(github.token()) + " work/web/.git || true"));
    EXPECT_EQ(ran.err.find(github.token()), std::string::npos);

    // A server that refuses the token: the import fails, and no prompt waits for a person.
    testing_support::GitHttpBackend strict(temp.path() + "/gh", "another-password");
    // The strict server offers the same repository as before; what differs is the password it
    // expects.
    github.setUserRepos(json::array({entry("ana", "web", strict.address() + "/ana/web.git")}));
    auto refused = helper("ana/web --into other");
    EXPECT_THAT(refused.err, HasSubstr("ostrel: ana/web wasn't imported: "));
    EXPECT_EQ(1, refused.status);
    EXPECT_THAT(refused.err, ::testing::EndsWith("ostrel: 0 of 1 imported; 1 failed.\n"));
    EXPECT_FALSE(platform::files::exists(temp.path() + "/other/web"));
    EXPECT_EQ(refused.err.find(github.token()), std::string::npos) << refused.err;
    // Some request must have been seen, or the failure could have come before git reached the
    // server.
    const auto tried = strict.requests();
    EXPECT_FALSE(tried.empty());
    for (const auto& r : tried) EXPECT_FALSE(r.accepted);
}

}  // namespace
