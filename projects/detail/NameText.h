#pragma once
// Unicode helpers for folder names (ICU underneath, kept out of the headers).

#include <string>
#include <string_view>
#include <vector>

namespace projects::detail {

// Canonical composition (NFC) of UTF-8 text; the text unchanged when it is not
// valid UTF-8.
std::string composed(std::string_view text);

// Sorts names by the Unicode scalar values of their composed forms, so that
// "B" comes before "a" and a decomposed "é" sorts with the composed one.
void sortByScalars(std::vector<std::string>& names);

// The lower-cased text cut at every character that is neither a letter nor a
// number, empty pieces dropped.
std::vector<std::string> lowerWords(std::string_view text);

}  // namespace projects::detail
