/*
 * Implements what can be asked of a sync body and its JSON form. The body is a variant whose index
 * doubles as its kind, so methods either switch on the kind or ask for one payload and return a
 * neutral result when it is absent. Reading goes from the kind name to that kind's payload key and
 * then through each entry, and the first failure becomes the result for the whole body. Clamping
 * and capping leave the original untouched and hand back a new body.
 */
#include "sync/SyncBody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

constexpr int unreadableCode = -12100;
// The order must match both the Kind enum and the alternatives of the payload variant: rawValue
// indexes this array by kind, and kind() is the variant's index. Swapping two names would write
// bodies under the wrong kind.
constexpr std::array<std::string_view, 7> rawKinds = {"settings", "list",     "ordered", "set",
                                                       "appendOnly", "counters", "blob"};

platform::Error unreadable(std::string what) { return platform::fail(std::move(what), unreadableCode); }

template <class Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> out;
    out.reserve(map.size());
    for (const auto& [key, value] : map) out.push_back(key);  // maps keep keys in ascending order
    return out;
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The comparison is strict, so a stamp exactly at the limit is kept.
VaultDate pulledBack(VaultDate stamp, VaultDate limit, VaultDate to) { return stamp > limit ? to : stamp; }

// Stops at the first member that can't be read and returns its error, so callers never get a
// partly filled map. An empty object is valid and gives an empty map.
template <class Map, class Read>
platform::Result<Map> readMap(const json& value, Read read) {
    if (!value.is_object()) return unreadable("A document's entries are not an object.");
    Map out;
    for (const auto& [key, member] : value.items()) {
        auto entry = read(member);
        if (!entry.ok()) return entry.error();
        out.emplace(key, std::move(*entry));
    }
    return out;
}

platform::Result<VaultDate> readDate(const json& value) {
    auto date = syncDateFromJSON(value);
    if (!date) return unreadable("A date is not a number.");
    return *date;
}

platform::Result<std::int64_t> readCounter(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double n = value.get<double>();
        // A whole number written as a float is accepted: 3.0 reads as 3, while 3.5 fails. The
        // bounds lie just inside the 64-bit range (about 9.22e18), because casting a double beyond
        // that range is undefined.
        if (std::isfinite(n) && n == std::trunc(n) && n >= -9.2e18 && n <= 9.2e18) return static_cast<std::int64_t>(n);
    }
    return unreadable("A counter is not a whole number.");
}

}  // namespace

std::string_view SyncBody::rawValue(Kind kind) { return rawKinds[std::size_t(kind)]; }

std::optional<SyncBody::Kind> SyncBody::kindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < rawKinds.size(); ++i) {
        if (rawKinds[i] == raw) return Kind(i);
    }
    return std::nullopt;
}

SyncBody SyncBody::stampedSettings(const std::map<std::string, SyncJSON>& values, VaultDate stamp,
                                   const std::string& device) {
    Settings out;
    for (const auto& [key, value] : values) out.emplace(key, SyncStamped(value, stamp, device));
    return settings(std::move(out));
}

int SyncBody::count() const {
    switch (kind()) {
    case Kind::settings: return int(asSettings()->size());
    case Kind::list:
        return int(std::count_if(asList()->begin(), asList()->end(), [](const auto& e) { return !e.second.deleted; }));
    case Kind::ordered: {
        // An ordered value that isn't an array still counts as one thing.
        auto array = asOrdered()->value.value.array();
        return array ? int(array->size()) : 1;
    }
    case Kind::set: return int(asSet()->size());
    case Kind::appendOnly: return int(asAppendOnly()->items.size());
    case Kind::counters: return asCounters()->empty() ? 0 : 1;
    case Kind::blob: return 1;
    }
    return 0;
}

std::int64_t SyncBody::total() const {
    const Counters* counters = asCounters();
    if (!counters) return 0;
    std::int64_t sum = 0;
    for (const auto& [key, value] : *counters) {
        if (__builtin_add_overflow(sum, value, &sum)) {
            // The sign of the value being added tells which limit was crossed: only a positive one
            // can overflow upwards, and only a negative one downwards.
            return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
    }
    return sum;
}

std::map<std::string, SyncJSON> SyncBody::items() const {
    std::map<std::string, SyncJSON> out;
    if (const List* list = asList()) {
        for (const auto& [key, item] : *list) {
            // The value is optional even on a live entry, so it is tested before it is
            // dereferenced.
            if (!item.deleted && item.value) out.emplace(key, *item.value);
        }
    } else if (const AppendOnly* log = asAppendOnly()) {
        for (const auto& [key, entry] : log->items) out.emplace(key, entry.value);
    }
    return out;
}

std::vector<std::string> SyncBody::strings() const {
    std::vector<std::string> out;
    switch (kind()) {
    case Kind::settings:
        out = keysOf(*asSettings());
        for (const auto& [key, entry] : *asSettings()) append(out, entry.value.strings());
        break;
    case Kind::list:
        out = keysOf(*asList());
        for (const auto& [key, item] : *asList()) {
            // Unlike items(), this doesn't look at the deleted flag: a tombstone that still
            // carries a value has its texts listed too.
            if (item.value) append(out, item.value->strings());
        }
        break;
    case Kind::ordered: out = asOrdered()->value.value.strings(); break;
    case Kind::blob: out = asBlob()->value.value.strings(); break;
    case Kind::set: out = keysOf(*asSet()); break;
    case Kind::counters: out = keysOf(*asCounters()); break;
    case Kind::appendOnly:
        out = keysOf(asAppendOnly()->items);
        for (const auto& [key, entry] : asAppendOnly()->items) append(out, entry.value.strings());
        break;
    }
    return out;
}

// With now at 1000 and an allowance of 600 the limit is 1600. An entry stamped 1700 comes back to
// 1000, one stamped 1600 stays, and a set member dated 1700 becomes 1600. Counters carry no dates,
// so no branch applies to them.
SyncBody SyncBody::clamped(VaultDate now, double allowance) const {
    const VaultDate limit{now.seconds + allowance};
    SyncBody out = *this;
    std::visit(
        [&](auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Settings> || std::is_same_v<T, List>) {
                for (auto& [key, entry] : payload) entry.stamp = pulledBack(entry.stamp, limit, now);
            } else if constexpr (std::is_same_v<T, AppendOnly>) {
                for (auto& [key, entry] : payload.items) entry.stamp = pulledBack(entry.stamp, limit, now);
            } else if constexpr (std::is_same_v<T, Ordered> || std::is_same_v<T, Blob>) {
                payload.value.stamp = pulledBack(payload.value.stamp, limit, now);
            } else if constexpr (std::is_same_v<T, Set>) {
                for (auto& [member, date] : payload) date = pulledBack(date, limit, limit);
            }
        },
        out.payload_);
    return out;
}

SyncBody SyncBody::capped() const {
    const AppendOnly* log = asAppendOnly();
    // Bodies already within their cap return early, which also guarantees that the loop below
    // finds at least cap entries in the sorted list.
    if (!log || log->items.size() <= std::size_t(std::max(log->cap, 0))) return *this;
    // Sorting pointers avoids copying every entry. They stay valid because this body isn't changed
    // while they are in use.
    std::vector<const std::pair<const std::string, SyncStamped>*> order;
    order.reserve(log->items.size());
    for (const auto& entry : log->items) order.push_back(&entry);
    // Keys are unique, so the tie-break leaves no two entries equal and the same entries survive
    // whatever the sort does. With a cap of 2 and entries a at 5, b at 7 and c at 5, the order is
    // b, c, a, and a is dropped.
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        if (a->second.stamp != b->second.stamp) return a->second.stamp > b->second.stamp;
        return a->first > b->first;
    });
    std::map<std::string, SyncStamped> kept;
    for (std::size_t i = 0; i < std::size_t(log->cap); ++i) kept.insert(*order[i]);
    return appendOnly(std::move(kept), log->cap);
}

nlohmann::json SyncBody::toJSON() const {
    json out{{"kind", std::string(rawValue(kind()))}};
    auto stampedMap = [](const std::map<std::string, SyncStamped>& map) {
        // Starts as an explicit object because a default json value is null: an empty map would
        // otherwise be written as null, which readMap refuses.
        json object = json::object();
        for (const auto& [key, entry] : map) object[key] = entry.toJSON();
        return object;
    };
    switch (kind()) {
    case Kind::settings: out["settings"] = stampedMap(*asSettings()); break;
    case Kind::list: {
        json object = json::object();
        for (const auto& [key, item] : *asList()) object[key] = item.toJSON();
        out["list"] = object;
        break;
    }
    // Ordered and blob bodies share the "value" key, so only "kind" tells them apart when they are
    // read back.
    case Kind::ordered: out["value"] = asOrdered()->value.toJSON(); break;
    case Kind::blob: out["value"] = asBlob()->value.toJSON(); break;
    case Kind::set: {
        json object = json::object();
        for (const auto& [member, date] : *asSet()) object[member] = syncDateJSON(date);
        out["set"] = object;
        break;
    }
    case Kind::appendOnly:
        out["items"] = stampedMap(asAppendOnly()->items);
        out["cap"] = asAppendOnly()->cap;
        break;
    // A map with string keys converts to a JSON object even when it is empty, so no explicit
    // object is needed here.
    case Kind::counters: out["counters"] = json(*asCounters()); break;
    }
    return out;
}

platform::Result<SyncBody> SyncBody::fromJSON(const nlohmann::json& value) {
    // The tests run in this order because each relies on the one before: indexing a const json
    // object with a missing key is undefined, and get<std::string>() throws on a value that isn't
    // a string.
    if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) {
        return unreadable("A document has no kind.");
    }
    auto kind = kindFromRaw(value["kind"].get<std::string>());
    if (!kind) return unreadable("A document has an unknown kind.");
    // Gives null for a missing key, so that the const lookup only happens on keys that exist.
    auto need = [&](const char* key) -> const json* { return value.contains(key) ? &value[key] : nullptr; };
    // Turns the result of reading a payload into the result for a body: an error passes through
    // unchanged, and a value is moved into the factory for its kind.
    auto wrap = [](auto result, auto make) -> platform::Result<SyncBody> {
        if (!result.ok()) return result.error();
        return make(std::move(*result));
    };
    // The key is chosen first so that a missing payload is handled in one place for every kind. A
    // new kind needs a case in this switch and in the one below.
    const char* payloadKey = nullptr;
    switch (*kind) {
    case Kind::settings: payloadKey = "settings"; break;
    case Kind::list: payloadKey = "list"; break;
    case Kind::ordered:
    case Kind::blob: payloadKey = "value"; break;
    case Kind::set: payloadKey = "set"; break;
    case Kind::appendOnly: payloadKey = "items"; break;
    case Kind::counters: payloadKey = "counters"; break;
    }
    const json* payload = need(payloadKey);
    if (!payload) return unreadable("A document has no entries.");
    switch (*kind) {
    case Kind::settings:
        return wrap(readMap<Settings>(*payload, SyncStamped::fromJSON), [](Settings m) { return settings(std::move(m)); });
    case Kind::list:
        return wrap(readMap<List>(*payload, SyncItem::fromJSON), [](List m) { return list(std::move(m)); });
    case Kind::ordered: return wrap(SyncStamped::fromJSON(*payload), [](SyncStamped v) { return ordered(std::move(v)); });
    case Kind::blob: return wrap(SyncStamped::fromJSON(*payload), [](SyncStamped v) { return blob(std::move(v)); });
    case Kind::set: return wrap(readMap<Set>(*payload, readDate), [](Set m) { return set(std::move(m)); });
    case Kind::counters:
        return wrap(readMap<Counters>(*payload, readCounter), [](Counters m) { return counters(std::move(m)); });
    case Kind::appendOnly: {
        const json* cap = need("cap");
        if (!cap || !cap->is_number_integer()) return unreadable("An append-only document has no cap.");
        const std::int64_t n = cap->get<std::int64_t>();
        // Limited while still 64 bits wide, since a plain cast to int could give a quite different
        // number: 5000000000 becomes 2147483647 here, where the cast would typically give
        // 705032704. A cap of -3 becomes 0.
        const int capValue = n < 0 ? 0 : int(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
        return wrap(readMap<std::map<std::string, SyncStamped>>(*payload, SyncStamped::fromJSON),
                    [capValue](std::map<std::string, SyncStamped> m) { return appendOnly(std::move(m), capValue); });
    }
    }
    // Every known kind returns inside the switch; this line gives the function a result on the
    // remaining path.
    return unreadable("A document has an unknown kind.");
}
