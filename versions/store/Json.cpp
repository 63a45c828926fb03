/*
 * Turns change descriptions and their parts into JSON and back. The encoders build a tree of
 * values that text() writes out; the decoders give nothing as soon as a required key is missing or
 * has the wrong type, so a caller gets a whole object or none. Keys they do not know are passed
 * over. Reading a full description from text takes another path: changeMeta() feeds parser events
 * to ChangeMetaReader, which assembles one small value at a time with ValueBuilder and hands it to
 * the same decoders. A key written by an encoder must therefore keep its name and type in the
 * matching decoder.
 */
#include "versions/store/Json.h"

#include <limits>

namespace StoreJson {

namespace {

// Readers of required keys: nothing when the key is missing or of the wrong type.
const Json* field(const Json& json, const char* key) {
    // The pointer leads into `json` and lasts no longer than it does. A key holding null still
    // gives a pointer, so callers check the type themselves.
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

std::optional<std::string> string(const Json& json, const char* key) {
    const Json* value = field(json, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> int64(const Json& json, const char* key) {
    const Json* value = field(json, key);
    if (!value) return std::nullopt;
    // Unsigned values come first because is_number_integer() is true for them as well, and a large
    // one would turn negative: 9223372036854775808 is refused here. A number written as 1.0 is a
    // float and gives nothing.
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::vector<std::string>> strings(const Json& json, const char* key) {
    const Json* value = field(json, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& item : *value) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Takes the value itself rather than an object and a key, so that it can serve as the decoder
// given to optionalKey.
std::optional<std::map<std::string, std::string>> stringMap(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it.value().is_string()) return std::nullopt;
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

// Order is kept, and one item that fails to decode fails the whole list instead of being skipped.
template <class T, class Decode>
std::optional<std::vector<T>> list(const Json& json, const char* key, Decode decode) {
    const Json* value = field(json, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<T> out;
    for (const Json& item : *value) {
        std::optional<T> one = decode(item);
        if (!one) return std::nullopt;
        out.push_back(std::move(*one));
    }
    return out;
}

template <class T, class Encode>
Json array(const std::vector<T>& items, Encode encode) {
    // Starting from an array rather than a default value matters for an empty vector: it is
    // written as [], where null would be refused by list().
    Json out = Json::array();
    for (const T& item : items) out.push_back(encode(item));
    return out;
}

Json object(const std::map<std::string, std::string>& map) {
    // An empty map is written as {} for the same reason: stringMap accepts nothing but an object.
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = value;
    return out;
}

// An optional key: absent or null gives nothing; any other wrong type fails.
template <class T, class Decode>
bool optionalKey(const Json& json, const char* key, std::optional<T>& out, Decode decode) {
    const Json* value = field(json, key);
    if (!value || value->is_null()) return true;
    // A failed decode leaves `out` empty, and that is what reports the failure; an absent key has
    // already returned true above.
    out = decode(*value);
    return out.has_value();
}

}  // namespace

Json encode(Entry::Mode mode) { return std::string(rawValue(mode)); }

Json encode(const Entry& entry) {
    Json out = Json::object();
    out["path"] = entry.path;
    out["mode"] = encode(entry.mode);
    out["size"] = entry.size;
    out["id"] = entry.id;
    out["chunks"] = entry.chunks;
    return out;
}

Json encode(const Delta& delta) {
    Json out = Json::object();
    out["changed"] = array(delta.changed, [](const Entry& e) { return encode(e); });
    out["removed"] = delta.removed;
    return out;
}

Json encode(const Author& author) {
    Json out = Json::object();
    out["name"] = author.name;
    out["email"] = author.email;
    return out;
}

Json encode(const Version& version) {
    Json out = Json::object();
    out["id"] = version.id;
    out["tree"] = version.tree;
    out["parents"] = version.parents;
    out["author"] = encode(version.author);
    out["time"] = version.time;
    out["message"] = version.message;
    out["delta"] = encode(version.delta);
    // Left out when there is none, which optionalKey reads back as no origin.
    if (version.origin) out["origin"] = object(*version.origin);
    return out;
}

Json encode(const Names& names) {
    Json out = Json::object();
    out["branches"] = object(names.branches);
    out["tags"] = object(names.tags);
    // A missing head is likewise shown by a missing key; the two maps are written even when empty,
    // since decodeNames requires them.
    if (names.head) out["head"] = *names.head;
    return out;
}

Json encode(const PackEntry& entry) {
    Json out = Json::object();
    out["id"] = entry.id;
    out["offset"] = entry.offset;
    out["size"] = entry.size;
    out["plain"] = entry.plain;
    return out;
}

Json encode(const ChangeMeta& meta) {
    Json out = Json::object();
    out["format"] = meta.format;
    out["versions"] = array(meta.versions, [](const Version& v) { return encode(v); });
    out["names"] = encode(meta.names);
    out["chunking"] = meta.chunking;
    out["pack"] = array(meta.pack, [](const PackEntry& p) { return encode(p); });
    return out;
}

std::optional<Entry::Mode> decodeMode(const Json& json) {
    // Must come before get_ref, which throws when the value is not a string.
    if (!json.is_string()) return std::nullopt;
    return modeFromRaw(json.get_ref<const std::string&>());
}

std::optional<Entry> decodeEntry(const Json& json) {
    auto path = string(json, "path");
    const Json* modeJson = field(json, "mode");
    auto mode = modeJson ? decodeMode(*modeJson) : std::nullopt;
    auto size = int64(json, "size");
    auto id = string(json, "id");
    auto chunks = strings(json, "chunks");
    // These tests ask whether a value was found, not what it is: a size of 0 or an empty list of
    // chunks passes. Nothing is moved from before they have all held.
    if (!path || !mode || !size || !id || !chunks) return std::nullopt;
    return Entry(std::move(*path), *mode, *size, std::move(*id), std::move(*chunks));
}

std::optional<Delta> decodeDelta(const Json& json) {
    auto changed = list<Entry>(json, "changed", decodeEntry);
    auto removed = strings(json, "removed");
    if (!changed || !removed) return std::nullopt;
    return Delta{std::move(*changed), std::move(*removed)};
}

std::optional<Author> decodeAuthor(const Json& json) {
    auto name = string(json, "name");
    auto email = string(json, "email");
    if (!name || !email) return std::nullopt;
    return Author{std::move(*name), std::move(*email)};
}

std::optional<Version> decodeVersion(const Json& json) {
    Version out;
    auto id = string(json, "id");
    auto tree = string(json, "tree");
    auto parents = strings(json, "parents");
    const Json* authorJson = field(json, "author");
    auto author = authorJson ? decodeAuthor(*authorJson) : std::nullopt;
    const Json* time = field(json, "time");
    auto message = string(json, "message");
    const Json* deltaJson = field(json, "delta");
    auto delta = deltaJson ? decodeDelta(*deltaJson) : std::nullopt;
    // `time` may be an integer or a fraction, as both are read as a double below; the integer-only
    // int64 reader would turn away 1.5.
    if (!id || !tree || !parents || !author || !time || !time->is_number() || !message || !delta)
        return std::nullopt;
    // An origin that is present but not a map of strings fails the whole version, while absent or
    // null leaves it unset.
    if (!optionalKey(json, "origin", out.origin, stringMap)) return std::nullopt;
    out.id = std::move(*id);
    out.tree = std::move(*tree);
    out.parents = std::move(*parents);
    out.author = std::move(*author);
    out.time = time->get<double>();
    out.message = std::move(*message);
    out.delta = std::move(*delta);
    return out;
}

std::optional<Names> decodeNames(const Json& json) {
    const Json* branches = field(json, "branches");
    const Json* tags = field(json, "tags");
    auto branchMap = branches ? stringMap(*branches) : std::nullopt;
    auto tagMap = tags ? stringMap(*tags) : std::nullopt;
    if (!branchMap || !tagMap) return std::nullopt;
    Names out{std::move(*branchMap), std::move(*tagMap), std::nullopt};
    auto headString = [](const Json& value) -> std::optional<std::string> {
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    };
    if (!optionalKey(json, "head", out.head, headString)) return std::nullopt;
    return out;
}

std::optional<PackEntry> decodePackEntry(const Json& json) {
    auto id = string(json, "id");
    auto offset = int64(json, "offset");
    auto size = int64(json, "size");
    auto plain = int64(json, "plain");
    if (!id || !offset || !size || !plain) return std::nullopt;
    return PackEntry{std::move(*id), *offset, *size, *plain};
}

// `format` and `chunking` need only be strings here; their values are passed on without being
// judged. ChangeMetaReader::result() also ends in this function, so a new required key added here
// applies to both ways of reading.
std::optional<ChangeMeta> decodeChangeMeta(const Json& json) {
    auto format = string(json, "format");
    auto versions = list<Version>(json, "versions", decodeVersion);
    const Json* namesJson = field(json, "names");
    auto names = namesJson ? decodeNames(*namesJson) : std::nullopt;
    auto chunking = string(json, "chunking");
    auto pack = list<PackEntry>(json, "pack", decodePackEntry);
    if (!format || !versions || !names || !chunking || !pack) return std::nullopt;
    return ChangeMeta{std::move(*format), std::move(*versions), std::move(*names), std::move(*chunking),
                      std::move(*pack)};
}

// The output is one line without padding, and characters outside ASCII stay as UTF-8. A replaced
// byte becomes U+FFFD, so such a text does not read back as it was.
std::string text(const ChangeMeta& meta) {
    // Texts that are not UTF-8 cannot be JSON; replacing their bad bytes keeps
    // the writer from throwing halfway through a change.
    return encode(meta).dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// One JSON value built from the parser's events, as the parser itself would
// build it (a key given twice keeps its last value).
class ValueBuilder {
public:
    bool complete() const { return complete_; }
    // Call when complete() is true. Clearing the flag makes the builder ready for another value,
    // whose first place() hands out root_ again.
    Json take() {
        complete_ = false;
        return std::move(root_);
    }
    // With no container open, the scalar is itself the whole value and completes it at once.
    void scalar(Json value) {
        *place() = std::move(value);
        if (open_.empty()) complete_ = true;
    }
    // The container is put in place first and its address remembered, so the values that follow
    // are written straight into it.
    void start(Json empty) {
        Json* at = place();
        *at = std::move(empty);
        open_.push_back(at);
    }
    // One key is enough at any nesting: place() has used the outer key by the time an inner object
    // reports its own.
    void key(std::string name) { key_ = std::move(name); }
    void end() {
        open_.pop_back();
        if (open_.empty()) complete_ = true;
    }

private:
    // Only the innermost open value grows, so the pointers to the values
    // around it stay good.
    Json* place() {
        // For [1, {"a": 2}] the calls hand out the root, a new slot for 1, a new slot for the
        // object, and then that object's "a". Naming a key again returns its existing slot, which
        // is overwritten.
        if (open_.empty()) return &root_;
        Json& into = *open_.back();
        if (into.is_array()) {
            into.push_back(nullptr);
            return &into.back();
        }
        return &into[key_];
    }

    Json root_;
    // Containers not yet closed, outermost first; the pointers lead into root_.
    std::vector<Json*> open_;
    std::string key_;
    bool complete_ = false;
};

// A change description read as it is parsed: each version and each pack row
// is built alone, decoded and dropped before the next. The whole text as one
// tree of values took ten times the memory of what it describes, and on a
// history of thousands of versions building that tree was most of the time
// a command took to start. Every value is decoded by the decoders above, so
// what is accepted is exactly what decodeChangeMeta accepts.
class ChangeMetaReader final : public Json::json_sax_t {
public:
    // The description, when the text was one object and every part decoded.
    std::optional<ChangeMeta> result() {
        // Both lists must have been met as arrays, and the last value under either key counts: a
        // list followed by "pack": 3 is refused.
        if (!ended_ || versionsKind_ != Kind::list || packKind_ != Kind::list) return std::nullopt;
        // The other keys are checked as decodeChangeMeta checks them.
        rest_["versions"] = Json::array();
        rest_["pack"] = Json::array();
        auto meta = decodeChangeMeta(rest_);
        if (!meta) return std::nullopt;
        meta->versions = std::move(versions_);
        meta->pack = std::move(pack_);
        return meta;
    }

    // Returning false from this or another event stops the parser and makes sax_parse report
    // failure.
    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool value) override { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
    bool string(string_t& value) override { return scalar(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        // The outermost object is not built as a value; it just moves the reader to depth 1.
        // Objects met later are a key's value, an item of a list, or nested in one of those.
        if (!building_ && depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return open(Json::object());
    }
    bool start_array(std::size_t) override {
        // The building_ test keeps a "versions" key nested inside some other value from being
        // taken for the description's own list.
        if (!building_ && depth_ == 1 && (key_ == "versions" || key_ == "pack")) {
            inVersions_ = key_ == "versions";
            (inVersions_ ? versionsKind_ : packKind_) = Kind::list;
            // A repeated key starts its list anew, so the last one given wins.
            if (inVersions_) versions_.clear();
            else pack_.clear();
            depth_ = 2;
            return true;
        }
        // A description must be an object, so an array at the top ends the parse.
        if (!building_ && depth_ == 0) return false;
        return open(Json::array());
    }
    bool key(string_t& name) override {
        // While a value is being built its keys belong to the builder; key_ keeps the
        // description's own key, which finished() needs once the value is whole.
        if (building_) builder_.key(std::move(name));
        else key_ = std::move(name);
        return true;
    }
    bool end_object() override {
        if (building_) return close();
        // With nothing being built, the object that closes can only be the description itself.
        ended_ = true;
        depth_ = 0;
        return true;
    }
    bool end_array() override {
        if (building_) return close();
        // The versions or pack list has ended, and the reader is back among the description's
        // keys.
        depth_ = 1;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // What the last "versions" or "pack" key held, as the parser would keep it.
    enum class Kind { absent, list, other };

    // For "format": "x" the value is complete at once and finished() files it under "format";
    // inside an open container it is added and building goes on.
    bool scalar(Json value) {
        if (!building_ && depth_ == 0) return false;
        building_ = true;
        builder_.scalar(std::move(value));
        return finished();
    }
    bool open(Json empty) {
        building_ = true;
        builder_.start(std::move(empty));
        return true;
    }
    bool close() {
        builder_.end();
        return finished();
    }
    // A value built whole goes where it was met: into a list, decoded, or
    // beside the other keys of the description.
    bool finished() {
        // An incomplete value is no failure; true tells the parser to carry on.
        if (!builder_.complete()) return true;
        building_ = false;
        Json value = builder_.take();
        // A version or pack row is decoded the moment it closes, so the first bad one stops the
        // parse there.
        if (depth_ == 2)
            return inVersions_ ? append(versions_, decodeVersion(value)) : append(pack_, decodePackEntry(value));
        // Reached when the key held something other than an array; result() then refuses unless a
        // proper list follows under the same key.
        if (key_ == "versions") versionsKind_ = Kind::other;
        if (key_ == "pack") packKind_ = Kind::other;
        rest_[key_] = std::move(value);
        return true;
    }
    template <class T>
    static bool append(std::vector<T>& list, std::optional<T> item) {
        if (!item) return false;
        list.push_back(std::move(*item));
        return true;
    }

    int depth_ = 0;  // 1 in the description, 2 in its versions or pack list
    bool building_ = false;
    bool ended_ = false;
    std::string key_;
    ValueBuilder builder_;
    // The description's values other than the two lists, kept as JSON until result() decodes them
    // together.
    Json rest_ = Json::object();
    Kind versionsKind_ = Kind::absent, packKind_ = Kind::absent;
    bool inVersions_ = false;  // which list depth 2 is in
    std::vector<Version> versions_;
    std::vector<PackEntry> pack_;
};

}  // namespace

std::optional<ChangeMeta> changeMeta(std::string_view text) {
    ChangeMetaReader reader;
    // Text left over after the closing brace fails the parse, as does empty or broken input.
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
    return reader.result();
}

}  // namespace StoreJson
