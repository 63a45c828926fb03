// The vault app's reply link, the connect link, and the tools' grant.
#include "FuzzSupport.h"

#include "vault/VaultConnection.h"
#include "vault/detail/ConnectUrl.h"
#include "versions/store/Grant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto parts = ConnectUrl::parse(input)) (void)ConnectUrl::item(*parts, "grant");
    (void)VaultConnectRequest::fromLink(input);
    (void)Grant::fromJSON(input);
    return 0;
}
