#pragma once
// The vault repository store: the tools' one access object to what they keep
// in the vault. A repository is a chain of changes held by the vault service;
// a change is a sealed record (a ChangeMeta of a versions project, or the Refs
// of a git repository) plus, usually, one locked file (a pack or a git bundle)
// that travels through signed addresses.
//
// What the service sees: ids, sizes, formats and sealed text. Each repository
// has a random key of its own, sealed under the grant's key with the label
// "git:<repository>"; its name is sealed under the repository key with
// "git:name:<repository>", each change record with "git:meta:<change>", and
// each change file is locked with the repository key and the change's id.
//
// Ids are UUIDs as lower-case canonical text everywhere: on the wire, in
// labels, in the records cache and in every value below.
//
// Every operation that talks to the service blocks and may fail with the
// sentences of GitAPI (GitAPI.h); the others are listed at each operation.
// One VaultGit serves one command; nothing in it changes after it is made.

#include "platform/Result.h"
#include "vault/crypto/Keys.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Grant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// One vault repository: a versions project or a git repository.
struct Repository {
    std::string id;                   // lower-case UUID text, chosen by the tools at "create"
    std::string name;                 // display name, already clean (VaultGit::cleanName)
    VaultCrypto::SymmetricKey key;    // seals its name and records, locks its files
    std::optional<std::string> tip;   // the newest change as last seen; none while empty
    bool trashed = false;             // in the vault's Trash

    // The id as it travels and as callers file the repository locally (cache
    // folder, unpacked-changes file, the state file's "project").
    const std::string& label() const { return id; }
};

// The record of a "git-bundle" change: each pushed ref's full name mapped to
// its commit id, and the repository's HEAD as the pushing side set it.
struct Refs {
    std::map<std::string, std::string> refs;
    std::optional<std::string> head;

    bool operator==(const Refs&) const = default;

    // {"refs": {...}, "head": ...}; "head" left out when absent.
    std::string json() const;
    // "refs" required (an object of strings); "head" a string, or absent or
    // null for none. Fails with the decoder's sentence otherwise. Whoever
    // holds the connection writes these records, and their names and ids go
    // to git as protocol lines: a name git's ref rules refuse, or an id that
    // isn't a full hexadecimal object id, fails the whole record with a
    // sentence that shows it escaped.
    static platform::Result<Refs> fromJSON(std::string_view bytes);

    // A full ref name as `git check-ref-format` takes it, under "refs/".
    static bool allowedName(std::string_view name);
    // 40 or 64 lower-case hexadecimal digits.
    static bool allowedId(std::string_view id);
};

// One link of a repository's chain.
struct Change {
    std::string id;                     // lower-case UUID text, chosen by the tools at "push"
    std::optional<std::string> parent;  // the change before it, as the service reports it
    std::string meta;                   // the opened record's bytes
    std::optional<std::string> kept;    // instead of meta: the file of this computer's records that holds them
    std::string format = "snapshot";    // "snapshot" (versions project) or "git-bundle"
    std::int64_t size = 0;              // bytes of the locked file at the service; 0 without one
    bool full = false;                  // pushed without an expected tip
    std::optional<std::string> url;     // signed download address of the locked file

    // The record decoded as Refs (a git-bundle change); the decoder's failure
    // for any other record.
    platform::Result<Refs> refs() const { return Refs::fromJSON(meta); }
};

// Called with one plain sentence per step ("Locking 3.1 MB", ...).
using ProgressText = std::function<void(const std::string&)>;

class VaultGit {
public:
    struct Chain {
        Repository repository;        // the given one with the service's current tip
        std::vector<Change> changes;  // oldest first; the last is the tip
    };

    explicit VaultGit(Grant grant);

    // The grant a command uses (Grant::load) and a store for it; no request.
    static platform::Result<VaultGit> open(const Grant::Sources& sources);

    const Grant& grant() const { return grant_; }
    const GitAPI& api() const { return api_; }

    // What a user typed for a repository, cleaned: percent-escapes decoded
    // (text that is not valid percent-encoding of UTF-8 stays as typed), white
    // space trimmed, one leading "ostrel://" and then one "ostrel::" dropped
    // (any letter case), "/" trimmed at both ends, one ".git" ending dropped
    // (any case), every other "/" made "-". May be empty.
    static std::string cleanName(std::string_view name);
    // The comparison key: the clean name in lower case with "_" and " " made
    // "-". Two names are the same repository name exactly when keys match.
    static std::string key(std::string_view name);

    struct Listing {
        std::vector<Repository> repositories;  // sorted by lower-cased name (stable)
        // Ids of entries whose key or name does not open under the grant's
        // key (another connection's key, or damage), the Trash included.
        std::vector<std::string> unopened;
    };
    // Every repository the grant's key opens, and what does not open.
    // Entries without an id, key or name are left out of both.
    platform::Result<Listing> listing(bool includeTrash = false) const;
    // listing(includeTrash).repositories.
    platform::Result<std::vector<Repository>> repositories(bool includeTrash = false) const;
    // "<n> repositories in your Vault can't be opened with this connection:
    // connect again with: <tool> connect" (one repository: "1 repository ...").
    static std::string unopenedSentence(std::size_t count);
    // The first of repositories(includeTrash) whose name has the same key.
    // When none has it but some entries do not open, one of them may be it:
    // fails with unopenedSentence() rather than answer that there is none.
    platform::Result<std::optional<Repository>> find(std::string_view name, bool includeTrash = false) const;
    // The clean name when its key is free (the Trash included), else the clean
    // name, a blank and the first number from 2 whose key is free. Makes nothing.
    platform::Result<std::string> freeName(std::string_view name) const;

    // A new, empty repository with a random id and key. Fails with "Give the
    // repository a name." when the name cleans to nothing, and with "There's
    // already a repository called <name> in your Vault." when its key is
    // taken (the Trash included).
    platform::Result<Repository> create(std::string_view name) const;
    // Into and out of the vault's Trash; nothing is kept locally about it.
    platform::Status trash(const Repository& repository) const;
    platform::Status restore(const Repository& repository) const;

    // The repository's chain, each record opened. With a records folder, the
    // service may leave out records of the changes in `have`; records that
    // arrive are kept there (one file per change id, written once, atomically;
    // the folder made 0700) and left-out ones are read from there. When a
    // left-out record is not there either, the whole question is asked once
    // more with nothing held. Fails with "Bad answer from the server." on a
    // malformed change or a missing record, and with the opening failure of a
    // record that does not open under the repository key. With `leaveKept`,
    // a record left out is not read: its change names the file (`kept`) and
    // the caller reads it.
    platform::Result<Chain> chain(const Repository& repository, const std::set<std::string>& have = {},
                                  const std::optional<std::string>& records = std::nullopt,
                                  bool leaveKept = false) const;
    // Keeps a change's opened record in a records folder as chain() keeps
    // the records that arrive (written once, atomically, 0600; the folder
    // made 0700): the pusher of a change holds its record already, so the
    // next load need not ask the vault for it. A failure is passed over: the
    // record then comes from the vault.
    static void keepRecord(const std::string& records, const std::string& change, std::string_view bytes);

    // Downloads the change's file into the work folder (into `staging`,
    // as GitAPI::download names it, when given), unlocks it into
    // `destination` and removes the download, whatever happened. Reports
    // "Fetching <size> from your Vault". Fails with "The server gave no link
    // for a change." without an address, and with the download's or the
    // unlocking's failure. A stop ends the download: a stopped result, and
    // nothing written to `destination`.
    platform::Status unlock(const Change& change, const Repository& repository, const std::string& destination,
                            const ProgressText& progress = {}, std::stop_token stop = {},
                            const std::string& staging = {}) const;

    // The plain bytes of a change's file: `size` in all, handed out in order
    // by `read` (up to the capacity it is given; 0 only at the end).
    struct Source {
        std::uint64_t size = 0;
        std::function<platform::Result<std::size_t>(std::uint8_t* out, std::size_t capacity)> read;
        // Called once the file is sent, right before "commit": a failure
        // makes no "commit". For what must be in place before the change
        // joins the chain but need not hold up the sending.
        std::function<platform::Status()> beforeCommit = {};
    };

    // Pushes one change: a new id, the record sealed, and with a file: "push",
    // then the upload ("Sending <size> to your Vault"), the file locked piece
    // by piece as it is sent, so no copy of it is written anywhere, then
    // "commit". Without a file only "push" is made. `expect` is the
    // tip the caller believes newest (none for a repository it believes empty;
    // such a push is "full"). Returns the new change's id. The repository
    // value is not changed. A stop asked before "commit" ends the upload and
    // makes no "commit": the change never joins the chain.
    platform::Result<std::string> push(const Repository& repository, const std::optional<std::string>& file,
                                       std::string_view meta, const std::optional<std::string>& expect,
                                       std::string_view format, const ProgressText& progress = {},
                                       std::stop_token stop = {}) const;
    // The same with the file's bytes made as they are sent. A source that
    // fails, or ends before its size, fails the push with its error and
    // makes no "commit".
    platform::Result<std::string> push(const Repository& repository, Source source, std::string_view meta,
                                       const std::optional<std::string>& expect, std::string_view format,
                                       const ProgressText& progress = {}, std::stop_token stop = {}) const;
    // The same for a git repository: the record is the Refs, the format "git-bundle".
    platform::Result<std::string> push(const Repository& repository, const std::optional<std::string>& file,
                                       const Refs& refs, const std::optional<std::string>& expect,
                                       const ProgressText& progress = {}, std::stop_token stop = {}) const;

private:
    enum class Opened { yes, no, malformed };
    Opened repositoryFrom(const nlohmann::json& entry, Repository& out) const;
    platform::Result<std::string> pushChange(const Repository& repository, Source* source, std::string_view meta,
                                             const std::optional<std::string>& expect, std::string_view format,
                                             const ProgressText& progress, std::stop_token stop) const;
    platform::Result<std::optional<Chain>> fetchOnce(const Repository& repository, const std::set<std::string>& have,
                                                     const std::optional<std::string>& records, bool leaveKept) const;

    Grant grant_;
    GitAPI api_;
};
