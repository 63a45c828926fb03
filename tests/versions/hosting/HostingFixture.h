/*
 * Runs shell commands in bash and hands back their exit status, output and error text, so tests
 * can drive git and the helper and then look at what was stored. SetUp must have written the grant
 * file and linked the helper before the first command runs. Hand-fed protocol input and commits
 * both go through the same shell call, which sets the environment afresh each time. A second way
 * in opens the vault directly with the same server, token and key, to count what a command left
 * there.
 */
#pragma once
// Real git drives the helper against the vault service emulator: the helper
// is on PATH as git-remote-ostrel and finds its grant through the
// environment, exactly as a user's git would start it.
#include "platform/Files.h"
#include "testing/TempDir.h"
#include "testing/VaultGitService.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Grant.h"
#include "versions/store/VaultGit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hosting_test {


inline constexpr const char* kToken = "hosting-token-5d2a";

// A status of -1 means there was no exit code: the pipe could not be opened, or the shell ended by
// a signal.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// A quote can't be escaped inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

class RemoteHelper : public ::testing::Test {
protected:
    // Declared first because the paths below are built from it; members are also destroyed in
    // reverse order, so the folder goes last.
    testing_support::TempDir temp{"oz-hosting-"};
    testing_support::VaultServiceEmulator service{kToken};
    // One key for both the grant file and vault(), or neither side could read what the other
    // wrote.
    VaultCrypto::SymmetricKey key = VaultCrypto::SymmetricKey::random();
    std::string bin = temp.path() + "/bin";
    std::string grantFile = temp.path() + "/grant.json";
    std::string errFile = temp.path() + "/stderr.txt";
    // getenv gives null for an unset name, and a std::string can't be built from null.
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

    void SetUp() override {
        ASSERT_TRUE(platform::files::makeFolders(bin));
        ASSERT_EQ(0, ::symlink(OZ_REMOTE_HELPER, (bin + "/git-remote-ostrel").c_str()));
        const nlohmann::json grant{{"space", "git"},
                                   {"server", service.baseURL()},
                                   {"token", kToken},
                                   {"key", VaultCrypto::base64Encode(key.view())},
                                   {"email", "ana@example.com"},
                                   {"grant", "g-1"}};
        ASSERT_TRUE(platform::files::writeAtomically(grantFile, grant.dump(), 0600));
    }

    VaultGit vault() const {
        return VaultGit(Grant{"ana@example.com", service.baseURL(), kToken, key, "g-1"});
    }

    // One shell command with the helper first on PATH and git's identity and
    // configuration kept inside the test's folder.
    Ran sh(const std::string& command, const std::string& pathFirst = {}) {
        // These exports reach everything the command starts. GIT_DIR is unset because an inherited
        // one would point git at another repository than the one in the test's folder.
        const std::string env = "export PATH=" + quote((pathFirst.empty() ? "" : pathFirst + ":") + bin + ":" +
                                                       savedPath) +
                                " OSTREL_GIT_GRANT=" + quote(grantFile) + " HOME=" + quote(temp.path()) +
                                " TMPDIR=" + quote(temp.path()) + " OV_SOCKET=" + quote(temp.path() + "/no-vault-app.sock") +
                                " GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Ana GIT_AUTHOR_EMAIL=ana@example.com"
                                " GIT_COMMITTER_NAME=Ana GIT_COMMITTER_EMAIL=ana@example.com; unset GIT_DIR; cd " +
                                quote(temp.path()) + " && ";
        // Quoted a second time, since popen's own shell reads this line before bash does. The
        // redirection stands outside the quotes and so catches the error text of the whole
        // command.
        const std::string full = "bash -c " + quote(env + command) + " 2>" + quote(errFile);
        Ran ran;
        FILE* pipe = ::popen(full.c_str(), "r");
        if (!pipe) return ran;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, n);
        // pclose returns a wait status, not the exit code: with the usual encoding, an exit of 1
        // arrives as 256.
        const int raw = ::pclose(pipe);
        ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        ran.err = platform::files::readFile(errFile).valueOr("");
        return ran;
    }

    // The helper run by hand as git would run it, with this protocol input.
    Ran helper(const std::string& input, const std::string& remote = "origin",
               const std::string& address = "ostrel://demo") {
        // The pipe binds tighter than &&, so the status is the helper's once the setup succeeds.
        // printf %s passes backslashes and percent signs in the input unchanged.
        return sh("mkdir -p proto && git init -q proto && printf %s " + quote(input) +
                  " | GIT_DIR=proto/.git git-remote-ostrel " + quote(remote) + " " + quote(address));
    }

    // The folder and file go into the command unquoted, so they must be free of spaces and shell
    // characters. Both git commit and git add print nothing here on success, which leaves the hash
    // as the first line.
    std::string commitIn(const std::string& folder, const std::string& file, const std::string& text) {
        auto ran = sh("cd " + folder + " && printf %s " + quote(text) + " > " + file + " && git add -A && git commit -qm " +
                      quote(file + " " + text) + " && git rev-parse HEAD");
        EXPECT_EQ(0, ran.status) << ran.err;
        return ran.out.substr(0, ran.out.find('\n'));
    }

    // Zero stands for a failed lookup and an unknown name as well as for no changes.
    std::size_t changesOf(const std::string& name) {
        auto found = vault().find(name, true);
        if (!found || !*found) return 0;
        return service.git().changes((*found)->id).size();
    }
};

}  // namespace hosting_test
