#pragma once
// The content of one sync document: one of seven kinds, each with its own
// shape and its own merge rule (SyncMerge.h). The document's name is not part
// of the body; it travels beside it. All operations return new values.

#include "platform/Result.h"
#include "sync/SyncValues.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class SyncBody {
public:
    enum class Kind { settings, list, ordered, set, appendOnly, counters, blob };
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    using Settings = std::map<std::string, SyncStamped>;
    using List = std::map<std::string, SyncItem>;
    using Set = std::map<std::string, VaultDate>;
    using Counters = std::map<std::string, std::int64_t>;
    struct Ordered { SyncStamped value; bool operator==(const Ordered&) const = default; };
    struct Blob { SyncStamped value; bool operator==(const Blob&) const = default; };
    struct AppendOnly {
        std::map<std::string, SyncStamped> items;
        int cap = 0;  // never negative
        bool operator==(const AppendOnly&) const = default;
    };

    static SyncBody settings(Settings entries) { return SyncBody(std::move(entries)); }
    static SyncBody list(List entries) { return SyncBody(std::move(entries)); }
    static SyncBody ordered(SyncStamped value) { return SyncBody(Ordered{std::move(value)}); }
    static SyncBody set(Set members) { return SyncBody(std::move(members)); }
    static SyncBody appendOnly(std::map<std::string, SyncStamped> items, int cap) {
        return SyncBody(AppendOnly{std::move(items), cap < 0 ? 0 : cap});
    }
    static SyncBody counters(Counters values) { return SyncBody(std::move(values)); }
    static SyncBody blob(SyncStamped value) { return SyncBody(Blob{std::move(value)}); }
    // A settings body whose every key carries the one stamp and device.
    static SyncBody stampedSettings(const std::map<std::string, SyncJSON>& values, VaultDate stamp,
                                    const std::string& device);

    Kind kind() const { return Kind(payload_.index()); }

    // The payload of that kind, or null when the body is of another kind.
    const Settings* asSettings() const { return std::get_if<Settings>(&payload_); }
    const List* asList() const { return std::get_if<List>(&payload_); }
    const Ordered* asOrdered() const { return std::get_if<Ordered>(&payload_); }
    const Set* asSet() const { return std::get_if<Set>(&payload_); }
    const AppendOnly* asAppendOnly() const { return std::get_if<AppendOnly>(&payload_); }
    const Counters* asCounters() const { return std::get_if<Counters>(&payload_); }
    const Blob* asBlob() const { return std::get_if<Blob>(&payload_); }

    // How many things the body holds: keys, live list entries (tombstones not
    // counted), array elements of an ordered value, members; counters give 1
    // when there is any, a blob 1.
    int count() const;
    // The counters added up (saturating at the 64-bit limits); 0 for other kinds.
    std::int64_t total() const;
    // Live values by key: list entries that are not tombstones, append-only
    // entries; empty for every other kind.
    std::map<std::string, SyncJSON> items() const;
    // Every text of the body, for the token scan: the keys in ascending order,
    // then the texts of the values.
    std::vector<std::string> strings() const;

    // Stamps later than now + allowance come back to now (set members to the
    // limit itself): a computer whose clock runs ahead cannot win every later merge.
    SyncBody clamped(VaultDate now, double allowance = 600) const;
    // An append-only body cut down to its cap, newest first (equal stamps: the
    // greater key first); every other body unchanged.
    SyncBody capped() const;

    // {"kind": raw value, payload keys}. Reading ignores unknown keys and the
    // keys of other kinds; a missing or unknown kind, a missing payload or one
    // of the wrong shape fails the whole body. A negative cap reads as 0.
    nlohmann::json toJSON() const;
    static platform::Result<SyncBody> fromJSON(const nlohmann::json& json);

    bool operator==(const SyncBody&) const = default;

private:
    using Payload = std::variant<Settings, List, Ordered, Set, AppendOnly, Counters, Blob>;
    explicit SyncBody(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};
