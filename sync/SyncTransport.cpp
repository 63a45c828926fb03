#include "sync/SyncTransport.h"

#include "sync/SyncError.h"
#include "vault/crypto/VaultError.h"

platform::Error unreadableSyncAnswer() { return platform::fail("The vault service's answer couldn't be read."); }

platform::Result<SyncTransport::Listing> VaultSyncTransport::items(const std::optional<std::string>& since) {
    nlohmann::json body = nlohmann::json::object();
    if (since) body["since"] = *since;
    auto reply = api_.call("items", body);
    if (!reply.ok()) return reply.error();
    const auto& json = *reply;
    auto rows = json.find("items");
    auto now = json.find("now");
    if (rows == json.end() || !rows->is_array() || now == json.end() || !now->is_string()) return unreadableSyncAnswer();
    Listing out;
    out.now = now->get<std::string>();
    for (const auto& row : *rows) {
        if (row.is_object()) out.items.push_back(row);
    }
    return out;
}

platform::Result<nlohmann::json> VaultSyncTransport::put(const nlohmann::json& body) {
    auto reply = api_.call("put", body);
    if (!reply.ok()) {
        auto vault = VaultError::from(reply.error());
        if (vault && vault->kind() == VaultError::Case::server && vault->status() == 409) {
            return SyncError::conflict().error();
        }
        return reply.error();
    }
    return std::move(*reply);
}

std::optional<std::string> SyncMemoryState::string(const std::string& key) const {
    std::lock_guard guard(lock_);
    auto found = kept_.find(key);
    if (found == kept_.end()) return std::nullopt;
    return found->second;
}

void SyncMemoryState::set(const std::optional<std::string>& value, const std::string& key) {
    std::lock_guard guard(lock_);
    if (value) {
        kept_[key] = *value;
    } else {
        kept_.erase(key);
    }
}

std::optional<std::string> SyncDefaultsState::string(const std::string& key) const {
    return defaults_.string(prefix_ + key);
}

void SyncDefaultsState::set(const std::optional<std::string>& value, const std::string& key) {
    if (value) {
        (void)defaults_.set(prefix_ + key, *value);
    } else {
        defaults_.remove(prefix_ + key);
    }
}
