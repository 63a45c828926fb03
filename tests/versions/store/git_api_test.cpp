// The tools' client of the vault service's git operations against the
// loopback emulator: the status rules, what every request carries, signed
// uploads and downloads, and the run's work folder.

#include "versions/store/GitAPI.h"

#include "platform/SignedTransfer.h"

#include "../VaultTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;
using tool_tests::VaultTest;

// The tests compare these four sentences with the client's messages whole, so a changed word or
// full stop in the client has to be changed here as well.
const std::string kComingSoon = "Versions in Ostrel Vault are coming soon.";
const std::string kWentWrong = "Something went wrong. Try again.";
const std::string kEnded = "Your Vault connection has ended. Run: ostrel-git connect";
const std::string kBadAnswer = "Bad answer from the server.";

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A port nothing listens on: bound once, then let go.
std::string closedAddress() {
    std::string address;
    {
        // The address is copied out before the emulator's life ends at the inner brace, so what is
        // returned names a port that has just been let go.
        testing_support::VaultServiceEmulator gone;
        address = gone.baseURL();
    }
    return address;
}

// Pairs the client under test with the emulator that the base fixture holds. Bases are built
// before members, so `service` is already listening when `api` asks it for its address.
class GitAPITest : public VaultTest {
protected:
    GitAPI api{service.baseURL(), tool_tests::kToken};

    // A real signed upload target: a repository and a pushed change that
    // waits for its file of `size` bytes.
    json uploadTarget(std::uint64_t size) {
        const std::string repo = "0f8fad5b-d9cb-469f-a165-70867728950e";
        // The emulator ends the upload path with this id, which is how a test finds its request
        // again under /git-upload/.
        const std::string change = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
        // EXPECT is needed here, because the ASSERT macros return without a value and so can't
        // stand in a function that returns json.
        EXPECT_TRUE(api.call("create", {{"id", repo}, {"name", "n"}, {"key", "k"}}));
        auto pushed = api.call("push", {{"id", repo}, {"change", change}, {"meta", "m"}, {"size", size},
                                        {"full", true}, {"format", "snapshot"}});
        EXPECT_TRUE(pushed) << (pushed ? "" : pushed.error().message);
        // After a failed push the test is already marked as failed; the empty object just keeps
        // the error from being read as a value.
        return pushed ? (*pushed)["upload"] : json::object();
    }
};

// A 200 succeeds whatever its body. A 401 or a 503 gives its fixed sentence even when the body
// brings a text. For the other statuses an `error` that is text is passed on, and the general
// sentence stands in when it is missing or of another kind. A 404 with an empty body is the
// exception and means that the service doesn't have this yet.
TEST_F(GitAPITest, StatusCodesBecomeTheToolsSentences) {
    struct Row {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> sentence;  // none: success
    };
    const std::vector<Row> rows = {
        {"200 with a non-object body", 200, "[1, 2]", std::nullopt},
        {"200 with no JSON at all", 200, "<html>", std::nullopt},
        {"204 is no success", 204, "", kWentWrong},
        {"201 with an error text", 201, R"({"error": "Made, oddly."})", "Made, oddly."},
        {"401 whatever it says", 401, R"({"error": "Token expired."})", kEnded},
        {"404 with an error text", 404, R"({"error": "No such repository."})", "No such repository."},
        {"404 with an empty body", 404, "", kComingSoon},
        {"404 with an error that is not text", 404, R"({"error": 7})", kWentWrong},
        {"503 even with an error text", 503, R"({"error": "Down for maintenance."})", kComingSoon},
        {"409 stale tip", 409, json{{"error", testing_support::VaultGitService::staleTip}}.dump(),
         std::string(testing_support::VaultGitService::staleTip)},
        {"500 without a text", 500, "{}", kWentWrong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The canned answer is for the next call of `repos`, so each row sets its own just before
        // it calls.
        git().answerNext("repos", row.status, row.body);
        auto answer = api.call("repos");
        if (!row.sentence) {
            ASSERT_TRUE(answer) << answer.error().message;
            // A body that is no JSON object is dropped and not reported: both `[1, 2]` and
            // `<html>` arrive as the empty object.
            EXPECT_EQ(*answer, json::object());
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().message, *row.sentence);
        }
    }
}

// An answer is held whole before it is read: one longer than any the service
// hands out is cut off there and is a bad answer, its length declared or not.
TEST_F(GitAPITest, AnAnswerPastTheLimitIsABadAnswer) {
    // The rows lie around the client's own limit constant, so the test follows when that limit is
    // changed. `taken` says on which side of it a row falls.
    for (const auto& row : testing_support::answersAround(platform::transfer::maxActionAnswerBytes)) {
        SCOPED_TRACE(row.name);
        service.git().answerNextLong("repos", row.answer);
        auto answer = api.call("repos");
        if (row.taken) {
            ASSERT_TRUE(answer.ok()) << answer.error().message;
            // The frame `{"pad":""}` takes ten bytes, so an answer of 100 bytes has to bring a pad
            // of 90. A shorter pad would mean that an answer within the limit was cut.
            EXPECT_EQ((*answer)["pad"].get_ref<const std::string&>().size(), row.answer.bytes - 10);
        } else {
            ASSERT_FALSE(answer.ok());
            // A cut answer must not pass as the empty object that unreadable JSON gives with a
            // 200, or a caller would take a list it never got in full for an empty one.
            EXPECT_EQ(answer.error().message, kBadAnswer);
        }
    }
}

TEST_F(GitAPITest, EveryCallPostsJSONWithTheTokenAndTheGitMarks) {
    // `app` and `from` are given foreign values on purpose: the client has to overwrite both with
    // `git`, while a field it doesn't know, `extra`, goes through unchanged.
    auto answer = api.call("repos", {{"app", "vault"}, {"from", "zoru"}, {"extra", 1}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_TRUE((*answer)["repos"].is_array());

    auto sent = service.lastRequest("/api/git/repos");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->headers["authorization"], std::string("Bearer ") + tool_tests::kToken);
    EXPECT_EQ(sent->headers["content-type"], "application/json");
    // Both sides are compared as parsed JSON, so the order of the keys in the body doesn't matter.
    EXPECT_EQ(json::parse(sent->body), (json{{"app", "git"}, {"from", "git"}, {"extra", 1}}));
}

TEST_F(GitAPITest, OperationsGoBelowTheServersOwnPath) {
    // baseURL() ends in a slash and this address doesn't, so the client must join both forms. The
    // path `/vault/v1` has to stay in front of `/api/git/repos` and not be replaced by it.
    GitAPI prefixed(service.baseURL() + "vault/v1", tool_tests::kToken);
    ASSERT_TRUE(prefixed.call("repos"));
    EXPECT_TRUE(service.lastRequest("/vault/v1/api/git/repos"));
}

TEST_F(GitAPITest, AWrongTokenEndsTheConnection) {
    // No answer is queued here. The emulator itself turns the token down, which checks the real
    // exchange and not just the wording for a 401.
    GitAPI stale(service.baseURL(), "someone-elses-token");
    auto answer = stale.call("repos");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, kEnded);
}

TEST_F(GitAPITest, AnUnreachableServiceSaysSoWithTheReason) {
    const std::string prefix = "Ostrel Vault can't be reached (";
    const std::string suffix = "). Check your connection and try again.";
    for (const std::string& server : {closedAddress(), std::string("http://vault.example.com/")}) {
        SCOPED_TRACE(server);
        auto answer = GitAPI(server, tool_tests::kToken).call("repos");
        ASSERT_FALSE(answer);
        const std::string& text = answer.error().message;
        // rfind with position 0 can match at the very start only, so this asks whether the text
        // begins with the prefix.
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        // Strictly longer than prefix and suffix together means that there is a reason between the
        // parentheses; `(). Check` would fail here.
        EXPECT_GT(text.size(), prefix.size() + suffix.size()) << text;
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
    }
    // Plain http away from this computer is refused before anything is sent.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(GitAPITest, UploadsUseTheTargetsMethodAndHeadersAndNothingElse) {
    // The file is as long as the size announced in the push below, 3000 bytes.
    const std::string file = temp.write("pack.locked", std::string(3000, 'x'));
    json target = uploadTarget(3000);
    // Without a method and headers the client must fall back to PUT and add no credentials. The
    // second half of the test gives both and expects them to be used as they are.
    target.erase("method");
    target.erase("headers");
    ASSERT_TRUE(api.upload(file, target));
    auto put = service.lastRequest("/git-upload/7c9e6679-7425-40de-944b-e07fc1f90ae7");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->method, "PUT");
    EXPECT_EQ(put->bodySize, 3000u);
    // The signed address is the permission for the upload. The account's token must stay out of
    // it, since it would go to whatever host the target names.
    EXPECT_EQ(put->headers.count("authorization"), 0u);

    target["method"] = "POST";
    target["headers"] = {{"X-Signed", "abc"}};
    ASSERT_TRUE(api.upload(file, target));
    auto post = service.requests().back();
    EXPECT_EQ(post.method, "POST");
    // Sent as X-Signed and looked up as x-signed: the emulator records header names in lower case.
    EXPECT_EQ(post.headers["x-signed"], "abc");
    EXPECT_EQ(post.headers.count("authorization"), 0u);
    // A POST is where an HTTP library may add a content type of its own. The target listed none,
    // so none may go out.
    EXPECT_EQ(post.headers.count("content-type"), 0u);
}

TEST_F(GitAPITest, UploadTargetsThatAreNoAddressAreBadAnswers) {
    const std::string file = temp.write("pack.locked", "abc");
    // A working address is taken for the rows about headers and method, so that they can fail for
    // their own reason and not because of the address.
    const json url = uploadTarget(3)["url"];
    // Beside missing and unusable addresses, two rows would change the request itself: the line
    // break in a header value would start a second header, and the blanks in the method would
    // write a request line of their own. The last row checks that a target which isn't an object
    // is refused and not indexed.
    const std::vector<json> targets = {
        json::object(),
        json{{"method", "PUT"}},
        json{{"url", 42}},
        json{{"url", "not an address"}},
        json{{"url", "http://vault.example.com/upload"}},
        json{{"url", url}, {"headers", {{"X-A", "b\r\nAuthorization: Bearer stolen"}}}},
        json{{"url", url}, {"method", "PUT /x HTTP/1.1"}},
        json::array(),
    };
    for (const json& target : targets) {
        SCOPED_TRACE(target.dump());
        auto sent = api.upload(file, target);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().message, kBadAnswer);
    }
}

TEST_F(GitAPITest, OnlyAPlain200FinishesATransfer) {
    const std::string file = temp.write("pack.locked", "abc");
    json target = uploadTarget(3);
    // Even another status of the success range doesn't count: a 201 here and a 206 below, which
    // stands for a part of a file, are both reported as unfinished.
    git().failNextUpload(201);
    auto sent = api.upload(file, target);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message, "The upload didn't finish. Try again.");

    git().failNextDownload(206);
    auto fetched = api.download(service.baseURL() + "git-files/7c9e6679-7425-40de-944b-e07fc1f90ae7?ticket=x");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, "The download didn't finish. Try again.");
    // A failed download must take its partly written file with it, or a later step could find it
    // in the work folder.
    EXPECT_TRUE(tool_tests::workFiles("down-").empty());
}

TEST_F(GitAPITest, TransferFailuresCarryTheReason) {
    const std::string file = temp.write("pack.locked", "abc");
    const std::string gone = closedAddress();
    // A target with nothing but an address is enough, because the method falls back to PUT.
    auto sent = api.upload(file, json{{"url", gone + "git-upload/x"}});
    ASSERT_FALSE(sent);
    // The opening parenthesis tells this failure from a wrong status, whose sentence ends in a
    // full stop at the same place. Here the connection failed, so there is a reason to show.
    EXPECT_EQ(sent.error().message.rfind("The upload didn't finish (", 0), 0u) << sent.error().message;
    auto fetched = api.download(gone + "git-files/x");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message.rfind("The download didn't finish (", 0), 0u) << fetched.error().message;
    // These addresses are refused as such, before a transfer could fail, so the message is the bad
    // answer and has no reason in parentheses.
    for (const std::string& address : {std::string("not an address"), std::string("http://vault.example.com/f")}) {
        auto refused = api.download(address);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, kBadAnswer);
    }
}

TEST_F(GitAPITest, ADownloadLongerThanTheListedSizeFails) {
    const std::string repo = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string change = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    ASSERT_TRUE(api.call("create", {{"id", repo}, {"name", "n"}, {"key", "k"}}));
    // The listed size, 5, is the length of `12345` uploaded below. The order matters: create,
    // push, upload, commit, and then the fetch can list the change.
    json body = {{"id", repo}, {"change", change}, {"meta", "m"}, {"size", 5}, {"full", true}, {"format", "snapshot"}};
    auto pushed = api.call("push", body);
    ASSERT_TRUE(pushed) << pushed.error().message;
    ASSERT_TRUE(api.upload(temp.write("f", "12345"), (*pushed)["upload"]));
    ASSERT_TRUE(api.call("commit", {{"id", repo}, {"change", change}}));
    // The service now serves more bytes than the change was listed with.
    auto stored = git().changeFile(change);
    ASSERT_TRUE(stored);
    // The stream is a temporary and closes at the end of this statement, so the 5000 bytes are in
    // the file before the service is asked for it.
    std::ofstream(*stored, std::ios::binary | std::ios::trunc) << std::string(5000, 'q');
    auto fetched = api.call("fetch", {{"id", repo}, {"have", json::array()}});
    ASSERT_TRUE(fetched);
    const std::string address = (*fetched)["changes"][0]["url"].get<std::string>();

    // The limit is the listed size. With 5 allowed and 5000 coming the transfer has to fail with a
    // reason and leave no file behind.
    auto capped = api.download(address, 5);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().message.rfind("The download didn't finish (", 0), 0u) << capped.error().message;
    EXPECT_TRUE(tool_tests::workFiles("down-").empty());
    // The same address with a limit of exactly 5000 succeeds, which shows that the failure above
    // came from the limit and that the limit itself is still allowed.
    auto whole = api.download(address, 5000);
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(std::filesystem::file_size(*whole), 5000u);
    ::unlink(whole->c_str());
}

TEST_F(GitAPITest, DownloadsLandInTheirOwnFilesOfTheWorkFolder) {
    // Two stored changes of one repository, each with a file.
    const std::string repo = "0f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_TRUE(api.call("create", {{"id", repo}, {"name", "n"}, {"key", "k"}}));
    // Empty in the first round, which therefore pushes a full change without `expect`. The second
    // round pushes with `full` false and names the first change as the tip it builds on.
    std::optional<std::string> tip;
    for (const std::string change : {"7c9e6679-7425-40de-944b-e07fc1f90ae7", "16fd2706-8baf-433b-82eb-8c7fada847da"}) {
        json body = {{"id", repo}, {"change", change}, {"meta", "m"}, {"size", 5}, {"full", !tip}, {"format", "snapshot"}};
        if (tip) body["expect"] = *tip;
        auto pushed = api.call("push", body);
        ASSERT_TRUE(pushed) << pushed.error().message;
        // The content is the start of the change's own id, `7c9e6` and `16fd2`, five bytes as
        // announced. It tells later which change a downloaded file belongs to.
        ASSERT_TRUE(api.upload(temp.write("f", change.substr(0, 5)), (*pushed)["upload"]));
        ASSERT_TRUE(api.call("commit", {{"id", repo}, {"change", change}}));
        tip = change;
    }
    auto fetched = api.call("fetch", {{"id", repo}, {"have", json::array()}});
    ASSERT_TRUE(fetched);
    std::vector<std::string> paths;
    for (const auto& change : (*fetched)["changes"]) {
        auto path = api.download(change["url"].get<std::string>());
        ASSERT_TRUE(path) << path.error().message;
        EXPECT_EQ(platform::files::parent(*path), Work::folder());
        EXPECT_EQ(contentsOf(*path), change["id"].get<std::string>().substr(0, 5));
        paths.push_back(*path);
    }
    // This has to stop the test when it fails, because the next line reads both entries.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(tool_tests::workFiles("down-").size(), 2u);
}

TEST_F(GitAPITest, TheWorkFolderIsPrivateNamedByTheProcessAndCleanedAway) {
    const std::string folder = Work::folder();
    EXPECT_EQ(platform::files::parent(folder), temp.path());
    const std::string name = platform::files::lastComponent(folder);
    // For process 4242 the name is `ostrel-git-4242-` and eight more characters, so two runs at
    // the same time don't share a folder.
    const std::string stem = "ostrel-git-" + std::to_string(::getpid()) + "-";
    ASSERT_EQ(name.rfind(stem, 0), 0u) << name;
    EXPECT_EQ(name.size(), stem.size() + 8);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask takes off the file type bits of st_mode. What is left must give the owner full
    // access and nobody else any.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file in a subfolder makes sure that cleaning removes the whole tree; removing an empty
    // folder alone would fail here.
    temp.write(platform::files::lastComponent(folder) + "/inner/file", "x");
    Work::clean();
    EXPECT_FALSE(platform::files::exists(folder));
    Work::clean();  // a second clean, with nothing there, is quiet
}

}  // namespace
