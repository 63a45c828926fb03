/*
 * Turns the service's JSON for storage figures and for another vault user into plain values.
 * Lookups go through member(), which answers a missing name with a null pointer, and the typed
 * readers accept that null, so a lookup and a read chain without checks between them. The two
 * types treat bad input differently: VaultUsage falls back field by field, while VaultPerson::from
 * gives nothing unless the id, the e-mail and both keys are usable.
 */
#include "vault/VaultUsage.h"

#include "vault/crypto/SafetyWords.h"
#include "vault/crypto/VaultCrypto.h"

#include <algorithm>
#include <climits>
#include <cmath>

using nlohmann::json;

namespace {

// The result points into `object` and is valid only while that object lives unchanged. A value
// that is not an object has no members, so it gives null too.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Any JSON number as a 64-bit integer, the fraction dropped.
std::optional<std::int64_t> anyNumber(const json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    // is_number_integer() is also true for unsigned values, so this test must come first. A value
    // of 2^63 or more becomes INT64_MAX instead of turning negative.
    if (value->is_number_unsigned()) return std::int64_t(std::min<std::uint64_t>(value->get<std::uint64_t>(), INT64_MAX));
    if (value->is_number_integer()) return value->get<std::int64_t>();
    double number = std::trunc(value->get<double>());
    // The bound lies just below 2^63 (about 9.223e18); casting a double beyond the 64-bit range
    // would be undefined.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
    return std::int64_t(number);
}

// Stricter than anyNumber: a JSON 3.0 is a floating-point value and gives none, and a number
// outside int gives none rather than the nearest limit.
std::optional<int> integer(const json* value) {
    if (!value || !value->is_number_integer()) return std::nullopt;
    std::int64_t number = value->is_number_unsigned()
        ? std::int64_t(std::min<std::uint64_t>(value->get<std::uint64_t>(), INT64_MAX)) : value->get<std::int64_t>();
    if (number < INT_MIN || number > INT_MAX) return std::nullopt;
    return int(number);
}

void readText(const json& object, const char* name, std::string& into) {
    if (const json* value = member(object, name); value && value->is_string()) into = value->get<std::string>();
}

std::map<std::string, std::int64_t> readByApp(const json* value) {
    std::map<std::string, std::int64_t> out;
    if (!value || !value->is_object()) return out;
    for (auto it = value->begin(); it != value->end(); ++it) {
        auto number = anyNumber(&it.value());
        if (!number) return {};  // one non-number spoils the whole object
        out[it.key()] = *number;
    }
    return out;
}

std::optional<std::array<std::uint8_t, 32>> rawKey(const json* keys, const char* name) {
    const json* value = keys ? member(*keys, name) : nullptr;
    if (!value || !value->is_string()) return std::nullopt;
    auto bytes = VaultCrypto::base64Decode(value->get<std::string>());
    // The length check keeps the copy below inside the 32-byte array.
    if (!bytes || bytes->size() != 32) return std::nullopt;
    std::array<std::uint8_t, 32> raw{};
    std::copy(bytes->begin(), bytes->end(), raw.begin());
    return raw;
}

}  // namespace

VaultUsage::VaultUsage(const json& usage) {
    readText(usage, "plan", plan);
    readText(usage, "planName", planName);
    quota = anyNumber(member(usage, "quota")).value_or(0);
    used = anyNumber(member(usage, "used")).value_or(0);
    records = integer(member(usage, "records")).value_or(0);
    files = integer(member(usage, "files")).value_or(0);
    trashed = integer(member(usage, "trashed")).value_or(0);
    byApp = readByApp(member(usage, "byApp"));
    const json* mac = member(usage, "macTrash");
    // Without a usable "macTrash" object the lookups below search an empty one, find nothing and
    // leave the defaults.
    json macTrashObject = (mac && mac->is_object()) ? *mac : json::object();
    macTrash = anyNumber(member(macTrashObject, "bytes")).value_or(0);
    if (const json* unlimited = member(macTrashObject, "unlimited"); unlimited && unlimited->is_boolean())
        macTrashUnlimited = unlimited->get<bool>();
    // Repeats the member's default in the header, because value_or overwrites it; the two must
    // change together.
    macTrashDays = integer(member(macTrashObject, "days")).value_or(90);
}

VaultUsage::VaultUsage(std::string plan, std::string planName, std::int64_t quota, std::int64_t used,
                       std::int64_t macTrash, bool macTrashUnlimited)
    : plan(std::move(plan)), planName(std::move(planName)), quota(quota), used(used), macTrash(macTrash),
      macTrashUnlimited(macTrashUnlimited) {}

// The subtraction can overflow only when quota and used have opposite signs. A negative used then
// means a result too large to hold, so INT64_MAX; otherwise it is far below zero, so 0. Without
// overflow, quota 100 and used 130 leave -30, which becomes 0.
std::int64_t VaultUsage::free() const {
    std::int64_t left = 0;
    if (__builtin_sub_overflow(quota, used, &left)) return used < 0 ? INT64_MAX : 0;
    return std::max<std::int64_t>(0, left);
}

// The early return avoids dividing by zero. With used 150 and quota 100 the quotient 1.5 is cut to
// 1.0.
double VaultUsage::fraction() const {
    if (quota <= 0) return 0;
    return std::min(1.0, double(used) / double(quota));
}

std::optional<VaultPerson> VaultPerson::from(const json* object) {
    if (!object || !object->is_object()) return std::nullopt;
    const json* id = member(*object, "id");
    const json* email = member(*object, "email");
    if (!id || !id->is_string() || !email || !email->is_string()) return std::nullopt;
    // May be null; rawKey accepts that and gives none, so the check after both keys covers it.
    const json* keys = member(*object, "publicKeys");
    auto agree = rawKey(keys, "agree");
    auto sign = rawKey(keys, "sign");
    if (!agree || !sign) return std::nullopt;
    auto agreeKey = VaultCrypto::X25519PublicKey::fromBytes(*agree);
    if (!agreeKey) return std::nullopt;
    return VaultPerson{id->get<std::string>(), email->get<std::string>(), *agreeKey, *sign};
}

std::array<std::string_view, 4> VaultPerson::safetyWords() const {
    return SafetyWords::words(agree.raw, sign);
}
