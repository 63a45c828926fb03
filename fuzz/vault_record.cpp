// Vault records and the usage answer, as the vault service returns them.
#include "FuzzSupport.h"

#include "vault/VaultRecord.h"
#include "vault/VaultUsage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto record = VaultRecord::decode(input)) (void)record->toJSON().dump();
    auto json = nlohmann::json::parse(input, nullptr, false);
    if (!json.is_discarded()) {
        VaultUsage usage(json);
        (void)usage;
        (void)VaultPerson::from(&json);
    }
    return 0;
}
