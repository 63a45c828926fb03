#pragma once
// The app's GitHub client pointed at a loopback emulator, with its sign-in in
// a store of the test's own.

#include "git/GitHub.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "testing/GitHubEmulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

class GitHubTest : public ::testing::Test {
protected:
    testing_support::GitHubEmulator github;
    std::shared_ptr<platform::SecretStore> secrets{platform::SecretStore::memory()};
    GitHub::Client client{secrets, {github.address(), github.address()}};
    std::atomic<int> changes{0};
    platform::NotificationCenter::Token watch = 0;
    L::ScopedLanguageForTesting english{false};

    void SetUp() override {
        watch = platform::NotificationCenter::shared().observe(GitHub::changed, [this](const auto&) { ++changes; });
    }
    void TearDown() override {
        platform::NotificationCenter::shared().remove(watch);
    }

    // A client on the test's store, sending to other addresses.
    GitHub::Client at(const std::string& web, const std::string& api) const {
        return GitHub::Client(secrets, {web, api});
    }

    void signIn() { (void)secrets->save(GitHub::service(), "token", github.token()); }
    std::optional<std::string> kept(const char* account) {
        auto loaded = secrets->load(GitHub::service(), account);
        return loaded ? *loaded : std::nullopt;
    }
    // Requests the emulator saw whose path starts with `prefix`.
    int seen(const std::string& prefix) const {
        int n = 0;
        for (const auto& r : github.requests()) n += r.path.rfind(prefix, 0) == 0;
        return n;
    }
};

// A loopback address where nothing listens: every request fails at once.
inline constexpr const char* deadAddress = "http://127.0.0.1:9";
