// One item row as the settings-sync engine receives it. The first byte picks
// the document (one of each kind) and whether this computer holds a body of
// it already; the rest is the row's packed body as another computer packed
// it, sealed here under the space's key so that it reaches unpacking,
// reading, clamping and merging. The service and this computer then come to
// agree: passes over the same rows soon have nothing left to send.
#include "FuzzSupport.h"

#include "sync/SyncEngine.h"

#include <map>

namespace {

using nlohmann::json;
using Kind = SyncBody::Kind;

// Keeps what is stored and lists every row each time (a listing may repeat
// rows; the engine's merge absorbs them).
class Service final : public SyncTransport {
public:
    std::map<std::string, json> rows;

    platform::Result<Listing> items(const std::optional<std::string>&) override {
        Listing out{{}, "2026-01-01T00:00:00.000Z"};
        for (const auto& [id, row] : rows) out.items.push_back(row);
        return out;
    }
    platform::Result<json> put(const json& body) override {
        json row = body;
        row["version"] = body.value("version", 0) + 1;
        rows[body.value("id", std::string())] = row;
        return json{{"item", row}};
    }
};

const std::pair<const char*, Kind> documents[] = {
    {"settings", Kind::settings}, {"list", Kind::list},           {"ordered", Kind::ordered}, {"set", Kind::set},
    {"history", Kind::appendOnly}, {"counters", Kind::counters}, {"blob", Kind::blob}};

SyncWhitelist whitelist() {
    SyncWhitelist out{"fuzz", {}};
    for (const auto& [doc, kind] : documents) out.rules.emplace(doc, SyncRule(kind, std::nullopt, 60));
    return out;
}

// A small body of each kind, as this computer would hold it.
SyncBody local(Kind kind) {
    const VaultDate stamp{819000000};
    const SyncStamped value(SyncJSON(SyncJSON::Object{{"path", "~/Code"}}), stamp, "here");
    switch (kind) {
    case Kind::settings: return SyncBody::settings({{"appearance", value}, {"menuBar", SyncStamped(true, stamp, "here")}});
    case Kind::list:
        return SyncBody::list({{"k1", SyncItem(value.value, stamp, "here")}, {"k2", SyncItem::tombstone(stamp, "here")}});
    case Kind::ordered: return SyncBody::ordered(value);
    case Kind::set: return SyncBody::set({{"a", stamp}, {"b", VaultDate{820000000}}});
    case Kind::appendOnly: return SyncBody::appendOnly({{"2025-12-01", value}, {"2025-12-02", value}}, 60);
    case Kind::counters: return SyncBody::counters({{"here", 5}, {"there", 7}});
    case Kind::blob: return SyncBody::blob(value);
    }
    return SyncBody::blob(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const VaultCrypto::SymmetricKey spaceKey = VaultCrypto::SymmetricKey::random();
    const auto& [doc, kind] = documents[(data[0] & 0x7f) % std::size(documents)];
    std::map<std::string, SyncBody> held;
    if (data[0] & 0x80) held.emplace(doc, local(kind));

    auto service = std::make_shared<Service>();
    VaultSpace space("fuzz", spaceKey, VaultAPI("http://127.0.0.1:9/", "fuzz", std::nullopt));
    VaultRecord record(VaultRecord::Kind::appData, doc, std::nullopt);
    record.sync = VaultRecord::SyncPayload{doc, "there", VaultDate{1}, false, std::vector<std::uint8_t>(data + 1, data + size)};
    json row = space.lockedBody(record, SyncID::document("fuzz", doc), VaultCrypto::SymmetricKey::random());
    row["version"] = 1;
    service->rows[row["id"].get<std::string>()] = row;

    SyncEngine engine(space, "here", whitelist(), service);
    engine.clock = [] { return VaultDate{820000000}.timePoint(); };
    engine.read = [&](const std::string& name) -> std::optional<SyncBody> {
        auto found = held.find(name);
        if (found == held.end()) return std::nullopt;
        return found->second;
    };
    engine.apply = [&](const std::string& name, const SyncBody& body) { held.insert_or_assign(name, body); };
    // The first merge may be the second pass's (a body taken whole when
    // there was none here has its old tombstones pruned then), so the third
    // pass is the one with nothing left to send.
    (void)engine.sync();
    (void)engine.sync();
    auto third = engine.sync();
    if (third.ok()) fuzz::require(third->pushed == 0, "a third pass over the same rows sends nothing");
    return 0;
}
