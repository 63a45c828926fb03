#pragma once
// Secrets (tokens, grants) by service and account: the desktop's Secret Service
// through libsecret, or a memory store for tests and demo mode. Secrets are
// never written to defaults files or printed.

#include "platform/Result.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Absent secret: ok with nothing. Errors: the store could not be reached.
    virtual Result<std::optional<std::string>> load(const std::string& service,
                                                    const std::string& account) = 0;
    virtual Status save(const std::string& service, const std::string& account,
                        const std::string& secret) = 0;
    // Removing what is not there succeeds.
    virtual Status remove(const std::string& service, const std::string& account) = 0;

    static std::unique_ptr<SecretStore> secretService();
    static std::unique_ptr<SecretStore> memory();
};

}  // namespace platform
