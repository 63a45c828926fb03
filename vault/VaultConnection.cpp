/*
 * Connects the app to its vault space by exchanging links, keeps the grant it receives and runs
 * vault operations on that space. connectLink creates a key pair and a nonce, remembers them as
 * pending and puts the public key into a link. The answer arrives at handle, which opens the grant
 * with the pending key, checks the nonce and builds the space before it stores anything. The
 * constructor rebuilds the space from a stored grant. connectLink, handle, forget and endOn401
 * hold mutex_ while they touch the pending request, the connection or the store.
 */
#include "vault/VaultConnection.h"

#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultCrypto.h"
#include "vault/detail/ConnectUrl.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

// ---- Grant stores ------------------------------------------------------------

SecretGrantStore::SecretGrantStore(std::shared_ptr<platform::SecretStore> secrets, std::string service)
    : secrets_(std::move(secrets)), service_(std::move(service)) {}

std::optional<std::string> SecretGrantStore::load(const std::string& app) {
    // A null secret store is allowed: nothing is ever loaded, and save and remove do nothing.
    if (!secrets_) return std::nullopt;
    auto loaded = secrets_->load(service_, app);
    if (!loaded.ok()) return std::nullopt;  // an unreadable store counts as no grant
    return *loaded;
}

void SecretGrantStore::save(const std::string& grant, const std::string& app) {
    if (secrets_) (void)secrets_->save(service_, app, grant);
}

void SecretGrantStore::remove(const std::string& app) {
    if (secrets_) (void)secrets_->remove(service_, app);
}

std::optional<std::string> MemoryGrantStore::load(const std::string& app) {
    // Uses find because saved[app] would insert an empty grant for an unknown app.
    auto found = saved.find(app);
    if (found == saved.end()) return std::nullopt;
    return found->second;
}

void MemoryGrantStore::save(const std::string& grant, const std::string& app) { saved[app] = grant; }

void MemoryGrantStore::remove(const std::string& app) { saved.erase(app); }

// ---- Connect request ---------------------------------------------------------

namespace {

constexpr std::string_view connectHost = "connect";
constexpr std::size_t nonceBytes = 16;

// "ostrel-" and one or more lower-case ASCII letters, nothing else.
bool isFamilyScheme(std::string_view scheme) {
    constexpr std::string_view prefix = "ostrel-";
    // The size test also turns down the bare prefix and keeps the iterator arithmetic below in
    // range. "ostrel-code" passes; "ostrel-" and "ostrel-Code" don't.
    if (scheme.size() <= prefix.size() || scheme.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(scheme.begin() + prefix.size(), scheme.end(),
                       [](char c) { return c >= 'a' && c <= 'z'; });
}

// Compares without stopping at the first difference.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Collects the differing bits of every pair, so the time taken doesn't show where the first
    // difference is. 'a' against 'b' gives 3, and later equal characters can't clear it. Only a
    // difference in length ends early.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

// "scheme://host" with a host of visible characters; the service client
// itself decides which schemes and hosts it talks to.
bool isAddress(std::string_view text) {
    auto parts = ConnectUrl::parse(text);
    return parts && !parts->host.empty();
}

std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    // A key that is there with a number or null as its value counts as missing, just like an
    // absent one.
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<nlohmann::json> parseObject(std::string_view bytes) {
    nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

const std::vector<std::string>& VaultConnectRequest::appNames() {
    static const std::vector<std::string> names{"zoru", "git", "vault", "mail", "notes", "photos", "tasks"};
    return names;
}

// Carries only the public half of the key pair; the private half stays in the pending request.
std::string VaultConnectRequest::link() const {
    return ConnectUrl::build(VaultDestination::vaultScheme, connectHost,
                             {{"app", app},
                              {"reply", replyScheme},
                              {"key", VaultCrypto::base64Encode(publicKey.raw)},
                              {"nonce", nonce}});
}

std::optional<VaultConnectRequest> VaultConnectRequest::fromLink(std::string_view link) {
    auto parts = ConnectUrl::parse(link);
    if (!parts || parts->scheme != VaultDestination::vaultScheme || parts->host != connectHost)
        return std::nullopt;
    auto app = ConnectUrl::item(*parts, "app");
    // The name must match a list entry exactly, so "Zoru" is refused.
    if (!app || std::find(appNames().begin(), appNames().end(), *app) == appNames().end())
        return std::nullopt;
    auto reply = ConnectUrl::item(*parts, "reply");
    // The reply scheme says where the answer is to go, so anything outside the family, such as
    // "https", is refused.
    if (!reply || !isFamilyScheme(*reply)) return std::nullopt;
    auto keyText = ConnectUrl::item(*parts, "key");
    // Each step passes an empty value on, so a missing, undecodable or unacceptable key ends at
    // the single test below.
    auto keyBytes = keyText ? VaultCrypto::base64Decode(*keyText) : std::nullopt;
    auto key = keyBytes ? VaultCrypto::X25519PublicKey::fromBytes(*keyBytes) : std::nullopt;
    if (!key) return std::nullopt;
    auto nonce = ConnectUrl::item(*parts, "nonce");
    if (!nonce || nonce->empty()) return std::nullopt;
    return VaultConnectRequest{*app, *reply, *key, *nonce};
}

// ---- Destination -------------------------------------------------------------

VaultDestination::VaultDestination(std::string app, std::string replyScheme, std::shared_ptr<GrantStore> store)
    : app_(std::move(app)), replyScheme_(std::move(replyScheme)), store_(std::move(store)) {
    // The store must not be null. A stored grant that no longer yields a space leaves the object
    // unconnected but stays in the store.
    auto kept = store_->load(app_);
    if (!kept) return;
    auto connection = space(*kept, app_);
    if (connection.ok()) connected_ = connection.value();
}

std::unique_ptr<VaultDestination> VaultDestination::makeForApp(std::shared_ptr<platform::SecretStore> secrets) {
    // Grants are stored under the first name, and replies are accepted only on the second, the
    // scheme.
    return std::make_unique<VaultDestination>("zoru", "ostrel-code",
                                              std::make_shared<SecretGrantStore>(std::move(secrets)));
}

std::shared_ptr<const VaultSpace> VaultDestination::connectedSpace() const {
    std::lock_guard lock(mutex_);
    // Returns a shared pointer, so a caller's space stays alive even if forget or a new grant
    // replaces the connection meanwhile.
    return connected_;
}

std::optional<std::string> VaultDestination::email() const {
    std::unique_lock lock(mutex_);
    auto kept = store_->load(app_);
    // The lock covers only the store; parsing works on a copy of our own and needn't hold up other
    // threads.
    lock.unlock();
    auto object = kept ? parseObject(*kept) : std::nullopt;
    if (!object) return std::nullopt;
    return textField(*object, "email");
}

std::string VaultDestination::connectLink() {
    auto key = VaultCrypto::X25519PrivateKey::generate();
    auto nonce = VaultCrypto::base64Encode(VaultCrypto::randomBytes(nonceBytes));
    VaultConnectRequest request{app_, replyScheme_, key.publicKey(), nonce};
    std::lock_guard lock(mutex_);
    // Replaces an earlier request, so only the newest link can be answered: its predecessor's key
    // and nonce are gone.
    pending_ = Pending{key, nonce};
    return request.link();
}

void VaultDestination::connect(const std::function<void(const std::string& url)>& open) {
    // connectLink has released the mutex by the time open runs, so open may lead straight back
    // into handle without a deadlock.
    open(connectLink());
}

// The opened grant of a reply that passes every check before the space is
// built, or nothing.
std::optional<std::string> VaultDestination::openReply(std::string_view url) const {
    // The caller must hold mutex_, as handle does, because pending_ is read several times below.
    auto parts = ConnectUrl::parse(url);
    if (!parts || parts->scheme != replyScheme_ || parts->host != replyHost) return std::nullopt;
    if (!pending_) return std::nullopt;
    auto sealed = ConnectUrl::item(*parts, "grant");
    if (!sealed || sealed->empty()) return std::nullopt;
    auto opened = VaultCrypto::openFrom(*sealed, pending_->key, VaultLabels::grantInfo(app_));
    if (!opened.ok()) return std::nullopt;
    std::string grant(opened->begin(), opened->end());
    // The opened bytes have been copied into grant, so this buffer is cleared at once. The copy is
    // cleared below if the nonce is wrong, and otherwise by handle.
    VaultCrypto::wipe(opened->data(), opened->size());
    auto object = parseObject(grant);
    auto nonce = object ? textField(*object, "nonce") : std::nullopt;
    // Ties the grant to the link now pending: one that repeats the nonce of an earlier link is
    // refused.
    if (!nonce || !sameText(*nonce, pending_->nonce)) {
        VaultCrypto::wipe(grant.data(), grant.size());
        return std::nullopt;
    }
    return grant;
}

bool VaultDestination::handle(std::string_view url) {
    std::lock_guard lock(mutex_);
    auto grant = openReply(url);
    // A refused reply changes nothing, so the pending request can still be answered by a later
    // one.
    if (!grant) return false;
    auto connection = space(*grant, app_);
    if (connection.ok()) {
        // Cleared only on success, which makes a request good for one grant: the same reply
        // handled twice returns true, then false. If no space can be built, the earlier connection
        // and stored grant stay as they were.
        pending_.reset();
        store_->save(*grant, app_);
        connected_ = connection.value();
    }
    // Comes last because both building the space and saving read this text; it is cleared whether
    // or not the space was built.
    VaultCrypto::wipe(grant->data(), grant->size());
    return connection.ok();
}

platform::Result<std::shared_ptr<const VaultSpace>> VaultDestination::space(std::string_view grant,
                                                                            const std::string& app) {
    nlohmann::json object = nlohmann::json::parse(grant, nullptr, false);
    // Text that isn't JSON counts as damaged, while readable JSON with missing or unsuitable
    // fields counts as not connected.
    if (object.is_discarded()) return VaultError::damaged().error();
    if (!object.is_object()) return VaultError::notConnected().error();
    auto name = textField(object, "space");
    auto server = textField(object, "server");
    auto token = textField(object, "token");
    auto keyText = textField(object, "key");
    // The grant must name this very app as its space, so one made out for "mail" can't connect
    // "zoru".
    if (!name || *name != app || !server || !isAddress(*server) || !token || !keyText)
        return VaultError::notConnected().error();
    auto keyBytes = VaultCrypto::base64Decode(*keyText);
    auto key = keyBytes ? VaultCrypto::SymmetricKey::fromBytes(*keyBytes) : std::nullopt;
    // Clears the decoded key bytes before the test below, so they don't linger when the key is
    // refused either.
    if (keyBytes) VaultCrypto::wipe(keyBytes->data(), keyBytes->size());
    if (!key) return VaultError::notConnected().error();
    return std::shared_ptr<const VaultSpace>(std::make_shared<VaultSpace>(app, *key, VaultAPI(*server, app, *token)));
}

platform::Result<VaultEntry> VaultDestination::save(const std::string& file, const std::optional<std::string>& title,
                                                    const std::string& notes, const VaultSpace::Progress& progress,
                                                    std::stop_token stop) {
    // The lambda borrows the arguments by reference, so it has to run before this call returns;
    // the same goes for restore, trash and untrash.
    return perform<VaultEntry>(
        [&](const VaultSpace& space) { return space.saveFile(file, title, notes, progress, stop); });
}

platform::Result<std::string> VaultDestination::restore(const VaultEntry& entry, const std::string& folder,
                                                        const VaultSpace::Progress& progress, std::stop_token stop) {
    return perform<std::string>(
        [&](const VaultSpace& space) { return space.restore(entry, folder, progress, stop); });
}

platform::Status VaultDestination::trash(const VaultEntry& entry) {
    return perform<void>([&](const VaultSpace& space) { return space.trash(entry); });
}

platform::Status VaultDestination::untrash(const VaultEntry& entry) {
    return perform<void>([&](const VaultSpace& space) { return space.untrash(entry); });
}

platform::Result<std::vector<VaultEntry>> VaultDestination::list() {
    return perform<std::vector<VaultEntry>>([](const VaultSpace& space) { return space.list(false); });
}

platform::Result<VaultUsage> VaultDestination::usage() {
    return perform<VaultUsage>([](const VaultSpace& space) { return space.usage(); });
}

void VaultDestination::forget() {
    std::lock_guard lock(mutex_);
    store_->remove(app_);
    // Drops only this object's share: a call still holding the space can finish with it.
    connected_.reset();
}

void VaultDestination::endOn401(const platform::Error& error, const std::shared_ptr<const VaultSpace>& space) {
    auto vault = VaultError::from(error);
    // Only a 401 from the server ends the connection. An unreachable service or a 503 keeps the
    // grant, so a passing failure doesn't force the user to connect again.
    if (!vault || vault->kind() != VaultError::Case::server || vault->status() != 401) return;
    std::lock_guard lock(mutex_);
    // Compares pointers, so space must be the one the failed call used. If that call ran on A and
    // handle has since connected B, the 401 about A must not delete B's grant.
    if (connected_ != space) return;  // a newer grant came in while the call ran
    store_->remove(app_);
    connected_.reset();
}
