#pragma once
// What every command of ostrel-git shares: the run's arguments and folder,
// the "ostrel: " lines, the one way a run fails, the JSON answer and the
// vault. Each command is a handler taking the Run and returning the exit
// status; a failure never returns to it: fail() throws RunFailed, which only
// main catches (through ended()).

#include "Arguments.h"

#include "platform/Result.h"
#include "platform/SecretStore.h"
#include "versions/projects/Project.h"
#include "versions/store/Grant.h"
#include "versions/store/VaultGit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct Run {
    Arguments args;
    std::string here;  // the current folder, standardised
    // The program's secret store (the vault connection, the GitHub token),
    // handed down from main.
    platform::SecretStore& secrets;
};

void tell(const std::string& text);

// A run that failed, on its way to main.
struct RunFailed {
    std::string sentence;
};
[[noreturn]] void fail(const std::string& sentence);
// The end of a failed run: its sentence (or, stopped by a signal, that it
// stopped) said, the work folder removed, and the exit status it ends with.
int ended(const RunFailed& failed);

// The end of a run that completed and wrote everything it had to: standard
// output flushed, the work folder removed, and the process ended with `code`
// (or the signal's status) at once, without taking apart what the run built
// piece by piece. Built with a sanitizer it returns `code` instead, so the
// run ends through main and the leak check still looks at everything.
int finished(int code);

template <typename T>
T need(platform::Result<T> result) {
    if (!result) fail(result.error().message);
    return std::move(*result);
}
void need(const platform::Status& status);

// The progress reporter handed to every operation.
void progress(const std::string& text);
// The one JSON answer: pretty, keys in ascending order, last on standard output.
void emit(const nlohmann::json& answer);

Author author(const Grant& grant);
std::shared_ptr<const VaultGit> openVault(const Run& run);
// The version object; "added", when known, counts the delta's changed files
// its first parent lacked (they are in "changed" too, as always).
nlohmann::json versionOut(const Version& version, std::optional<std::int64_t> added = std::nullopt);
// That count for every version of the project whose first parent the
// project holds (or that has none), by id.
std::map<std::string, std::int64_t> addedCounts(const versions::Project& project);
// The same for one version.
std::optional<std::int64_t> addedCount(const versions::Project& project, const Version& version);
// The project's head version, when the project holds it.
const Version* headVersion(const versions::Project& project);
// The path taken against `here` when relative, standardised.
std::string resolvePath(const std::string& here, const std::string& path);

// Commands kept in files of their own.
int restore(Run& run);
int branch(Run& run);
int switchBranch(Run& run);
int tag(Run& run);
int fetch(Run& run);
int importFolder(Run& run);
int exportBundle(Run& run);
