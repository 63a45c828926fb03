#include "sync/SyncValues.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using nlohmann::json;

// The code of a sync value or document that does not read (the coder's error).
constexpr int unreadableCode = -12100;

platform::Error unreadable(std::string what) { return platform::fail(std::move(what), unreadableCode); }

template <class Stamped>
const Stamped& winner(const Stamped& a, const Stamped& b) {
    if (a.stamp == b.stamp) {
        if (a.device == b.device) return a;
        return a.device < b.device ? b : a;
    }
    return a.stamp < b.stamp ? b : a;
}

void hashCombine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

SyncJSON::Case SyncJSON::kind() const { return Case(value_.index()); }

std::optional<std::string> SyncJSON::string() const {
    if (auto* v = std::get_if<std::string>(&value_)) return *v;
    return std::nullopt;
}
std::optional<double> SyncJSON::number() const {
    if (auto* v = std::get_if<double>(&value_)) return *v;
    return std::nullopt;
}
std::optional<bool> SyncJSON::boolean() const {
    if (auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}
std::optional<SyncJSON::Array> SyncJSON::array() const {
    if (auto* v = std::get_if<Array>(&value_)) return *v;
    return std::nullopt;
}
std::optional<SyncJSON::Object> SyncJSON::object() const {
    if (auto* v = std::get_if<Object>(&value_)) return *v;
    return std::nullopt;
}

std::vector<std::string> SyncJSON::strings() const {
    std::vector<std::string> out;
    if (auto* text = std::get_if<std::string>(&value_)) {
        out.push_back(*text);
    } else if (auto* array = std::get_if<Array>(&value_)) {
        for (const auto& element : *array) {
            auto inner = element.strings();
            out.insert(out.end(), inner.begin(), inner.end());
        }
    } else if (auto* object = std::get_if<Object>(&value_)) {
        for (const auto& [key, member] : *object) out.push_back(key);  // the map keeps keys sorted
        for (const auto& [key, member] : *object) {
            auto inner = member.strings();
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

nlohmann::json SyncJSON::toJSON() const {
    switch (kind()) {
    case Case::string: return std::get<std::string>(value_);
    case Case::number: {
        const double n = std::get<double>(value_);
        if (!std::isfinite(n)) return nullptr;
        if (n == std::trunc(n) && std::fabs(n) < 9007199254740992.0) return static_cast<std::int64_t>(n);
        return n;
    }
    case Case::boolean: return std::get<bool>(value_);
    case Case::null: return nullptr;
    case Case::array: {
        json out = json::array();
        for (const auto& element : std::get<Array>(value_)) out.push_back(element.toJSON());
        return out;
    }
    case Case::object: {
        json out = json::object();
        for (const auto& [key, member] : std::get<Object>(value_)) out[key] = member.toJSON();
        return out;
    }
    }
    return nullptr;
}

SyncJSON SyncJSON::fromJSON(const nlohmann::json& value) {
    if (value.is_null()) return nullptr;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        Array out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(fromJSON(element));
        return out;
    }
    Object out;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) out.emplace(key, fromJSON(member));
    }
    return out;
}

bool operator==(const SyncJSON& a, const SyncJSON& b) { return a.value_ == b.value_; }

std::size_t SyncJSON::hash() const {
    std::size_t seed = value_.index();
    switch (kind()) {
    case Case::string: hashCombine(seed, std::hash<std::string>{}(std::get<std::string>(value_))); break;
    case Case::number: {
        const double n = std::get<double>(value_);
        hashCombine(seed, std::hash<double>{}(n == 0 ? 0.0 : n));  // 0.0 and -0.0 are equal
        break;
    }
    case Case::boolean: hashCombine(seed, std::get<bool>(value_)); break;
    case Case::null: break;
    case Case::array:
        for (const auto& element : std::get<Array>(value_)) hashCombine(seed, element.hash());
        break;
    case Case::object:
        for (const auto& [key, member] : std::get<Object>(value_)) {
            hashCombine(seed, std::hash<std::string>{}(key));
            hashCombine(seed, member.hash());
        }
        break;
    }
    return seed;
}

nlohmann::json syncDateJSON(VaultDate date) { return SyncJSON(date.seconds).toJSON(); }

std::optional<VaultDate> syncDateFromJSON(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return VaultDate{value.get<double>()};
}

const SyncStamped& SyncStamped::later(const SyncStamped& a, const SyncStamped& b) { return winner(a, b); }
const SyncItem& SyncItem::later(const SyncItem& a, const SyncItem& b) { return winner(a, b); }

nlohmann::json SyncStamped::toJSON() const {
    return json{{"device", device}, {"stamp", syncDateJSON(stamp)}, {"value", value.toJSON()}};
}

platform::Result<SyncStamped> SyncStamped::fromJSON(const nlohmann::json& value) {
    if (!value.is_object() || !value.contains("value")) return unreadable("A stamped value has no value.");
    auto stamp = syncDateFromJSON(value.value("stamp", json()));
    if (!stamp) return unreadable("A stamped value has no stamp.");
    const json device = value.value("device", json());
    if (!device.is_string()) return unreadable("A stamped value has no device.");
    return SyncStamped(SyncJSON::fromJSON(value["value"]), *stamp, device.get<std::string>());
}

nlohmann::json SyncItem::toJSON() const {
    json out{{"deleted", deleted}, {"device", device}, {"stamp", syncDateJSON(stamp)}};
    if (value) out["value"] = value->toJSON();
    return out;
}

platform::Result<SyncItem> SyncItem::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return unreadable("A list entry is not an object.");
    auto stamp = syncDateFromJSON(value.value("stamp", json()));
    const json device = value.value("device", json());
    const json deleted = value.value("deleted", json());
    if (!stamp || !device.is_string() || !deleted.is_boolean()) return unreadable("A list entry is incomplete.");
    std::optional<SyncJSON> inner;
    if (value.contains("value") && !value["value"].is_null()) inner = SyncJSON::fromJSON(value["value"]);
    return SyncItem(std::move(inner), *stamp, device.get<std::string>(), deleted.get<bool>());
}
