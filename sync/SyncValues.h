#pragma once
// The three plain values every sync document is made of: any JSON value
// (SyncJSON), a value with the stamp and device that wrote it (SyncStamped),
// and a list entry that may stand for a removal (SyncItem). One winner rule,
// shared by both stamped types, decides which of two copies survives a merge.
//
// Stamps are VaultDate: the very double another computer wrote, so a stamp read and
// written again compares equal to the original (a clock time point would round).

#include "platform/Result.h"
#include "vault/VaultDate.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SyncJSON {
public:
    using Array = std::vector<SyncJSON>;
    using Object = std::map<std::string, SyncJSON>;
    // Case order is the order of the format: string, number, bool, null, array, object.
    enum class Case { string, number, boolean, null, array, object };

    SyncJSON() : value_(nullptr) {}  // null
    SyncJSON(std::nullptr_t) : value_(nullptr) {}
    SyncJSON(std::string text) : value_(std::move(text)) {}
    SyncJSON(const char* text) : value_(std::string(text)) {}
    SyncJSON(double number) : value_(number) {}
    SyncJSON(int number) : value_(double(number)) {}
    SyncJSON(long long number) : value_(double(number)) {}
    SyncJSON(long number) : value_(double(number)) {}
    SyncJSON(bool flag) : value_(flag) {}
    SyncJSON(Array array) : value_(std::move(array)) {}
    SyncJSON(Object object) : value_(std::move(object)) {}

    Case kind() const;

    // The payload when the value has that case, nothing otherwise.
    std::optional<std::string> string() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<Array> array() const;
    std::optional<Object> object() const;
    bool isNull() const { return kind() == Case::null; }

    // Every text in the value, object keys included (keys of one object in
    // ascending order, then its members' texts). The token scan reads them.
    std::vector<std::string> strings() const;

    // Integral numbers within 2^53 are written as integers, so one computer always
    // writes one value as the same bytes. NaN and infinities are written as null.
    nlohmann::json toJSON() const;
    // Any single JSON value; numbers, integral or not, become `number`.
    static SyncJSON fromJSON(const nlohmann::json& json);

    // Structural; numbers compare as doubles, so NaN equals nothing.
    friend bool operator==(const SyncJSON& a, const SyncJSON& b);
    std::size_t hash() const;

private:
    std::variant<std::string, double, bool, std::nullptr_t, Array, Object> value_;
};

template <>
struct std::hash<SyncJSON> {
    std::size_t operator()(const SyncJSON& value) const { return value.hash(); }
};

struct SyncStamped {
    SyncJSON value;
    VaultDate stamp;
    std::string device;  // the writing computer's sync device id

    SyncStamped() = default;
    SyncStamped(SyncJSON value, VaultDate stamp, std::string device)
        : value(std::move(value)), stamp(stamp), device(std::move(device)) {}

    // The copy that wins: the later stamp; at the same instant the greater
    // device text; a complete tie (same device) keeps the first argument.
    static const SyncStamped& later(const SyncStamped& a, const SyncStamped& b);

    // {"device", "stamp", "value"}; all three required when reading.
    nlohmann::json toJSON() const;
    static platform::Result<SyncStamped> fromJSON(const nlohmann::json& json);

    bool operator==(const SyncStamped&) const = default;
};

struct SyncItem {
    std::optional<SyncJSON> value;  // none for a tombstone
    VaultDate stamp;
    std::string device;
    bool deleted = false;  // a removal that must win over older copies

    SyncItem() = default;
    SyncItem(std::optional<SyncJSON> value, VaultDate stamp, std::string device, bool deleted = false)
        : value(std::move(value)), stamp(stamp), device(std::move(device)), deleted(deleted) {}

    static SyncItem tombstone(VaultDate stamp, std::string device) { return {std::nullopt, stamp, std::move(device), true}; }
    // The same rule as SyncStamped::later; value and `deleted` play no part.
    static const SyncItem& later(const SyncItem& a, const SyncItem& b);

    // "value" is left out when there is none; a JSON null reads as none.
    nlohmann::json toJSON() const;
    static platform::Result<SyncItem> fromJSON(const nlohmann::json& json);

    bool operator==(const SyncItem&) const = default;
};

// A stamp as the documents carry it: a JSON number of seconds since 2001.
nlohmann::json syncDateJSON(VaultDate date);
std::optional<VaultDate> syncDateFromJSON(const nlohmann::json& json);
