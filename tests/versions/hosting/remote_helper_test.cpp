// Real git drives the helper against the vault service emulator.
#include "HostingFixture.h"

#include "versions/hosting/Remote.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using namespace hosting_test;

// Every row gets its own run of the helper and the whole of standard output is compared. git reads
// that stream as the protocol, so even one friendly sentence printed there would be taken for an
// answer.
TEST_F(RemoteHelper, AnswersTheProtocolsSmallCommandsOnStandardOutputOnly) {
    struct Case {
        std::string input;
        std::string out;
    };
    // The option row sends five lines and expects five answers in the same order: force with a
    // value and force without one are both ok, atomic is ok, dry-run is unsupported, and so is an
    // option line with no name. Blank lines close nothing here, so they get no answer at all.
    // Listing for a push succeeds on a missing repository, with just the closing blank line, which
    // is what lets a first push go on to make it.
    const Case cases[] = {
        {"capabilities\n", "fetch\npush\noption\n\n"},
        {"option force true\noption force\noption atomic true\noption dry-run true\noption\n",
         "ok\nok\nok\nunsupported\nunsupported\n"},
        {"\n\n\n", ""},
        {"list for-push\n", "\n"},
        // A fetch batch that the end of the input closes is still answered.
        {"fetch 0123456789012345678901234567890123456789 refs/heads/main\n", "\n"},
    };
    for (const auto& one : cases) {
        auto ran = helper(one.input);
        EXPECT_EQ(0, ran.status) << one.input << ran.err;
        EXPECT_EQ(one.out, ran.out) << one.input;
    }
}

// The counterpart of the test above: exit status 1, a sentence on standard error and nothing on
// standard output.
TEST_F(RemoteHelper, EndsCleanlyWithAnErrorOnWhatItCannotAnswer) {
    struct Case {
        std::string input;
        std::string err;
    };
    // Two rows differ from the small commands above by one detail. A plain list of a missing
    // repository is an error, though the same list for a push is not. A push batch cut off by the
    // end of the input is an error too, while a fetch batch is answered: a half-received push must
    // not be carried out. The last row's batch is complete, but its line has no colon between
    // source and destination.
    const Case cases[] = {
        {"   \n", "ostrel: git sent a line of blanks only"},
        {"connect git-upload-pack\n", "ostrel: git asked for something this helper doesn't do: connect"},
        {"stateless-connect x\n", "ostrel: git asked for something this helper doesn't do: stateless-connect"},
        {"list\n", "ostrel: No repository called demo in your Vault. Make it by pushing: git push origin main"},
        {"push refs/heads/main:refs/heads/main\n", "ostrel: git stopped in the middle of a push"},
        {"push refs/heads/main\n\n", "ostrel: Bad push: refs/heads/main"},
    };
    for (const auto& one : cases) {
        auto ran = helper(one.input);
        EXPECT_EQ(1, ran.status) << one.input;
        // Anything printed before the failure would reach git as part of an answer.
        EXPECT_EQ("", ran.out) << one.input;
        EXPECT_THAT(ran.err, HasSubstr(one.err)) << one.input;
    }
    // None of them made a repository in the vault.
    EXPECT_TRUE(service.git().repositories().empty());
}

// The input asks only for the capabilities, which need no repository, yet nothing is answered: the
// address is checked before the first line is served.
TEST_F(RemoteHelper, AnAddressWithoutANameFails) {
    auto ran = helper("capabilities\n", "origin", "ostrel://");
    EXPECT_EQ(1, ran.status);
    EXPECT_EQ("", ran.out);
    EXPECT_THAT(ran.err, HasSubstr("ostrel: Which repository? Use ostrel://<name>."));
}

// git passes the remote's name as the first argument, in the same place where a person types a
// command. A remote called trash must therefore not be mistaken for the command trash.
TEST_F(RemoteHelper, ARemoteNamedLikeACommandStillSpeaksTheProtocolWhenGitStartsIt) {
    ASSERT_TRUE(vault().create("demo"));
    for (const std::string name : {"trash", "list", "restore", "help", "import"}) {
        auto ran = helper("capabilities\n", name, "ostrel://demo");
        EXPECT_EQ(0, ran.status) << name << ran.err;
        // The full capabilities answer is the proof that the word was read as a remote's name,
        // since a command run by hand prints something else.
        EXPECT_EQ("fetch\npush\noption\n\n", ran.out) << name;
    }
    auto found = vault().find("demo", true);
    // The lookup can fail, or succeed and find nothing. Both have to be ruled out before the
    // double dereference below.
    ASSERT_TRUE(found && *found);
    EXPECT_FALSE((*found)->trashed);
}

// The blank in the stored name travels as %20 in the address and has to be decoded before the
// lookup. A repository without any change must clone as an empty one rather than fail.
TEST_F(RemoteHelper, ClonesAnEmptyRepository) {
    ASSERT_TRUE(vault().create("empty one"));
    auto ran = sh("git clone -q ostrel://empty%20one empty");
    EXPECT_EQ(0, ran.status) << ran.err;
    EXPECT_EQ("", sh("git -C empty for-each-ref").out);
}

// One story told in order with three working copies of the same vault repository: first makes it,
// second moves it on, third checks the end state. Later steps rest on earlier ones, so the
// commands that must succeed use ASSERT. The count of changes shows whether a push really reached
// the vault.
TEST_F(RemoteHelper, PushesFetchesAndRefusesThroughRealGit) {
    ASSERT_EQ(0, sh("git init -q -b main first").status);
    const auto one = commitIn("first", "a.txt", "one");
    // No repository exists yet, so this push makes it. The slash of team/app becomes a hyphen in
    // the stored name, which is why the checks below ask for team-app.
    auto pushed = sh("cd first && git remote add origin ostrel://team/app && git push -q origin main");
    ASSERT_EQ(0, pushed.status) << pushed.err;
    EXPECT_THAT(pushed.err, HasSubstr("ostrel: Making team-app in your Vault"));
    EXPECT_EQ(1u, changesOf("team-app"));

    // A non-empty clone has the commit and HEAD on main.
    auto cloned = sh("git clone -q ostrel://team/app second");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(one + "\n", sh("git -C second rev-parse HEAD").out);
    EXPECT_EQ("refs/heads/main\n", sh("git -C second symbolic-ref HEAD").out);

    // A new branch and a fast-forward from the clone.
    commitIn("second", "b.txt", "two");
    auto branch = sh("cd second && git push -q origin HEAD:refs/heads/topic && git push -q origin main");
    ASSERT_EQ(0, branch.status) << branch.err;
    // Each of the two pushes adds one change, even the first, which only adds a branch: 1 from
    // before plus 2 makes 3.
    EXPECT_EQ(3u, changesOf("team-app"));

    // The first clone is behind: its push is refused, nothing is sent; its
    // fetch then brings the other clone's commits.
    const auto mine = commitIn("first", "c.txt", "three");
    auto refused = sh("cd first && git push origin main");
    EXPECT_NE(0, refused.status);
    // This sentence is the helper's own: the first copy lacks the commit the vault's main points
    // at, so it can't tell whether its push would be a fast-forward.
    EXPECT_THAT(refused.err, HasSubstr("fetch first: your Vault has changes this computer hasn't seen"));
    EXPECT_EQ(3u, changesOf("team-app"));
    auto fetched = sh("cd first && git fetch -q origin");
    ASSERT_EQ(0, fetched.status) << fetched.err;
    EXPECT_EQ(sh("git -C second rev-parse main").out, sh("git -C first rev-parse origin/main").out);
    EXPECT_NE("", sh("git -C first rev-parse --verify origin/topic").out);

    // Now a plain push is a non-fast-forward (git sees it from the listing
    // and asks nothing); forcing replaces it.
    auto nonFF = sh("cd first && git push origin main");
    EXPECT_NE(0, nonFF.status);
    EXPECT_THAT(nonFF.err, HasSubstr("non-fast-forward"));
    EXPECT_EQ(3u, changesOf("team-app"));
    // With the force git does ask the helper, and the vault's main moves to a commit that doesn't
    // descend from its old one. The third clone below confirms it by finding the commit from c.txt
    // at the tip.
    auto forced = sh("cd first && git push -q --force origin main");
    ASSERT_EQ(0, forced.status) << forced.err;

    // A deletion and an annotated tag.
    auto deleted = sh("cd first && git push -q origin :refs/heads/topic");
    ASSERT_EQ(0, deleted.status) << deleted.err;
    auto tagged = sh("cd first && git tag -a v1 -m release && git push -q origin v1");
    ASSERT_EQ(0, tagged.status) << tagged.err;

    auto third = sh("git clone -q ostrel://team/app third");
    ASSERT_EQ(0, third.status) << third.err;
    EXPECT_EQ(mine + "\n", sh("git -C third rev-parse main").out);
    // v1 is an annotated tag, so plain v1 gives the id of the tag object, while v1^{} further down
    // gives the commit it points at. Comparing both shows that the tag object itself travelled,
    // not just its commit.
    EXPECT_EQ(sh("git -C first rev-parse v1").out, sh("git -C third rev-parse v1").out);
    EXPECT_EQ("", sh("git -C third branch -r --list origin/topic").out);
    EXPECT_EQ(sh("git -C first rev-parse v1^{}").out, sh("git -C third rev-parse v1^{}").out);

    // The helper's work folders are gone once each run ends.
    for (const auto& name : platform::files::names(temp.path()))
        EXPECT_EQ(std::string::npos, name.find("ostrel-git-")) << name;
}

// The first push succeeds so that there is a history to protect; the second then fails on this
// computer, before the vault should hear of it.
TEST_F(RemoteHelper, AFailingBundleStepFailsThePushAndChangesNothing) {
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    commitIn("work", "a.txt", "one");
    ASSERT_EQ(0, sh("cd work && git remote add origin ostrel://solo && git push -q origin main").status);
    ASSERT_EQ(1u, changesOf("solo"));
    // The whole list of changes is kept, not its length, so that an altered record would show as
    // well as an added one.
    const auto before = service.git().changes(vault().find("solo")->value().id);

    // The run's work folder can't be made, so "git bundle create" fails;
    // the refs alone must not be sent without their commits.
    ASSERT_TRUE(platform::files::writeAtomically(temp.path() + "/not-a-folder", "x"));
    commitIn("work", "b.txt", "two");
    // TMPDIR names an ordinary file, so no folder can be made beneath it. The setting covers this
    // one command only.
    auto ran = sh("cd work && TMPDIR=" + quote(temp.path() + "/not-a-folder") + " git push origin main");
    EXPECT_NE(0, ran.status);
    EXPECT_THAT(ran.err, HasSubstr("git bundle create failed."));
    EXPECT_EQ(before, service.git().changes(vault().find("solo")->value().id));
}

// Help asked after a command shows that command's lines and does nothing
// else: never a listing, a folder called "--help" or a repository by that
// name. A word the command doesn't take is refused on standard error.
TEST_F(RemoteHelper, EachCommandHasItsHelpAndRefusesWordsItDoesntTake) {
    // A repository for the rows to endanger: my-app also names "my app", so a refused word that
    // was ignored instead could put it in the Trash.
    ASSERT_TRUE(vault().create("my app"));
    struct Row {
        std::string arguments;
        int status;
        std::string out;   // what standard output holds
        std::string err;   // how standard error ends
    };
    // The hint about quotes is built from the words typed. For "restore my app now" the command
    // takes "my" as the name, reports "app now" as left over and suggests all three words in
    // quotes. For import the suggestion stops before --name, giving "some folder". Commands that
    // take no name, such as list, have nothing to join and show the fixed sample "my repository".
    // Help is honoured after other words too, as in "import github -h".
    const Row rows[] = {
        {"list --help", 0, "git-remote-ostrel list              the repositories in your Vault\n", ""},
        {"import --help", 0, "git-remote-ostrel import <folder> [--name <name>] [--no-remote]\n", ""},
        {"import github -h", 0, "git-remote-ostrel import <folder> [--name <name>] [--no-remote]\n", ""},
        {"trash --help", 0, "git-remote-ostrel trash <name>      to the Trash for 30 days;  restore <name> brings it back\n", ""},
        {"restore my-app --help", 0, "git-remote-ostrel trash <name>      to the Trash for 30 days;  restore <name> brings it back\n", ""},
        {"disconnect --help", 0, "git-remote-ostrel connect           connect this computer to your Vault (open and unlock Ostrel Vault first)\n", ""},
        {"list --all", 1, "", "ostrel: list has no option --all. Nothing was done.\n"},
        {"trash --force my-app", 1, "", "ostrel: trash has no option --force. Nothing was done.\n"},
        {"import some --nope", 1, "", "ostrel: import has no option --nope. Nothing was done.\n"},
        {"lst", 1, "", "ostrel: There's no command lst. See the commands above, or run: git-remote-ostrel help\n"},
        {"--frob my-app", 1, "", "ostrel: There's no command --frob. See the commands above, or run: git-remote-ostrel help\n"},
        {"list extra-word", 1, "",
         "ostrel: list doesn't take \"extra-word\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel trash \"my repository\". Nothing was done.\n"},
        {"disconnect foo", 1, "",
         "ostrel: disconnect doesn't take \"foo\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel trash \"my repository\". Nothing was done.\n"},
        {"connect now", 1, "",
         "ostrel: connect doesn't take \"now\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel trash \"my repository\". Nothing was done.\n"},
        {"trash my app", 1, "",
         "ostrel: trash doesn't take \"app\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel trash \"my app\". Nothing was done.\n"},
        {"restore my app now", 1, "",
         "ostrel: restore doesn't take \"app now\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel restore \"my app now\". Nothing was done.\n"},
        {"import some folder --name x", 1, "",
         "ostrel: import doesn't take \"folder\". Words that go together, such as a name, go in quotes: "
         "git-remote-ostrel import \"some folder\". Nothing was done.\n"},
        {"--version extra", 1, "", "ostrel: --version doesn't take \"extra\". Nothing was done.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        auto ran = sh("git-remote-ostrel " + row.arguments);
        EXPECT_EQ(row.status, ran.status);
        // Help is an answer and goes to standard output; a refusal goes to standard error. Only
        // the start or the end is compared, because an unknown command prints the list of commands
        // before its last sentence.
        if (row.status == 0) {
            EXPECT_THAT(ran.out, ::testing::StartsWith(row.out));
            EXPECT_EQ("", ran.err);
        } else {
            EXPECT_EQ("", ran.out);
            EXPECT_THAT(ran.err, ::testing::EndsWith(row.err));
        }
    }
    // Nothing was done: the repository is still there, out of the Trash,
    // and this computer still connected.
    auto listed = sh("git-remote-ostrel list");
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_EQ("my app\n", listed.out);
}

TEST_F(RemoteHelper, ItSaysItsVersion) {
    auto ran = sh("git-remote-ostrel --version");
    EXPECT_EQ(0, ran.status);
    // MatchesRegex has to match the whole output, so extra words or a missing line break fail,
    // while the numbers themselves are free to change.
    EXPECT_THAT(ran.out, ::testing::MatchesRegex("git-remote-ostrel [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_EQ("", ran.err);
}

// Without git, the helper is an ordinary command. The steps share one repository, which goes from
// listed to trashed and back to listed, so their order matters.
TEST_F(RemoteHelper, RunByHandItAnswersItsOwnCommands) {
    auto none = sh("git-remote-ostrel");
    EXPECT_EQ(0, none.status);
    EXPECT_THAT(none.out, ::testing::StartsWith("git-remote-ostrel: Git hosting in your Ostrel Vault\n\n"));
    auto odd = sh("git-remote-ostrel help-me");
    EXPECT_EQ(1, odd.status);
    EXPECT_EQ("", odd.out);
    // On standard error each line of help carries the "ostrel: " prefix, whereas the same help
    // asked for with no arguments goes to standard output without it.
    EXPECT_THAT(odd.err, HasSubstr("ostrel:   git-remote-ostrel list "));
    EXPECT_THAT(odd.err, ::testing::EndsWith(
                             "ostrel: There's no command help-me. See the commands above, or run: git-remote-ostrel help\n"));

    auto nameless = sh("git-remote-ostrel trash");
    EXPECT_EQ(1, nameless.status);
    EXPECT_THAT(nameless.err, HasSubstr("ostrel: Say which repository."));

    ASSERT_TRUE(vault().create("my app"));
    auto listed = sh("git-remote-ostrel list");
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_EQ("my app\n", listed.out);

    // Names are matched loosely: My_App finds "my app", and so does my-app in the clone below.
    // Messages and listings use the stored spelling.
    auto trashed = sh("git-remote-ostrel trash My_App");
    EXPECT_EQ(0, trashed.status) << trashed.err;
    EXPECT_THAT(trashed.err, HasSubstr("ostrel: my app is in the Trash for 30 days."));
    EXPECT_EQ("my app  (in the Trash)\n", sh("git-remote-ostrel list").out);
    // A trashed repository must make the clone fail with the way back. An empty answer would look
    // to git like a repository with nothing in it.
    auto clone = sh("git clone -q ostrel://my-app gone");
    EXPECT_NE(0, clone.status);
    EXPECT_THAT(clone.err,
                HasSubstr("ostrel: my app is in your Vault's Trash. Put it back with: git-remote-ostrel restore my app"));

    auto restored = sh("git-remote-ostrel restore 'my app'");
    EXPECT_EQ(0, restored.status) << restored.err;
    EXPECT_EQ("my app\n", sh("git-remote-ostrel list").out);
    auto unknown = sh("git-remote-ostrel trash nothing");
    EXPECT_EQ(1, unknown.status);
    EXPECT_THAT(unknown.err, HasSubstr("ostrel: No repository called nothing in your Vault."));
}

// git reads these reasons as C-style strings: quotes and backslashes get a backslash, a line break
// becomes \n, and another control byte becomes three octal digits, so byte 1 is written \001. A
// raw line break would end the protocol line early.
TEST(RemoteQuoting, QuotesReasonsTheWayGitReadsThem) {
    EXPECT_EQ("\"plain\"", Remote::quoted("plain"));
    EXPECT_EQ("\"say \\\"hi\\\" \\\\ now\\n\"", Remote::quoted("say \"hi\" \\ now\n"));
    // The literal is split because a hex escape takes in every hex digit that follows: in "\x01b"
    // the b would become part of the escape.
    EXPECT_EQ("\"a\\001b\"", Remote::quoted(std::string("a\x01") + "b"));
}

// Forty hex digits have the form of a git object id, which is all these tests need. No such
// objects exist, so they suit only changes that carry refs and no commits.
const std::string kMain(40, 'a');
const std::string kTag(40, 'b');

TEST_F(RemoteHelper, ListsTheNewestRefsInNameOrderWithTheHead) {
    auto repository = vault().create("demo");
    ASSERT_TRUE(repository);
    ASSERT_TRUE(vault().push(*repository, std::nullopt, Refs{{{"refs/heads/old", kTag}}, "refs/heads/old"},
                             std::nullopt));
    // The second push has to name the tip it builds on, so the tip is read back after the first
    // one.
    auto tip = vault().chain(*repository)->repository.tip;
    ASSERT_TRUE(vault().push(*repository, std::nullopt,
                             Refs{{{"refs/tags/release", kTag}, {"refs/heads/main", kMain}}, "refs/heads/main"}, tip));
    // A change carries the complete set of refs, so refs/heads/old, named only in the first, is
    // gone. The second gave the tag before the branch; the listing sorts them by name, then adds
    // the head line and the closing blank line.
    const std::string listing = kMain + " refs/heads/main\n" + kTag + " refs/tags/release\n@refs/heads/main HEAD\n\n";
    struct Case {
        std::string input;
        std::string address;
        std::string out;
    };
    // The addresses vary in letter case, a .git ending and a trailing slash, and all reach the
    // same repository. In the last row the extra line break after the listing is the answer to the
    // fetch batch.
    const Case cases[] = {
        {"list\n", "ostrel://demo", listing},
        {"list for-push\n", "ostrel://Demo.git", listing},
        // git passes only the name for the "ostrel::" form.
        {"list\n", "demo", listing},
        // Two blanks: the rest is " for-push", a plain listing.
        {"list  for-push\n", "OSTREL://demo/", listing},
        // Answered at once while a fetch batch is pending; the batch then
        // fetches the refs-only changes without downloading anything.
        {"fetch " + kMain + " refs/heads/main\nlist\n\n", "ostrel://demo", listing + "\n"},
    };
    for (const auto& one : cases) {
        auto ran = helper(one.input, "origin", one.address);
        EXPECT_EQ(0, ran.status) << one.input << ran.err;
        EXPECT_EQ(one.out, ran.out) << one.input << one.address;
    }
    // The helper notes the changes it has fetched in this file of its own repository, 37 bytes for
    // each, so two changes make 74 bytes. A file that can't be read counts as empty and fails the
    // check.
    EXPECT_EQ(2u, platform::files::readFile(temp.path() + "/proto/.git/ostrel/" + repository->label() + ".unpacked")
                      .valueOr("")
                      .size() /
                      37);

    // A head that names no listed ref gives no "@" line.
    tip = vault().chain(*repository)->repository.tip;
    ASSERT_TRUE(vault().push(*repository, std::nullopt, Refs{{{"refs/heads/main", kMain}}, "refs/heads/gone"}, tip));
    EXPECT_EQ(kMain + " refs/heads/main\n\n", helper("list\n").out);
}

// Whoever holds the connection writes the records: a name or id that would
// add protocol lines of its own, or that git can't take, is refused before
// anything reaches git, for a listing and for a fetch alike.
TEST_F(RemoteHelper, ARecordWhoseRefsGitCantTakeIsRefusedBeforeAnyProtocolLine) {
    struct Row {
        const char* what;
        Refs refs;
        // Null where only the shared ending of the message is checked.
        const char* sentence;
    };
    // In the first row the expected message spells the line break as a backslash and an n: the bad
    // name can't start a new line on the terminal either. The head is checked like the refs, and a
    // name outside refs/ is refused even when its id is well formed.
    const Row rows[] = {
        {"a line break adds a line", Refs{{{"refs/heads/main\nlock .git/config", kMain}}, std::nullopt},
         "ostrel: Your Vault holds a ref whose name git doesn't allow: refs/heads/main\\nlock .git/config. Nothing "
         "of it was passed to git.\n"},
        {"a short id", Refs{{{"refs/heads/main", "abc"}}, std::nullopt},
         "ostrel: Your Vault holds a ref (refs/heads/main) that points at abc, which isn't a git object id. Nothing "
         "of it was passed to git.\n"},
        {"an id with a line", Refs{{{"refs/heads/main", kMain + "\n" + kTag + " refs/heads/x"}}, std::nullopt},
         nullptr},
        {"a head with a line", Refs{{{"refs/heads/main", kMain}}, "refs/heads/main\n@refs/heads/x HEAD"}, nullptr},
        {"no refs/ in front", Refs{{{"HEAD", kMain}}, std::nullopt}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's position in the array gives each its own repository, bad-0 to bad-4. This
        // works because the loop takes rows by reference; the address of a copy would not lie in
        // the array.
        auto repository = vault().create(std::string("bad-") + std::to_string(&row - rows));
        ASSERT_TRUE(repository);
        ASSERT_TRUE(vault().push(*repository, std::nullopt, row.refs, std::nullopt));
        for (const std::string& input :
             std::vector<std::string>{"list\n", "list for-push\n", "fetch " + kMain + " refs/heads/main\nlist\n"}) {
            auto ran = helper(input, "origin", "ostrel://" + repository->name);
            EXPECT_EQ(1, ran.status) << input;
            // Even the good part of a record must not be printed, so every ref and the head have
            // to be checked before the first line of a listing is written.
            EXPECT_EQ("", ran.out) << input;
            if (row.sentence) EXPECT_THAT(ran.err, ::testing::EndsWith(row.sentence)) << input;
            else EXPECT_THAT(ran.err, HasSubstr("Nothing of it was passed to git.\n")) << input;
        }
    }
}

TEST_F(RemoteHelper, RefusesAVersionsProjectEverywhere) {
    auto repository = vault().create("notes");
    ASSERT_TRUE(repository);
    // This change is marked as a snapshot and its content is no list of refs, so the helper must
    // recognise the kind rather than treat the repository as empty.
    ASSERT_TRUE(vault().push(*repository, std::nullopt, "{}", std::nullopt, "snapshot"));
    for (const std::string input : {"list\n", "list for-push\n"}) {
        auto ran = helper(input, "origin", "ostrel://notes");
        EXPECT_EQ(1, ran.status);
        EXPECT_EQ("", ran.out);
        EXPECT_THAT(ran.err, HasSubstr("ostrel: notes is kept as Ostrel versions. Use: ostrel-git clone \"notes\"\n"));
    }
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    commitIn("work", "a.txt", "one");
    auto pushed = sh("cd work && git push -q ostrel://notes main");
    EXPECT_NE(0, pushed.status);
    // The one change is the snapshot from above; the push added nothing to it.
    EXPECT_EQ(1u, changesOf("notes"));
}

TEST_F(RemoteHelper, ARefusedSendAnswersEveryRefWithItsReasonAndChangesNothing) {
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    commitIn("work", "a.txt", "one");
    ASSERT_EQ(0, sh("cd work && git remote add origin ostrel://solo && git push -q origin main").status);
    commitIn("work", "b.txt", "two");
    // Only the next push request gets this answer, so the second push of the test reaches the
    // emulator's normal handling.
    service.git().answerNext("push", 409, nlohmann::json{{"error", "Someone else pushed."}}.dump());
    // With --porcelain git writes one tab-separated line for each ref to standard output. Both
    // refs go to the vault in one request, so its refusal has to be reported for both.
    auto ran = sh("cd work && git push --porcelain origin main main:refs/heads/side");
    EXPECT_NE(0, ran.status);
    EXPECT_THAT(ran.out, HasSubstr("!\trefs/heads/main:refs/heads/main\t[remote rejected] (Someone else pushed.)"));
    EXPECT_THAT(ran.out, HasSubstr("!\trefs/heads/main:refs/heads/side\t[remote rejected] (Someone else pushed.)"));
    EXPECT_EQ(1u, changesOf("solo"));

    // A source that is no commit is refused on its own; the rest goes.
    auto blob = sh("cd work && git push --porcelain origin \"$(git rev-parse HEAD:a.txt)\":refs/heads/blob "
                   "main:refs/heads/side");
    EXPECT_NE(0, blob.status);
    EXPECT_THAT(blob.out, HasSubstr("isn't a commit here"));
    EXPECT_THAT(blob.out, HasSubstr("*\trefs/heads/main:refs/heads/side\t[new branch]"));
    // One change from the setup and one for side. The blob's refusal did not hold back the other
    // ref of the same push.
    EXPECT_EQ(2u, changesOf("solo"));
}

TEST_F(RemoteHelper, DeletingTheHeadBranchSendsNoFileAndMovesTheHead) {
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    commitIn("work", "a.txt", "one");
    ASSERT_EQ(0, sh("cd work && git remote add origin ostrel://solo && git push -q origin main main:refs/heads/b "
                    "main:refs/heads/c")
                     .status);
    // HEAD here names c, so c becomes the head once main is gone.
    ASSERT_EQ(0, sh("cd work && git checkout -q -b c && git push -q origin :refs/heads/main").status);
    const auto changes = service.git().changes(vault().find("solo")->value().id);
    ASSERT_EQ(2u, changes.size());
    // A deletion brings no new commits, so its change carries the refs alone and no bundle.
    EXPECT_EQ(0, changes.back()["size"].get<int>());
    auto cloned = sh("git clone -q ostrel://solo copy");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    // By name b would come first, so finding c here shows that the new head follows the pushing
    // repository's HEAD.
    EXPECT_EQ("refs/heads/c\n", sh("git -C copy symbolic-ref HEAD").out);
}


TEST_F(RemoteHelper, TheForceOptionAppliesToLaterPushLinesWithoutAPlus) {
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    commitIn("work", "a.txt", "one");
    ASSERT_EQ(0, sh("cd work && git push -q ostrel://demo main").status);
    // The helper's own repository has an unrelated main the vault never saw.
    ASSERT_EQ(0, sh("mkdir -p proto && git init -q -b main proto").status);
    // This is the repository the helper runs in, so its main is the source of the push lines
    // below.
    commitIn("proto", "z.txt", "elsewhere");
    struct Case {
        std::string input;
        std::string out;
    };
    // The order matters: the first two rows are refused and leave the vault as it was, and only
    // the last replaces main. The middle row shows that a later false cancels an earlier true. A
    // refused ref still ends with status 0, since the refusal is a normal answer in the protocol.
    const Case cases[] = {
        {"push refs/heads/main:refs/heads/main\n\n",
         "error refs/heads/main \"fetch first: your Vault has changes this computer hasn't seen\"\n\n"},
        {"option force true\noption force false\npush refs/heads/main:refs/heads/main\n\n",
         "ok\nok\nerror refs/heads/main \"fetch first: your Vault has changes this computer hasn't seen\"\n\n"},
        {"option force true\npush refs/heads/main:refs/heads/main\n\n", "ok\nok refs/heads/main\n\n"},
    };
    for (const auto& one : cases) {
        auto ran = helper(one.input);
        EXPECT_EQ(0, ran.status) << one.input << ran.err;
        EXPECT_EQ(one.out, ran.out) << one.input;
    }
    // One change from the setup and one from the forced row.
    EXPECT_EQ(2u, changesOf("demo"));
    auto cloned = sh("git clone -q ostrel://demo copy");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(sh("git -C proto rev-parse main").out, sh("git -C copy rev-parse main").out);
}

TEST_F(RemoteHelper, RunByHandTheAddressFormsStillSpeakTheProtocol) {
    ASSERT_TRUE(vault().create("team-app"));
    ASSERT_EQ(0, sh("git init -q hand").status);
    // Without GIT_DIR: two words, or one that begins with "ostrel" in any
    // letter case; the remote's name in a sentence is then the address.
    for (const std::string args : {"origin ostrel://team/app", "ostrel://team/app", "OSTREL://team/app"}) {
        auto ran = sh("cd hand && printf 'capabilities\\nlist\\n' | git-remote-ostrel " + args);
        EXPECT_EQ(0, ran.status) << args << ran.err;
        // The capabilities and their blank line come first; the last line break is the complete
        // listing of an empty repository.
        EXPECT_EQ("fetch\npush\noption\n\n\n", ran.out) << args;
    }
    auto missing = sh("cd hand && printf 'list\\n' | git-remote-ostrel ostrel://nothing");
    EXPECT_EQ(1, missing.status);
    EXPECT_THAT(missing.err, HasSubstr("Make it by pushing: git push ostrel://nothing main"));
}

// Outside a repository git sets no GIT_DIR and hands the helper the address
// of "ostrel::<name>" without its prefix: two words whose first is no
// command of the helper's are git's call all the same.
TEST_F(RemoteHelper, GitOutsideARepositoryReachesTheHelperWithTheBareAddress) {
    ASSERT_EQ(0, sh("git init -q -b main work").status);
    const auto one = commitIn("work", "a.txt", "one");
    auto pushed = sh("cd work && git push -q ostrel::team-app main");
    ASSERT_EQ(0, pushed.status) << pushed.err;

    // This runs in the test's folder, beside the work repository and not inside it, which is the
    // case where git sets no GIT_DIR.
    auto listed = sh("git ls-remote ostrel::team-app");
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr(one + "\trefs/heads/main\n"));
    auto cloned = sh("git clone -q ostrel::team-app copy");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(one + "\n", sh("git -C copy rev-parse HEAD").out);
}

TEST_F(RemoteHelper, AShallowClonePushesOnlyWhatTheVaultCanComplete) {
    ASSERT_EQ(0, sh("git init -q -b main full").status);
    commitIn("full", "a.txt", "one");
    commitIn("full", "b.txt", "two");
    ASSERT_EQ(0, sh("git clone -q --depth 1 file://$PWD/full cut").status);
    commitIn("cut", "c.txt", "three");

    // The vault has none of the history the clone leaves out.
    auto refused = sh("cd cut && git push ostrel://fresh main");
    EXPECT_NE(0, refused.status);
    EXPECT_THAT(refused.err, HasSubstr("this is a shallow clone and your Vault lacks the history it leaves out"));
    // Accepting the push would have stored a history that no later clone could complete.
    EXPECT_EQ(0u, changesOf("fresh"));

    // Once the vault holds the history up to the cut, the rest goes.
    ASSERT_EQ(0, sh("cd full && git push -q ostrel://whole main").status);
    auto pushed = sh("cd cut && git push -q ostrel://whole main");
    ASSERT_EQ(0, pushed.status) << pushed.err;
    auto cloned = sh("git clone -q ostrel://whole copy");
    ASSERT_EQ(0, cloned.status) << cloned.err;
    EXPECT_EQ(sh("git -C cut rev-parse main").out, sh("git -C copy rev-parse main").out);
    // Commits one, two and three: the new clone has the full history, though the copy that pushed
    // the last commit never held the first.
    EXPECT_EQ("3\n", sh("git -C copy rev-list --count main").out);
}

}  // namespace
