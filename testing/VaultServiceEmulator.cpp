/*
 * Runs a loopback HTTP service whose rows live in memory as JSON and whose file bytes live in a
 * temporary directory. The constructor wires calls, uploads and downloads to handlers in State,
 * and handleCall passes an accepted call on to act. A file travels in a fixed order: put leaves a
 * waiting row and a ticket, the upload spends the ticket, and commit checks the bytes and makes
 * the row visible. Test controls set fields that the handlers consult under the shared lock, and a
 * condition variable lets stalled or held requests sleep until the test or the destructor wakes
 * them.
 */
#include "testing/VaultServiceEmulator.h"

#include "platform/Digest.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "testing/ItemServiceRules.h"
#include "testing/LoopbackServer.h"
#include "testing/TempDir.h"
#include "testing/VaultGitService.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace testing_support {

using nlohmann::json;

namespace {

// The largest piece one download step sends, and also the offset from which a stalled download
// starts to wait.
constexpr std::size_t pieceSize = 65536;

std::string now() { return platform::iso8601(platform::Clock::now(), true); }

std::string sha256File(const std::string& path) { return platform::sha256FileHex(path).value_or(""); }

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void errorAnswer(httplib::Response& res, int status, const std::string& message) {
    answer(res, status, json{{"error", message}});
}

// The id becomes a file name and part of the transfer addresses, whose route patterns match
// lower-case hex digits and hyphens, so an upper-case UUID would be given an address that no route
// serves.
bool isLowerUUID(const std::string& text) { return platform::isUUID(text) && platform::text::lowerASCII(text) == text; }

}  // namespace

// Everything the server threads and the test share, under one lock.
struct VaultServiceEmulator::State {
    std::string token;
    TempDir files{"oz-vault-emulator-"};
    LoopbackServer server{"the vault emulator"};

    mutable std::mutex lock;
    std::condition_variable changed;
    // Part of the condition in both waits below; once it is set, neither of them can block again.
    bool stopping = false;

    std::vector<Seen> seen;
    std::map<std::string, json> rows;                  // by id
    // A subset of the keys of rows. While an id is in here its row is left out of items and usage,
    // and download, trash, restore and purge answer 404 for it.
    std::set<std::string> waiting;                     // ids of file rows waiting for upload and commit
    std::map<std::string, std::uint64_t> expectedSize;  // of the upload, by id
    // Uploads and downloads share this map, with one entry per id, so issuing a new address for an
    // id makes its earlier unused one worthless.
    std::map<std::string, std::string> tickets;        // one-time transfer tickets, by id
    std::map<std::string, std::pair<int, std::string>> scripted;
    std::map<std::string, LongAnswer> longAnswers;
    std::set<Route> stalls;
    std::chrono::milliseconds drip{0};
    std::uint64_t uploadAnswerBytes = 0;  // of the next accepted upload's answer
    // A byte count within a single transfer, not a total over several; unset means that nothing is
    // held.
    std::optional<std::uint64_t> holdAt;
    bool held = false;
    bool holdReleased = false;
    std::unique_ptr<VaultGitService> git;
    ItemServiceRules rules;

    std::string base() const { return server.address() + "/"; }
    std::string filePath(const std::string& id) const { return files.path() + "/" + id; }

    // Takes the lock itself, so callers must not hold it. A header sent twice keeps the value met
    // last, and a body that isn't kept still leaves its size.
    void record(const httplib::Request& req, bool keepBody, std::uint64_t size) {
        Seen one{req.method, req.path, {}, keepBody ? req.body : std::string(), size};
        for (const auto& [name, value] : req.headers) one.headers[platform::text::lowerASCII(name)] = value;
        std::lock_guard guard(lock);
        seen.push_back(std::move(one));
    }

    // A stalled request waits here until released or until the emulator ends;
    // false when it is ending.
    bool takeStall(Route route) {
        std::unique_lock guard(lock);
        // Erasing the route makes the stall one-time: the request that removes it waits, and later
        // ones pass straight through.
        if (stalls.erase(route) == 0) return !stopping;
        changed.wait(guard, [&] { return stopping || stallsReleased; });
        return !stopping;
    }
    bool stallsReleased = false;

    // Stops a transfer at the hold mark until released.
    void passBytes(std::uint64_t before, std::uint64_t after) {
        std::unique_lock guard(lock);
        // Holds just the piece that crosses the mark, where before < holdAt <= after. With a mark
        // of 100000 and pieces of 65536, the step 0 to 65536 passes and the step 65536 to 131072
        // waits. A mark of 0 is never crossed, since no count lies below it.
        if (!holdAt || before >= *holdAt || after < *holdAt) return;
        held = true;
        changed.notify_all();
        changed.wait(guard, [&] { return stopping || holdReleased; });
    }

    void handleCall(const httplib::Request& req, httplib::Response& res);
    void handleUpload(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void handleDownload(const httplib::Request& req, httplib::Response& res);
    json act(const std::string& action, const json& body, int& status);
    json putRow(const json& body, int& status);
    json commitRow(const json& body, int& status);
    json usage() const;
};

void VaultServiceEmulator::State::handleCall(const httplib::Request& req, httplib::Response& res) {
    // Recorded before the stall, so a test can see the call in requests() while it is still
    // waiting.
    record(req, true, req.body.size());
    const std::string action = req.matches[1];
    if (!takeStall(Route::call)) return;
    {
        std::lock_guard guard(lock);
        // Prepared answers come before the token and body checks, so they are sent even to a call
        // that would get 401 or 400. When an action has both kinds, the long one goes first and
        // the scripted one stays for the following call.
        if (auto longer = longAnswers.find(action); longer != longAnswers.end()) {
            sendLongAnswer(res, longer->second);
            longAnswers.erase(longer);
            return;
        }
        auto script = scripted.find(action);
        if (script != scripted.end()) {
            res.status = script->second.first;
            res.set_content(script->second.second, "application/json");
            scripted.erase(script);
            return;
        }
    }
    if (req.get_header_value("Authorization") != "Bearer " + token) {
        return errorAnswer(res, 401, "Your vault session has ended. Connect again.");
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the same 400 as a wrong "app".
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || body.value("app", json()) != "vault") return errorAnswer(res, 400, "Bad request.");
    int status = 200;
    json out = act(action, body, status);
    answer(res, status, out);
}

json VaultServiceEmulator::State::act(const std::string& action, const json& body, int& status) {
    // Held for the whole action. putRow, commitRow and usage rely on this and must not lock again,
    // because std::mutex is not recursive.
    std::lock_guard guard(lock);
    auto fail = [&](int code, const std::string& message) {
        status = code;
        return json{{"error", message}};
    };
    if (action == "items") {
        std::optional<std::string> since;
        if (body.contains("since") && body["since"].is_string()) since = body["since"].get<std::string>();
        json items = json::array();
        for (const auto& [id, row] : rows) {
            if (!waiting.count(id) && ItemServiceRules::listed(row, since)) items.push_back(row);
        }
        return {{"items", items}, {"now", rules.nowText()}};
    }
    if (action == "put") return putRow(body, status);
    if (action == "commit") return commitRow(body, status);
    if (action == "me") return {{"usage", usage()}};
    const std::string id = body.value("id", "");
    auto row = rows.find(id);
    const bool known = row != rows.end() && !waiting.count(id);
    if (action == "download") {
        // A committed record has a row but no bytes on disk, so the file is looked for as well as
        // the row.
        if (!known || !std::ifstream(filePath(id))) return fail(404, "No such file.");
        tickets[id] = platform::text::lowerASCII(platform::newUUID());
        return {{"url", base() + "files/" + id + "?ticket=" + tickets[id]}};
    }
    if (action == "trash" || action == "restore" || action == "purge") {
        if (!known) return fail(404, "No such item.");
        if (action == "purge") {
            rows.erase(row);
            std::remove(filePath(id).c_str());
        } else if (action == "trash") {
            row->second["trashed"] = now();
        } else {
            row->second.erase("trashed");
        }
        // Trash and restore get a new store time so that a listing with an older "since" picks
        // them up. Purge has already erased the row, so the iterator must not be touched here, and
        // a later listing shows no trace of the item.
        if (action != "purge") row->second["updated"] = rules.storeTime();
        return json::object();
    }
    return fail(404, "No such action.");
}

// Works on a copy of the row and writes it back at the end, so a refused put leaves the stored row
// as it was. The caller holds the lock.
json VaultServiceEmulator::State::putRow(const json& body, int& status) {
    auto fail = [&](int code, const std::string& message) {
        status = code;
        return json{{"error", message}};
    };
    const std::string id = body.value("id", "");
    if (!isLowerUUID(id) || !body.value("data", json()).is_string() || !body.value("key", json()).is_string()) {
        return fail(400, "Bad item.");
    }
    const std::string type = body.value("type", "record");
    auto existing = rows.find(id);
    const bool isNew = existing == rows.end();
    json row = isNew ? json{{"id", id}, {"version", 0}, {"size", 0}} : existing->second;
    if (type == "record") {
        const long long expected = ItemServiceRules::expectedVersion(body);
        // The forced conflict is asked for first, so a record put uses one up even if its version
        // would have been refused anyway. File puts don't reach this check and use none.
        if (rules.takeForcedConflict() || !ItemServiceRules::versionAccepted(isNew ? nullptr : &row, expected)) {
            return fail(409, "This item was changed elsewhere.");
        }
        row["version"] = expected;
    }
    // Fields missing from the request keep their stored values, so an update may send just what
    // changed.
    for (const char* key : {"space", "data", "key", "travel"}) {
        if (body.contains(key)) row[key] = body[key];
    }
    row["from"] = body.value("from", "vault");
    row["updated"] = rules.storeTime();
    if (isNew) row["created"] = row["updated"];
    if (type == "file") {
        const json size = body.value("size", json());
        if (!size.is_number_unsigned()) return fail(400, "Bad size.");
        // Replacing a committed file hides its row from listings from here until the commit. The
        // version is left alone for now, and commitRow raises it: a new file waits at 0 and
        // becomes 1.
        rows[id] = row;
        waiting.insert(id);
        expectedSize[id] = size.get<std::uint64_t>();
        tickets[id] = platform::text::lowerASCII(platform::newUUID());
        json upload = {{"url", base() + "upload/" + id + "?ticket=" + tickets[id]},
                       {"method", "PUT"},
                       {"headers", {{"Content-Type", "application/octet-stream"}}}};
        return {{"upload", upload}};
    }
    // A record is finished at once: a put accepted with version 3 is stored and returned as
    // version 4.
    row["version"] = row["version"].get<long long>() + 1;
    rows[id] = row;
    return {{"item", row}};
}

// Turns a waiting row into a visible one. A refusal leaves the row waiting, but the upload has
// spent its ticket, so sending the bytes again takes another put. The caller holds the lock.
json VaultServiceEmulator::State::commitRow(const json& body, int& status) {
    auto fail = [&](int code, const std::string& message) {
        status = code;
        return json{{"error", message}};
    };
    const std::string id = body.value("id", "");
    if (!waiting.count(id)) return fail(404, "Nothing was uploaded for this item.");
    std::ifstream stored(filePath(id), std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the file's length. An upload that broke off
    // leaves a shorter file and is refused here.
    if (!stored || std::uint64_t(stored.tellg()) != expectedSize[id]) return fail(409, "The upload isn't complete.");
    if (body.contains("sha256") && body["sha256"] != sha256File(filePath(id))) {
        return fail(409, "The uploaded file doesn't match.");
    }
    json& row = rows[id];
    row["size"] = expectedSize[id];
    row["version"] = row["version"].get<int>() + 1;
    // The store time is taken anew because a client may have listed between put and commit; with
    // the time of the put, the row could lie before that client's cursor and be missed.
    row["updated"] = rules.storeTime();
    waiting.erase(id);
    return {{"item", row}};
}

// Size alone tells files from records: committed rows of 0, 100 and 300 bytes give one record, two
// files and 400 bytes used. Trashed rows still count towards the used bytes. The caller holds the
// lock.
json VaultServiceEmulator::State::usage() const {
    std::int64_t used = 0, records = 0, fileCount = 0, trashed = 0;
    json byApp = json::object();
    for (const auto& [id, row] : rows) {
        if (waiting.count(id)) continue;
        const std::int64_t size = row.value("size", 0);
        used += size;
        (size > 0 ? fileCount : records) += 1;
        trashed += row.contains("trashed") ? 1 : 0;
        const std::string from = row.value("from", "vault");
        byApp[from] = byApp.value(from, std::int64_t{0}) + size;
    }
    return {{"plan", "free"},     {"planName", "Ostrel Vault Free"}, {"quota", 5368709120LL}, {"used", used},
            {"records", records}, {"files", fileCount},            {"trashed", trashed},     {"byApp", byApp},
            {"macTrash", {{"bytes", 0}, {"unlimited", false}, {"days", 90}}}};
}

void VaultServiceEmulator::State::handleUpload(const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
    const std::string id = req.matches[1];
    if (!takeStall(Route::upload)) return;
    {
        std::lock_guard guard(lock);
        auto ticket = tickets.find(id);
        if (!waiting.count(id) || ticket == tickets.end() || req.get_param_value("ticket") != ticket->second) {
            res.status = 403;
            return;
        }
        // Spent before the first byte is read, so a second request with the same address gets 403
        // even while this one is still running. The lock is let go before the body is read,
        // because passBytes takes it for each piece.
        tickets.erase(ticket);
    }
    std::ofstream out(filePath(id), std::ios::binary | std::ios::trunc);
    std::uint64_t received = 0;
    reader([&](const char* data, size_t length) {
        out.write(data, std::streamsize(length));
        passBytes(received, received + length);
        received += length;
        return true;
    });
    // Closed before the request is recorded and answered, so whoever sees either one finds the
    // bytes flushed to disk.
    out.close();
    // An upload shows up in requests() after its body has been read, with the counted length; one
    // refused for its ticket is not recorded. This must come before the guard below, since record
    // locks too.
    record(req, false, received);
    res.status = 200;
    std::lock_guard guard(lock);
    if (uploadAnswerBytes > 0) res.set_content(std::string(uploadAnswerBytes, 'x'), "text/plain");
    uploadAnswerBytes = 0;
}

void VaultServiceEmulator::State::handleDownload(const httplib::Request& req, httplib::Response& res) {
    record(req, false, 0);
    const std::string id = req.matches[1];
    bool stall = false;
    {
        std::lock_guard guard(lock);
        auto ticket = tickets.find(id);
        if (ticket == tickets.end() || req.get_param_value("ticket") != ticket->second) {
            res.status = 403;
            return;
        }
        tickets.erase(ticket);
        // Only looked at here, not taken: the stall is used up in the provider, after the first
        // piece has gone out.
        stall = stalls.count(Route::download) > 0;
    }
    // Shared because the provider runs after this handler has returned and has to be copyable,
    // which a stream is not.
    auto in = std::make_shared<std::ifstream>(filePath(id), std::ios::binary | std::ios::ate);
    if (!*in) {
        res.status = 404;
        return;
    }
    const std::uint64_t size = std::uint64_t(in->tellg());
    // The library calls this repeatedly with the next offset and the length left. A file of 150000
    // bytes goes out as 65536, 65536 and 18928. Returning false breaks off the transfer.
    res.set_content_provider(size, "application/octet-stream",
                             [this, in, stall, id](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (stall && offset >= pieceSize && !takeStall(Route::download)) return false;
                                 std::chrono::milliseconds pause;
                                 {
                                     // Read again for each piece, so a changed pause takes effect
                                     // midway; the sleep itself happens without the lock.
                                     std::lock_guard guard(lock);
                                     pause = drip;
                                 }
                                 if (offset > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
                                 std::vector<char> buffer(std::min<size_t>(length, pieceSize));
                                 in->seekg(std::streamoff(offset));
                                 in->read(buffer.data(), std::streamsize(buffer.size()));
                                 const size_t got = size_t(in->gcount());
                                 // Waits before the piece is sent, so the client of a held
                                 // download has not yet received the bytes that cross the mark.
                                 passBytes(offset, offset + got);
                                 return got > 0 && sink.write(buffer.data(), got);
                             });
}

VaultServiceEmulator::VaultServiceEmulator(std::string token) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.token = std::move(token);
    // The prefix group doesn't capture, so matches[1] is the action whether the path is
    // /api/vault/items or has further segments in front.
    s.server.http().Post(R"((?:/[A-Za-z0-9_-]+)*/api/vault/([A-Za-z]+))",
                         [&s](const httplib::Request& req, httplib::Response& res) { s.handleCall(req, res); });
    s.server.http().Put(R"(/upload/([0-9a-f-]+))",
                        [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                            s.handleUpload(req, res, reader);
                        });
    s.server.http().Get(R"(/files/([0-9a-f-]+))",
                        [&s](const httplib::Request& req, httplib::Response& res) { s.handleDownload(req, res); });
    s.git = std::make_unique<VaultGitService>(VaultGitService::Wiring{
        s.server.http(), [&s] { return s.base(); }, s.token, s.files.path(), [&s](Seen one) {
            std::lock_guard guard(s.lock);
            s.seen.push_back(std::move(one));
        }});
    // A client on a loaded machine may read a long answer slowly: the
    // library's 5 s write limit would cut it off and look like a lost
    // connection rather than the answer the test sends.
    s.server.http().set_write_timeout(120, 0);
    // Comes last, so that the routes, the git side and the timeout are in place before the first
    // request can arrive.
    s.server.start();
}

VaultServiceEmulator::~VaultServiceEmulator() {
    {
        // Set and announced before the server is stopped, because a handler waiting in takeStall
        // or passBytes would otherwise never return.
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->server.stop();
}

VaultGitService& VaultServiceEmulator::git() { return *state_->git; }

std::string VaultServiceEmulator::baseURL() const { return state_->base(); }
int VaultServiceEmulator::port() const { return state_->server.port(); }

std::vector<VaultServiceEmulator::Seen> VaultServiceEmulator::requests() const {
    std::lock_guard guard(state_->lock);
    return state_->seen;
}

std::optional<VaultServiceEmulator::Seen> VaultServiceEmulator::lastRequest(const std::string& path) const {
    std::lock_guard guard(state_->lock);
    // Searches from the newest entry back; the path must match exactly, including any prefix.
    for (auto it = state_->seen.rbegin(); it != state_->seen.rend(); ++it) {
        if (it->path == path) return *it;
    }
    return std::nullopt;
}

std::map<std::string, json> VaultServiceEmulator::rows() const {
    std::lock_guard guard(state_->lock);
    return state_->rows;
}

// Goes by the file on disk, not by the rows, so it also answers for bytes still arriving or not
// yet committed.
std::optional<std::string> VaultServiceEmulator::storedFile(const std::string& id) const {
    std::string path = state_->filePath(id);
    if (!std::ifstream(path)) return std::nullopt;
    return path;
}

void VaultServiceEmulator::storeFile(const std::string& id, const std::string& contents, const std::string& space) {
    // The temporary stream is closed at the end of this statement, so the bytes are complete
    // before the row makes them downloadable.
    std::ofstream(state_->filePath(id), std::ios::binary) << contents;
    std::lock_guard guard(state_->lock);
    state_->rows[id] = {{"id", id},          {"space", space},   {"data", ""},   {"key", ""},
                        {"travel", false},   {"size", contents.size()}, {"from", "zoru"},
                        {"created", now()},  {"updated", now()}, {"version", 1}};
}

void VaultServiceEmulator::setClock(std::function<std::chrono::system_clock::time_point()> clock) {
    std::lock_guard guard(state_->lock);
    state_->rules.setClock(std::move(clock));
}

void VaultServiceEmulator::answerNextUpload(std::uint64_t bytes) {
    std::lock_guard guard(state_->lock);
    state_->uploadAnswerBytes = bytes;
}

void VaultServiceEmulator::forceConflicts(int count) {
    std::lock_guard guard(state_->lock);
    state_->rules.forceConflicts(count);
}

void VaultServiceEmulator::answerNext(const std::string& action, int status, const std::string& body) {
    std::lock_guard guard(state_->lock);
    state_->scripted[action] = {status, body};
}

void VaultServiceEmulator::answerNextLong(const std::string& action, LongAnswer answer) {
    std::lock_guard guard(state_->lock);
    state_->longAnswers[action] = answer;
}

void VaultServiceEmulator::stallNext(Route route) {
    std::lock_guard guard(state_->lock);
    state_->stalls.insert(route);
    // Clears an earlier release, which would otherwise let the new stall through at once.
    state_->stallsReleased = false;
}

void VaultServiceEmulator::releaseStalls() {
    {
        std::lock_guard guard(state_->lock);
        // Also drops stalls that no request has reached yet.
        state_->stalls.clear();
        state_->stallsReleased = true;
    }
    state_->changed.notify_all();
}

void VaultServiceEmulator::dripDownloads(std::chrono::milliseconds pause) {
    std::lock_guard guard(state_->lock);
    state_->drip = pause;
}

void VaultServiceEmulator::holdTransfersAt(std::uint64_t bytes) {
    std::lock_guard guard(state_->lock);
    state_->holdAt = bytes;
    // Both flags start over, so a hold that was reached or released earlier doesn't count for the
    // new mark.
    state_->held = false;
    state_->holdReleased = false;
}

bool VaultServiceEmulator::waitForHold(std::chrono::milliseconds limit) {
    std::unique_lock guard(state_->lock);
    // The flag stays set after releaseHold(), so this keeps answering true until a new mark is
    // set.
    return state_->changed.wait_for(guard, limit, [&] { return state_->held; });
}

void VaultServiceEmulator::releaseHold() {
    {
        std::lock_guard guard(state_->lock);
        state_->holdReleased = true;
    }
    state_->changed.notify_all();
}

}  // namespace testing_support
