// Change records and pack rows, opened from the vault by the tools, and the
// compact form this computer keeps of decoded records.
#include "FuzzSupport.h"

#include "versions/store/Binary.h"
#include "versions/store/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    (void)StoreBinary::changeMeta(input);
    auto json = StoreJson::Json::parse(input, nullptr, false);
    if (json.is_discarded()) return 0;
    if (auto meta = StoreJson::decodeChangeMeta(json)) {
        std::string form;
        StoreBinary::append(form, *meta);
        fuzz::require(StoreBinary::changeMeta(form) == meta, "a decoded record reads back from its compact form");
    }
    (void)StoreJson::decodePackEntry(json);
    (void)StoreJson::decodeVersion(json);
    (void)StoreJson::decodeNames(json);
    return 0;
}
