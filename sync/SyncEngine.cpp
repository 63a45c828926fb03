#include "sync/SyncEngine.h"

#include "platform/Text.h"
#include "sync/SyncCoding.h"
#include "sync/SyncError.h"
#include "sync/SyncMerge.h"
#include "vault/crypto/VaultError.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr const char* cursorKey = "cursor";
std::string versionKey(const std::string& doc) { return "version." + doc; }
std::string pushedKey(const std::string& doc) { return "pushed." + doc; }

// Whole decimal text with an optional sign, nothing else, no overflow.
std::optional<int> wholeNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    if (digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

std::string trimmedLower(const std::string& text) {
    return platform::text::lowerASCII(platform::text::trimBlanks(text));
}

// The version the service gave a stored item: its "version", or the sent one
// plus 1 when the item comes back without one; nothing without an item.
std::optional<int> replyVersion(const nlohmann::json& reply, int sent) {
    if (!reply.is_object() || !reply.contains("item") || !reply["item"].is_object()) return std::nullopt;
    const auto& version = reply["item"].value("version", nlohmann::json());
    if (version.is_number_integer()) return version.get<int>();
    return sent + 1;
}

}  // namespace

SyncEngine::SyncEngine(VaultSpace space, std::string device, SyncWhitelist whitelist,
                       std::shared_ptr<SyncTransport> transport, std::shared_ptr<SyncStateStore> state)
    : space_(std::move(space)),
      device_(std::move(device)),
      whitelist_(std::move(whitelist)),
      transport_(transport ? std::move(transport) : std::make_shared<VaultSyncTransport>(space_.api())),
      state_(state ? std::move(state) : std::make_shared<SyncMemoryState>()) {
    cursor_ = state_->string(cursorKey);
    for (const auto& [doc, rule] : whitelist_.rules) {
        if (auto version = wholeNumber(state_->string(versionKey(doc)))) versions_[doc] = *version;
        if (auto print = state_->string(pushedKey(doc))) pushed_[doc] = *print;
    }
}

SyncEngine::~SyncEngine() {
    {
        std::lock_guard guard(flagLock_);
        stopped_ = true;
        quitting_ = true;
        due_.reset();
    }
    wake_.notify_all();
    if (timer_.joinable()) {
        // Destroyed from a callback of its own debounced pass: that thread
        // cannot wait for itself, and it touches nothing after the pass.
        if (timer_.get_id() == std::this_thread::get_id()) {
            timer_.detach();
        } else {
            timer_.join();
        }
    }
}

std::string SyncEngine::defaultSyncedWords(int count) {
    if (count == 0) return "Up to date";
    return "Synced " + std::to_string(count) + (count == 1 ? " document" : " documents");
}

std::string SyncEngine::newDeviceID() {
    return platform::text::lowerASCII(platform::newUUID());
}

std::optional<std::string> SyncEngine::mismatch(const std::optional<std::string>& account,
                                                const std::optional<std::string>& vault) {
    if (!account || !vault) return std::nullopt;
    const std::string a = trimmedLower(*account);
    const std::string v = trimmedLower(*vault);
    if (a.empty() || v.empty() || a == v) return std::nullopt;
    return "Your Ostrel account is " + a + " but your Vault is " + v + ".";
}

// ---- Status, pause, stop ----------------------------------------------------

std::string SyncEngine::status() const {
    std::lock_guard guard(flagLock_);
    return status_;
}

void SyncEngine::setStatus(const std::string& text) {
    {
        std::lock_guard guard(flagLock_);
        status_ = text;
    }
    if (onStatus) onStatus(text);
}

void SyncEngine::setPausedBecause(std::optional<std::string> reason) {
    {
        std::lock_guard guard(flagLock_);
        pausedBecause_ = reason;
    }
    if (reason) setStatus(*reason);
}

std::optional<std::string> SyncEngine::pausedBecause() const {
    std::lock_guard guard(flagLock_);
    return pausedBecause_;
}

void SyncEngine::stop() {
    {
        std::lock_guard guard(flagLock_);
        stopped_ = true;
        due_.reset();
    }
    wake_.notify_all();
}

bool SyncEngine::stopped() const {
    std::lock_guard guard(flagLock_);
    return stopped_;
}

std::optional<std::string> SyncEngine::cursor() const {
    std::lock_guard guard(bookLock_);
    return cursor_;
}

// ---- Debounce -----------------------------------------------------------------

void SyncEngine::changed() {
    std::lock_guard guard(flagLock_);
    if (stopped_) return;
    const auto wait = std::chrono::duration<double>(std::max(debounce, 0.0));
    due_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(wait);
    if (!timer_.joinable()) timer_ = std::thread([this] { timerLoop(); });
    wake_.notify_all();
}

void SyncEngine::timerLoop() {
    std::unique_lock guard(flagLock_);
    while (!quitting_) {
        if (!due_) {
            wake_.wait(guard);
            continue;
        }
        const auto due = *due_;
        if (wake_.wait_until(guard, due) == std::cv_status::timeout && due_ == due && !stopped_) {
            due_.reset();
            guard.unlock();
            (void)sync();  // the pass has told status, onStatus and onError already
            guard.lock();
        }
    }
}

// ---- One pass -----------------------------------------------------------------

platform::Result<SyncOutcome> SyncEngine::sync() {
    {
        std::lock_guard guard(flagLock_);
        if (stopped_) return SyncOutcome{};
        if (pausedBecause_) return SyncError::paused(*pausedBecause_).error();
        if (running_) {
            again_ = true;
            return SyncOutcome{};
        }
        running_ = true;
    }
    for (;;) {
        SyncOutcome outcome;
        const platform::Status result = pass(outcome);
        if (!result.ok()) {
            setStatus(words(result.error()));
            if (onError) onError(result.error());
            std::lock_guard guard(flagLock_);
            running_ = false;  // a pending `again` waits for the next pass that succeeds
            return result.error();
        }
        setStatus(syncedWords(outcome.pushed + outcome.applied));
        std::lock_guard guard(flagLock_);
        if (!again_) {
            running_ = false;
            return outcome;
        }
        // The extra pass starts while `running` is still held, so a caller
        // arriving now cannot slip a second pass in beside it.
        again_ = false;
        if (stopped_) {
            running_ = false;
            return SyncOutcome{};
        }
        if (pausedBecause_) {
            running_ = false;
            return SyncError::paused(*pausedBecause_).error();
        }
    }
}

platform::Status SyncEngine::pass(SyncOutcome& outcome) {
    Skipped skipped;
    VaultDate now;
    if (auto pulled = pull(outcome, skipped, now); !pulled.ok()) return pulled;
    if (auto pushed = push(outcome, skipped, now); !pushed.ok()) return pushed;
    if (!skipped.empty()) return skipped.front();
    return {};
}

std::string SyncEngine::words(const platform::Error& error) {
    if (SyncError::caseOf(error) || VaultError::from(error)) return error.message;
    return "Couldn't sync just now. It will try again.";
}

// ---- Pull ---------------------------------------------------------------------

VaultDate SyncEngine::mergeTime(const std::string& now) const {
    if (auto when = SyncCoding::isoDate(now)) return VaultDate::from(*when);
    return VaultDate::from(clock());
}

platform::Status SyncEngine::pull(SyncOutcome& outcome, Skipped& skipped, VaultDate& now) {
    auto listing = transport_->items(cursor());
    if (!listing.ok()) return listing.error();
    now = mergeTime(listing->now);
    bool mergeFailed = false;
    for (const Opened& row : unlock(listing->items, now)) {
        outcome.pulled += 1;
        if (!row.body) {  // a deletion record removes nothing here
            noteVersion(row.doc, row.version);
            // The server's refused copy is replaced by this computer's own.
            if (row.refused) notePushed(row.doc, std::nullopt);
            continue;
        }
        const std::optional<SyncBody> local = read(row.doc);
        SyncBody merged = *row.body;
        if (local) {
            // This computer's own stamps from the future are brought back to
            // the service's time as every other computer brings them back:
            // kept, they would win over every later edit made elsewhere.
            auto result = SyncMerge::merge(local->clamped(now, futureAllowance), *row.body, now);
            if (!result.ok()) {
                // This document waits: the cursor stays before its row and
                // its version is not taken, so nothing is stored over the
                // server's copy before the two have been merged. The other
                // documents go on.
                skipped.push_back(result.error());
                mergeFailed = true;
                continue;
            }
            merged = std::move(*result);
        }
        noteVersion(row.doc, row.version);
        if (!local || *local != merged) {
            apply(row.doc, merged);
            outcome.applied += 1;
        }
        // The server holds its own body, not the merge: when the local body
        // won something, the push step sees the difference and sends it.
        notePushed(row.doc, SyncCoding::fingerprint(*row.body));
    }
    if (!mergeFailed) noteCursor(listing->now);
    return {};
}

std::vector<SyncEngine::Opened> SyncEngine::unlock(const std::vector<nlohmann::json>& rows, VaultDate now) const {
    std::vector<Opened> out;
    for (const auto& row : rows) {
        if (auto opened = open(row, now)) out.push_back(std::move(*opened));
    }
    return out;
}

std::optional<SyncEngine::Opened> SyncEngine::open(const nlohmann::json& row, VaultDate now) const {
    const nlohmann::json space = row.value("space", nlohmann::json());
    if (!space.is_string() || space.get<std::string>() != space_.space()) return std::nullopt;
    auto entry = VaultSpace::unlock(row, space_.key(), std::nullopt);
    if (!entry.ok() || entry->record.kind != VaultRecord::Kind::appData || !entry->record.sync) return std::nullopt;
    const VaultRecord::SyncPayload& payload = *entry->record.sync;
    auto rule = whitelist_.rules.find(payload.doc);
    if (rule == whitelist_.rules.end() || SyncID::document(space_.space(), payload.doc) != entry->id) return std::nullopt;
    if (payload.deleted) return Opened{payload.doc, std::nullopt, entry->version};
    // No computer sends a packed body over the limit; refusing a larger one
    // before inflating keeps a hostile row from costing more than that.
    if (payload.body.size() > SyncPack::limit) return std::nullopt;
    auto text = SyncPack::unpack(payload.body);
    if (!text.ok()) return std::nullopt;
    auto body = SyncCoding::decode(*text);
    if (!body.ok() || body->kind() != rule->second.kind) return std::nullopt;
    // What comes in passes the same rules as what goes out. A refused body
    // is taken in as nothing, its version noted, so this computer's own
    // checked body can take its place on the server.
    if (!whitelist_.check(payload.doc, *body).ok()) return Opened{payload.doc, std::nullopt, entry->version, true};
    // How much history a document keeps is this computer's rule, not the
    // sender's: a remote cap of 0 would otherwise empty it here.
    if (const auto* kept = body->asAppendOnly()) *body = SyncBody::appendOnly(kept->items, rule->second.cap).capped();
    return Opened{payload.doc, body->clamped(now, futureAllowance), entry->version};
}

// ---- Push ---------------------------------------------------------------------

platform::Status SyncEngine::push(SyncOutcome& outcome, Skipped& skipped, VaultDate& now) {
    for (const auto& [doc, rule] : whitelist_.rules) {  // ascending name order
        const std::optional<SyncBody> local = clampedLocal(doc, now, outcome);
        if (!local) continue;
        const SyncBody body = local->capped();
        if (auto allowed = whitelist_.check(doc, body); !allowed.ok()) {
            skipped.push_back(allowed.error());
            continue;
        }
        const std::string print = SyncCoding::fingerprint(body);
        {
            std::lock_guard guard(bookLock_);
            auto known = pushed_.find(doc);
            if (known != pushed_.end() && known->second == print) continue;
        }
        auto first = put(doc, body);
        if (first.ok()) {
            outcome.pushed += 1;
            continue;
        }
        if (SyncError::is(first.error(), SyncError::Case::tooBig)) {
            skipped.push_back(first.error());
            continue;
        }
        if (!SyncError::is(first.error(), SyncError::Case::conflict)) return first;
        if (auto pulled = pull(outcome, skipped, now); !pulled.ok()) return pulled;
        const std::optional<SyncBody> again = clampedLocal(doc, now, outcome);
        if (!again) continue;
        auto second = put(doc, again->capped());
        if (second.ok()) {
            outcome.pushed += 1;
            continue;
        }
        if (SyncError::is(second.error(), SyncError::Case::conflict)) return SyncError::conflictAgain(doc).error();
        if (SyncError::is(second.error(), SyncError::Case::tooBig)) {
            skipped.push_back(second.error());
            continue;
        }
        return second;
    }
    return {};
}

// The local body with stamps from the future brought back to the service's
// time; the app takes the corrected body, so it never sends them again.
std::optional<SyncBody> SyncEngine::clampedLocal(const std::string& doc, VaultDate now, SyncOutcome& outcome) {
    std::optional<SyncBody> local = read(doc);
    if (!local) return local;
    SyncBody clamped = local->clamped(now, futureAllowance);
    if (clamped != *local) {
        apply(doc, clamped);
        outcome.applied += 1;
    }
    return clamped;
}

platform::Status SyncEngine::put(const std::string& doc, const SyncBody& body) {
    std::vector<std::uint8_t> packed = SyncPack::pack(SyncCoding::encode(body));
    if (packed.size() > SyncPack::limit) return SyncError::tooBig(doc, int(packed.size())).error();
    auto stored = store(doc, VaultRecord::SyncPayload{doc, device_, VaultDate::from(clock()), false, std::move(packed)});
    if (!stored.ok()) return stored;
    notePushed(doc, SyncCoding::fingerprint(body));
    return {};
}

// Seals the record under the document's fixed id and a new item key, sends it
// with the version last seen, and keeps the version the service gave it.
platform::Status SyncEngine::store(const std::string& doc, VaultRecord::SyncPayload payload) {
    VaultRecord record(VaultRecord::Kind::appData, doc, std::nullopt);
    record.sync = std::move(payload);
    nlohmann::json request = space_.lockedBody(record, SyncID::document(space_.space(), doc),
                                               VaultCrypto::SymmetricKey::random());
    int sent = 0;
    {
        std::lock_guard guard(bookLock_);
        auto known = versions_.find(doc);
        if (known != versions_.end()) sent = known->second;
    }
    request["type"] = "record";
    request["version"] = sent;
    auto reply = transport_->put(request);
    if (!reply.ok()) return reply.error();
    // An answer that says nothing of the stored item does not tell whether
    // anything was stored: nothing is noted, so the next pass finds out (its
    // listing brings the row back, or the document is sent again).
    auto version = replyVersion(*reply, sent);
    if (!version) return unreadableSyncAnswer();
    noteVersion(doc, *version);
    return {};
}

// ---- Restore, fetch, erase ------------------------------------------------------

platform::Result<std::map<std::string, SyncBody>> SyncEngine::fetchAll() {
    auto listing = transport_->items(std::nullopt);
    if (!listing.ok()) return listing.error();
    // Neither the cursor nor the versions move: the caller may drop the
    // result, and the next pass must still bring these rows and merge them
    // before it stores anything over them.
    std::map<std::string, SyncBody> out;
    for (Opened& row : unlock(listing->items, mergeTime(listing->now))) {
        if (row.body) out.insert_or_assign(row.doc, std::move(*row.body));
    }
    return out;
}

platform::Result<int> SyncEngine::restore(const std::map<std::string, SyncBody>& bodies) {
    int count = 0;
    for (const auto& [doc, server] : bodies) {
        SyncBody candidate = server;
        if (auto local = read(doc)) {
            auto merged = SyncMerge::merge(*local, server, VaultDate::from(clock()));
            if (!merged.ok()) return merged.error();
            candidate = std::move(*merged);
        }
        const std::optional<SyncBody> current = read(doc);
        if (!current || *current != candidate) {
            apply(doc, candidate);
            count += 1;
        }
    }
    return count;
}

platform::Status SyncEngine::erase(const std::string& doc) {
    auto stored = store(doc, VaultRecord::SyncPayload{doc, device_, VaultDate::from(clock()), true, {}});
    if (!stored.ok()) return stored;
    notePushed(doc, std::nullopt);
    return {};
}

// ---- Bookkeeping --------------------------------------------------------------

void SyncEngine::noteVersion(const std::string& doc, int version) {
    {
        std::lock_guard guard(bookLock_);
        versions_[doc] = version;
    }
    state_->set(std::to_string(version), versionKey(doc));
}

void SyncEngine::notePushed(const std::string& doc, const std::optional<std::string>& fingerprint) {
    {
        std::lock_guard guard(bookLock_);
        if (fingerprint) {
            pushed_[doc] = *fingerprint;
        } else {
            pushed_.erase(doc);
        }
    }
    state_->set(fingerprint, pushedKey(doc));
}

void SyncEngine::noteCursor(const std::string& cursor) {
    {
        std::lock_guard guard(bookLock_);
        cursor_ = cursor;
    }
    state_->set(cursor, cursorKey);
}
