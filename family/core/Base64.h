#pragma once
// Standard Base64 (RFC 4648, with padding) for the family's small formats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace family::base64 {

std::string encode(const void* bytes, std::size_t size);
// Nothing for text that is not canonical padded Base64.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace family::base64
