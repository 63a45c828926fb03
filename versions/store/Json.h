#pragma once
// The JSON forms of the store's values. Keys are written in the fields' order
// (ordered_json); on reading, unknown keys are ignored, key order does not
// matter, and a required key that is missing or of the wrong type fails the
// whole decode (nothing is returned). A version's "id" is taken as stored.

#include "versions/store/ChangeMeta.h"
#include "versions/store/Manifest.h"
#include "versions/store/Version.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace StoreJson {

using Json = nlohmann::ordered_json;

Json encode(Entry::Mode mode);
Json encode(const Entry& entry);
Json encode(const Delta& delta);
Json encode(const Author& author);
Json encode(const Version& version);
Json encode(const Names& names);
Json encode(const PackEntry& entry);
Json encode(const ChangeMeta& meta);

std::optional<Entry::Mode> decodeMode(const Json& json);
std::optional<Entry> decodeEntry(const Json& json);
std::optional<Delta> decodeDelta(const Json& json);
std::optional<Author> decodeAuthor(const Json& json);
std::optional<Version> decodeVersion(const Json& json);
std::optional<Names> decodeNames(const Json& json);
std::optional<PackEntry> decodePackEntry(const Json& json);
std::optional<ChangeMeta> decodeChangeMeta(const Json& json);

// A change description as compact UTF-8 text, and back; text that is not
// JSON decodes to nothing.
std::string text(const ChangeMeta& meta);
std::optional<ChangeMeta> changeMeta(std::string_view text);

}  // namespace StoreJson
