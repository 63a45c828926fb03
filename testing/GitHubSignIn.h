#pragma once
// The app's GitHub sign-in kept in a memory store of a test's own: put in a
// bundle (or a client made from one), it counts as signed in to GitHub.

#include "git/GitHub.h"
#include "platform/SecretStore.h"
#include "platform/Services.h"

#include <memory>
#include <optional>
#include <string>

namespace testing_support {

// A memory store holding `token`, and `login` when given; no token: signed out.
inline std::shared_ptr<platform::SecretStore> gitHubSignIn(std::optional<std::string> token,
                                                           std::optional<std::string> login = std::nullopt) {
    std::shared_ptr<platform::SecretStore> store = platform::SecretStore::memory();
    if (token) (void)store->save(GitHub::service(), "token", *token);
    if (login) (void)store->save(GitHub::service(), "login", *login);
    return store;
}

// `services` keeping its secrets, the GitHub sign-in among them, in `secrets`.
inline platform::Services keepingSecretsIn(platform::Services services,
                                          std::shared_ptr<platform::SecretStore> secrets) {
    services.secrets = std::move(secrets);
    return services;
}

}  // namespace testing_support
