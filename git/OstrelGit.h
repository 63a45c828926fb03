#pragma once
// The app's driver of the versions tool, ostrel-git: the app never touches
// the vault's versions store itself, it runs one tool command per child
// process and reads the tool's answer. This header is the driver's contract:
// finding the tool, the environment it runs with, one run, the records of
// its JSON answers, and one function per command the app issues.
//
// Every call blocks its thread while the tool runs (the window runs them on
// workers) and takes the caller's stop token: a stop ends the child and its
// own children (SIGTERM, then SIGKILL), and the call answers with a stopped
// result (platform::Result::wasStopped()). The tool writes its state files
// atomically and moves what it replaces to the Trash instead of deleting it,
// so a stopped tool loses nothing.
//
// Every failure is a platform::Error whose message is a whole sentence ready
// to show: the tool's own last line (less "ostrel: "), or one of the driver's
// sentences in the interface language.
//
// What reaches the tool is chosen so that nothing the user typed, nor any
// identifier the tool handed out, can be read as an option: texts follow
// "--" or an option that takes a value. A GitHub token travels only in the
// child's environment (GITHUB_TOKEN): another user can read a process's
// arguments in /proc, never its environment.

#include "platform/Defaults.h"
#include "platform/Ids.h"
#include "platform/Process.h"
#include "platform/Result.h"
#include "platform/Services.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OstrelGit {

// --- Failures: the run's own sentences, and two tests the versions screens
// use to explain a state instead of showing the bare sentence.

// The vault service has versions switched off ("... coming soon").
bool isComingSoon(const platform::Error& failure);
// This computer has no vault connection yet ("... isn't connected ...").
bool isNotConnected(const platform::Error& failure);
// An answer that is not the JSON the command promises.
platform::Error unreadable();

// --- Finding the tool.

inline constexpr const char* toolName = "ostrel-git";
// The app's defaults key naming a development build of the tool; read only
// after the two usual places.
inline constexpr const char* toolSettingKey = "versionsTool";

// Where the tool is looked for, in this order: the folder of the app's own
// program (the install puts both into one bin/), then each absolute folder
// of `path` (a PATH value), then the file the setting names.
struct Places {
    std::string ownFolder;
    std::string path;
    std::string setting;
};
// The first candidate that is an executable regular file; none when none is.
std::optional<std::string> findTool(const Places& places);

// While one lives, every Tool of this process runs `program` (when it is an
// executable file; else none) and looks for no other: tests drive the tool
// they built, whatever copy the machine has installed on PATH. The lookup for
// users is untouched.
class ScopedToolForTesting {
public:
    explicit ScopedToolForTesting(std::string program);
    ~ScopedToolForTesting();
    ScopedToolForTesting(const ScopedToolForTesting&) = delete;
    ScopedToolForTesting& operator=(const ScopedToolForTesting&) = delete;

private:
    std::optional<std::string> previous_;
};
// Whether `folder` holds the tool's state file, .ostrel/state.json (only
// its existence is tested: the file is the tool's).
bool isProject(const std::string& folder);

// --- The environment every run gets on top of the app's own.

using Variables = std::map<std::string, std::string>;

// Empty unless `variable` gives OSTREL_GIT_GRANT: then that grant, with
// OSTREL_TRASH_FOLDER, OSTREL_AUTHOR and OSTREL_EMAIL copied when given, and
// HOME set to OSTREL_GIT_TOOL_HOME when that is given. A harness that starts
// the app with a grant so gives the tool a vault without the vault app.
Variables testStore(const std::function<const char*(const char*)>& variable);
// From this process's environment.
Variables testStore();

// --- One run.

// Receives each finished line the tool writes on standard error, "ostrel: "
// removed and blank lines left out, in order, on the calling thread.
using Progress = std::function<void(const std::string& line)>;

// Collects what the tool writes on standard error. Bytes are split into lines
// before they are read as UTF-8, so a character cut in two by a read is never
// damaged. One run's, used from that run's thread only.
class Heard {
public:
    // The lines this chunk finished, prefix removed, blank ones left out.
    std::vector<std::string> add(std::string_view chunk);
    // Once, at the end: an unfinished last line counts as said (it is not
    // passed to progress); the last line said, or empty.
    std::string finish();
    const std::vector<std::string>& said() const { return said_; }

private:
    std::vector<std::string> said_;
    std::string leftover_;
};

// --- The records of the tool's answers.

struct Version {
    std::string id;
    std::string shortID;  // the tool's "short"
    std::string message;
    std::optional<platform::TimePoint> time;
    std::string author;  // the author's name
    std::int64_t changed = 0;  // every file of its delta written, the new ones too
    std::int64_t removed = 0;
    std::vector<std::string> parents;
    // Of `changed`, the files its first parent lacked; a tool that does not
    // tell leaves it 0, and the version reads as before, all changed.
    std::int64_t added = 0;
    bool operator==(const Version&) const = default;
};

struct Change {
    std::string path;
    std::int64_t size = 0;
    std::optional<std::string> before;  // none: the file is new
    bool isNew() const { return !before; }
    bool operator==(const Change&) const = default;
};

struct Status {
    std::string project;
    // None when the folder is on no branch (it was put back at a version).
    std::optional<std::string> branch;
    std::optional<Version> version;  // the version the folder is at
    std::vector<Change> changed;
    std::vector<std::string> removed;
    bool clean = false;
    bool operator==(const Status&) const = default;
};

struct Comparison {
    std::vector<Change> changed;
    std::vector<std::string> removed;
    bool operator==(const Comparison&) const = default;
};

struct Project {
    std::string id;
    std::string name;
    bool trashed = false;
    bool operator==(const Project&) const = default;
};

struct Link {
    std::string project;
    std::optional<std::string> branch;  // none: on no branch
    std::string version;  // the version the folder now follows; empty when none
    bool exact = false;   // the folder's files match it exactly
    bool operator==(const Link&) const = default;
};

// What an import brought in, summed over its entries.
struct Report {
    std::vector<std::string> repositories;
    std::int64_t versions = 0;
    std::int64_t branches = 0;
    std::int64_t tags = 0;
    std::int64_t files = 0;
    std::vector<std::string> skipped;
    std::vector<std::string> kept;  // without repeats
    std::vector<std::string> folders;
    bool operator==(const Report&) const = default;
};

// --- Reading answers. A field counts only when it has the expected kind; a
// missing key, a null or another kind gives the default.

using Json = nlohmann::json;
platform::Result<Json> object(std::string_view bytes);
// An array of objects as it is, a single object as a list of one.
platform::Result<std::vector<Json>> entries(std::string_view bytes);
std::optional<Version> version(const Json& object);
std::vector<Change> changes(const Json& value);
Report report(const std::vector<Json>& entries);
// The tool's time form: date, "T", time to the second, a zone ("Z" or ±hh:mm).
std::optional<platform::TimePoint> parseTime(std::string_view text);

// A progress line's first word and the rest.
std::pair<std::string, std::string> read(std::string_view line);
// The share of the work a progress line stands for, from its first word;
// none for a line that is not a progress step (a failure sentence, a note),
// which leaves the bar where it is.
std::optional<double> fraction(std::string_view line);

// --- Running the tool, with what the caller's bundle of services gives: the
// defaults store holding the tool setting, the runner that starts the child
// and the extra variables of every run. Copies share them; a tool may be used
// from several threads at once.
class Tool {
public:
    // `defaults` may be null: no setting is read then.
    Tool(std::shared_ptr<platform::Defaults> defaults, std::shared_ptr<platform::ProcessRunner> processes,
         Variables environment = {});
    explicit Tool(const platform::Services& services);

    // The extra variables of every run (demo mode's, a harness's grant);
    // the demo seeds versions only when they are not empty.
    const Variables& environment() const { return environment_; }

    // This process's places: its program's folder, its PATH, the setting.
    Places places() const;
    // The tool's program, looked up afresh on every call.
    std::optional<std::string> program() const;
    bool isInstalled() const;

    // Runs the tool with `arguments` (no shell between) in `folder` (none: the
    // app's current folder). The child's environment is the app's, then
    // GIT_TERMINAL_PROMPT=0 (git inside the tool must never wait on a
    // terminal), then environment(), then `secrets` (variables for this run
    // alone, such as a token). Answers the bytes of standard output when the
    // tool ends with status 0. Standard output and standard error are drained
    // together while it runs, and standard error is read to its end before this
    // returns, so neither a long answer nor the failure sentence is lost.
    platform::Result<std::string> run(const std::vector<std::string>& arguments,
                                      const std::optional<std::string>& folder, const Progress& progress = {},
                                      std::stop_token stop = {}, const Variables& secrets = {}) const;

    // --- The commands. `folder` is the project folder and the run's working
    // folder unless said otherwise.

    platform::Status start(const std::string& folder, const std::string& name, std::stop_token stop = {}) const;
    platform::Result<Status> status(const std::string& folder, std::stop_token stop = {}) const;
    platform::Result<std::vector<Version>> history(const std::string& folder, bool all = false,
                                                   std::stop_token stop = {}) const;
    platform::Result<Version> save(const std::string& folder, const std::string& message, const Progress& progress = {},
                                   std::stop_token stop = {}) const;
    // `name`: a version, a branch or a tag.
    platform::Status restore(const std::string& folder, const std::string& name, const Progress& progress = {},
                             std::stop_token stop = {}) const;
    // Against the folder as it is when `second` is none.
    platform::Result<Comparison> compare(const std::string& folder, const std::string& first,
                                         const std::optional<std::string>& second = std::nullopt,
                                         std::stop_token stop = {}) const;
    platform::Result<Link> link(const std::string& folder, const std::string& project, std::stop_token stop = {}) const;
    // Into a new folder; runs in no folder.
    platform::Status clone(const std::string& project, const std::string& folder, std::stop_token stop = {}) const;
    platform::Result<std::vector<Project>> projects(std::stop_token stop = {}) const;
    // Brings `folder` in, with its git history when it has one; runs in no folder.
    platform::Result<Report> importFolder(const std::string& folder, const Progress& progress = {},
                                          std::stop_token stop = {}) const;
    // No names: the tool lists what the sign-in can see (a report of names only).
    // An empty token gives the tool none of the app's.
    platform::Result<Report> importGitHub(const std::vector<std::string>& repositories, const std::string& folder,
                                          const std::string& token, const Progress& progress = {},
                                          std::stop_token stop = {}) const;
    // Asks the vault app for a connection for this computer.
    platform::Status connect(std::stop_token stop = {}) const;

private:
    std::shared_ptr<platform::Defaults> defaults_;
    std::shared_ptr<platform::ProcessRunner> processes_;
    Variables environment_;
};

}  // namespace OstrelGit
