/*
 * Keeps git repositories and their changes in memory and serves them over HTTP, with the change
 * files in a folder. A change with a file takes three steps: push checks it and hands out an
 * upload address, the upload stores the bytes and notes how many came, and commit adds the change
 * to its repository. A change without a file is added by push itself. One mutex guards the shared
 * state, because the handlers run on the server's threads while tests script answers and read
 * results from theirs. Scripted answers and failures are used up by the request that meets them,
 * except the upload limit, which stays.
 */
#include "testing/VaultGitService.h"

#include "platform/Ids.h"
#include "platform/Text.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace testing_support {

using nlohmann::json;

namespace {

// Lower case matters because the transfer routes match only 0-9, a-f and dashes: an id in capitals
// could be pushed but its upload address would never be found.
bool isLowerUUID(const json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return platform::isUUID(text) && platform::text::lowerASCII(text) == text;
}

std::string newTicket() { return platform::text::lowerASCII(platform::newUUID()); }

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// A change that is part of its repository. The ticket is made when it is added and opens only its
// download; the one for the upload is another.
struct StoredChange {
    json row;  // id, parent?, meta, format, size, full
    std::string ticket;
};

// A pushed change waiting for its file and its commit. received stays empty until an upload has
// been taken, which tells "nothing came" from "0 bytes came".
struct Pending {
    std::string repository;
    json row;
    std::optional<std::string> expect;
    std::string ticket;
    std::uint64_t size = 0;
    std::optional<std::uint64_t> received;
};

struct Repo {
    json entry;  // as listed, without "tip"
    std::vector<StoredChange> changes;

    // The newest change's id. An empty repository gives nullopt, which compares equal to a push
    // that sent no "expect".
    std::optional<std::string> tip() const {
        if (changes.empty()) return std::nullopt;
        return changes.back().row["id"].get<std::string>();
    }
};

}  // namespace

struct VaultGitService::State {
    Wiring wiring;
    mutable std::mutex lock;
    std::vector<std::string> order;  // repository ids as made or planted
    std::map<std::string, Repo> repos;
    std::map<std::string, Pending> pending;  // by change id
    std::map<std::string, std::pair<int, std::string>> scripted;
    std::map<std::string, LongAnswer> longAnswers;
    std::optional<int> uploadFailure, downloadFailure;
    // Empty means no limit; 0 means that every upload with at least one byte fails.
    std::optional<std::uint64_t> uploadBytesLeft;
    int failingStatus = 503;
    // Atomic because handleUpload watches it without holding the lock.
    std::atomic<bool> stalled{false};
    std::function<void()> afterCommit;

    explicit State(Wiring w) : wiring(std::move(w)) {}

    // The name holds only the change id, not the repository, so an id must be unique over all
    // repositories; push checks that.
    std::string filePath(const std::string& change) const { return wiring.files + "/git-" + change; }

    // Header names are stored in lower case so that a test finds them however the client wrote
    // them. Transfers leave the body out and give only its size.
    void record(const httplib::Request& req, bool keepBody, std::uint64_t size) {
        VaultServiceEmulator::Seen one{req.method, req.path, {}, keepBody ? req.body : std::string(), size};
        for (const auto& [name, value] : req.headers) one.headers[platform::text::lowerASCII(name)] = value;
        wiring.record(std::move(one));
    }

    json listed(const Repo& repo) const {
        json entry = repo.entry;
        // Worked out at each listing rather than stored, so it can't fall behind the changes. A
        // planted entry without changes keeps whatever "tip" it came with.
        if (auto tip = repo.tip()) entry["tip"] = *tip;
        return entry;
    }

    // Works on a copy, so the stored row never gets an address or loses its "meta". A size of 0
    // means there is no file and so no "url".
    json changeRow(const StoredChange& change, bool withMeta) const {
        json row = change.row;
        if (!withMeta) row.erase("meta");
        if (row["size"].get<std::int64_t>() > 0)
            row["url"] = wiring.base() + "git-files/" + row["id"].get<std::string>() + "?ticket=" + change.ticket;
        return row;
    }

    void handleCall(const httplib::Request& req, httplib::Response& res);
    json act(const std::string& operation, const json& body, int& status);
    json fetch(const json& body, int& status);
    json push(const json& body, int& status);
    json commit(const json& body, int& status);
    void handleUpload(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void handleDownload(const httplib::Request& req, httplib::Response& res);
};

namespace {

// Sets the status and returns the error body together, so that an operation can refuse in a single
// return statement.
json refusal(int& status, int code, std::string_view message) {
    status = code;
    return json{{"error", message}};
}

}  // namespace

// Every call is recorded first, even one that is then refused. Scripted answers come before the
// token and body checks, so they also reach a call that would have got 401 or 400.
void VaultGitService::State::handleCall(const httplib::Request& req, httplib::Response& res) {
    record(req, true, req.body.size());
    const std::string operation = req.matches[1];
    {
        std::lock_guard guard(lock);
        // When both kinds are scripted for one operation, the long answer goes first and the other
        // waits for the following call.
        if (auto longer = longAnswers.find(operation); longer != longAnswers.end()) {
            sendLongAnswer(res, longer->second);
            longAnswers.erase(longer);
            return;
        }
        if (auto script = scripted.find(operation); script != scripted.end()) {
            res.status = script->second.first;
            res.set_content(script->second.second, "application/json");
            scripted.erase(script);
            return;
        }
    }
    if (req.get_header_value("Authorization") != "Bearer " + wiring.token)
        return answer(res, 401, json{{"error", "Your vault session has ended. Connect again."}});
    // Broken JSON gives a discarded value instead of an exception, and so ends in the same 400 as
    // a body that is no object.
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || body.value("app", json()) != "git" || body.value("from", json()) != "git")
        return answer(res, 400, json{{"error", "Bad request."}});
    int status = 200;
    json out = act(operation, body, status);
    // A push counts as added only when it answers without "upload", which is the case for size 0;
    // otherwise the hook waits for the commit.
    const bool added = status == 200 && (operation == "commit" || (operation == "push" && !out.contains("upload")));
    if (added) {
        std::function<void()> hook;
        {
            std::lock_guard guard(lock);
            // Taken out under the lock, which makes it run once, but called after the lock is
            // released: a hook that calls repositories() or changes() would otherwise wait for
            // ever on a mutex its own thread holds.
            hook = std::exchange(afterCommit, nullptr);
        }
        if (hook) hook();
    }
    answer(res, status, out);
}

// Holds the lock for the whole operation, so fetch, push and commit rely on it and must not lock
// again. status keeps the caller's 200 unless a refusal changes it.
json VaultGitService::State::act(const std::string& operation, const json& body, int& status) {
    std::lock_guard guard(lock);
    if (operation == "repos") {
        json listing = json::array();
        for (const auto& id : order) listing.push_back(listed(repos.at(id)));
        return {{"repos", listing}};
    }
    if (operation == "create") {
        const json id = body.value("id", json());
        if (!isLowerUUID(id) || !body.value("name", json()).is_string() || !body.value("key", json()).is_string())
            return refusal(status, 400, "Bad repository.");
        if (repos.count(id)) return refusal(status, 409, "That repository exists already.");
        repos[id] = Repo{{{"id", id}, {"name", body["name"]}, {"key", body["key"]}}, {}};
        // The map sorts by id, so the order of making is kept apart. Every id in order must also
        // be in repos, or at() throws when listing.
        order.push_back(id);
        return json::object();
    }
    if (operation == "fetch") return fetch(body, status);
    if (operation == "push") return push(body, status);
    if (operation == "commit") return commit(body, status);
    if (operation == "trash" || operation == "restore") {
        auto repo = repos.find(body.value("id", ""));
        if (repo == repos.end()) return refusal(status, 404, "No such repository.");
        // Trashing only marks the entry. The changes stay, and fetch and push don't look at the
        // mark.
        if (operation == "trash") repo->second.entry["trashed"] = platform::iso8601(platform::Clock::now(), true);
        else repo->second.entry.erase("trashed");
        return json::object();
    }
    return refusal(status, 404, "No such operation.");
}

json VaultGitService::State::fetch(const json& body, int& status) {
    auto repo = repos.find(body.value("id", ""));
    if (repo == repos.end()) return refusal(status, 404, "No such repository.");
    std::set<std::string> have;
    if (body.contains("have") && body["have"].is_array())
        for (const auto& id : body["have"])
            if (id.is_string()) have.insert(id.get<std::string>());
    // Only a JSON true counts; 1 or the text "true" gives a full fetch.
    const bool lean = body.value("lean", json(false)) == json(true);
    json changes = json::array();
    // With changes A and B and "have" holding A, a lean fetch still lists both, A without "meta"
    // and B with it.
    for (const auto& change : repo->second.changes)
        changes.push_back(changeRow(change, !(lean && have.count(change.row["id"].get<std::string>()))));
    json about = json::object();
    if (auto tip = repo->second.tip()) about["tip"] = *tip;
    return {{"repo", about}, {"changes", changes}};
}

// All checks come before the first write, so a refused push leaves nothing behind.
json VaultGitService::State::push(const json& body, int& status) {
    auto repo = repos.find(body.value("id", ""));
    if (repo == repos.end()) return refusal(status, 404, "No such repository.");
    const json change = body.value("change", json());
    const json size = body.value("size", json());
    // The size must be a whole number from 0 up; -1, 1.5 and "5" are refused here.
    if (!isLowerUUID(change) || !body.value("meta", json()).is_string() || !size.is_number_unsigned() ||
        !body.value("full", json()).is_boolean() || !body.value("format", json()).is_string())
        return refusal(status, 400, "Bad change.");
    std::optional<std::string> expect;
    if (body.contains("expect")) {
        if (!body["expect"].is_string()) return refusal(status, 400, "Bad change.");
        expect = body["expect"].get<std::string>();
    }
    // Both sides are optional: a first push matches with neither set, while leaving out "expect"
    // for a repository that has changes is stale.
    if (repo->second.tip() != expect) return refusal(status, 409, staleTip);
    for (const auto& [id, one] : repos)
        for (const auto& stored : one.changes)
            if (stored.row["id"] == change) return refusal(status, 409, "That change exists already.");
    json row = {{"id", change}, {"meta", body["meta"]}, {"format", body["format"]},
                {"size", size}, {"full", body["full"]}};
    if (auto tip = repo->second.tip()) row["parent"] = *tip;
    if (size.get<std::uint64_t>() == 0) {
        // With no file to wait for, the change becomes the new tip at once and never enters
        // pending.
        repo->second.changes.push_back({row, newTicket()});
        return json::object();
    }
    Pending waiting{repo->first, row, expect, newTicket(), size.get<std::uint64_t>(), std::nullopt};
    // Pushing a waiting change again replaces its entry, so the new ticket counts, the old upload
    // address gets 403 and the file has to be sent again.
    pending[change] = waiting;
    json upload = {{"url", wiring.base() + "git-upload/" + change.get<std::string>() + "?ticket=" + waiting.ticket},
                   {"method", "PUT"},
                   {"headers", {{"Content-Type", "application/octet-stream"}}}};
    return {{"upload", upload}};
}

json VaultGitService::State::commit(const json& body, int& status) {
    auto waiting = pending.find(body.value("change", ""));
    // A change pushed to one repository can't be committed to another; that gets the same 404 as
    // one never pushed.
    if (waiting == pending.end() || waiting->second.repository != body.value("id", ""))
        return refusal(status, 404, "Nothing was pushed for this change.");
    // Fails for no upload and for any other length: with size 100, 60 received bytes give 409. The
    // entry stays, so the client can upload again to the same address and retry.
    if (waiting->second.received != waiting->second.size) return refusal(status, 409, "The upload isn't complete.");
    Repo& repo = repos.at(waiting->second.repository);
    // Checked again because pushes may overlap: A and B can both be pushed on tip T, but once A is
    // committed the tip is A, and B is refused.
    if (repo.tip() != waiting->second.expect) return refusal(status, 409, staleTip);
    json row = waiting->second.row;
    row.erase("parent");
    if (auto tip = repo.tip()) row["parent"] = *tip;
    repo.changes.push_back({row, newTicket()});
    // Erased last, since the row and the expected tip are read through this iterator. A second
    // commit of the change then gets 404.
    pending.erase(waiting);
    return json::object();
}

// Takes the lock to check the ticket and again once the body is in, but not while reading, so a
// stalled upload doesn't block the other calls.
void VaultGitService::State::handleUpload(const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
    const std::string change = req.matches[1];
    {
        std::lock_guard guard(lock);
        auto waiting = pending.find(change);
        if (waiting == pending.end() || req.get_param_value("ticket") != waiting->second.ticket) {
            res.status = 403;
            return;
        }
    }
    std::ofstream out(filePath(change), std::ios::binary | std::ios::trunc);
    std::uint64_t received = 0;
    reader([&](const char* data, size_t length) {
        out.write(data, std::streamsize(length));
        received += length;
        // Never for ever: a test that forgets to turn it off still ends.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Looks at the flag every 20 ms, so turning it off, as the destructor also does, lets the
        // upload go on.
        while (stalled && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    });
    // Closed before the upload is noted as received, so that the bytes are written out by the time
    // a commit can offer the file for download.
    out.close();
    record(req, false, received);
    std::lock_guard guard(lock);
    // Comes before the byte limit, so an upload failed this way doesn't use any of it up.
    if (uploadFailure) {
        res.status = *uploadFailure;
        uploadFailure.reset();
        std::remove(filePath(change).c_str());
        return;
    }
    if (uploadBytesLeft) {
        // With 100 bytes left, an upload of 60 leaves 40. One of exactly 40 would still pass, but
        // one of 50 fails and sets the rest to 0, so later ones fail too.
        if (received > *uploadBytesLeft) {
            uploadBytesLeft = 0;
            res.status = failingStatus;
            std::remove(filePath(change).c_str());
            return;
        }
        *uploadBytesLeft -= received;
    }
    // Looked up afresh because the lock was free during the transfer and the entry may be gone. A
    // wrong length isn't refused here but at the commit.
    if (auto waiting = pending.find(change); waiting != pending.end()) waiting->second.received = received;
    res.status = 200;
}

void VaultGitService::State::handleDownload(const httplib::Request& req, httplib::Response& res) {
    record(req, false, 0);
    const std::string change = req.matches[1];
    {
        std::lock_guard guard(lock);
        // Answered before the ticket is checked, so the scripted failure is used up by any
        // download request.
        if (downloadFailure) {
            res.status = *downloadFailure;
            downloadFailure.reset();
            return;
        }
        bool known = false;
        // Only changes already added are searched, so a file that is uploaded but not committed
        // gets 403.
        for (const auto& [id, repo] : repos)
            for (const auto& stored : repo.changes)
                if (stored.row["id"] == change && req.get_param_value("ticket") == stored.ticket) known = true;
        if (!known) {
            res.status = 403;
            return;
        }
    }
    // Opened at its end so that tellg gives the size. The stream is shared because the server
    // calls the provider after this handler has returned; the lambda's copy keeps it open until
    // then.
    auto in = std::make_shared<std::ifstream>(filePath(change), std::ios::binary | std::ios::ate);
    if (!*in) {
        res.status = 404;
        return;
    }
    const auto size = std::uint64_t(in->tellg());
    res.set_content_provider(size, "application/octet-stream",
                             [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Sends at most 64 KiB a call, and the server asks again from the
                                 // new offset: 150000 bytes go out as 65536, 65536 and 18928.
                                 // Reading nothing returns false, which breaks off the answer.
                                 std::vector<char> buffer(std::min<size_t>(length, 65536));
                                 in->seekg(std::streamoff(offset));
                                 in->read(buffer.data(), std::streamsize(buffer.size()));
                                 const auto got = size_t(in->gcount());
                                 return got > 0 && sink.write(buffer.data(), got);
                             });
}

// The routes keep a reference to the state, so the server must not run them after this object is
// gone.
VaultGitService::VaultGitService(Wiring wiring) : state_(std::make_unique<State>(std::move(wiring))) {
    State& s = *state_;
    // Any number of path segments may come before /api/git. Their group doesn't capture, so
    // matches[1] is the operation: "fetch" for /team/api/git/fetch.
    s.wiring.server.Post(R"((?:/[A-Za-z0-9_-]+)*/api/git/([A-Za-z]+))",
                         [&s](const httplib::Request& req, httplib::Response& res) { s.handleCall(req, res); });
    auto upload = [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        s.handleUpload(req, res, reader);
    };
    s.wiring.server.Put(R"(/git-upload/([0-9a-f-]+))", upload);
    s.wiring.server.Post(R"(/git-upload/([0-9a-f-]+))", upload);
    s.wiring.server.Get(R"(/git-files/([0-9a-f-]+))",
                        [&s](const httplib::Request& req, httplib::Response& res) { s.handleDownload(req, res); });
}

// Frees an upload still waiting in its stall, which would otherwise hold its server thread for up
// to 30 seconds.
VaultGitService::~VaultGitService() { state_->stalled = false; }

void VaultGitService::onNextCommit(std::function<void()> hook) {
    std::lock_guard guard(state_->lock);
    state_->afterCommit = std::move(hook);
}

void VaultGitService::stallUploads(bool on) { state_->stalled = on; }

// One answer is kept for each operation, so a second call before the first was used replaces it.
void VaultGitService::answerNext(const std::string& operation, int status, const std::string& body) {
    std::lock_guard guard(state_->lock);
    state_->scripted[operation] = {status, body};
}

void VaultGitService::answerNextLong(const std::string& operation, LongAnswer answer) {
    std::lock_guard guard(state_->lock);
    state_->longAnswers[operation] = answer;
}

void VaultGitService::failUploadsPast(std::optional<std::uint64_t> bytes, int status) {
    std::lock_guard guard(state_->lock);
    // Each call starts the count afresh; bytes that arrived earlier don't count.
    state_->uploadBytesLeft = bytes;
    state_->failingStatus = status;
}

void VaultGitService::failNextUpload(int status) {
    std::lock_guard guard(state_->lock);
    state_->uploadFailure = status;
}

void VaultGitService::failNextDownload(int status) {
    std::lock_guard guard(state_->lock);
    state_->downloadFailure = status;
}

// The entry must be a JSON object, since value() throws on anything else. Without a text "id" it
// is filed under a new UUID, so it is listed as given but no client learns the id to fetch it by.
void VaultGitService::plant(const json& entry) {
    std::lock_guard guard(state_->lock);
    std::string id = entry.value("id", json()).is_string() ? entry["id"].get<std::string>() : platform::newUUID();
    state_->repos[id] = Repo{entry, {}};
    state_->order.push_back(id);
}

std::vector<json> VaultGitService::repositories() const {
    std::lock_guard guard(state_->lock);
    std::vector<json> out;
    for (const auto& id : state_->order) out.push_back(state_->listed(state_->repos.at(id)));
    return out;
}

// An unknown repository gives an empty list, the same as one without changes.
std::vector<json> VaultGitService::changes(const std::string& repository) const {
    std::lock_guard guard(state_->lock);
    std::vector<json> out;
    auto repo = state_->repos.find(repository);
    if (repo == state_->repos.end()) return out;
    for (const auto& change : repo->second.changes) out.push_back(change.row);
    return out;
}

// Needs no lock, as the folder's name doesn't change after construction. The file counts as soon
// as an upload has begun to write it, committed or not.
std::optional<std::string> VaultGitService::changeFile(const std::string& change) const {
    std::string path = state_->filePath(change);
    if (!std::ifstream(path)) return std::nullopt;
    return path;
}

}  // namespace testing_support
