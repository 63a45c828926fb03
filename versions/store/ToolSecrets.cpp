/*
 * Passes each request on to the given secret store and drops its failures, so a caller sees at
 * most a missing value.
 */
#include "versions/store/ToolSecrets.h"

namespace ToolSecrets {

std::optional<std::string> load(platform::SecretStore& store, const std::string& service,
                                const std::string& account) {
    auto value = store.load(service, account);
    if (!value) return std::nullopt;
    return *value;
}

// The old item is removed first, and the new value is saved even when that removal fails.
void save(platform::SecretStore& store, std::string_view value, const std::string& service,
          const std::string& account) {
    (void)store.remove(service, account);
    (void)store.save(service, account, std::string(value));
}

void remove(platform::SecretStore& store, const std::string& service, const std::string& account) {
    (void)store.remove(service, account);
}

}  // namespace ToolSecrets
