#pragma once
// A project folder kept as versions in one repository of the user's vault,
// for the length of one command of the versions tool.
//
// What outlives a command lies in the folder's ".ostrel" folder:
//   state.json   {"project": <repository id>, "name": <its name>,
//                 "head": {"branch"?, "version"?}, "have": [<change ids>]}
//   .gitignore   "*\n", so git never commits the tool's files
//   index.json   the scan's cache of file sizes, dates and pieces
//   saving.json  while a save runs: {"branch", "version", "parent"?}, the
//                version it is about to commit, written (synced) before the
//                vault is asked; gone once state.json names it. One left by a
//                save that was killed is settled by the next open or save:
//                the version is taken as the folder's head when the vault
//                has it and the folder still stands on its parent, and
//                dropped otherwise.
//   saving.lock  held (flock) by the save that runs
// and, shared by every folder of the same repository on this computer, in
// <cacheRoot>/<repository id>/: "chunks" (the piece store), "records"
// (opened change records, so a load need not fetch them again) and "history"
// (those records decoded, so a load need not parse them again; DecodedChanges.h)
// and "incoming" (packs being fetched).
//
// A folder is a project exactly when .ostrel/state.json exists. Every load
// rebuilds versions, names and the tip from the repository's chain; only the
// head and the held changes come from the state file.
//
// One Project is used by one command, one step after another; nothing here
// runs on another thread that a caller could notice (the scan may hash files
// in parallel, and openWithStatus() scans beside the load) and nothing is
// locked. Failures are the tools' sentences
// (versions/store/Failure.h) or file-system errors, passed up unchanged.

#include "platform/Result.h"
#include "versions/store/ChangeMeta.h"
#include "versions/store/ChunkStore.h"
#include "versions/store/Manifest.h"
#include "versions/store/Version.h"
#include "versions/store/VersionMap.h"
#include "versions/store/VaultGit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Pack {
class Stream;
}

namespace versions {

class Project {
public:
    // Where a folder stands: the branch saves go to (none on a bare version)
    // and the version whose files it last had (none while the branch has none).
    struct Head {
        std::optional<std::string> branch;
        std::optional<std::string> version;

        bool operator==(const Head&) const = default;
    };

    // One row of the scan index: a regular file as it was when last hashed.
    // Tools that put a file's dates back (cp -p, rsync -t, tar, touch -r)
    // cannot put back its status change time or its inode, so those are
    // compared too.
    struct IndexEntry {
        std::int64_t size = 0;
        Model::Time modified = 0;  // content modification time
        std::int64_t changed = 0;  // status change time, nanoseconds since 1970
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        std::string id;
        std::vector<std::string> chunks;

        bool operator==(const IndexEntry&) const = default;
    };

    // ---- Fields (read and written by the operations of this class and by
    // the command line; folder, vault, store and cache never change) ------
    const std::string folder;                // absolute, standardised
    std::shared_ptr<const VaultGit> vault;
    Repository repo;                         // its tip is the vault's newest change at the last load
    VersionMap versions;                     // every version of the chain, by id, each read when asked for
    Names names;                             // as the newest change gives them
    std::optional<std::string> tip;          // the newest change this computer saw; what a push expects
    std::set<std::string> haveChanges;       // changes whose pieces are in the store
    const std::string cache;                 // <cacheRoot>/<repository id>
    const ChunkStore store;                  // <cache>/chunks
    Head head;
    // Files the last save() kept as they were in the version before, because
    // each time they were read they had changed meanwhile.
    std::vector<std::string> keptAsBefore;
    // Called after each read of a file by a scan, before the file is looked
    // at again to see whether it changed meanwhile; tests change it there.
    std::function<void(const std::string& path)> afterRead;
    // The most one change of a send carries: this many whole pieces' worth of
    // bytes (a whole piece is a megabyte; smaller ones share the room), and
    // never more than 64 times this many pieces. A send with more goes out as
    // several changes, each committed before the next is sent: a send cut off
    // part-way keeps what reached the vault.
    std::size_t piecesPerChange = 64;

    // OSTREL_GIT_CACHE when set and not empty (a relative path is taken from
    // the current folder), else "Ostrel Git" in the user's cache folder.
    static std::string cacheRoot();

    // ---- Opening and loading ----------------------------------------------

    // The folder's project, loaded. Fails with "<folder> isn't a Ostrel
    // project yet. Start one with: ostrel-git init" without a readable state
    // file, "This project isn't in your Vault any more." when the repository
    // is gone, and "<name> is in your Vault's Trash. Put it back with:
    // ostrel-git restore-project "<name>"" when it is trashed.
    // Its load says what it fetches through `progress`, as load() does.
    static platform::Result<Project> open(const std::string& folder, std::shared_ptr<const VaultGit> vault,
                                          const ProgressText& progress = {});

    // Brings the project up to date with the vault: the chain (with this
    // computer's records cache), every version and the newest names, and the
    // packs of changes not held yet, downloaded and unpacked into the store
    // ("Fetching ..." lines through `progress`). Rewrites the state file when
    // the folder has its .ostrel folder. A repository of git history fails
    // with "<name> keeps git history, not versions of a folder. Use it with
    // git: git clone ostrel://<name>".
    platform::Status load(const ProgressText& progress = {});

    // The main branch: names.head, else "main" when it exists, else the first
    // branch in code-point order, else "main".
    std::string mainBranch() const;

    // ---- Starting, cloning, linking -----------------------------------------

    // A new, empty repository (named after `name`, else the folder, made free
    // with a number when taken) and the folder tied to it on branch "main".
    // Fails with "<folder> is already a Ostrel project." when it is one.
    static platform::Result<Project> start(const std::string& folder, const std::optional<std::string>& name,
                                           std::shared_ptr<const VaultGit> vault);

    // The project of that name (outside the Trash), written into a new or
    // empty folder on its main branch. An empty folder that exists (a mount
    // point, say) is filled in place and emptied again on a failure; a new
    // one is built in a hidden ".<name>.cloning-<8 hex>" folder beside it,
    // locked while the clone runs, and renamed into place; hidden folders
    // there that no running clone holds are removed first. Ctrl+C stops the
    // writing between two files. Fails with "No project called <name> in
    // your Vault. See them with: ostrel-git projects" and "<target> already
    // exists and isn't empty."
    static platform::Result<Project> clone(const std::string& name, const std::string& into,
                                           std::shared_ptr<const VaultGit> vault, const ProgressText& progress = {});

    // The folder, which holds a copy of a project's files, tied to that
    // project without touching any file: on the branch whose newest version
    // it equals (exact), else an older version of a branch (exact, behind),
    // else the main branch's newest version. The state file is written only
    // once all of that is known, so a failure leaves no project behind.
    struct Linked;
    static platform::Result<Linked> link(const std::string& folder, const std::string& name,
                                         std::shared_ptr<const VaultGit> vault, const ProgressText& progress = {});

    // ---- The folder and the versions ---------------------------------------

    // The folder as it is now: one entry per kept file and symbolic link,
    // every piece put into the store, the index rewritten. Folders give no
    // entry, ignored items are left out, special files (pipes, sockets,
    // devices) are passed over unopened. Fails when a name that would be kept
    // is not UTF-8 ("A name in <folder> isn't UTF-8 text, ...") and when two
    // names differ only by how their letters are composed ("<folder> holds
    // two names that differ only in how their letters are composed: ...").
    // `progress` gets the count of regular files every 200.
    // A file that changes while it is read is read again, a few times; one
    // that changed every time is left out and named in `changing`, or, without
    // that list, fails the scan ("<path> kept changing while it was read. Try
    // again when it's still.").
    //
    // What the answer is for: `saving` (and writing out: every entry's pieces
    // are in the store, so an index row whose pieces are gone is not believed
    // and its file is read again) or `comparing` (only the entries are looked
    // at, so a row is believed on the file's size, times and identity alone;
    // it stays in the index, and a later save still checks its pieces).
    enum class ScanFor { saving, comparing };
    platform::Result<Manifest> scan(const std::function<void(std::int64_t)>& progress = {},
                                    std::vector<std::string>* changing = nullptr, ScanFor purpose = ScanFor::saving);

    // A version's files, rebuilt from the deltas of its first-parent chain.
    // Fails with "Version <first 10> isn't in this project." naming the first
    // missing id.
    platform::Result<Manifest> manifest(const std::string& version) const;

    // How the folder differs from its head version (the empty manifest when
    // it has none): base, now and the delta from base to now. A file that
    // kept changing while it was read is in `now` as in base (left out when
    // base has none) and named in `changing`.
    // The scan is for `purpose`, as scan() takes it.
    struct Status;
    platform::Result<Status> status(ScanFor purpose = ScanFor::saving);

    // open(), then status(purpose), with the folder scanned on a second
    // thread while the vault is asked and the project loaded (the scan needs
    // nothing the vault answers). Fails as open() does whatever the scan
    // found, then as status() does, in that order.
    struct Opened;
    static platform::Result<Opened> openWithStatus(const std::string& folder, std::shared_ptr<const VaultGit> vault,
                                                   ScanFor purpose, const ProgressText& progress = {});

    // The versions reachable from `from` (a name resolve() accepts; the head
    // version when absent), or every version when `all`; newest first,
    // versions of the same time in ascending id order.
    platform::Result<std::vector<Version>> history(const std::optional<std::string>& from = std::nullopt,
                                                   bool all = false) const;

    // A branch, a tag, "HEAD"/"head" (the head version), or a unique prefix of
    // a version id (any letter case), in that order. Fails with "<name> could
    // be <n> versions. Give more of the id." or "No branch, tag or version
    // called <name>."
    platform::Result<std::string> resolve(std::string_view name) const;

    // Makes the folder's files match the version: only what differs is moved
    // to the Trash (or into OSTREL_TRASH_FOLDER) and written from the store;
    // folders the removals emptied go. Reports "Writing <n> file(s)". Every
    // path of the version is checked first (see Disk.h) and the walk into
    // the folder never follows a symbolic link, so nothing is written or moved
    // outside the folder or into .git/.ostrel; such a version fails with a
    // sentence before anything is touched. Does not change head. A stop
    // asked through `stop` ends it between two files, with a stopped result.
    platform::Status writeOut(const std::string& version, const ProgressText& progress = {},
                              std::stop_token stop = {});

    // Moves a file, link or folder out of the way: into the folder that
    // OSTREL_TRASH_FOLDER names (as "<UUID>-<name>"), else into the Trash.
    static platform::Status trash(const std::string& path);

    // ---- Saving and sending ------------------------------------------------

    // The folder's files as a new version on its branch, sent to the vault.
    // Progress: "Reading the folder", then "Packing <n> piece(s)" or
    // "Nothing new to send", then the push's "Locking" and "Sending" lines.
    // Fails with "Nothing changed since <title or 'the start'>. Nothing to
    // save.", "You're on a version, not a branch. Make a branch first:
    // ostrel-git branch <name>" and "<branch> moved on in your Vault since
    // this folder last saw it. Run: ostrel-git fetch". A file that kept
    // changing while it was read is saved as it was in the version before
    // (left out when that has none) and named in keptAsBefore.
    platform::Result<Version> save(const std::string& message, const Author& author,
                                   std::optional<Model::Time> time = std::nullopt,
                                   const ProgressText& progress = {});

    // The one way a change of this project reaches the vault: the pieces of
    // the versions' changed entries that no held pack has (the vault's chain,
    // as last loaded, says which it holds), packed, and a ChangeMeta of the
    // versions and the complete new names, pushed expecting `tip`. Past
    // piecesPerChange the pieces go first in changes of their own that add no
    // version and keep the names as they are; the last change carries the rest
    // and the versions. Afterwards the project is as if it had loaded the new
    // changes. Writes no file of the folder.
    platform::Status send(const std::vector<Version>& versions, const Names& names,
                          const ProgressText& progress = {});

    // Writes .ostrel/.gitignore when missing and .ostrel/state.json always
    // (atomically).
    platform::Status saveState() const;

    // ---- Going back, branches, tags and fetch -------------------------------

    // Takes the folder to the version `name` resolves to. On a branch, what
    // differs from the head version is first saved there ("Saving what's here
    // first", message "Before going back to <title>"); a failing save touches
    // no file. Afterwards the folder is on: the branch `name` names, else its
    // branch from before or the main branch when either points at the
    // version, else the only branch that does, else no branch. Fails with
    // "No version <name>." when the project lacks the version.
    struct Restored;
    platform::Result<Restored> restore(std::string_view name, const Author& author,
                                       const ProgressText& progress = {});

    // restore() of a branch by name. Fails with "No branch called <name>.
    // Make it with: ostrel-git branch <name>".
    platform::Result<Restored> switchTo(const std::string& branch, const Author& author,
                                        const ProgressText& progress = {});

    // Puts the folder on the branch's version without saving anything first,
    // for a folder whose history was just brought in. Refuses, touching no
    // file, when a file it would replace or remove holds content that no
    // version has (work only this folder holds, such as files git ignores
    // through settings outside the folder): the folder is then left on no
    // branch and the sentence says to move the work away and run
    // "ostrel-git restore <branch>". Fails with "No branch called <name>." too.
    platform::Status attach(const std::string& branch, const ProgressText& progress = {});

    // A new branch at the head version, sent as a change of names; the folder
    // goes onto it, its files untouched. Fails with "There's already a branch
    // called <name>." and "Save a version first.".
    platform::Status branch(const std::string& name);

    // A new tag at `at` (resolved) or at the head version, sent as a change of
    // names; the state file is not written. Fails with "There's already a tag
    // called <name>." and "Save a version first.".
    platform::Status tag(const std::string& name, const std::optional<std::string>& at = std::nullopt);

    // Loads what other computers sent; when the folder's branch moved on and
    // the folder has no unsaved difference, writes the branch's version out
    // and answers true. Never merges. Fails with "<branch> moved on in your
    // Vault and this folder has unsaved changes. Save them on a new branch
    // first: ostrel-git branch <name>, then ostrel-git save" and touches no file.
    platform::Result<bool> fetch(const ProgressText& progress = {});

    Project(Project&&) = default;

private:
    Project(std::string folder, std::shared_ptr<const VaultGit> vault, Repository repo);

    platform::Status load(bool writeState, const ProgressText& progress);
    // With the folder's save lock held: takes what another save of this
    // folder recorded since this object read the state file (a save that
    // ended meanwhile, or one cut off between the vault's commit and the
    // state file, through saving.json), reloading the chain when it names a
    // version not loaded yet. Removes saving.json once settled.
    platform::Status settleSave(const ProgressText& progress);
    // settleSave() when saving.json is there and no save holds the lock.
    platform::Status settleIfIdle(const ProgressText& progress);
    // The head the state file records now; none when it can't be read.
    static std::optional<Head> storedHead(const std::string& folder);
    // Downloads a change's pack and puts its pieces into the store. The
    // download and the opened pack are held in <cache>/incoming, named after
    // the process, and what ended runs left there is removed first.
    platform::Status fetchPack(const Change& change, const std::vector<PackEntry>& rows,
                               const ProgressText& progress) const;
    // A piece's bytes from the store, fetched again from the vault when the
    // store's copy is missing or damaged: every piece of the pack that holds
    // it is checked, and the pack fetched once for all of them, at most once
    // a run.
    platform::Result<VaultCrypto::Bytes> piece(const std::string& id) const;
    // The same project, loaded as it is, for the folder it was moved to.
    Project movedTo(const std::string& place) &&;
    // The rows, and in `written` when the index itself was last written (by
    // the file system's clock, nanoseconds since 1970; none: 0).
    static std::map<std::string, IndexEntry> loadIndex(const std::string& folder, std::int64_t& written);
    static void saveIndex(const std::string& folder, const std::map<std::string, IndexEntry>& index);
    // scan() of a folder whose pieces go into `store`: all it needs of a
    // project, so that it can run before the project is loaded.
    static platform::Result<Manifest> scanFolder(const std::string& folder, const ChunkStore& store,
                                                 const std::function<void(const std::string&)>& afterRead,
                                                 const std::function<void(std::int64_t)>& progress,
                                                 std::vector<std::string>* changing, ScanFor purpose);
    // open(), calling `stateRead` with the standardised folder and the
    // repository id once the state file has been read, before the vault is asked.
    static platform::Result<Project> open(const std::string& folder, std::shared_ptr<const VaultGit> vault,
                                          const ProgressText& progress,
                                          const std::function<void(const std::string&, const std::string&)>& stateRead);
    // The head version's files (none without a head version), and the status
    // of `now` against them.
    platform::Result<Manifest> headManifest() const;
    static Status compared(Manifest base, Manifest now, std::vector<std::string> changing);
    // One change of the chain and its description (none: not a versions
    // project's), whose versions are in `versions` and whose pack rows are
    // still in their form, `pack`.
    platform::Status loadChange(const Change& change, std::optional<ChangeMeta> meta, std::string_view pack,
                                const ProgressText& progress);
    // The rows of a change's pack, read from their form the first time.
    const std::vector<PackEntry>& packOf(const std::string& change) const;
    // Every change's rows, all read.
    const std::map<std::string, std::vector<PackEntry>>& packsRead() const;

    // While set (by save()), called before the change that carries the
    // versions joins the chain.
    std::function<platform::Status()> beforeVersionsCommit_;

    // One change of a send: this pack, with the versions and names given.
    platform::Status sendChange(Pack::Stream& pack, const std::vector<Version>& newVersions, const Names& newNames,
                                const ProgressText& progress);

    // By change id: what the vault holds. A load leaves each change's rows in
    // their form (unreadPacks_, views into packBytes_) until they are wanted:
    // a status wants none of them.
    mutable std::map<std::string, std::vector<PackEntry>> packs_;
    mutable std::map<std::string, std::string_view> unreadPacks_;
    std::vector<std::shared_ptr<const void>> packBytes_;
    std::map<std::string, Change> changes_;                // by change id, without their records: where to fetch them
    // Packs fetched again in this run to heal the store (see piece()).
    mutable std::set<std::string> healedPacks_;
};

struct Project::Linked {
    Project project;
    bool exact = false;
    bool behind = false;
};

struct Project::Restored {
    Version version;               // what the folder is at now
    std::optional<Version> saved;  // what was saved on the way, if anything
};

struct Project::Status {
    Manifest base;
    Manifest now;
    Delta delta;
    std::vector<std::string> changing;
};

struct Project::Opened {
    Project project;
    Status status;
};

}  // namespace versions
