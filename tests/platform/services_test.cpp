/*
 * Checks how the process's surroundings are resolved and swapped. An Environment is worked out
 * from a table of variables and compared whole with the expected one, and later changes to the
 * real variables must not reach it. The bundle tests replace the global services for the length of
 * a scope, use them through the same global accessors as other code, and then check that the old
 * ones are back. The last test checks that the real bundle refers to the process's own shared
 * objects.
 */
#include "platform/Services.h"

#include "platform/Places.h"
#include "testing/ProcessFakes.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using namespace platform;

// Stands in for getenv: a variable that is not in the table gives null, as an unset one would. The
// returned pointers refer to strings inside the caller's map, which outlives the call.
Environment fromTable(const std::map<std::string, std::string>& variables) {
    return Environment::fromVariables([&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

TEST(Environment, ResolvesEachPlaceFromTheVariablesOnce) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        // Filled by position: home, data, config, cache, runtime and temporary folders, the app's
        // support folder, then the lists from XDG_DATA_DIRS and PATH.
        Environment expected;
    };
    // Trailing slashes are dropped, so "/c/" becomes "/c". Lists are filtered entry by entry:
    // "bin::.:/usr/bin" keeps only "/usr/bin", as the others are relative or empty. An unset
    // XDG_DATA_DIRS falls back to two system folders, but an unset PATH gives an empty list.
    const Case cases[] = {
        {"defaults below home",
         {{"HOME", "/home/ann/"}},
         {"/home/ann", "/home/ann/.local/share", "/home/ann/.config", "/home/ann/.cache", "/tmp", "/tmp",
          "/home/ann/.local/share/Ostrel Zoru", {"/usr/local/share", "/usr/share"}, {}}},
        {"absolute variables win",
         {{"HOME", "/home/ann"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c/"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"},
          {"TMPDIR", "/var/tmp"},
          {"XDG_DATA_DIRS", "/opt/share/:/usr/share"},
          {"PATH", "/home/ann/go/bin/:/usr/bin:/bin"}},
         {"/home/ann", "/d", "/c", "/k", "/run/user/1000", "/var/tmp", "/d/Ostrel Zoru", {"/opt/share", "/usr/share"},
          {"/home/ann/go/bin", "/usr/bin", "/bin"}}},
        {"relative variables are ignored",
         {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "d"}, {"XDG_CACHE_HOME", "relative/cache"}, {"TMPDIR", "tmp"},
          {"XDG_RUNTIME_DIR", "run"}, {"XDG_DATA_DIRS", "share::/usr/share"}, {"PATH", "bin::.:/usr/bin"}},
         {"/home/ann", "/home/ann/.local/share", "/home/ann/.config", "/home/ann/.cache", "/tmp", "/tmp",
          "/home/ann/.local/share/Ostrel Zoru", {"/usr/share"}, {"/usr/bin"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromTable(c.variables), c.expected);
    }
}

TEST(Environment, ChangingTheVariablesLaterChangesNothing) {
    testing_support::FakeHome home;
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", "/elsewhere/cache", 1);
    EXPECT_EQ(places::cacheHome(), home.path() + "/.cache");
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

// Refuses every item, so a failing trash() in the test below shows that the swapped-in object was
// the one reached.
class NoTrash final : public Trasher {
public:
    Result<std::string> trash(const std::string&) override { return fail("no"); }
    bool holds(const std::string&) const override { return false; }
};

TEST(Services, OneCallSwapsTheWholeBundleAndTheGuardPutsItBack) {
    const Environment before = environment();
    // A copy that shares ownership of the original objects, so the pointers can be compared after
    // the scope ends.
    const Services old = services();
    testing_support::TempDir dir;
    testing_support::RecordingRunner runner;
    Defaults defaults("com.ostrel.zoru", dir.path());
    {
        Services other;
        other.environment = Environment::sandboxed(dir.path());
        // The shared_ptr gets a deleter that does nothing, because `defaults` lives on the stack;
        // the runner below is handled alike. Both are declared outside this block so that they
        // outlive the swap.
        other.defaults = std::shared_ptr<Defaults>(&defaults, [](Defaults*) {});
        other.secrets = SecretStore::memory();
        other.processes = std::shared_ptr<ProcessRunner>(&runner, [](ProcessRunner*) {});
        other.trash = std::make_shared<NoTrash>();
        other.clock = [] { return TimePoint{}; };
        // The swap lasts as long as this object, so everything that relies on the replaced bundle
        // must stay inside the block.
        ScopedServices scoped(other);

        EXPECT_EQ(places::home(), dir.path());
        EXPECT_EQ(places::supportFolder(), dir.path() + "/.local/share/Ostrel Zoru");
        EXPECT_EQ(services().defaults.get(), &defaults);
        ProcessRequest request;
        request.executable = "git";
        (void)services().processes->run(request);
        ASSERT_EQ(runner.count(), 1u);
        EXPECT_EQ(runner.requests()[0].executable, "git");
        ASSERT_TRUE(services().secrets->save("svc", "acct", "s3cret").ok());
        EXPECT_EQ(*services().secrets->load("svc", "acct"), std::optional<std::string>("s3cret"));
        EXPECT_FALSE(services().trash->trash("/x").ok());
        EXPECT_EQ(services().clock(), TimePoint{});
    }
    EXPECT_EQ(environment(), before);
    EXPECT_EQ(services().defaults, old.defaults);
    EXPECT_EQ(services().processes, old.processes);
    EXPECT_EQ(services().trash, old.trash);
}

TEST(Services, TheRealBundleUsesTheStandardStoresOfThisProcess) {
    const Services real = Services::fromProcess();
    EXPECT_EQ(real.environment, Environment::fromProcess());
    // Compares addresses: the bundle must point at the shared object itself, as an equal copy
    // would not see the same changes.
    EXPECT_EQ(real.defaults.get(), &Defaults::standard());
    EXPECT_EQ(real.processes.get(), &systemRunner());
    EXPECT_EQ(real.trash, nullptr);
    ASSERT_TRUE(real.clock);
    const TimePoint before = Clock::now();
    // Taken between two readings of the real clock, so it must lie between them, equality
    // included.
    const TimePoint given = real.clock();
    EXPECT_LE(before, given);
    EXPECT_LE(given, Clock::now());
}

}  // namespace
