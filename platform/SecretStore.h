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
    // The sentence that says the store cannot be opened at all, and why (its
    // library is missing or broken), as each call's error would; nothing
    // when it can be, or when nothing more than a call can tell.
    virtual std::optional<std::string> cannotOpen() { return std::nullopt; }

    static std::unique_ptr<SecretStore> secretService();
    static std::unique_ptr<SecretStore> memory();
};

}  // namespace platform
