#pragma once
// The few JSON5 liberties that tsconfig.json and jsconfig.json files take:
// comments, trailing commas, unquoted keys and single-quoted strings.
// Everything else is strict JSON.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace projects::detail {

// `text` as strict JSON: comments removed, trailing commas dropped and
// unquoted identifier keys quoted; double-quoted strings are copied
// unchanged and single-quoted ones rewritten with double quotes.
std::string json5ToJson(std::string_view text);

// The parsed document with the members in file order; nothing when it does
// not parse.
std::optional<nlohmann::ordered_json> parseJSON5(std::string_view text);

}  // namespace projects::detail
