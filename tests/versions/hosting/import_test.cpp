// A local git repository into the vault, through the helper's own "import"
// command (the built program on PATH) and, for what the command line cannot
// reach, through the library call.
#include "HostingFixture.h"

#include "versions/hosting/Import.h"
#include "versions/hosting/Unpacked.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using namespace hosting_test;

// Imports local git repositories with the built helper and checks the messages, the vault's chain
// of changes, and the folder's remote, tracking refs and note file. makeProject lays out the usual
// source, the helper imports it, and only and metaOf read the stored result back through the
// vault. Names stay taken within a test, so importing the same folder again gives a numbered
// repository.
class LocalImport : public RemoteHelper {
protected:
    // main with two commits, dev one further, an annotated and a light tag;
    // a remote-tracking ref of another remote that must not travel.
    void makeProject(const std::string& folder) {
        ASSERT_EQ(0, sh("git init -q -b main " + folder).status);
        commitIn(folder, "a.txt", "one");
        commitIn(folder, "b.txt", "two");
        // v1 is a tag object on main's second commit and light a plain ref on the first, so both
        // kinds are covered. The last checkout puts HEAD back on main, which the import then
        // stores as the head. update-ref makes the tracking ref without configuring a remote, so
        // git remote prints nothing until the import wires one.
        ASSERT_EQ(0, sh("cd " + folder + " && git tag -a v1 -m release && git tag light HEAD~1 && "
                        "git checkout -q -b dev && printf three > c.txt && git add -A && git commit -qm three && "
                        "git checkout -q main && git update-ref refs/remotes/elsewhere/x HEAD")
                         .status);
    }

    // A failed lookup is recorded and an empty Repository returned, so the caller goes on without
    // dereferencing nothing.
    Repository only(const std::string& name) {
        auto found = vault().find(name, true);
        EXPECT_TRUE(found && *found) << name;
        return found && *found ? **found : Repository{};
    }

    // Expects exactly one change, as after a single import, so it has to be called before a push
    // adds another. On failure it returns empty Refs.
    Refs metaOf(const Repository& repository) {
        auto chain = vault().chain(repository);
        EXPECT_TRUE(chain);
        EXPECT_EQ(1u, chain ? chain->changes.size() : 0u);
        if (!chain || chain->changes.empty()) return {};
        EXPECT_EQ("git-bundle", chain->changes.front().format);
        auto refs = chain->changes.front().refs();
        EXPECT_TRUE(refs);
        return refs ? *refs : Refs{};
    }

    // Counts over the whole request log so far, so callers compare the count from before a step
    // with the one after it.
    std::size_t downloads() {
        std::size_t n = 0;
        for (const auto& seen : service.requests())
            if (seen.path.rfind("/git-files/", 0) == 0) ++n;
        return n;
    }

    std::string lines(const std::string& command) { return sh(command).out; }
};

TEST_F(LocalImport, BringsEveryBranchAndTagInAsOneBundleAndWiresTheFolder) {
    makeProject("proj");
    auto ran = sh("git-remote-ostrel import proj");
    ASSERT_EQ(0, ran.status) << ran.err;
    EXPECT_EQ("", ran.out);
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Importing proj: 2 branches, 2 tags\n"));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Sending "));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: proj is in your Vault. Push with: git push ostrel\n"));

    const auto repository = only("proj");
    const auto meta = metaOf(repository);
    std::map<std::string, std::string> expected;
    // For v1 this gives the tag object's hash, not the commit's, so the comparison below needs the
    // annotated tag itself to be kept. substr(0, 40) drops the newline.
    for (const std::string ref : {"refs/heads/main", "refs/heads/dev", "refs/tags/v1", "refs/tags/light"})
        expected[ref] = lines("git -C proj rev-parse " + ref).substr(0, 40);
    // Whole maps are compared, so a fifth ref such as refs/remotes/elsewhere/x would fail here.
    EXPECT_EQ(expected, meta.refs);
    EXPECT_EQ(std::optional<std::string>("refs/heads/main"), meta.head);

    // Wired: the remote, its tracking refs and the note of the unpacked change.
    EXPECT_EQ("ostrel://proj\n", lines("git -C proj remote get-url ostrel"));
    EXPECT_EQ(expected["refs/heads/dev"] + "\n", lines("git -C proj rev-parse refs/remotes/ostrel/dev"));
    EXPECT_EQ(expected["refs/heads/main"] + "\n", lines("git -C proj rev-parse refs/remotes/ostrel/main"));
    const auto change = vault().chain(repository)->changes.front().id;
    // The note is the change's id and a newline, in a file named after the repository's label. A
    // file that can't be read counts as "" and fails the comparison.
    EXPECT_EQ(change + "\n",
              platform::files::readFile(temp.path() + "/proj/.git/ostrel/" + repository.label() + ".unpacked")
                  .valueOr(""));

    // The wiring spares the next fetch and push the first bundle.
    const auto before = downloads();
    auto fetched = sh("cd proj && git fetch -q ostrel");
    ASSERT_EQ(0, fetched.status) << fetched.err;
    const auto next = commitIn("proj", "d.txt", "four");
    auto pushed = sh("cd proj && git push -q ostrel main");
    ASSERT_EQ(0, pushed.status) << pushed.err;
    EXPECT_EQ(before, downloads());

    // A clone from the vault holds exactly the branches and tags.
    auto cloned = sh("git clone -q ostrel://proj copy");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    // This commit came with the push and the others with the import, so the clone needs both
    // changes.
    EXPECT_EQ(next + "\n", lines("git -C copy rev-parse main"));
    EXPECT_EQ(expected["refs/heads/dev"] + "\n", lines("git -C copy rev-parse origin/dev"));
    EXPECT_EQ(expected["refs/tags/v1"] + "\n", lines("git -C copy rev-parse v1"));
    EXPECT_EQ(expected["refs/tags/light"] + "\n", lines("git -C copy rev-parse light"));
    EXPECT_EQ("", lines("git -C copy for-each-ref refs/remotes/elsewhere"));
}

TEST_F(LocalImport, ASecondImportTakesTheNextFreeNameAndRepointsTheRemote) {
    makeProject("proj");
    ASSERT_EQ(0, sh("git-remote-ostrel import proj").status);
    const auto first = only("proj");
    auto again = sh("git-remote-ostrel import proj");
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_THAT(again.err, HasSubstr("ostrel: proj 2 is in your Vault. Push with: git push ostrel\n"));
    const auto second = only("proj 2");
    EXPECT_EQ("ostrel://proj 2\n", lines("git -C proj remote get-url ostrel"));
    // There is still one remote: its address was replaced and no second one was added.
    EXPECT_EQ("ostrel\n", lines("git -C proj remote"));
    for (const auto& repository : {first, second})
        EXPECT_TRUE(platform::files::exists(Unpacked::file(temp.path() + "/proj/.git", repository.label())));
    // The repointed remote works: a push reaches the second repository only.
    commitIn("proj", "e.txt", "five");
    auto pushed = sh("cd proj && git push -q ostrel main");
    ASSERT_EQ(0, pushed.status) << pushed.err;
    // The two changes are the second import and this push; the first repository keeps just its own
    // import.
    EXPECT_EQ(2u, changesOf("proj 2"));
    EXPECT_EQ(1u, changesOf("proj"));
}

TEST_F(LocalImport, WithoutWiringNothingInTheFolderChanges) {
    makeProject("proj");
    ASSERT_EQ(0, sh("mkdir -p proj/src/deep").status);
    // Covers refs, local configuration and the entries of .git, where wiring would leave tracking
    // refs, a remote and the note's folder.
    const auto snapshot = "cd proj && git for-each-ref && git config --local -l && ls -a .git";
    const auto before = lines(snapshot);
    auto ran = sh("cd proj/src && git-remote-ostrel import deep --no-remote --name 'Team/Site'");
    ASSERT_EQ(0, ran.status) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Importing Team-Site: 2 branches, 2 tags\n"));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Team-Site is in your Vault.\n"));
    EXPECT_EQ(before, lines(snapshot));
    // A subfolder imports the enclosing repository, all of it.
    EXPECT_EQ(4u, metaOf(only("Team-Site")).refs.size());
}

TEST_F(LocalImport, ChoosesTheHeadAndCountsWhatItCarries) {
    struct Case {
        std::string name;
        std::string setUp;  // run in the new repository after its first commit on main
        std::optional<std::string> head;
        std::string count;
    };
    // A checked-out branch wins: zeta is stored although main exists too. With HEAD detached, dev
    // and main sit on the same commit and dev is stored. With no branch left there is no head, and
    // the tag alone keeps the commit reachable. The counts also cover the wording, "1 tag" against
    // "0 tags".
    const Case cases[] = {
        {"checked-out", "git checkout -q -b zeta", "refs/heads/zeta", "2 branches, 0 tags"},
        {"detached", "git branch dev && git checkout -q --detach", "refs/heads/dev", "2 branches, 0 tags"},
        {"tags-only", "git tag -a only -m one && git checkout -q --detach && git branch -D main", std::nullopt,
         "0 branches, 1 tag"},
        {"one-each", "git tag t1", "refs/heads/main", "1 branch, 1 tag"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ASSERT_EQ(0, sh("git init -q -b main " + one.name).status);
        commitIn(one.name, "a.txt", one.name);
        ASSERT_EQ(0, sh("cd " + one.name + " && " + one.setUp + " 2>/dev/null").status);
        auto ran = sh("git-remote-ostrel import " + one.name + " --no-remote");
        ASSERT_EQ(0, ran.status) << ran.err;
        EXPECT_THAT(ran.err, HasSubstr("ostrel: Importing " + one.name + ": " + one.count + "\n"));
        EXPECT_EQ(one.head, metaOf(only(one.name)).head);
    }
}

TEST_F(LocalImport, ABareMirrorImportsAndClonesBack) {
    makeProject("proj");
    ASSERT_EQ(0, sh("git clone -q --mirror proj mirror.git").status);
    auto ran = sh("git-remote-ostrel import mirror.git --no-remote");
    ASSERT_EQ(0, ran.status) << ran.err;
    // ".git" is dropped from the name like from an address.
    auto cloned = sh("git clone -q ostrel://mirror back");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(lines("git -C proj rev-parse dev"), lines("git -C back rev-parse origin/dev"));
    EXPECT_EQ("refs/heads/main\n", lines("git -C back symbolic-ref HEAD"));
}

TEST_F(LocalImport, RefusesWhatItCannotImportBeforeTouchingTheVault) {
    ASSERT_EQ(0, sh("mkdir plain && git init -q -b main fresh").status);
    makeProject("proj");
    ASSERT_EQ(0, sh("git clone -q --depth 1 file://$PWD/proj shallow").status);
    struct Case {
        std::string args;
        std::string err;
    };
    // A folder that isn't a repository is reported by its full path, with the trailing slash of
    // missing/ gone. The later refusals use the name the import would give, so shallow with --name
    // cut is reported as cut.
    const Case cases[] = {
        {"import", "ostrel: Say which folder. Try: git-remote-ostrel import <folder>\n"},
        {"import plain", "ostrel: " + temp.path() + "/plain isn't a Git repository.\n"},
        {"import missing/", "ostrel: " + temp.path() + "/missing isn't a Git repository.\n"},
        {"import fresh", "ostrel: fresh has no commits yet, so there's nothing to import.\n"},
        // Its bundle would lack the parents of its oldest commit.
        {"import shallow --name cut", "ostrel: cut is a shallow clone, so part of its history is missing. Run: git "
                                      "fetch --unshallow, then import it again.\n"},
        // The folder must come right after the command word.
        {"import --name x fresh", "ostrel: " + temp.path() + "/--name isn't a Git repository.\n"},
    };
    for (const auto& one : cases) {
        auto ran = sh("git-remote-ostrel " + one.args);
        EXPECT_EQ(1, ran.status) << one.args;
        EXPECT_EQ("", ran.out) << one.args;
        EXPECT_EQ(one.err, ran.err) << one.args;
    }
    // Not even an empty repository may be left by these refusals, since it would take up a name.
    EXPECT_TRUE(service.git().repositories().empty());
    EXPECT_EQ("", lines("git -C fresh remote"));
    // origin was set by the git clone that made this folder, so the import added nothing.
    EXPECT_EQ("origin\n", lines("git -C shallow remote"));

    // Without a connection the vault is asked first, before the folder.
    auto unconnected = sh("unset OSTREL_GIT_GRANT; DBUS_SESSION_BUS_ADDRESS=unix:path=" + temp.path() +
                          "/no-bus git-remote-ostrel import");
    EXPECT_EQ(1, unconnected.status);
    // The grant variable is unset and the session bus address leads nowhere, so no kept grant can
    // be found. The command lacks a folder too, yet the answer is about the connection, which
    // shows which check comes first.
    EXPECT_THAT(unconnected.err, HasSubstr("ostrel: This computer isn't connected to your Ostrel Vault yet. Open Ostrel "
                                           "Vault, unlock it, then run: git-remote-ostrel connect\n"));
}

TEST_F(LocalImport, AFailedUploadLeavesAnEmptyRepositoryAndTheNextImportANewName) {
    makeProject("proj");
    service.git().failNextUpload(500);
    auto ran = sh("git-remote-ostrel import proj");
    EXPECT_EQ(1, ran.status);
    // The repository is created before its bundle is sent, so proj holds the name without any
    // change. Wiring comes after the upload, so the folder has no remote yet.
    EXPECT_EQ(0u, changesOf("proj"));
    EXPECT_EQ("", lines("git -C proj remote"));
    auto again = sh("git-remote-ostrel import proj");
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_EQ(1u, changesOf("proj 2"));
    EXPECT_EQ("ostrel://proj 2\n", lines("git -C proj remote get-url ostrel"));
}

TEST_F(LocalImport, TheGithubWordIsNotAFolder) {
    makeProject("github");
    // The word is GitHub's import, here with a GitHub that does not answer.
    auto word = sh("OSTREL_GITHUB_API=http://127.0.0.1:1 GITHUB_TOKEN=t git-remote-ostrel import github");
    EXPECT_EQ(1, word.status);
    // A folder named github exists here, yet the error is about reaching GitHub, so the bare word
    // took precedence.
    EXPECT_THAT(word.err, HasSubstr("ostrel: GitHub can't be reached ("));
    EXPECT_TRUE(service.git().repositories().empty());
    // The ./ makes the argument a path, so the folder can still be imported, under its own name.
    auto folder = sh("git-remote-ostrel import ./github --no-remote");
    ASSERT_EQ(0, folder.status) << folder.err;
    EXPECT_EQ(1u, changesOf("github"));
}

TEST_F(RemoteHelper, ConnectsAndForgetsThroughTheKeptGrant) {
    // No vault app answers: nothing is kept.
    auto connect = sh("git-remote-ostrel connect");
    EXPECT_EQ(1, connect.status);
    EXPECT_EQ("", connect.out);
    EXPECT_EQ("ostrel: Ostrel Vault isn't open. Open it, unlock it, and try again.\n", connect.err);

    // On a keyring of its own, so no other test's kept grant comes or goes.
    const std::string item = "service com.ostrel.git.connection account git";
    // The grant goes into the keyring and the variable is unset, so the first list has to find it
    // there. After disconnect the second list must fail, or still-connected would be printed. The
    // last lookup prints the secret if it is still stored, and gone if it isn't.
    const std::string steps =
        "secret-tool store --label=grant " + item + " xdg:schema com.ostrel.GenericPassword < " + quote(grantFile) +
        " && unset OSTREL_GIT_GRANT && git-remote-ostrel list && git-remote-ostrel disconnect && "
        "if git-remote-ostrel list; then echo still-connected; fi; secret-tool lookup " + item + " || echo gone";
    // dbus-run-session gives the steps a session bus of their own, and quote keeps them together
    // as a single argument to the inner bash.
    auto ran = sh("dbus-run-session -- bash " + quote(std::string(OZ_SOURCE_DIR) + "/scripts/with-keyring.sh") +
                  " bash -c " + quote(steps));
    EXPECT_EQ(0, ran.status) << ran.err;
    EXPECT_EQ("gone\n", ran.out);
    EXPECT_THAT(ran.err, HasSubstr("ostrel: No repositories in your Vault yet."));
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Forgotten. Your Vault keeps every repository.\n"));
    // This comes from the second list, after disconnect; the message about no repositories comes
    // from the first.
    EXPECT_THAT(ran.err, HasSubstr("ostrel: This computer isn't connected to your Ostrel Vault yet."));
}

}  // namespace
