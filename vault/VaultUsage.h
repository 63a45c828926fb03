#pragma once
// Two further objects of the vault service: the account's storage figures
// ("me" answers them under "usage") and another vault user.

#include "vault/crypto/Keys.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VaultUsage {
    std::string plan = "free";
    std::string planName = "Ostrel Vault Free";
    std::int64_t quota = 0;
    std::int64_t used = 0;
    int records = 0;
    int files = 0;
    int trashed = 0;
    std::map<std::string, std::int64_t> byApp;
    std::int64_t macTrash = 0;
    bool macTrashUnlimited = false;
    int macTrashDays = 90;

    VaultUsage() = default;
    // From the "usage" object; a missing or mistyped value keeps its default.
    explicit VaultUsage(const nlohmann::json& usage);
    VaultUsage(std::string plan, std::string planName, std::int64_t quota, std::int64_t used,
               std::int64_t macTrash, bool macTrashUnlimited);

    std::int64_t free() const;  // quota - used, never below 0
    double fraction() const;    // 0 without a quota, never above 1

    bool operator==(const VaultUsage&) const = default;
};

struct VaultPerson {
    std::string id;
    std::string email;
    VaultCrypto::X25519PublicKey agree;
    std::array<std::uint8_t, 32> sign{};  // raw signing public key

    // From {"id", "email", "publicKeys": {"agree", "sign"}} (keys in Base64);
    // anything missing, mistyped or undecodable gives none.
    static std::optional<VaultPerson> from(const nlohmann::json* object);

    std::array<std::string_view, 4> safetyWords() const;

    // The same person: id and agreement key (not e-mail, not signing key).
    friend bool operator==(const VaultPerson& a, const VaultPerson& b) {
        return a.id == b.id && a.agree == b.agree;
    }
};
