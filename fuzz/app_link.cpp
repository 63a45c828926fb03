// The app's own links, as the desktop hands them over: any text reads as a
// link or as nothing, and a link read holds no blank or control character.
#include "FuzzSupport.h"

#include "app/shell/AppLink.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    auto link = shell::parseLink(input);
    if (!link) return 0;
    fuzz::require(std::none_of(input.begin(), input.end(),
                               [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }),
                  "a link holds no blank or control character");
    (void)shell::barRequest(*link);
    (void)shell::isQuiet(*link);
    (void)link->item("state");
    (void)link->item("token");
    return 0;
}
