// Saving the folder as a new version, and sending changes to the vault.

#include "versions/projects/Project.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Ids.h"
#include "platform/Files.h"
#include "versions/store/Failure.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Json.h"
#include "versions/store/Model.h"
#include "versions/store/Pack.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <system_error>
#include <sys/file.h>
#include <unistd.h>

namespace versions {

namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

Model::Time nowTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - Model::referenceToUnix;
}

std::string lockPath(const std::string& folder) { return folder + "/.ostrel/saving.lock"; }
std::string pendingPath(const std::string& folder) { return folder + "/.ostrel/saving.json"; }

// The version a save is about to commit, as saving.json holds it.
struct Pending {
    std::string branch;
    std::string version;
    std::optional<std::string> parent;
};

std::optional<Pending> readPending(const std::string& folder) {
    auto text = platform::files::readFile(pendingPath(folder));
    if (!text) return std::nullopt;
    const auto record = nlohmann::json::parse(*text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto branch = record.find("branch");
    const auto version = record.find("version");
    const auto parent = record.find("parent");
    if (branch == record.end() || !branch->is_string() || version == record.end() || !version->is_string())
        return std::nullopt;
    Pending out{branch->get<std::string>(), version->get<std::string>(), std::nullopt};
    if (parent != record.end() && parent->is_string()) out.parent = parent->get<std::string>();
    return out;
}

platform::Status writePending(const std::string& folder, const Pending& pending) {
    nlohmann::ordered_json record;
    record["branch"] = pending.branch;
    record["version"] = pending.version;
    if (pending.parent) record["parent"] = *pending.parent;
    return platform::files::writeAtomically(pendingPath(folder),
                                            record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Whether `older` (none: the start) is on the first-parent line of `newer`.
bool descends(const VersionMap& versions, const std::string& newer, const std::optional<std::string>& older) {
    std::optional<std::string> at = newer;
    while (at) {
        if (at == older) return true;
        auto found = versions.find(*at);
        if (found == versions.end()) return false;
        at = found->second.parents.empty() ? std::nullopt : std::optional<std::string>(found->second.parents.front());
    }
    return !older;
}

}  // namespace

platform::Status Project::settleIfIdle(const ProgressText& progress) {
    if (!platform::files::exists(pendingPath(folder))) return {};
    const platform::Fd saving(::open(lockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    // A save that runs now settles its own record.
    if (saving.get() < 0 || ::flock(saving.get(), LOCK_EX | LOCK_NB) != 0) return {};
    return settleSave(progress);
}

platform::Status Project::settleSave(const ProgressText& progress) {
    const auto pending = readPending(folder);
    const bool recorded = platform::files::exists(pendingPath(folder));
    // Another save of this folder may have ended since the state file was
    // read here: its version, on this branch and after this head, is the
    // folder's own, not a sign that the branch moved on elsewhere.
    const auto stored = storedHead(folder);
    const bool storedAhead = stored && stored->branch == head.branch && stored->version &&
                             stored->version != head.version;
    const bool unseen = (storedAhead && !versions.contains(*stored->version)) ||
                        (pending && !versions.contains(pending->version));
    if (unseen)
        if (auto loaded = load(false, progress); !loaded) return loaded;
    if (storedAhead && versions.contains(*stored->version) && descends(versions, *stored->version, head.version))
        head = *stored;
    if (!recorded) return {};
    // The vault has the version a save was about to record, and the folder
    // still stands where that save began: the commit happened, the state
    // write did not. Anything else means the commit never took.
    if (pending && head.branch == pending->branch && head.version == pending->parent &&
        versions.contains(pending->version)) {
        head.version = pending->version;
        if (auto saved = saveState(); !saved) return saved;
    }
    if (::unlink(pendingPath(folder).c_str()) != 0 && errno != ENOENT)
        return platform::fileError(platform::FileStep::remove, pendingPath(folder), errno);
    return {};
}

platform::Result<Version> Project::save(const std::string& message, const Author& author,
                                        std::optional<Model::Time> time, const ProgressText& progress) {
    // One save at a time per folder: the second would only find the branch
    // moved on under it and be told to fetch, which is not what happened.
    // The lock goes with the descriptor, however the run ends.
    const platform::Fd saving(::open(lockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (saving.get() >= 0 && ::flock(saving.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return failure("Another save is running in this folder. Wait for it to end, then save again.");
    if (auto settled = settleSave(progress); !settled) return settled.error();
    if (progress) progress("Reading the folder");
    keptAsBefore.clear();
    auto state = status();
    if (!state) return state.error();
    if (state->delta.isEmpty()) {
        keptAsBefore = std::move(state->changing);
        std::string since = "the start";
        if (head.version)
            if (auto found = versions.find(*head.version); found != versions.end()) since = found->second.title();
        if (!keptAsBefore.empty())
            return failure(keptAsBefore.front() + " changed each time it was read, and nothing else changed since " +
                           since + ". Nothing was saved.");
        return failure("Nothing changed since " + since + ". Nothing to save.");
    }
    if (!head.branch)
        return failure("You're on a version, not a branch. Make a branch first: ostrel-git branch <name>");
    const std::string branch = *head.branch;
    if (auto known = names.branches.find(branch); known != names.branches.end() && known->second != head.version)
        return failure(branch + " moved on in your Vault since this folder last saw it. Run: ostrel-git fetch");

    std::vector<std::string> parents;
    if (head.version) parents.push_back(*head.version);
    Version version(state->now.treeID(), parents, author, time.value_or(nowTime()), message,
                    std::move(state->delta));
    Names next = names;
    next.branches[branch] = version.id;
    if (!next.head) next.head = branch;
    // Recorded before the vault takes the version, so that a run that ends
    // between the vault's commit and the state file leaves the next run able
    // to tell the new version is this folder's own. The record is synced to
    // disk while the pack is made and sent, and waited for only before the
    // commit.
    const Pending pending{branch, version.id, head.version};
    std::future<platform::Status> recording;
    try {
        recording = std::async(std::launch::async, writePending, folder, pending);
    } catch (const std::system_error&) {
        // No thread to spare: recorded here.
    }
    if (!recording.valid())
        if (auto recorded = writePending(folder, pending); !recorded) return recorded.error();
    std::optional<platform::Status> recorded;
    beforeVersionsCommit_ = [&]() -> platform::Status {
        if (!recorded) recorded = recording.valid() ? recording.get() : platform::Status{};
        return *recorded;
    };
    auto sent = send({version}, next, progress);
    beforeVersionsCommit_ = nullptr;
    if (!sent) return sent.error();
    head.version = version.id;
    if (auto saved = saveState(); !saved) return saved.error();
    (void)::unlink(pendingPath(folder).c_str());
    keptAsBefore = std::move(state->changing);
    return version;
}

platform::Status Project::send(const std::vector<Version>& newVersions, const Names& newNames,
                               const ProgressText& progress) {
    std::set<std::string> known;
    for (const auto& [change, entries] : packsRead())
        for (const PackEntry& entry : entries) known.insert(entry.id);
    // Each new piece with its plain length: whole chunks but a file's last piece.
    std::vector<std::pair<std::string, std::int64_t>> pieces;
    for (const Version& version : newVersions)
        for (const Entry& entry : version.delta.changed)
            for (std::size_t i = 0; i < entry.chunks.size(); ++i)
                if (known.insert(entry.chunks[i]).second) {
                    const std::int64_t before = std::int64_t(i) * Model::chunkSize;
                    pieces.emplace_back(entry.chunks[i], std::clamp<std::int64_t>(entry.size - before, 0, Model::chunkSize));
                }
    if (progress) {
        progress(pieces.empty() ? std::string("Nothing new to send")
                                : "Packing " + std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece" : " pieces"));
    }

    // Pieces past one change's share go ahead in changes that add no version:
    // readers of the chain see nothing new in them, and a send cut off later
    // leaves them held by the vault, so the next send leaves them out. The
    // share is counted in bytes (so many small pieces travel together rather
    // than in a change, an upload and a commit each few dozen), with a bound
    // on the rows too, which travel in the change's description.
    const std::size_t share = std::max<std::size_t>(1, piecesPerChange);
    const std::int64_t shareBytes = std::int64_t(share) * Model::chunkSize;
    const std::size_t shareRows = share * 64;
    // The first change of several carries at most 16 megabytes: sending
    // waits for its pack alone, and the next is made meanwhile.
    std::int64_t total = 0;
    for (const auto& piece : pieces) total += piece.second;
    std::int64_t room = total > shareBytes ? std::min<std::int64_t>(shareBytes, 16 * Model::chunkSize) : shareBytes;
    std::vector<std::vector<std::string>> parts(1);
    std::int64_t partBytes = 0;
    for (const auto& [id, plain] : pieces) {
        if (!parts.back().empty() && (partBytes + plain > room || parts.back().size() == shareRows)) {
            room = shareBytes;
            parts.emplace_back();
            partBytes = 0;
        }
        parts.back().push_back(id);
        partBytes += plain;
    }

    // Each change's pack is made (read, checked, deflated) while the change
    // before it is sent, so that the cores and the connection both work; a
    // change is still committed before the next one goes. At most two packs
    // are held at once.
    const auto makePack = [this](const std::vector<std::string>& ids) { return Pack::Stream::make(ids, store); };
    platform::Result<Pack::Stream> current = makePack(parts.front());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!current) return current.error();
        std::future<platform::Result<Pack::Stream>> next;
        if (k + 1 < parts.size()) {
            try {
                next = std::async(std::launch::async, makePack, std::cref(parts[k + 1]));
            } catch (const std::system_error&) {
                // No thread to spare: the next pack is made after this send.
            }
        }
        const bool last = k + 1 == parts.size();
        // On a failure the pack being made is waited for, then dropped.
        if (auto sent = sendChange(*current, last ? newVersions : std::vector<Version>{}, last ? newNames : names,
                                   progress);
            !sent)
            return sent;
        if (!last) current = next.valid() ? next.get() : makePack(parts[k + 1]);
    }
    return {};
}

platform::Status Project::sendChange(Pack::Stream& pack, const std::vector<Version>& newVersions,
                                     const Names& newNames, const ProgressText& progress) {
    // The pack is made, locked and sent piece by piece: no copy of it, plain
    // or locked, is ever written to disk.
    // Only the change that carries the versions waits for what save() must
    // have in place first.
    const auto gate = newVersions.empty() ? std::function<platform::Status()>() : beforeVersionsCommit_;
    if (gate && pack.rows().empty())
        if (auto ready = gate(); !ready) return ready;
    ChangeMeta meta;
    meta.versions = newVersions;
    meta.names = newNames;
    meta.pack = pack.rows();
    auto change = pack.rows().empty()
                      ? vault->push(repo, std::nullopt, StoreJson::text(meta), tip, "snapshot", progress)
                      : vault->push(repo,
                                    VaultGit::Source{pack.size(),
                                                     [&](std::uint8_t* out, std::size_t capacity) {
                                                         return pack.read(out, capacity);
                                                     },
                                                     gate},
                                    StoreJson::text(meta), tip, "snapshot", progress);
    if (!change) return change.error();
    VaultGit::keepRecord(platform::files::join(cache, "records"), *change, StoreJson::text(meta));

    for (const Version& version : newVersions) versions.insert_or_assign(version.id, version);
    names = newNames;
    packs_[*change] = pack.rows();
    haveChanges.insert(*change);
    tip = *change;
    repo.tip = *change;
    return {};
}

}  // namespace versions
