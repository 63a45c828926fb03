// The client's transport: refused addresses, unanswered requests, idle
// time-outs, transfers that stream, and the bearer token kept out of sight.
#include "vault/VaultAPI.h"

#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Ids.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/VaultError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <future>
#include <sstream>
#include <stop_token>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace {

using nlohmann::json;
using testing_support::TempDir;
using testing_support::ScopedTmpdir;
using testing_support::VaultServiceEmulator;
using Route = VaultServiceEmulator::Route;
using namespace std::chrono_literals;

// Shared by the emulator and the client. It is distinctive enough that finding it in any captured
// text means the token leaked.
constexpr const char* token = "tok-77c1-do-not-print";

// Records a failure without ending the test when the error isn't a vault error, then returns
// damaged() so that the caller has something to compare. That value doesn't match the unreachable
// or server errors expected here.
VaultError vaultError(const platform::Error& error) {
    std::optional<VaultError> found = VaultError::from(error);
    EXPECT_TRUE(found) << error.message;
    return found.value_or(VaultError::damaged());
}

// Recognises a request turned down for its address by the "http 1, " prefix and a mention of
// https. The kind alone isn't enough, because a closed port is unreachable too.
bool isRefusal(const platform::Error& error) {
    std::optional<VaultError> found = VaultError::from(error);
    return found && found->kind() == VaultError::Case::unreachable && found->text().rfind("http 1, ", 0) == 0 &&
           found->text().find("https") != std::string::npos;
}


// Files in `folder` whose names start with `prefix`, with their sizes.
std::vector<std::pair<std::string, off_t>> filesIn(const std::string& folder, const std::string& prefix) {
    // The list is a snapshot: sizes are those at the moment of the call, and a file that vanishes
    // between readdir and stat is left out. A folder that can't be opened gives an empty list.
    std::vector<std::pair<std::string, off_t>> out;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            // Copied at once, because the next readdir may reuse the entry's memory.
            std::string name = entry->d_name;
            struct stat info {};
            if (name.rfind(prefix, 0) == 0 && ::stat((folder + "/" + name).c_str(), &info) == 0) {
                out.emplace_back(name, info.st_size);
            }
        }
        ::closedir(dir);
    }
    return out;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own instance, so the request log and the temporary folder start fresh. Member
// order matters: tmpdir needs the path of tmp, and api needs the running service's address.
// Destruction runs in reverse.
class VaultTransferTest : public ::testing::Test {
protected:
    VaultServiceEmulator service{token};
    TempDir tmp{"oz-vault-tmp-"};
    ScopedTmpdir tmpdir{tmp.path()};
    // The two-second time-outs keep the stall tests short, and the other delays in this fixture
    // are chosen around them.
    VaultAPI api{service.baseURL(), "zoru", token, VaultAPI::Timeouts{2s, 2s}};

    // A file item waiting for its upload; returns its "upload" object.
    json startFile(const std::string& id, std::uint64_t size) {
        // Announces the file with a "put" call, whose answer says where to upload it. After a
        // failed call the empty object is returned, which upload() refuses as a bad answer.
        auto put = api.call("put", json{{"id", id}, {"space", "zoru"}, {"data", "d"}, {"key", "k"},
                                        {"travel", false}, {"type", "file"}, {"size", size}});
        EXPECT_TRUE(put.ok());
        return put.ok() ? put->at("upload") : json::object();
    }

    std::string downloadAddress(const std::string& id) {
        auto answer = api.call("download", json{{"id", id}});
        EXPECT_TRUE(answer.ok());
        return answer.ok() ? answer->at("url").get<std::string>() : std::string();
    }

    std::size_t uploadsSeen() {
        std::size_t count = 0;
        // Counts upload requests only, so the calls that prepare an upload don't disturb a test
        // that expects none.
        for (const auto& seen : service.requests()) count += seen.path.rfind("/upload/", 0) == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(VaultTransferTest, PlainHttpOnlyToThisComputer) {
    struct Case {
        std::string address;
        bool refused;
    };
    // Two refused rows only begin like this computer's name or address, so the entire host must be
    // examined, not its start. Another wraps a remote IPv4 address in IPv6 form. Among the allowed
    // rows, an upper-case name and a second loopback address count as local, and https is not
    // limited by host.
    const std::vector<Case> cases = {
        {"http://192.0.2.1/x", true},          {"http://localhost.example.com/x", true},
        {"http://127.0.0.1.nip.io/x", true},   {"http://[::ffff:192.0.2.1]/x", true},
        {"ftp://127.0.0.1/x", true},           {"file:///etc/passwd", true},
        {"http://127.0.0.2:1/x", false},       {"http://[::1]:1/x", false},
        {"http://LOCALHOST:1/x", false},       {"https://127.0.0.1:1/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The limit below is shorter than the two-second time-out, so a refused address that was
        // contacted and left to time out would fail the test.
        const auto started = std::chrono::steady_clock::now();
        auto fetched = api.download(c.address);
        ASSERT_FALSE(fetched.ok());
        // Compared in both directions: an allowed address that merely fails to connect must not be
        // reported as a refusal.
        EXPECT_EQ(isRefusal(fetched.error()), c.refused) << fetched.error().message;
        // Allowed ones reach a closed port: no answer, but not a refusal.
        if (!c.refused) {
            EXPECT_EQ(vaultError(fetched.error()).kind(), VaultError::Case::unreachable);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    }
    EXPECT_TRUE(filesIn(tmp.path(), "ostrel-vault-").empty());

    // The same rule has to hold for the base address of calls and for the upload address in an
    // answer, not only for downloads.
    VaultAPI remote("http://192.0.2.1/", "zoru", token);
    auto call = remote.call("items");
    ASSERT_FALSE(call.ok());
    EXPECT_TRUE(isRefusal(call.error())) << call.error().message;

    // The file exists, so the failure can only come from the address.
    const std::string file = tmp.write("f", "x");
    auto upload = api.upload(file, json{{"url", "http://192.0.2.1/up"}});
    ASSERT_FALSE(upload.ok());
    EXPECT_TRUE(isRefusal(upload.error())) << upload.error().message;
}

TEST_F(VaultTransferTest, NoAnswerIsUnreachableWithTheClientsWords) {
    // The emulator lives just long enough to supply an address. Once the block ends nothing
    // listens there, and the connection is turned down at once.
    std::string closed;
    {
        VaultServiceEmulator gone;
        closed = gone.baseURL();
    }
    VaultAPI nowhere(closed, "zoru", token);
    auto answer = nowhere.call("items");
    ASSERT_FALSE(answer.ok());
    VaultError error = vaultError(answer.error());
    EXPECT_EQ(error.kind(), VaultError::Case::unreachable);
    EXPECT_EQ(error.text().rfind("http 7, ", 0), 0u) << error.text();
    // The message is the fixed sentence with the error's own text in parentheses, so the details a
    // user reads match those the code can inspect.
    EXPECT_EQ(answer.error().message, "Ostrel Vault can't be reached (" + error.text() +
                                          "). Check your connection and try again.");
}

TEST_F(VaultTransferTest, UnusableUploadAnswersSendNothing) {
    const std::string file = tmp.write("f.locked", "abc");
    // These cover an absent, non-text, empty or malformed address, an answer that is not an
    // object, and a method or header that can't be written in a request. A line break inside one
    // would end its line early and begin another header.
    const std::vector<json> uploads = {
        json::object(),
        json{{"url", 12}},
        json{{"url", ""}},
        json{{"url", "not an address"}},
        json::array(),
        json{{"url", service.baseURL() + "upload/x"}, {"method", "PUT\r\nX-Evil: 1"}},
        json{{"url", service.baseURL() + "upload/x"}, {"headers", {{"X-Sig", "a\r\nAuthorization: b"}}}},
        json{{"url", service.baseURL() + "upload/x"}, {"headers", {{"Bad Name", "v"}}}},
    };
    for (const json& upload : uploads) {
        SCOPED_TRACE(upload.dump());
        auto sent = api.upload(file, upload);
        ASSERT_FALSE(sent.ok());
        // The status is 0 because no server answered; the client rejected the data itself.
        EXPECT_EQ(vaultError(sent.error()), VaultError::server(0, "Bad answer."));
    }
    // The last three rows use the running service's real address, so a request sent in spite of
    // the bad method or header would be counted here.
    EXPECT_EQ(uploadsSeen(), 0u);
}

TEST_F(VaultTransferTest, UploadMethodAndHeadersComeFromTheAnswerOnly) {
    const std::string file = tmp.write("f.locked", "0123456789");

    json upload = startFile("6f1c1a2e-1111-4aaa-8bbb-000000000001", 10);
    // Without a method in the answer, the client is expected to fall back to PUT.
    upload.erase("method");
    upload["headers"] = {{"X-Amz-Meta", "one"}};
    ASSERT_TRUE(api.upload(file, upload).ok());
    auto seen = service.lastRequest("/upload/6f1c1a2e-1111-4aaa-8bbb-000000000001");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "PUT");
    EXPECT_EQ(seen->headers["x-amz-meta"], "one");
    // The bearer token belongs to the API calls and must not travel to the upload address. The
    // other two are headers an HTTP library may add by itself. Absence is checked with count(),
    // since operator[] would insert the key.
    EXPECT_EQ(seen->headers.count("authorization"), 0u);
    EXPECT_EQ(seen->headers.count("content-type"), 0u);
    EXPECT_EQ(seen->headers.count("expect"), 0u);

    // Headers that are not all text count as none.
    upload = startFile("6f1c1a2e-1111-4aaa-8bbb-000000000002", 10);
    // One number discards the text header beside it as well, yet the upload still goes ahead. That
    // differs from a text header with forbidden characters, which stops the upload.
    upload["headers"] = {{"X-Amz-Meta", "one"}, {"X-Number", 5}};
    ASSERT_TRUE(api.upload(file, upload).ok());
    seen = service.lastRequest("/upload/6f1c1a2e-1111-4aaa-8bbb-000000000002");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headers.count("x-amz-meta"), 0u);
    EXPECT_EQ(seen->headers.count("x-number"), 0u);
}

TEST_F(VaultTransferTest, AFileThatCannotBeReadIsAFileErrorAndSendsNothing) {
    // The upload answer is valid, so the absent file is the only fault.
    json upload = startFile("6f1c1a2e-1111-4aaa-8bbb-00000000000a", 10);
    auto sent = api.upload(tmp / "missing.locked", upload);
    ASSERT_FALSE(sent.ok());
    // The error stays an ordinary file error with its errno value, so callers can tell a local
    // problem from a vault one.
    EXPECT_FALSE(VaultError::from(sent.error()));
    EXPECT_EQ(sent.error().code, ENOENT);
    EXPECT_EQ(uploadsSeen(), 0u);
}

TEST_F(VaultTransferTest, RefusedTransfersAreFailuresWithStatusZero) {
    const std::string file = tmp.write("f.locked", "0123456789");
    json upload = startFile("6f1c1a2e-1111-4aaa-8bbb-000000000003", 10);
    upload["url"] = upload["url"].get<std::string>() + "-wrong";  // the emulator answers 403
    auto sent = api.upload(file, upload);
    ASSERT_FALSE(sent.ok());
    // The emulator's 403 is not passed on. A refused transfer has its own sentence and status 0,
    // so it can't be confused with a status from an API call.
    EXPECT_EQ(vaultError(sent.error()), VaultError::server(0, "The upload didn't finish. Try again."));

    service.storeFile("6f1c1a2e-1111-4aaa-8bbb-000000000004", "stored bytes");
    auto fetched = api.download(downloadAddress("6f1c1a2e-1111-4aaa-8bbb-000000000004") + "-wrong");
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(vaultError(fetched.error()), VaultError::server(0, "The download didn't finish. Try again."));
    // A refused download must not leave a file behind, not even one holding the body of the error
    // answer.
    EXPECT_TRUE(filesIn(tmp.path(), "ostrel-vault-").empty());
}

TEST_F(VaultTransferTest, ADownloadLongerThanItsLimitFailsAndLeavesNothing) {
    const std::string id = "6f1c1a2e-1111-4aaa-8bbb-000000000009";
    service.storeFile(id, std::string(300000, 'z'));
    struct Case {
        std::uint64_t limit;
        bool fits;
    };
    // Zero means no limit. A limit equal to the size still fits, and one byte less fails, so the
    // comparison is strictly "longer than".
    for (const Case& c : {Case{0, true}, Case{300000, true}, Case{299999, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.limit);
        auto fetched = api.download(downloadAddress(id), c.limit);
        EXPECT_EQ(fetched.ok(), c.fits) << (fetched.ok() ? "" : fetched.error().message);
        // A finished file belongs to the caller and is deleted here. Otherwise the last check
        // couldn't tell it from a partial file left by a failed download.
        if (fetched.ok()) {
            EXPECT_EQ(std::filesystem::file_size(*fetched), 300000u);
            ::unlink(fetched->c_str());
        } else {
            EXPECT_EQ(vaultError(fetched.error()).kind(), VaultError::Case::unreachable);
        }
    }
    EXPECT_TRUE(filesIn(tmp.path(), "ostrel-vault-").empty());
}

TEST_F(VaultTransferTest, IdleTimeOutEndsAStalledCallUploadAndDownload) {
    // Looks for the "http 28, " prefix, since a closed port gives the same kind of error.
    const auto timedOut = [](const platform::Error& error) {
        VaultError vault = vaultError(error);
        return vault.kind() == VaultError::Case::unreachable && vault.text().rfind("http 28, ", 0) == 0;
    };
    auto started = std::chrono::steady_clock::now();
    // The stall is meant for one request on this route. The call below uses it up, so the "put"
    // call made later by startFile is answered normally.
    service.stallNext(Route::call);
    auto answer = api.call("items");
    ASSERT_FALSE(answer.ok());
    EXPECT_TRUE(timedOut(answer.error())) << answer.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // idle 2 s, checked about once a second

    const std::string file = tmp.write("f.locked", std::string(1000, 'x'));
    json upload = startFile("6f1c1a2e-1111-4aaa-8bbb-000000000005", 1000);
    service.stallNext(Route::upload);
    started = std::chrono::steady_clock::now();
    auto sent = api.upload(file, upload);
    ASSERT_FALSE(sent.ok());
    EXPECT_TRUE(timedOut(sent.error())) << sent.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // The download stops after its first piece; the partial file goes away.
    service.storeFile("6f1c1a2e-1111-4aaa-8bbb-000000000006", std::string(300000, 'y'));
    // The address is fetched first because that is an ordinary call; only the transfer itself is
    // meant to stall.
    const std::string address = downloadAddress("6f1c1a2e-1111-4aaa-8bbb-000000000006");
    service.stallNext(Route::download);
    started = std::chrono::steady_clock::now();
    auto fetched = api.download(address);
    ASSERT_FALSE(fetched.ok());
    EXPECT_TRUE(timedOut(fetched.error())) << fetched.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(filesIn(tmp.path(), "ostrel-vault-").empty());
    // Lets go of the requests the emulator still holds before the fixture is taken down.
    service.releaseStalls();
}

TEST_F(VaultTransferTest, ASlowTransferThatKeepsMovingIsNeverCutOff) {
    // Eight pieces half a second apart: longer than the idle time-out in all,
    // never idle for that long.
    const std::string bytes(8 * 65536, 'z');
    service.storeFile("6f1c1a2e-1111-4aaa-8bbb-000000000007", bytes);
    // Eight pieces at half a second each take roughly four seconds, twice the time-out, while each
    // gap is only a quarter of it.
    service.dripDownloads(500ms);
    VaultAPI slow{service.baseURL(), "zoru", token, VaultAPI::Timeouts{2s, 2s}};
    const auto started = std::chrono::steady_clock::now();
    auto fetched = slow.download(downloadAddress("6f1c1a2e-1111-4aaa-8bbb-000000000007"));
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    // Proves that the transfer really outlasted the time-out; a quick one would pass without
    // testing anything.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 3s);
    // Comparing inside EXPECT_TRUE keeps half a megabyte of data out of a failure message.
    EXPECT_TRUE(contentsOf(*fetched) == bytes);
}

TEST_F(VaultTransferTest, DownloadGoesStraightToDiskAsItArrives) {
    const std::uint64_t size = 6 * 1024 * 1024;
    service.storeFile("6f1c1a2e-1111-4aaa-8bbb-000000000008", std::string(size, 'd'));
    const std::string address = downloadAddress("6f1c1a2e-1111-4aaa-8bbb-000000000008");
    service.holdTransfersAt(1024 * 1024);
    // std::launch::async forces a separate thread. A deferred task would not start until get(),
    // and the wait for the hold would run out.
    auto pending = std::async(std::launch::async, [&] { return api.download(address); });
    ASSERT_TRUE(service.waitForHold(10s));
    // The pause is well below the two-second idle time-out, so the held download is still alive
    // when its file is examined.
    std::this_thread::sleep_for(300ms);  // what was sent so far reaches the client

    auto partial = filesIn(tmp.path(), "ostrel-vault-");
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_GT(partial[0].second, 0);
    // A file that is neither empty nor complete shows that bytes are written during the transfer,
    // not gathered in memory first.
    EXPECT_LT(std::uint64_t(partial[0].second), size);
    struct stat info {};
    ASSERT_EQ(::stat((tmp.path() + "/" + partial[0].first).c_str(), &info), 0);
    // Checked while the download is running, because permissions tightened only at the end would
    // leave the data readable until then.
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the shared /tmp is no place for others to read it

    service.releaseHold();
    auto fetched = pending.get();
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    // The finished path is the very file that was growing, so nothing was copied or renamed
    // afterwards.
    EXPECT_EQ(platform::files::lastComponent(*fetched), partial[0].first);
    EXPECT_EQ(contentsOf(*fetched).size(), size);
}

// A download the service holds part-way is stopped from here: the exchange
// says stopped (not a network failure), and the client's download is a
// stopped result that leaves no partial file.
TEST_F(VaultTransferTest, AStoppedDownloadIsNeitherAFailureNorAPartialFile) {
    const std::string id = "6f1c1a2e-1111-4aaa-8bbb-00000000000a";
    service.storeFile(id, std::string(4 * 1024 * 1024, 'd'));
    enum class Through { exchange, client };
    // The same stop is tried at two levels: directly on the HTTP exchange, and through the client
    // that creates and removes its own file.
    for (const Through through : {Through::exchange, Through::client}) {
        SCOPED_TRACE(through == Through::exchange ? "the exchange" : "the client");
        const std::string address = downloadAddress(id);
        // Made anew for each pass, since a stop source that has been used stays stopped.
        std::stop_source source;
        service.holdTransfersAt(1024 * 1024);
        const std::string sink = tmp.path() + "/sink";
        // Only the direct exchange needs a file from the test. Its name lacks the client's prefix,
        // so it isn't counted as a leftover.
        std::FILE* file = through == Through::exchange ? std::fopen(sink.c_str(), "wb") : nullptr;
        // Brings both paths to one result: nullopt means that the download finished or was
        // answered, and anything else is the error to inspect.
        auto pending = std::async(std::launch::async, [&]() -> std::optional<platform::Error> {
            if (through == Through::client) {
                auto fetched = api.download(address, 0, source.get_token());
                return fetched.ok() ? std::nullopt : std::optional(fetched.error());
            }
            platform::http::Request request;
            request.url = address;
            request.downloadTo = file;
            request.stop = source.get_token();
            auto outcome = platform::http::perform(request);
            const auto* noAnswer = std::get_if<platform::http::NoAnswer>(&outcome);
            if (!noAnswer) return std::nullopt;
            // Keeps the exchange's stopped flag. A plain network failure becomes an ordinary
            // error, which the check below rejects.
            return noAnswer->stopped ? platform::stoppedError() : platform::fail(noAnswer->text);
        });
        ASSERT_TRUE(service.waitForHold(10s));
        source.request_stop();
        // The result is collected while the service still holds the transfer. Releasing first
        // could let the download finish before the stop took effect.
        const auto error = pending.get();
        service.releaseHold();
        // Closed only after get() has returned, because until then the other thread may still be
        // writing to it.
        if (file) std::fclose(file);
        ::unlink(sink.c_str());
        ASSERT_TRUE(error.has_value()) << "the download finished";
        EXPECT_TRUE(error->stopped) << error->message;
        EXPECT_TRUE(filesIn(tmp.path(), "ostrel-vault-").empty());
    }
}

TEST_F(VaultTransferTest, UploadReadsTheFileAsItSends) {
    // While the service holds the upload at 1 MiB, the file's last 8 MiB
    // change; a client that had read the file whole would still send the old
    // bytes. Socket buffers hold far less than the 23 MiB in between.
    const std::size_t size = 32 * 1024 * 1024, tail = 8 * 1024 * 1024;
    const std::string file = tmp.write("big.locked", std::string(size, 'a'));
    const std::string id = "6f1c1a2e-1111-4aaa-8bbb-000000000009";
    json upload = startFile(id, size);
    service.holdTransfersAt(1024 * 1024);
    auto pending = std::async(std::launch::async, [&] { return api.upload(file, upload); });
    ASSERT_TRUE(service.waitForHold(10s));
    {
        // Opening with both in and out keeps the existing contents; out alone would empty the
        // file. The block closes the stream, and so flushes it, before the upload is released.
        std::fstream edit(file, std::ios::in | std::ios::out | std::ios::binary);
        // The change starts at 24 MiB, far beyond the 1 MiB at which the upload is held.
        edit.seekp(std::streamoff(size - tail));
        edit << std::string(tail, 'b');
    }
    service.releaseHold();
    auto sent = pending.get();
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    const std::string stored = contentsOf(*service.storedFile(id));
    // The size is checked first, so the comparison of the tail looks at the right 8 MiB.
    ASSERT_EQ(stored.size(), size);
    EXPECT_EQ(stored.substr(size - tail), std::string(tail, 'b'));
}

TEST_F(VaultTransferTest, TheTokenIsNeverPrintedNorPutIntoErrors) {
    std::string closed;
    {
        VaultServiceEmulator gone;
        closed = gone.baseURL();
    }
    VaultAPI nowhere(closed, "zoru", token);
    VaultAPI remote("http://192.0.2.1/", "zoru", token);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    std::vector<std::string> texts;
    // Each client fails differently: one reaches the service with an unknown operation, one finds
    // nobody listening, and one is refused for its address.
    for (const VaultAPI* client : {&api, &nowhere, &remote}) {
        auto answer = client->call("nothing-here");
        if (!answer.ok()) texts.push_back(answer.error().message);
    }
    texts.push_back(::testing::internal::GetCapturedStdout());
    texts.push_back(::testing::internal::GetCapturedStderr());
    std::ostringstream printed;
    // PrintTo is what GoogleTest uses to show a value, so this is the text a failed assertion
    // about a client would print.
    PrintTo(api, &printed);
    texts.push_back(printed.str());
    // Three error messages, the two captured streams and the printed client make six. A call that
    // unexpectedly succeeded would leave five and be noticed here.
    EXPECT_EQ(texts.size(), 6u);
    for (const std::string& text : texts) EXPECT_EQ(text.find(token), std::string::npos) << text;
    // The printed form says that a token is present without showing it, so the check above can't
    // pass just because nothing was printed.
    EXPECT_NE(printed.str().find("token set"), std::string::npos);
}

}  // namespace
