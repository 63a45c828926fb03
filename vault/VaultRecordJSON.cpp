// The record's JSON form, written and read by hand so that every key, every
// type and every absence follows the one stored format exactly.
#include "vault/VaultRecord.h"

#include "language/L.h"
#include "vault/crypto/VaultCrypto.h"

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

// Whole numbers are written as JSON integers (2001-01-01 is 0, a second
// before it -1), anything else as the double itself.
json dateJSON(VaultDate date) {
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    if (std::trunc(date.seconds) == date.seconds && std::fabs(date.seconds) < exactLimit) {
        return static_cast<std::int64_t>(date.seconds);
    }
    return date.seconds;
}

json toJSON(const VaultRecord::Field& field) {
    return {{"label", field.label}, {"value", field.value}, {"secret", field.secret}};
}

json toJSON(const VaultRecord::TrashInfo& trash) {
    json out = {{"originalName", trash.originalName},
                {"trashedAt", dateJSON(trash.trashedAt)},
                {"isFolder", trash.isFolder},
                {"sha256", trash.sha256}};
    if (trash.originalFolder) out["originalFolder"] = *trash.originalFolder;
    return out;
}

json toJSON(const VaultRecord::SyncPayload& sync) {
    return {{"doc", sync.doc},
            {"device", sync.device},
            {"stamp", dateJSON(sync.stamp)},
            {"deleted", sync.deleted},
            {"body", VaultCrypto::base64Encode(sync.body)}};
}

json toJSON(const VaultSavedFrom& from) {
    return {{"app", from.app}, {"site", from.site}, {"at", dateJSON(from.at)}};
}

json historyJSON(const std::vector<VaultRecord::Past>& history) {
    json out = json::array();
    for (const VaultRecord::Past& past : history) {
        out.push_back({{"value", past.value}, {"changed", dateJSON(past.changed)}});
    }
    return out;
}

// Reads the keys of one JSON object. The first failure is remembered and every
// later read gives a default, so a decoder reads straight through and checks
// `failed` once: one bad key anywhere rejects the whole record.
class Reader {
public:
    explicit Reader(const json& object) : object_(object) {
        if (!object_.is_object()) failed = true;
    }

    bool failed = false;

    // Missing or null: absent.
    const json* optional(const char* key) {
        if (failed) return nullptr;
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    const json& required(const char* key) {
        static const json none;
        const json* value = optional(key);
        if (!value) failed = true;
        return value ? *value : none;
    }

    std::string text(const char* key) { return textOf(required(key)); }
    bool boolean(const char* key) { return booleanOf(required(key)); }
    std::int64_t integer(const char* key) { return integerOf(required(key)); }
    VaultDate date(const char* key) { return dateOf(required(key)); }

    std::optional<std::string> optionalText(const char* key) {
        const json* value = optional(key);
        return value ? std::optional(textOf(*value)) : std::nullopt;
    }
    std::optional<bool> optionalBoolean(const char* key) {
        const json* value = optional(key);
        return value ? std::optional(booleanOf(*value)) : std::nullopt;
    }

    std::string textOf(const json& value) {
        if (!value.is_string()) return fail<std::string>();
        return value.get<std::string>();
    }
    bool booleanOf(const json& value) {
        if (!value.is_boolean()) return fail<bool>();
        return value.get<bool>();
    }
    std::int64_t integerOf(const json& value) {
        if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                return fail<std::int64_t>();
            }
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
        if (!value.is_number_integer()) return fail<std::int64_t>();
        return value.get<std::int64_t>();
    }
    VaultDate dateOf(const json& value) {
        if (!value.is_number()) return fail<VaultDate>();
        return VaultDate{value.get<double>()};
    }
    std::vector<std::uint8_t> base64Of(const json& value) {
        std::optional<VaultCrypto::Bytes> bytes = VaultCrypto::base64Decode(textOf(value));
        if (!bytes) return fail<std::vector<std::uint8_t>>();
        return *bytes;
    }

    template <class T>
    T fail() {
        failed = true;
        return T{};
    }

private:
    const json& object_;
};

// Each nested reader marks the outer reader failed when its object fails.
template <class T, class Read>
T nested(Reader& outer, const json& value, Read read) {
    Reader inner(value);
    T result = read(inner);
    if (inner.failed) outer.failed = true;
    return result;
}

VaultRecord::Field readField(Reader& r) { return {r.text("label"), r.text("value"), r.boolean("secret")}; }
VaultRecord::FileInfo readFile(Reader& r) { return {r.text("name"), r.integer("size")}; }
VaultRecord::Past readPast(Reader& r) { return {r.text("value"), r.date("changed")}; }
VaultRecord::StatementUse readStatements(Reader& r) { return {r.text("bank")}; }
VaultSavedFrom readSavedFrom(Reader& r) { return {r.text("app"), r.text("site"), r.date("at")}; }

VaultRecord::TrashInfo readTrash(Reader& r) {
    VaultRecord::TrashInfo trash;
    trash.originalName = r.text("originalName");
    trash.originalFolder = r.optionalText("originalFolder");
    trash.trashedAt = r.date("trashedAt");
    trash.isFolder = r.boolean("isFolder");
    trash.sha256 = r.text("sha256");
    return trash;
}

VaultRecord::SyncPayload readSync(Reader& r) {
    VaultRecord::SyncPayload sync;
    sync.doc = r.text("doc");
    sync.device = r.text("device");
    sync.stamp = r.date("stamp");
    sync.deleted = r.boolean("deleted");
    sync.body = r.base64Of(r.required("body"));
    return sync;
}

template <class T, class Read>
std::vector<T> readArray(Reader& r, const json& value, Read read) {
    std::vector<T> out;
    if (!value.is_array()) return r.fail<std::vector<T>>();
    for (const json& element : value) out.push_back(nested<T>(r, element, read));
    return out;
}

template <class T, class Read>
std::optional<T> readOptionalObject(Reader& r, const char* key, Read read) {
    const json* value = r.optional(key);
    if (!value) return std::nullopt;
    return nested<T>(r, *value, read);
}

void readOptionals(Reader& r, VaultRecord& record) {
    record.file = readOptionalObject<VaultRecord::FileInfo>(r, "file", readFile);
    if (const json* history = r.optional("history")) {
        record.history = readArray<VaultRecord::Past>(r, *history, readPast);
    }
    if (std::optional<std::string> place = r.optionalText("place")) {
        record.place = VaultRecord::placeFromRaw(*place);
        if (!record.place) r.failed = true;
    }
    record.template_ = r.optionalText("template");
    record.project = r.optionalText("project");
    record.favourite = r.optionalBoolean("favourite");
    record.family = r.optionalBoolean("family");
    record.travelSafe = r.optionalBoolean("travelSafe");
    record.trash = readOptionalObject<VaultRecord::TrashInfo>(r, "trash", readTrash);
    record.savedFrom = readOptionalObject<VaultSavedFrom>(r, "savedFrom", readSavedFrom);
    record.statements = readOptionalObject<VaultRecord::StatementUse>(r, "statements", readStatements);
    record.sync = readOptionalObject<VaultRecord::SyncPayload>(r, "sync", readSync);
}

platform::Error unreadable() {
    return platform::fail(L::t("This vault record couldn't be read because it isn't in the expected form.",
                               "تعذّرت قراءة سجل الخزنة هذا لأنه ليس بالشكل المتوقع."),
                          vaultRecordUnreadableCode);
}

}  // namespace

json VaultRecord::toJSON() const {
    json fieldList = json::array();
    for (const Field& field : fields) fieldList.push_back(::toJSON(field));
    json out = {{"kind", rawValue(kind)}, {"title", title}, {"fields", fieldList}, {"notes", notes}};
    if (file) out["file"] = {{"name", file->name}, {"size", file->size}};
    if (history) out["history"] = historyJSON(*history);
    if (place) out["place"] = rawValue(*place);
    if (template_) out["template"] = *template_;
    if (project) out["project"] = *project;
    if (favourite) out["favourite"] = *favourite;
    if (family) out["family"] = *family;
    if (travelSafe) out["travelSafe"] = *travelSafe;
    if (trash) out["trash"] = ::toJSON(*trash);
    if (savedFrom) out["savedFrom"] = ::toJSON(*savedFrom);
    if (statements) out["statements"] = {{"bank", statements->bank}};
    if (sync) out["sync"] = ::toJSON(*sync);
    return out;
}

std::string VaultRecord::encoded() const {
    // A text that is not UTF-8 cannot be JSON; writing U+FFFD in its place is
    // what turning those bytes into text would do anyway.
    return toJSON().dump(-1, ' ', false, json::error_handler_t::replace);
}

platform::Result<VaultRecord> VaultRecord::fromJSON(const json& object) {
    Reader r(object);
    std::optional<Kind> kind = kindFromRaw(r.text("kind"));
    std::string title = r.text("title");
    std::vector<Field> fieldList = readArray<Field>(r, r.required("fields"), readField);
    std::string notes = r.text("notes");
    if (r.failed || !kind) return unreadable();
    VaultRecord record(*kind, std::move(title), std::move(fieldList), std::move(notes));
    readOptionals(r, record);
    if (r.failed) return unreadable();
    return record;
}

platform::Result<VaultRecord> VaultRecord::decode(std::string_view jsonText) {
    json parsed = json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) return unreadable();
    return fromJSON(parsed);
}
