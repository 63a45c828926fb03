#pragma once
// The Arabic string table (English key -> Arabic text) as shipped inside the
// library: the bytes of language/strings/ar.json.

#include <string_view>

namespace OTLanguage::detail {

std::string_view arabicTableJSON();

}  // namespace OTLanguage::detail
