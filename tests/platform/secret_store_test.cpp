/*
 * Runs one set of save, load, overwrite and remove checks against the in-memory store and the
 * Secret Service store, then checks what only the latter can show. The parameterised fixture
 * builds its store in SetUp, reads it through a helper that tells a failed call from an absent
 * secret, and clears its accounts in TearDown. Tests that need a real keyring are skipped unless
 * OZ_TEST_KEYRING is set. The last tests need no keyring: they check that an unreachable bus or an
 * unusable library comes back as an error from load, save and remove, not as an empty store.
 */
#include "platform/SecretStore.h"
#include "platform/detail/SecretStoreTesting.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// One conformance suite, run against each backend.
struct Backend {
    std::string name;
    // Called from SetUp only after the keyring check, so a backend that needs a keyring is not
    // even built without one.
    std::function<std::unique_ptr<SecretStore>()> make;
    bool needsKeyring;
};

// The backend's name, not the bytes of its maker, in the test's listing and
// every report line.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class SecretStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam().needsKeyring && !std::getenv("OZ_TEST_KEYRING"))
            GTEST_SKIP() << "no throw-away keyring (OZ_TEST_KEYRING is unset); scripts/test.sh runs the tests "
                            "under dbus-run-session and scripts/with-keyring.sh";
        store = GetParam().make();
    }
    void TearDown() override {
        // googletest runs TearDown even when SetUp skipped the test, and the store is then still
        // null.
        if (!store) return;
        // Clears what a test left behind, even one that an ASSERT ended early. Most tests leave
        // some of these accounts unsaved, which is fine because removing an absent secret
        // succeeds. Only secrets under `service` itself are covered, so a test that saves under
        // another service has to remove them itself.
        for (const auto& account : {"alice", "bob", ""}) (void)store->remove(service, account);
    }

    // Separates two outcomes that both lack a value: a failed load fails the test here, while a
    // successful load of nothing returns nullopt. A caller that expects nullopt therefore cannot
    // pass because of an error.
    std::optional<std::string> loaded(const std::string& account) {
        auto result = store->load(service, account);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
        return result.ok() ? *result : std::nullopt;
    }

    // Unique per test and run, so runs on one keyring never see each other.
    const std::string service = "com.ostrel.test." +
                                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                "." + std::to_string(::getpid());
    std::unique_ptr<SecretStore> store;
};

TEST_P(SecretStoreTest, SaveLoadOverwriteRemove) {
    EXPECT_EQ(loaded("alice"), std::nullopt);
    ASSERT_TRUE(store->save(service, "alice", "token-1").ok());
    EXPECT_EQ(loaded("alice"), "token-1");
    ASSERT_TRUE(store->save(service, "alice", "token-2").ok());
    EXPECT_EQ(loaded("alice"), "token-2");
    ASSERT_TRUE(store->remove(service, "alice").ok());
    EXPECT_EQ(loaded("alice"), std::nullopt);
}

TEST_P(SecretStoreTest, RemovingWhatIsNotThereSucceeds) {
    EXPECT_TRUE(store->remove(service, "alice").ok());
    EXPECT_TRUE(store->remove("com.ostrel.test.never-saved", "nobody").ok());
}

TEST_P(SecretStoreTest, AccountsAndServicesDoNotCollide) {
    ASSERT_TRUE(store->save(service, "alice", "alice's").ok());
    ASSERT_TRUE(store->save(service, "bob", "bob's").ok());
    // Same account as the first save but another service, so a store keyed by account alone would
    // overwrite "alice's" here.
    ASSERT_TRUE(store->save(service + ".other", "alice", "elsewhere").ok());
    EXPECT_EQ(loaded("alice"), "alice's");
    EXPECT_EQ(loaded("bob"), "bob's");

    ASSERT_TRUE(store->remove(service, "alice").ok());
    EXPECT_EQ(loaded("alice"), std::nullopt);
    EXPECT_EQ(loaded("bob"), "bob's");
    // Read directly because loaded() looks only under `service`.
    auto elsewhere = store->load(service + ".other", "alice");
    ASSERT_TRUE(elsewhere.ok());
    EXPECT_EQ(*elsewhere, "elsewhere");
    EXPECT_TRUE(store->remove(service + ".other", "alice").ok());
}

TEST_P(SecretStoreTest, SecretsComeBackByteForByte) {
    // The strings with unusual bytes are built with explicit lengths, since a plain literal would
    // stop at its first nul: "nul", the nul and "inside" make 3 + 1 + 6 = 10 bytes. Each secret
    // overwrites the one before it under the same account, so a leftover from a longer or shorter
    // value would show too.
    const std::string secrets[] = {
        "",
        "كلمة السر",
        std::string("nul\0inside", 10),
        std::string("\xff\xfe not text", 11),
        std::string(4096, 'x'),
    };
    for (const auto& secret : secrets) {
        ASSERT_TRUE(store->save(service, "alice", secret).ok());
        EXPECT_EQ(loaded("alice"), secret);
    }
}

TEST_P(SecretStoreTest, AnEmptyAccountIsAnAccountOfItsOwn) {
    ASSERT_TRUE(store->save(service, "", "for nobody").ok());
    EXPECT_EQ(loaded(""), "for nobody");
    EXPECT_EQ(loaded("alice"), std::nullopt);
}

// The last argument names each instance after its backend, giving for example
// Backends/SecretStoreTest.SaveLoadOverwriteRemove/Memory. googletest accepts only letters, digits
// and underscores in such names, and they must be unique, so a new backend's name has to keep to
// that.
INSTANTIATE_TEST_SUITE_P(Backends, SecretStoreTest,
                         ::testing::Values(Backend{"Memory", &SecretStore::memory, false},
                                           Backend{"SecretService", &SecretStore::secretService, true}),
                         [](const auto& info) { return info.param.name; });

// ---- The Secret Service backend only ---------------------------------------------------

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("OZ_TEST_KEYRING"))
            GTEST_SKIP() << "no throw-away keyring (OZ_TEST_KEYRING is unset); scripts/test.sh runs the tests "
                            "under dbus-run-session and scripts/with-keyring.sh";
    }
    const std::string service = "com.ostrel.test.interop." + std::to_string(::getpid());
    // Built with the fixture, before SetUp decides whether to skip, so creating this store must
    // work without a keyring too.
    std::unique_ptr<SecretStore> store = SecretStore::secretService();
};

// The path between the first pair of single quotes of a gdbus reply.
std::string firstQuoted(const std::string& reply) {
    // Without any quote, `open + 1` wraps round to 0 and the second search fails as well, so the
    // result is empty. A reply such as ('/a/b',) gives /a/b.
    auto open = reply.find('\'');
    auto close = reply.find('\'', open + 1);
    return open == std::string::npos || close == std::string::npos ? "" : reply.substr(open + 1, close - open - 1);
}

TEST_F(SecretServiceTest, OtherProgramsOfTheDesktopFindTheSecretInTheDefaultCollection) {
    ASSERT_TRUE(store->save(service, "alice", "s3cret").ok());
    // secret-tool takes attribute names and values in pairs, so this passes only if the store
    // files its secrets under attributes called exactly "service" and "account".
    EXPECT_EQ(testing_support::run({"secret-tool", "lookup", "service", service, "account", "alice"}), "s3cret");
    std::string listing =
        testing_support::run({"secret-tool", "search", "--all", "service", service, "account", "alice"});
    EXPECT_NE(listing.find("label = " + service + " (alice)\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("schema = com.ostrel.GenericPassword\n"), std::string::npos) << listing;

    const std::vector<std::string> secretService = {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets"};
    // Appends the arguments of one call to the common start of the gdbus command line, copying it
    // so that each call begins from the same prefix.
    auto call = [&](std::vector<std::string> rest) {
        std::vector<std::string> argv = secretService;
        argv.insert(argv.end(), rest.begin(), rest.end());
        return testing_support::run(argv);
    };
    // Asks the service which collection the alias "default" stands for, as its path depends on the
    // desktop.
    std::string collection = firstQuoted(call({"--object-path", "/org/freedesktop/secrets", "--method",
                                          "org.freedesktop.Secret.Service.ReadAlias", "default"}));
    ASSERT_FALSE(collection.empty());
    // The last argument is a dictionary in GVariant text form. The service name holds only
    // letters, dots and digits, so it can go between the single quotes unescaped.
    std::string found = call({"--object-path", collection, "--method", "org.freedesktop.Secret.Collection.SearchItems",
                              "{'service': '" + service + "', 'account': 'alice'}"});
    // An item's path lies below that of its collection. The added slash keeps a collection whose
    // name merely starts the same from matching, and a reply without any item gives an empty path,
    // which fails too.
    EXPECT_EQ(firstQuoted(found).rfind(collection + "/", 0), 0u) << "not in the default collection " << collection
                                                               << ": " << found;
    // This fixture has no TearDown, so the test removes its own secret.
    ASSERT_TRUE(store->remove(service, "alice").ok());
}

TEST_F(SecretServiceTest, TextThatIsNotUtf8CannotNameASecret) {
    // The byte 0xff occurs nowhere in valid UTF-8. The calls below put it in the service, in the
    // account and in both.
    const std::string bad("\xff", 1);
    EXPECT_FALSE(store->save(bad, "alice", "x").ok());
    EXPECT_FALSE(store->load(service, bad).ok());
    EXPECT_FALSE(store->remove(bad, bad).ok());
}

// The body of the death test: it alters its process's environment and then exits, so it must run
// only in the child. The directory is static because std::exit destroys static objects but not
// locals. DISPLAY goes too, since D-Bus can otherwise find or start a session bus through X11.
[[noreturn]] void useTheKeyringWithoutABus() {
    static testing_support::TempDir runtime;  // no "bus" socket in it
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto store = SecretStore::secretService();
    auto loaded = store->load("com.ostrel.test", "alice");
    bool saved = store->save("com.ostrel.test", "alice", "x").ok();
    bool removed = store->remove("com.ostrel.test", "alice").ok();
    // The exit status is the only result the parent checks, so all conditions are folded into it:
    // 0 only if all three calls failed and the load gave a message.
    std::exit(!loaded.ok() && !loaded.error().message.empty() && !saved && !removed ? 0 : 1);
}

TEST(SecretServiceUnreachable, ANoBusIsAnErrorNotAnAbsentSecret) {
    // In a fresh process, so that no bus connection is already open.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(useTheKeyringWithoutABus(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// ---- A secret store that cannot be opened --------------------------------------------

// A libsecret missing or broken is said as it is, with the loader's reason,
// by every call and up front; never taken for an empty store.
TEST(SecretStoreLibrary, AStoreThatCannotBeOpenedSaysWhy) {
    struct Row {
        const char* file;
        // Text that must occur somewhere in the message, after the fixed opening checked below.
        const char* reason;
    };
    const Row rows[] = {
        {"libsecret-that-is-not-installed.so.0", "libsecret-that-is-not-installed.so.0"},
        {"libc.so.6", "libc.so.6 has no secret_password_lookupv_binary_sync"},  // a library, but not libsecret
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        auto store = platform::detail::secretServiceFrom(row.file);
        // Kept for comparison: load, save and remove must each fail with this same text.
        const auto said = store->cannotOpen();
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(said->rfind("The secret store could not be opened: ", 0), 0u) << *said;
        EXPECT_NE(said->find(row.reason), std::string::npos) << *said;
        auto loaded = store->load("com.ostrel.test", "alice");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, *said);
        auto saved = store->save("com.ostrel.test", "alice", "s3cret");
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().message, *said);
        auto removed = store->remove("com.ostrel.test", "alice");
        ASSERT_FALSE(removed.ok());
        EXPECT_EQ(removed.error().message, *said);
    }
    EXPECT_EQ(SecretStore::memory()->cannotOpen(), std::nullopt);
}
