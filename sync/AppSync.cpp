#include "sync/AppSync.h"

#include "language/L.h"
#include "language/SharedWords.h"
#include "platform/Notifications.h"
#include "sync/SyncError.h"
#include "vault/VaultConnection.h"

#include <condition_variable>

namespace ZoruSync {

// What the engine's threads and the main thread share to hand work over:
// `closing` is set once, on the main thread, and from then on nothing posted
// runs and nobody waits.
struct AppSync::Gate {
    std::mutex lock;
    std::condition_variable wake;
    bool closing = false;
};

namespace {

std::string syncedWords(int count) {
    if (count == 0) return OTWords::upToDate();
    return L::format("Synced {count}", "تمت مزامنة {count}",
                     {{"count", L::word(L::count(count, "document", "documents", "مستند واحد", "مستندان",
                                                 "مستندات", "مستندًا"))}});
}

}  // namespace

AppSync::AppSync(AppSyncState& app, platform::Defaults& defaults, std::string home, Host host)
    : app_(app),
      defaults_(defaults),
      home_(std::move(home)),
      host_(std::move(host)),
      gate_(std::make_shared<Gate>()),
      status_(L::t("Not synced yet", "لم تتم المزامنة بعد")) {
    if (!host_.accountChanged) return;
    // The account's news comes from whichever thread signed in or out; the
    // pause is decided on the main thread, and not after close().
    auto gate = gate_;
    accountWatch_ = platform::NotificationCenter::shared().observe(
        host_.accountChanged, [this, gate, post = host_.post](const platform::Notification&) {
            if (!post) return;
            post([this, gate] {
                {
                    std::lock_guard guard(gate->lock);
                    if (gate->closing) return;
                }
                checkIdentity();
            });
        });
}

AppSync::~AppSync() { close(); }

void AppSync::close() {
    {
        std::lock_guard guard(gate_->lock);
        if (gate_->closing) return;
        gate_->closing = true;
    }
    gate_->wake.notify_all();
    if (accountWatch_) platform::NotificationCenter::shared().remove(accountWatch_);
    accountWatch_ = 0;
    retire();
    // Stopped engines end their passes quickly now that no wait holds them.
    retired_.clear();
}

bool AppSync::onMain(const std::function<void()>& work) const {
    auto gate = gate_;
    bool here = true;
    {
        // Asked under the lock: a pass still running when the app quits must
        // not reach the host, whose main loop may already be gone.
        std::lock_guard guard(gate->lock);
        if (gate->closing) return false;
        here = !host_.onMainThread || host_.onMainThread();
    }
    if (here) {
        work();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    host_.post([gate, done, work] {
        // The main thread is the only one that sets `closing`, so once this
        // check passes the work runs before any close().
        {
            std::lock_guard guard(gate->lock);
            if (gate->closing) return;
        }
        work();
        {
            std::lock_guard guard(gate->lock);
            *done = true;
        }
        gate->wake.notify_all();
    });
    std::unique_lock wait(gate->lock);
    gate->wake.wait(wait, [&] { return *done || gate->closing; });
    return *done;
}

std::shared_ptr<SyncEngine> AppSync::engine() const {
    std::lock_guard guard(engineLock_);
    return engine_;
}

void AppSync::retire() {
    std::shared_ptr<SyncEngine> old;
    {
        std::lock_guard guard(engineLock_);
        old = std::move(engine_);
        engine_.reset();
    }
    if (!old) return;
    old->stop();
    retired_.push_back(std::move(old));
}

void AppSync::setStatus(std::string text) {
    status_ = std::move(text);
    if (host_.onChanged) host_.onChanged();
}

std::string AppSync::deviceID() {
    if (host_.loadDevice)
        if (auto kept = host_.loadDevice(); kept && !kept->empty()) return *kept;
    std::string made = SyncEngine::newDeviceID();
    if (host_.saveDevice) host_.saveDevice(made);
    return made;
}

std::shared_ptr<SyncEngine> AppSync::start(VaultDestination* destination, std::shared_ptr<SyncTransport> transport,
                                           std::shared_ptr<SyncStateStore> state, std::optional<std::string> device) {
    destination_ = destination;
    retire();
    {
        std::lock_guard guard(gate_->lock);
        if (gate_->closing) return nullptr;
    }
    auto space = destination ? destination->connectedSpace() : nullptr;
    if (!space) {
        if (host_.onChanged) host_.onChanged();
        return nullptr;
    }
    state_ = state ? std::move(state) : std::make_shared<SyncDefaultsState>(defaults_, space->space());
    const std::string id = device ? *device : deviceID();
    auto docs = std::make_shared<AppDocuments>(app_, state_.get(), home_, id);
    auto engine = std::make_shared<SyncEngine>(*space, id, whitelist(), std::move(transport), state_);
    engine->syncedWords = syncedWords;

    // The callbacks keep the documents and their store alive for as long as
    // the engine that calls them, even after a later start replaced both.
    auto keptState = state_;
    engine->read = [this, docs, keptState](const std::string& name) {
        auto body = std::make_shared<std::optional<SyncBody>>();
        onMain([docs, name, body] { *body = docs->read(name); });
        return *body;
    };
    engine->apply = [this, docs, keptState](const std::string& name, const SyncBody& body) {
        onMain([this, docs, name, body] {
            docs->apply(name, body);
            if (host_.onChanged) host_.onChanged();
        });
    };
    engine->onStatus = [this](const std::string& text) { onMain([this, text] { setStatus(text); }); };
    auto gate = gate_;
    engine->onError = [this, gate](const platform::Error& error) {
        auto vault = VaultError::from(error);
        if (!vault || vault->kind() != VaultError::Case::server || vault->status() != 401) return;
        // Later, not waited for: revoking ends the engine whose pass is
        // calling here.
        if (host_.post)
            host_.post([this, gate] {
                std::lock_guard guard(gate->lock);
                if (gate->closing) return;
                revoked();
            });
    };

    docs->loadMirrors();
    docs_ = docs;
    {
        std::lock_guard guard(engineLock_);
        engine_ = engine;
    }
    started_ = true;
    checkIdentity();
    if (host_.onChanged) host_.onChanged();
    return engine;
}

Notes AppSync::notes() {
    auto gate = gate_;
    // Asked on the main thread, the only one that sets `closing`: a note that
    // finds it unset runs on a live object.
    auto listening = [this, gate] {
        std::lock_guard guard(gate->lock);
        return !gate->closing && started_;
    };
    return Notes{[this, listening] {
                     if (listening()) changed();
                 },
                 [this, listening](const std::vector<std::string>& folders) {
                     if (listening()) noteProjects(folders);
                 }};
}

void AppSync::changed() {
    if (auto e = engine()) e->changed();
}

std::function<void()> AppSync::syncTask() const {
    auto e = engine();
    return [e] {
        if (e) (void)e->sync();
    };
}

void AppSync::checkIdentity() {
    auto e = engine();
    if (!e) return;
    const auto account = host_.accountEmail ? host_.accountEmail() : std::nullopt;
    const auto vault = destination_ ? destination_->email() : std::nullopt;
    const auto reason = SyncEngine::mismatch(account, vault);
    if (reason == e->pausedBecause()) return;
    e->setPausedBecause(reason);
    if (!reason) setStatus(OTWords::upToDate());
}

void AppSync::revoked() {
    if (destination_) destination_->forget();
    retire();
    setStatus(SyncError::notConnected().error().message);
}

bool AppSync::isConnected() const { return destination_ && destination_->isConnected(); }

bool AppSync::isPaused() const {
    auto e = engine();
    return e && e->pausedBecause().has_value();
}

std::string AppSync::line() const {
    if (!destination_) return L::t("Ostrel Vault isn't on this computer.", "Ostrel Vault ليس على هذا الحاسوب.");
    if (!destination_->isConnected()) return SyncError::notConnected().error().message;
    return status_;
}

std::vector<std::string> AppSync::missingFolders() const { return docs_ ? docs_->missingFolders() : std::vector<std::string>{}; }
std::vector<GitProject> AppSync::missingProjects() const { return docs_ ? docs_->missingProjects() : std::vector<GitProject>{}; }
void AppSync::broughtBack(const GitProject& project) {
    if (!docs_) return;
    docs_->broughtBack(project);
    if (host_.onChanged) host_.onChanged();
}

std::int64_t AppSync::freedEverywhere() const { return docs_ ? docs_->freedEverywhere() : app_.freed(); }

bool AppSync::hasOfferedRestore() const { return ZoruSync::hasOfferedRestore(state_.get()); }
void AppSync::setOfferedRestore() { ZoruSync::setOfferedRestore(state_.get(), true); }

std::function<std::optional<AppSync::Offer>()> AppSync::offerTask() const {
    auto e = engine();
    if (!e || hasOfferedRestore()) return {};
    auto state = state_;
    const std::string home = home_;
    return [e, state, home]() -> std::optional<Offer> {
        auto all = e->fetchAll();
        if (!all.ok()) return std::nullopt;
        Offer offer{std::move(*all), {}};
        offer.summary = summary(offer.all, home);
        if (!offer.summary.isEmpty()) return offer;
        ZoruSync::setOfferedRestore(state.get(), true);
        if (!e->stopped()) (void)e->sync();
        return std::nullopt;
    };
}

platform::Result<int> AppSync::restore(const std::map<std::string, SyncBody>& all) {
    auto e = engine();
    if (!e) return SyncError::notConnected().error();
    auto applied = e->restore(all);
    if (host_.onChanged) host_.onChanged();
    return applied;
}

void AppSync::noteProjects(const std::vector<std::string>& folders) {
    if (!docs_) return;
    std::vector<GitProject> found;
    for (const auto& folder : folders)
        if (auto project = gitProject(folder, home_)) found.push_back(std::move(*project));
    if (docs_->noteProjects(found)) changed();
}

}  // namespace ZoruSync
