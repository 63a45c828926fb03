// Which vault the demo's versions may use: one on this computer only.
#include "app/shell/DemoVersions.h"

#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(DemoVersions, OnlyAGrantOfAVaultOnThisComputerReachesTheTool) {
    testing_support::TempDir temp;
    DemoProjects sandbox(temp / "sandbox");
    // Writes a grant file and gives back its path. The rows that use it vary only the server, so
    // nothing else in the grant can decide the result.
    auto grant = [&](const std::string& name, const std::string& server) {
        return temp.write(name, R"({"space": "git", "server": ")" + server + R"(", "token": "t", "key": "k"})");
    };
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        bool kept;
    } rows[] = {
        {"no grant", {{"OSTREL_AUTHOR", "Ana"}}, false},
        {"the emulator", {{"OSTREL_GIT_GRANT", grant("a.json", "http://127.0.0.1:4100/")}}, true},
        {"localhost over https", {{"OSTREL_GIT_GRANT", grant("b.json", "https://LOCALHOST:9/x")}}, true},
        {"IPv6 loopback", {{"OSTREL_GIT_GRANT", grant("c.json", "http://[::1]:4100/")}}, true},
        {"a real vault", {{"OSTREL_GIT_GRANT", grant("d.json", "https://vault.example/")}}, false},
        {"a loopback name hiding another host", {{"OSTREL_GIT_GRANT", grant("e.json", "http://127.0.0.1@vault.example/")}}, false},
        {"a grant that cannot be read", {{"OSTREL_GIT_GRANT", temp / "missing.json"}}, false},
        {"a grant that is no JSON", {{"OSTREL_GIT_GRANT", temp.write("f.json", "server=http://127.0.0.1/")}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto variables = row.variables;
        // Offered in every row, so an author missing from the result was dropped along with the
        // grant.
        variables["OSTREL_AUTHOR"] = "Ana";
        // Answers nullptr for an unset name, as getenv does. The pointers stay good because
        // variables outlives the call.
        auto got = shell::demoVersionsEnvironment(sandbox, [&](const char* name) -> const char* {
            auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.c_str();
        });
        // What the tool moves aside and caches stays in the sandbox, and so
        // does its home, with or without a vault.
        EXPECT_EQ(got["OSTREL_TRASH_FOLDER"], sandbox.trash());
        EXPECT_EQ(got["OSTREL_GIT_CACHE"], sandbox.support() + "/Versions cache");
        EXPECT_EQ(got["HOME"], platform::files::standardize(sandbox.home()));
        EXPECT_EQ(shell::keepsVersions(got), row.kept);
        if (!row.kept) {
            // Counted, not read with [], which would insert the missing key. Both names must be
            // absent, not merely empty.
            EXPECT_EQ(got.count("OSTREL_GIT_GRANT"), 0u);
            EXPECT_EQ(got.count("OSTREL_AUTHOR"), 0u);
            continue;
        }
        EXPECT_EQ(got["OSTREL_GIT_GRANT"], variables["OSTREL_GIT_GRANT"]);
        EXPECT_EQ(got["OSTREL_AUTHOR"], "Ana");
    }
}

}  // namespace
