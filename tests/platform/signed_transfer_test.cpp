// Uploads to and downloads from one-transfer addresses, against the loopback
// vault service: what is sent, what is refused before anything is sent, and
// which of the caller's words each failure comes in.
#include "platform/SignedTransfer.h"

#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace {

using nlohmann::json;
using testing_support::TempDir;
using testing_support::VaultServiceEmulator;
namespace http = platform::http;
namespace transfer = platform::transfer;
using namespace std::chrono_literals;

// Given to the emulator and sent as the bearer token of its API calls. The transfers themselves
// are never handed it, and a test below checks that no authorization header goes out with an
// upload.
constexpr const char* token = "tok-signed-transfer";

// Which of the caller's words a failure came in, by its message.
transfer::Words taggedWords() {
    // Gives each kind of failure its own short tag, so a test can tell from the message alone
    // which callback was used. The text of a missing answer is kept after its tag, as some tests
    // check how it begins.
    transfer::Words words;
    words.unusable = [](http::AddressCheck why) {
        return platform::fail(why == http::AddressCheck::insecure ? "insecure" : "unusable");
    };
    words.noAnswer = [](const http::NoAnswer& noAnswer) { return platform::fail("no answer: " + noAnswer.text); };
    words.unfinished = [] { return platform::fail("unfinished"); };
    words.unreadable = [] { return platform::fail("unreadable", EIO); };
    return words;
}

// "ok", "stopped", or the message of the failure.
template <typename Outcome>
std::string outcomeOf(const Outcome& outcome) {
    // Serves uploads and downloads alike. The error is read last, once success and a stop are
    // ruled out.
    if (outcome.ok()) return "ok";
    if (outcome.wasStopped()) return "stopped";
    return outcome.error().message;
}

// A file that cannot be opened reads as an empty string, so compare with known, non-empty
// contents.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// lstat does not follow links, so a symbolic link counts as existing by itself, even if its target
// is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

class SignedTransferTest : public ::testing::Test {
protected:
    VaultServiceEmulator service{token};
    TempDir tmp{"oz-transfer-"};
    const transfer::Words words = taggedWords();

    // One action of the service; its answer, or an empty object when it did not answer 200.
    json call(const std::string& action, json body) {
        http::Request request;
        request.method = "POST";
        request.url = service.baseURL() + "api/vault/" + action;
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + token}};
        body["app"] = "vault";
        body["from"] = "zoru";
        request.body = body.dump();
        auto outcome = http::perform(request);
        // http::perform gives one of several outcomes, and the pointer is null for anything but a
        // response. The check below does not end the test, so the function still returns an object
        // that callers can query with defaults.
        auto* response = std::get_if<http::Response>(&outcome);
        EXPECT_TRUE(response && response->status == 200) << action;
        return response && response->status == 200 ? json::parse(response->body) : json::object();
    }

    // A file item waiting for its upload; its "upload" description.
    json uploadFor(const std::string& id, std::uint64_t size) {
        // `size` announces how long the upload will be, and the tests pass the exact length of the
        // file they then send.
        return call("put", {{"id", id}, {"space", "zoru"}, {"data", "d"}, {"key", "k"}, {"travel", false},
                            {"type", "file"}, {"size", size}})
            .value("upload", json::object());
    }

    // The one-time address of a stored file.
    std::string addressOf(const std::string& id, const std::string& contents) {
        // The address works for one transfer, so each download that is meant to succeed needs a
        // call of its own.
        service.storeFile(id, contents);
        return call("download", {{"id", id}}).value("url", std::string());
    }

    // Counts over the service's whole record, so a test with several uploads has to compare the
    // count before and after each.
    std::size_t uploadsSeen() const {
        std::size_t count = 0;
        for (const auto& seen : service.requests()) count += seen.path.rfind("/upload/", 0) == 0 ? 1 : 0;
        return count;
    }
};

// A port nothing listens on: bound once, then let go.
std::string closedAddress() {
    // The emulator is destroyed on return, after its address has been copied into the result. That
    // address ends in a slash, so callers append a path directly.
    VaultServiceEmulator gone;
    return gone.baseURL();
}

TEST_F(SignedTransferTest, AnUploadIsSentAsDescribedOrRefusedBeforeAnythingGoesOut) {
    const std::string id = "6f1c1a2e-2222-4aaa-8bbb-000000000001";
    const std::string file = tmp.write("item.locked", "0123456789");
    const json upload = uploadFor(id, 10);
    const std::string url = upload.at("url");
    // Replaces whole top-level fields and keeps the rest of the valid description, so each row
    // differs from it in a single respect.
    auto with = [&](json changes) {
        json out = upload;
        out.update(changes);
        return out;
    };
    const std::string gone = closedAddress();
    std::stop_source stopped;
    // Requested before any transfer begins, so the token taken from it is already in the stopped
    // state.
    stopped.request_stop();
    struct Row {
        const char* name;
        json target;
        std::string want;
        std::size_t taken;  // uploads the service took (it keeps no record of a refused ticket)
        std::stop_token stop = {};
    };
    // The first row spends the real address. The last can use the same description again because
    // it is stopped before a request goes out. The method and header rows hold line breaks or a
    // space, which would alter the request if written out as they are.
    const Row rows[] = {
        {"as described", upload, "ok", 1},
        {"not an object", json::array({url}), "unusable", 0},
        {"no address", json{{"method", "PUT"}}, "unusable", 0},
        {"an address that is no text", with({{"url", 42}}), "unusable", 0},
        {"no address at all", with({{"url", "not an address"}}), "unusable", 0},
        {"plain http elsewhere", with({{"url", "http://vault.example.com/upload"}}), "insecure", 0},
        {"a method that starts a second request", with({{"method", "PUT /x HTTP/1.1\r\nX-Evil: 1"}}), "unusable", 0},
        {"a header value that adds a header", with({{"headers", {{"X-Sig", "a\r\nAuthorization: b"}}}}), "unusable", 0},
        {"a header name that is no name", with({{"headers", {{"Bad Name", "v"}}}}), "unusable", 0},
        {"a wrong ticket", with({{"url", url + "-wrong"}}), "unfinished", 0},
        {"nobody listening", with({{"url", gone + "upload/" + id}}), "no answer: ", 0},
        {"stopped before it starts", upload, "stopped", 0, stopped.get_token()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = uploadsSeen();
        auto sent = transfer::upload(file, row.target, words, {2s, row.stop});
        // Only as much of the message as the row names is compared, because the transport's own
        // words follow "no answer: ".
        EXPECT_EQ(outcomeOf(sent).substr(0, row.want.size()), row.want);
        // The difference leaves out what earlier rows sent, as the service's record covers the
        // whole test.
        EXPECT_EQ(uploadsSeen() - before, row.taken);
    }
}

TEST_F(SignedTransferTest, AnUploadSendsTheDescribedMethodAndHeadersAndNothingOfItsOwn) {
    const std::string file = tmp.write("item.locked", "0123456789");
    json upload = uploadFor("6f1c1a2e-2222-4aaa-8bbb-000000000002", 10);
    // With no method given, the upload is expected to fall back to PUT, as checked below.
    upload.erase("method");
    upload["headers"] = {{"X-Amz-Meta", "one"}};
    ASSERT_EQ(outcomeOf(transfer::upload(file, upload, words, {})), "ok");
    auto seen = service.lastRequest("/upload/6f1c1a2e-2222-4aaa-8bbb-000000000002");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "PUT");
    EXPECT_EQ(seen->bodySize, 10u);
    EXPECT_EQ(seen->headers["x-amz-meta"], "one");
    // Neither the bearer token nor a content type may be added: the address alone grants the
    // transfer, and only described headers go out.
    EXPECT_EQ(seen->headers.count("authorization"), 0u);
    EXPECT_EQ(seen->headers.count("content-type"), 0u);
    EXPECT_EQ(contentsOf(*service.storedFile("6f1c1a2e-2222-4aaa-8bbb-000000000002")), "0123456789");

    // One value that is no text drops every header rather than some.
    upload = uploadFor("6f1c1a2e-2222-4aaa-8bbb-000000000003", 10);
    // The number makes the whole set unusable, so the valid first header must be missing from the
    // request as well. The upload itself still succeeds.
    upload["headers"] = {{"X-Amz-Meta", "one"}, {"X-Number", 5}};
    ASSERT_EQ(outcomeOf(transfer::upload(file, upload, words, {})), "ok");
    seen = service.lastRequest("/upload/6f1c1a2e-2222-4aaa-8bbb-000000000003");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headers.count("x-amz-meta"), 0u);
    EXPECT_EQ(seen->headers.count("x-number"), 0u);
}

// Only an upload's status matters: a long answer is not held in memory.
TEST_F(SignedTransferTest, AnUploadsAnswerIsReadOnlyUpToItsLimit) {
    const std::string file = tmp.write("item.locked", "0123456789");
    struct Row {
        const char* name;
        std::uint64_t answerBytes;
        std::string want;
    };
    // Takes both sides of the boundary: an answer of exactly the limit is accepted, and one byte
    // more turns a finished upload into a failure.
    const Row rows[] = {
        {"a short answer", 1024, "ok"},
        {"an answer at the limit", transfer::maxUploadAnswerBytes, "ok"},
        {"an answer past the limit", transfer::maxUploadAnswerBytes + 1, "no answer: The answer was larger"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new item for each row, as an upload address is used up by its transfer. The counter
        // fills the last digit of the id, which keeps its length only up to nine rows.
        const json upload = uploadFor("6f1c1a2e-4444-4aaa-8bbb-00000000000" + std::to_string(++n), 10);
        // Must come before the upload, since it sets the answer to the next one.
        service.answerNextUpload(row.answerBytes);
        auto sent = transfer::upload(file, upload, words, {2s, {}});
        EXPECT_EQ(outcomeOf(sent).substr(0, row.want.size()), row.want);
    }
}

TEST_F(SignedTransferTest, ASourceThatCannotBeReadFailsInItsOwnWords) {
    const json upload = uploadFor("6f1c1a2e-2222-4aaa-8bbb-000000000004", 10);
    // A file that isn't there: its file error, and nothing is sent.
    auto missing = transfer::upload(tmp / "missing.locked", upload, words, {});
    ASSERT_FALSE(missing.ok());
    // The system's own error code comes through here, not one of the caller's words, which are
    // kept for the transfer itself.
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(uploadsSeen(), 0u);

    // A stream that fails as it is read: the caller's words.
    std::FILE* writeOnly = std::fopen((tmp / "write-only").c_str(), "wb");
    ASSERT_NE(writeOnly, nullptr);
    // The stream opens without trouble and fails only at the first read, so the error arises
    // during the transfer. The size is passed along because this overload takes an open stream,
    // and closing the stream stays with the caller.
    auto unreadable = transfer::upload(writeOnly, 10, upload, words, {2s, {}});
    std::fclose(writeOnly);
    EXPECT_EQ(outcomeOf(unreadable), "unreadable");
}

TEST_F(SignedTransferTest, ADownloadLandsInItsOwnNewFileOrLeavesNothing) {
    const std::string contents(200 * 1024, 'z');
    const std::string gone = closedAddress();
    std::stop_source stopped;
    stopped.request_stop();
    const std::string fresh = "fresh";  // a new one-time address of the stored file
    struct Row {
        const char* name;
        std::string address;
        // 0 means no limit: the first row fetches all 204800 bytes with it. A limit of 204800
        // still passes, and 204799 fails.
        std::uint64_t limit;
        std::string want;
        std::stop_token stop = {};
    };
    const Row rows[] = {
        {"the whole file", fresh, 0, "ok"},
        {"exactly its limit", fresh, contents.size(), "ok"},
        {"longer than its limit", fresh, contents.size() - 1, "no answer: "},
        {"a wrong ticket", fresh + "-wrong", 0, "unfinished"},
        {"no address at all", "not an address", 0, "unusable"},
        {"plain http elsewhere", "http://vault.example.com/files/x", 0, "insecure"},
        {"nobody listening", gone + "files/x", 0, "no answer: "},
        {"stopped before it starts", fresh, 0, "stopped", stopped.get_token()},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        std::string address = row.address;
        // Replaces the marker with a real address and keeps what follows it: "fresh-wrong" becomes
        // a new address ending in "-wrong". Addresses without the marker are used as they are.
        if (address.rfind(fresh, 0) == 0)
            address = addressOf("6f1c1a2e-3333-4aaa-8bbb-00000000000" + std::to_string(n), contents) +
                      address.substr(fresh.size());
        // A path for each row, because a download refuses one that is already taken.
        const std::string path = tmp / ("down-" + std::to_string(n));
        auto fetched = transfer::download(address, path, row.limit, words, {2s, row.stop});
        EXPECT_EQ(outcomeOf(fetched).substr(0, row.want.size()), row.want);
        if (row.want != "ok") {
            // Holds also for the row over its limit, where the failure depends on the length of
            // the file, so nothing partial may stay behind.
            EXPECT_FALSE(exists(path));
            continue;
        }
        ASSERT_TRUE(fetched.ok());
        EXPECT_EQ(*fetched, path);
        EXPECT_EQ(contentsOf(path), contents);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask leaves only the permission bits. The downloaded file must be readable and
        // writable by its owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// The download's file is always a new one: what someone placed at its path
// (a file, or a link to one of the user's files) is neither written through
// nor removed.
TEST_F(SignedTransferTest, ADownloadNeverWritesOverWhatIsAlreadyThere) {
    const std::string address = addressOf("6f1c1a2e-2222-4aaa-8bbb-000000000006", "fresh bytes");
    const std::string kept = tmp.write("kept.txt", "the user's own");
    // A link to kept.txt: a download that followed it would overwrite that file even though its
    // own path looks different.
    const std::string planted = tmp.symlink(kept, "down-planted");
    for (const std::string& path : {kept, planted}) {
        SCOPED_TRACE(path);
        auto fetched = transfer::download(address, path, 0, words, {});
        ASSERT_FALSE(fetched.ok());
        EXPECT_EQ(fetched.error().code, EEXIST);
        // Checked without following links, so for the second path this shows that the link itself
        // is still there.
        EXPECT_TRUE(exists(path));
    }
    EXPECT_EQ(contentsOf(kept), "the user's own");
}

TEST_F(SignedTransferTest, AStalledTransferEndsAtItsIdleTimeOutAndIsNoAnswer) {
    const std::string file = tmp.write("item.locked", std::string(1000, 'u'));
    const json upload = uploadFor("6f1c1a2e-2222-4aaa-8bbb-000000000007", 1000);
    service.stallNext(VaultServiceEmulator::Route::upload);
    // The one second is the idle limit. The stall has to be set up first, as it applies to the
    // next request on that route.
    auto sent = transfer::upload(file, upload, words, {1s, {}});
    EXPECT_EQ(outcomeOf(sent).rfind("no answer: Operation timed out", 0), 0u) << outcomeOf(sent);

    const std::string address = addressOf("6f1c1a2e-2222-4aaa-8bbb-000000000008", std::string(300 * 1024, 'd'));
    service.stallNext(VaultServiceEmulator::Route::download);
    const std::string path = tmp / "down-stalled";
    auto fetched = transfer::download(address, path, 0, words, {1s, {}});
    EXPECT_EQ(outcomeOf(fetched).rfind("no answer: Operation timed out", 0), 0u) << outcomeOf(fetched);
    // A download that times out must also clear away the file it was writing.
    EXPECT_FALSE(exists(path));
    service.releaseStalls();
}

TEST_F(SignedTransferTest, AQuietTransferIsToldOnceWellBeforeItGivesUpAndAMovingOneNever) {
    using Clock = std::chrono::steady_clock;
    int told = 0;
    Clock::time_point toldAt{};
    // Builds the options of one transfer: the idle limit, no stop token, one second of silence
    // before the notice, and the notice itself. The callback writes to `told` and `toldAt` by
    // reference, so both must outlive the transfer.
    auto exchange = [&](std::chrono::seconds idle) {
        return transfer::Exchange{idle, {}, 1s, [&] {
                                      ++told;
                                      toldAt = Clock::now();
                                  }};
    };

    const std::string file = tmp.write("item.locked", std::string(1000, 'u'));
    const json upload = uploadFor("6f1c1a2e-2222-4aaa-8bbb-000000000009", 1000);
    service.stallNext(VaultServiceEmulator::Route::upload);
    auto sent = transfer::upload(file, upload, words, exchange(3s));
    // Taken straight after the upload returns, so that releasing the stall does not count towards
    // the time measured.
    const auto ended = Clock::now();
    service.releaseStalls();
    EXPECT_EQ(outcomeOf(sent).rfind("no answer: Operation timed out", 0), 0u) << outcomeOf(sent);
    EXPECT_EQ(told, 1);
    // Told while still waiting, not with the failure.
    EXPECT_GT(ended - toldAt, 1s);

    // A download that keeps moving, however long it takes in all, is never quiet.
    told = 0;
    // Pauses of 300 ms stay well under the one second that counts as quiet, so the notice must not
    // come however many of them add up.
    service.dripDownloads(300ms);
    const std::string address = addressOf("6f1c1a2e-2222-4aaa-8bbb-00000000000a", std::string(400 * 1024, 'd'));
    const std::string path = tmp / "down-dripped";
    // The idle limit of 30 s is far beyond any single pause, so only the quiet notice is being
    // tested here.
    auto fetched = transfer::download(address, path, 0, words, exchange(30s));
    EXPECT_EQ(outcomeOf(fetched), "ok");
    EXPECT_EQ(told, 0);
}

}  // namespace
