// Change records and pack rows, opened from the vault by the tools.
#include "FuzzSupport.h"

#include "versions/store/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = StoreJson::Json::parse(fuzz::text(data, size), nullptr, false);
    if (json.is_discarded()) return 0;
    (void)StoreJson::decodeChangeMeta(json);
    (void)StoreJson::decodePackEntry(json);
    (void)StoreJson::decodeVersion(json);
    (void)StoreJson::decodeNames(json);
    return 0;
}
