// The Path= line of Trash info files other programs wrote.
#include "FuzzSupport.h"

#include "platform/Trash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(fuzz::text(data, size));
    if (auto decoded = platform::trash::decodePath(input))
        fuzz::require(platform::trash::decodePath(platform::trash::encodePath(*decoded)) == decoded,
                      "an encoded path decodes to itself");
    return 0;
}
