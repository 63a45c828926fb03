#include "sync/SyncTransport.h"

#include "sync/SyncCoding.h"
#include "sync/SyncError.h"
#include "vault/crypto/VaultError.h"

platform::Result<SyncTransport::Listing> VaultSyncTransport::items(const std::optional<std::string>& since) {
    nlohmann::json body = nlohmann::json::object();
    if (since) body["since"] = *since;
    auto reply = api_.call("items", body);
    if (!reply.ok()) return reply.error();
    Listing out;
    const auto& json = *reply;
    if (json.is_object() && json.contains("items") && json["items"].is_array()) {
        const auto& rows = json["items"];
        if (std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row.is_object(); })) {
            out.items.assign(rows.begin(), rows.end());
        }
    }
    if (json.is_object() && json.contains("now") && json["now"].is_string()) {
        out.now = json["now"].get<std::string>();
    } else {
        out.now = SyncCoding::iso(platform::Clock::now());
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
