#pragma once
// The few Unicode operations the vault formats need, over ICU. Texts are UTF-8;
// invalid sequences become U+FFFD. Without ICU's library the run ends (see
// platform/Unicode.h): nothing is ever derived from unconverted text.

#include <string>
#include <string_view>

namespace VaultCrypto::detail {

std::string nfkc(std::string_view text);
// Full case mappings, language-neutral (root locale).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// Every code point that is a letter, a number or a combining mark; everything
// else (punctuation, blanks, symbols) is dropped. Marks are kept so that a
// letter with an accent never passes as the bare letter.
std::u32string lettersAndDigits(std::string_view text);

}  // namespace VaultCrypto::detail
