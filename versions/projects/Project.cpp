#include "versions/projects/Project.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "platform/Text.h"
#include "vault/crypto/VaultError.h"
#include "versions/store/Binary.h"
#include "versions/store/DecodedChanges.h"
#include "versions/store/Failure.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Git.h"
#include "versions/store/Interrupt.h"
#include "versions/store/Json.h"
#include "versions/store/Pack.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace versions {

namespace {

using nlohmann::json;

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

using platform::text::lowerASCII;
using platform::text::upperASCII;

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return platform::files::standardize(path);
    char here[4096];
    std::string cwd = ::getcwd(here, sizeof here) ? here : "/";
    return platform::files::standardize(platform::files::join(cwd, path));
}

std::string statePath(const std::string& folder) { return folder + "/.ostrel/state.json"; }

// The state file's content, when it is one: all four keys, of their types.
struct State {
    std::string project;
    Project::Head head;
    std::set<std::string> have;
};

std::optional<std::string> optionalString(const json& object, const char* key, bool& ok) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) ok = false;
    return found->is_string() ? std::optional<std::string>(found->get<std::string>()) : std::nullopt;
}

std::optional<State> readState(const std::string& folder) {
    auto text = platform::files::readFile(statePath(folder));
    if (!text) return std::nullopt;
    json state = json::parse(*text, nullptr, false);
    if (!state.is_object()) return std::nullopt;
    auto project = state.find("project");
    auto name = state.find("name");
    auto head = state.find("head");
    auto have = state.find("have");
    if (project == state.end() || !project->is_string() || name == state.end() || !name->is_string() ||
        head == state.end() || !head->is_object() || have == state.end() || !have->is_array())
        return std::nullopt;
    State out;
    out.project = project->get<std::string>();
    bool ok = true;
    out.head.branch = optionalString(*head, "branch", ok);
    out.head.version = optionalString(*head, "version", ok);
    for (const json& id : *have) {
        if (!id.is_string()) return std::nullopt;
        if (platform::isUUID(id.get<std::string>())) out.have.insert(lowerASCII(id.get<std::string>()));
    }
    if (!ok) return std::nullopt;
    return out;
}

platform::Error notAProject(const std::string& folder) {
    return failure(platform::files::lastComponent(folder) + " isn't an Ostrel project yet. Start one with: ostrel-git init");
}

platform::Error alreadyAProject(const std::string& folder) {
    return failure(platform::files::lastComponent(folder) + " is already an Ostrel project.");
}

// A project folder above `folder`: its saves take in everything below it, so
// a project made inside would be kept twice, once by each.
std::optional<std::string> enclosingProject(const std::string& folder) {
    for (std::string at = platform::files::parent(folder); !at.empty(); at = platform::files::parent(at)) {
        if (platform::files::exists(statePath(at))) return at;
        if (at == "/") break;
    }
    return std::nullopt;
}

platform::Status refuseNested(const std::string& folder) {
    auto outer = enclosingProject(folder);
    if (!outer) return {};
    return failure(platform::files::lastComponent(folder) + " is inside the Ostrel project at " + *outer +
                   ", which keeps its files already. Save from there, or use a folder outside it.");
}

// Whether a change's pack would bring nothing new: another folder of the same
// repository on this computer (a clone beside the first) already put every
// piece of it into the shared store.
bool holdsEvery(const ChunkStore& store, const std::vector<PackEntry>& pack) {
    return std::all_of(pack.begin(), pack.end(), [&](const PackEntry& entry) { return store.has(entry.id); });
}

platform::Error noSuchProject(const std::string& name) {
    return failure("No project called " + name + " in your Vault. See them with: ostrel-git projects");
}

// Removes what runs that ended left in the folder of fetched packs: each
// name begins with the process number of the run that made it.
void sweepIncoming(const std::string& incoming) {
    for (const auto& name : platform::files::names(incoming)) {
        const auto dash = name.find('-');
        if (dash == std::string::npos || dash == 0 || dash > 9) continue;
        long pid = 0;
        bool digits = true;
        for (std::size_t i = 0; i < dash; ++i) {
            if (name[i] < '0' || name[i] > '9') digits = false;
            else pid = pid * 10 + (name[i] - '0');
        }
        if (!digits || pid == ::getpid()) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        (void)::unlink(platform::files::join(incoming, name).c_str());
    }
}

// Removes the hidden folders ".<name>.cloning-<8 hex>" in `folder` that no
// running clone holds locked: what clones that were killed left behind.
void sweepClones(const std::string& folder) {
    for (const auto& name : platform::files::names(folder)) {
        const auto mark = name.rfind(".cloning-");
        if (name.size() < 2 || name.front() != '.' || mark == std::string::npos || mark == 0 ||
            name.size() - mark != std::string_view(".cloning-").size() + 8)
            continue;
        const std::string path = platform::files::join(folder, name);
        const platform::Fd held(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (held.get() < 0 || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) continue;
        (void)platform::files::removeTree(path);
    }
}

platform::Result<Repository> findLive(const VaultGit& vault, const std::string& name) {
    auto found = vault.find(name, false);
    if (!found) return found.error();
    if (!*found) return noSuchProject(name);
    return **found;
}

}  // namespace

// ---- Fields and state ------------------------------------------------------

std::string Project::cacheRoot() {
    const char* chosen = std::getenv("OSTREL_GIT_CACHE");
    if (chosen && *chosen) return absolute(chosen);
    return platform::files::join(platform::places::cacheHome(), "Ostrel Git");
}

Project::Project(std::string folder_, std::shared_ptr<const VaultGit> vault_, Repository repo_)
    : folder(absolute(folder_)),
      vault(std::move(vault_)),
      repo(std::move(repo_)),
      cache(platform::files::join(cacheRoot(), repo.label())),
      store(platform::files::join(cache, "chunks")) {}

std::optional<Project::Head> Project::storedHead(const std::string& folder) {
    auto state = readState(folder);
    if (!state) return std::nullopt;
    return state->head;
}

platform::Status Project::saveState() const {
    const std::string dot = folder + "/.ostrel";
    if (auto made = platform::files::makeFolders(dot); !made) return made;
    const std::string ignore = dot + "/.gitignore";
    if (!platform::files::exists(ignore))
        if (auto wrote = platform::files::writeAtomically(ignore, "*\n"); !wrote) return wrote;
    json headJSON = json::object();
    if (head.branch) headJSON["branch"] = *head.branch;
    if (head.version) headJSON["version"] = *head.version;
    json have = json::array();
    for (const auto& id : haveChanges) have.push_back(lowerASCII(id));
    nlohmann::ordered_json state;
    state["project"] = repo.label();
    state["name"] = repo.name;
    state["head"] = headJSON;
    state["have"] = have;
    const std::string text = state.dump(-1, ' ', false, json::error_handler_t::replace);
    // Most loads change nothing; a write synced to disk each time would cost
    // a status more than all its reading.
    if (auto old = platform::files::readFile(statePath(folder)); old && *old == text) return {};
    return platform::files::writeAtomically(statePath(folder), text);
}

// ---- Opening and loading ---------------------------------------------------

platform::Result<Project> Project::open(const std::string& folder, std::shared_ptr<const VaultGit> vault,
                                        const ProgressText& progress) {
    return open(folder, std::move(vault), progress, {});
}

platform::Result<Project> Project::open(
    const std::string& folder, std::shared_ptr<const VaultGit> vault, const ProgressText& progress,
    const std::function<void(const std::string&, const std::string&)>& stateRead) {
    auto state = readState(absolute(folder));
    if (!state) {
        // Run from a folder inside a project, the command is not run on the
        // project for it: a save, restore or fetch there would touch files
        // outside the folder the user is in.
        if (auto outer = enclosingProject(absolute(folder)))
            return failure(platform::files::lastComponent(absolute(folder)) + " is inside the Ostrel project at " +
                           *outer + ". Run the command there: cd \"" + *outer + "\"");
        return notAProject(absolute(folder));
    }
    if (stateRead) stateRead(absolute(folder), state->project);
    auto listed = vault->listing(true);
    if (!listed) return listed.error();
    const auto& all = listed->repositories;
    auto found = std::find_if(all.begin(), all.end(),
                              [&](const Repository& r) { return r.label() == state->project; });
    if (found == all.end()) {
        const auto& unopened = listed->unopened;
        if (std::find(unopened.begin(), unopened.end(), lowerASCII(state->project)) != unopened.end())
            return failure("This project is in your Vault, but this connection can't open it: connect again with: "
                           "ostrel-git connect");
        if (!unopened.empty()) return failure(VaultGit::unopenedSentence(unopened.size()));
        return failure("This project isn't in your Vault any more.");
    }
    if (found->trashed)
        return failure(found->name + " is in your Vault's Trash. Put it back with: ostrel-git restore-project \"" +
                       found->name + "\"");
    Project project(folder, std::move(vault), *found);
    project.head = state->head;
    project.haveChanges = state->have;
    if (auto loaded = project.load(progress); !loaded) return loaded.error();
    if (auto settled = project.settleIfIdle(progress); !settled) return settled.error();
    return project;
}

platform::Status Project::loadChange(const Change& change, std::optional<ChangeMeta> meta, std::string_view pack,
                                    const ProgressText& progress) {
    if (!meta)
        return failure(repo.name + " keeps git history, not versions of a folder. Use it with git: git clone ostrel://" +
                       repo.name);
    names = std::move(meta->names);
    packs_.erase(change.id);
    unreadPacks_[change.id] = pack;
    if (change.size > 0) {
        Change where = change;
        where.meta.clear();
        changes_[change.id] = std::move(where);
    }
    if (haveChanges.count(change.id)) return {};
    if (change.size > 0 && !holdsEvery(store, packOf(change.id)))
        if (auto fetched = fetchPack(change, packOf(change.id), progress); !fetched) return fetched;
    haveChanges.insert(change.id);
    return {};
}

const std::vector<PackEntry>& Project::packOf(const std::string& change) const {
    if (auto unread = unreadPacks_.find(change); unread != unreadPacks_.end()) {
        // The form was read through once when the description was, so it reads.
        packs_[change] = StoreBinary::packRows(unread->second).value_or(std::vector<PackEntry>{});
        unreadPacks_.erase(unread);
    }
    return packs_[change];
}

const std::map<std::string, std::vector<PackEntry>>& Project::packsRead() const {
    while (!unreadPacks_.empty()) packOf(std::string(unreadPacks_.begin()->first));
    return packs_;
}

platform::Status Project::fetchPack(const Change& change, const std::vector<PackEntry>& rows,
                                    const ProgressText& progress) const {
    // Fetched packs are held beside the store they fill, not in the
    // temporary folder: that is often a small memory disk, and the store's
    // disk must have the room anyway.
    const std::string incoming = platform::files::join(cache, "incoming");
    if (auto made = platform::files::makeFolders(incoming); !made) return made;
    sweepIncoming(incoming);
    const std::string pack =
        platform::files::join(incoming, std::to_string(::getpid()) + "-" + upperASCII(change.id) + ".pack");
    auto unlocked = vault->unlock(change, repo, pack, progress, {}, incoming);
    if (!unlocked) {
        if (isDamaged(unlocked.error()))
            return failure("A change of " + repo.name + " in your Vault is damaged (" + change.id.substr(0, 10) +
                           "). Try again; if this stays, its files can't be brought back from your Vault: copy "
                           "them from another computer that has them.");
        return unlocked;
    }
    auto read = Pack::read(pack, rows, store);
    ::unlink(pack.c_str());
    return read;
}

platform::Result<VaultCrypto::Bytes> Project::piece(const std::string& id) const {
    auto got = store.get(id);
    if (got || got.error().code == ENOSPC || got.error().code == EDQUOT) return got;
    // The store is this computer's copy only: a piece missing or damaged here
    // (get() removed it) comes again from the vault's pack that holds it.
    // Whatever damaged one piece often damaged its neighbours, so every
    // piece of that pack is checked and the pack fetched once for all of
    // them; a pack fetched once in this run is not fetched again.
    for (const auto& [changeId, rows] : packsRead()) {
        const bool holds = std::any_of(rows.begin(), rows.end(), [&](const PackEntry& row) { return row.id == id; });
        auto change = changes_.find(changeId);
        if (!holds || change == changes_.end()) continue;
        if (!healedPacks_.insert(changeId).second) return got;
        for (const PackEntry& row : rows)
            if (row.id != id && store.has(row.id)) (void)store.get(row.id);
        if (auto fetched = fetchPack(change->second, rows, {}); !fetched) return fetched.error();
        return store.get(id);
    }
    return got;
}

platform::Status Project::load(const ProgressText& progress) { return load(true, progress); }

platform::Status Project::load(bool writeState, const ProgressText& progress) {
    auto chain = vault->chain(repo, haveChanges, platform::files::join(cache, "records"), true);
    if (!chain) return chain.error();
    repo = chain->repository;
    tip = repo.tip;
    versions.clear();
    // The versions stay in the decoded forms, which this object holds, until
    // they are asked for.
    auto decoded = std::make_shared<DecodedChanges>(platform::files::join(cache, "history"));
    DecodedChanges::Unread its;
    packBytes_.push_back(decoded);
    for (const Change& change : chain->changes) {
        std::optional<ChangeMeta> meta;
        if (change.kept) {
            auto read = decoded->decodeFile(*change.kept, its);
            if (!read) return read.error();
            meta = std::move(*read);
        } else {
            meta = decoded->decode(change.meta, its);
        }
        // An id an earlier change had takes this change's version.
        if (meta) versions.addForms(its.versions, decoded);
        if (auto loaded = loadChange(change, std::move(meta), its.pack, progress); !loaded) return loaded;
    }
    decoded->keep();
    if (writeState && platform::files::isDirectory(folder + "/.ostrel")) return saveState();
    return {};
}

std::string Project::mainBranch() const {
    if (names.head) return *names.head;
    if (names.branches.count("main")) return "main";
    if (!names.branches.empty()) return names.branches.begin()->first;  // std::map: byte order = code-point order
    return "main";
}

// ---- Starting, cloning, linking ------------------------------------------

platform::Result<Project> Project::start(const std::string& folder, const std::optional<std::string>& name,
                                         std::shared_ptr<const VaultGit> vault) {
    const std::string where = absolute(folder);
    if (platform::files::exists(statePath(where))) return alreadyAProject(where);
    if (auto nested = refuseNested(where); !nested) return nested.error();
    if (name && !name->empty() && name->front() == '-')
        return failure("A project's name can't begin with \"-\": choose another one.");
    auto free = vault->freeName(name ? *name : platform::files::lastComponent(where));
    if (!free) return free.error();
    auto made = vault->create(*free);
    if (!made) return made.error();
    Project project(where, std::move(vault), *made);
    project.head = Head{"main", std::nullopt};
    if (auto saved = project.saveState(); !saved) return saved.error();
    return project;
}

platform::Result<Project> Project::clone(const std::string& name, const std::string& into,
                                         std::shared_ptr<const VaultGit> vault, const ProgressText& progress) {
    auto found = findLive(*vault, name);
    if (!found) return found.error();
    const std::string target = absolute(into);
    if (auto nested = refuseNested(target); !nested) return nested.error();
    if (platform::files::exists(target)) {
        bool empty = platform::files::isDirectory(target) && platform::files::names(target).empty();
        if (!empty) return failure(platform::files::lastComponent(target) + " already exists and isn't empty.");
    }
    const std::string above = platform::files::parent(target);
    if (auto made = platform::files::makeFolders(above); !made) return made.error();
    const auto build = [&](const std::string& building) -> platform::Result<Project> {
        Project project(building, vault, *found);
        if (auto loaded = project.load(progress); !loaded) return loaded.error();
        const std::string branch = project.mainBranch();
        auto version = project.names.branches.find(branch);
        project.head = Head{branch, version == project.names.branches.end()
                                        ? std::nullopt
                                        : std::optional<std::string>(version->second)};
        if (project.head.version)
            if (auto written = project.writeOut(*project.head.version, progress, Interrupt::stopToken()); !written)
                return written.error();
        // The state last: only a folder whose files are all written is a project.
        if (auto saved = project.saveState(); !saved) return saved.error();
        return project;
    };

    // An empty folder that is there already (often a mount point, which no
    // rename can replace) is built in place: until the state file, written
    // last, is there, it is no project, and a clone that fails empties it
    // again.
    if (platform::files::isDirectory(target)) {
        auto built = build(target);
        if (built) return built;
        for (const auto& name : platform::files::names(target))
            (void)platform::files::removeTree(platform::files::join(target, name));
        return built.error();
    }

    // Otherwise it is built in a hidden folder beside the target and moved
    // into place whole: a clone cut short (a full disk, a vault that stops
    // answering) must not leave a folder that opens as the project with
    // files missing, whose status would show them removed and whose next
    // save would record that. The run holds a lock on the hidden folder for
    // its whole life, so that a later clone can tell the hidden folders of
    // runs that ended without removing theirs (killed) and remove them.
    sweepClones(above);
    const std::string building =
        platform::files::join(above, "." + platform::files::lastComponent(target) + ".cloning-" +
                                         platform::newUUID().substr(0, 8));
    if (::mkdir(building.c_str(), 0777) != 0)
        return platform::fileError(platform::FileStep::makeFolder, building, errno);
    const platform::Fd held(::open(building.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.get() >= 0) (void)::flock(held.get(), LOCK_EX | LOCK_NB);
    auto built = build(building);
    // An empty folder that appeared at the target meanwhile is replaced by
    // the rename; anything else there makes it fail and is left alone.
    if (built && ::rename(building.c_str(), target.c_str()) != 0) {
        const int error = errno;
        (void)platform::files::removeTree(building);
        if (error == ENOTEMPTY || error == EEXIST)
            return failure(platform::files::lastComponent(target) + " already exists and isn't empty.");
        return platform::fileError(platform::FileStep::move, target, error);
    }
    if (!built) {
        (void)platform::files::removeTree(building);
        return built.error();
    }
    return std::move(*built).movedTo(target);
}

Project Project::movedTo(const std::string& place) && {
    Project moved(place, std::move(vault), std::move(repo));
    moved.versions = std::move(versions);
    moved.names = std::move(names);
    moved.tip = std::move(tip);
    moved.haveChanges = std::move(haveChanges);
    moved.head = std::move(head);
    moved.packs_ = std::move(packs_);
    moved.unreadPacks_ = std::move(unreadPacks_);
    moved.packBytes_ = std::move(packBytes_);
    moved.changes_ = std::move(changes_);
    return moved;
}

platform::Result<Project::Linked> Project::link(const std::string& folder, const std::string& name,
                                                std::shared_ptr<const VaultGit> vault, const ProgressText& progress) {
    const std::string where = absolute(folder);
    if (platform::files::exists(statePath(where))) return alreadyAProject(where);
    if (auto nested = refuseNested(where); !nested) return nested.error();
    auto found = findLive(*vault, name);
    if (!found) return found.error();
    Project project(where, std::move(vault), *found);
    // A .ostrel folder may be here already (an index, a GitHub note): the
    // load must not write the state that would make the folder a project
    // before the link has succeeded.
    if (auto loaded = project.load(false, progress); !loaded) return loaded.error();
    auto scanned = project.scan();
    if (!scanned) return scanned.error();
    const std::string tree = scanned->treeID();

    std::vector<std::string> candidates{project.mainBranch()};
    for (const auto& [branch, version] : project.names.branches)
        if (branch != candidates.front()) candidates.push_back(branch);

    auto tie = [&](const std::string& branch, std::optional<std::string> version, bool exact,
                   bool behind) -> platform::Result<Linked> {
        project.head = Head{branch, std::move(version)};
        if (auto saved = project.saveState(); !saved) return saved.error();
        return Linked{std::move(project), exact, behind};
    };
    for (const auto& branch : candidates) {
        auto id = project.names.branches.find(branch);
        if (id == project.names.branches.end()) continue;
        auto version = project.versions.find(id->second);
        if (version != project.versions.end() && version->second.tree == tree) return tie(branch, id->second, true, false);
    }
    for (const auto& branch : candidates) {
        if (!project.names.branches.count(branch)) continue;
        auto line = project.history(branch);
        if (!line) return line.error();
        for (const Version& version : *line)
            if (version.tree == tree) return tie(branch, version.id, true, true);
    }
    auto newest = project.names.branches.find(candidates.front());
    return tie(candidates.front(),
               newest == project.names.branches.end() ? std::nullopt : std::optional<std::string>(newest->second),
               false, false);
}

}  // namespace versions
