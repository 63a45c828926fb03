// Saving the folder as a new version, and sending changes to the vault.

#include "versions/projects/Project.h"

#include "platform/Fd.h"
#include "platform/Ids.h"
#include "platform/Files.h"
#include "versions/store/Failure.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Json.h"
#include "versions/store/Pack.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace versions {

namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

Model::Time nowTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - Model::referenceToUnix;
}

}  // namespace

platform::Result<Version> Project::save(const std::string& message, const Author& author,
                                        std::optional<Model::Time> time, const ProgressText& progress) {
    // One save at a time per folder: the second would only find the branch
    // moved on under it and be told to fetch, which is not what happened.
    // The lock goes with the descriptor, however the run ends.
    const platform::Fd saving(::open((folder + "/.ostrel/saving.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (saving.get() >= 0 && ::flock(saving.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return failure("Another save is running in this folder. Wait for it to end, then save again.");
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
    if (auto sent = send({version}, next, progress); !sent) return sent.error();
    head.version = version.id;
    if (auto saved = saveState(); !saved) return saved.error();
    keptAsBefore = std::move(state->changing);
    return version;
}

platform::Status Project::send(const std::vector<Version>& newVersions, const Names& newNames,
                               const ProgressText& progress) {
    std::set<std::string> known;
    for (const auto& [change, entries] : packs_)
        for (const PackEntry& entry : entries) known.insert(entry.id);
    std::vector<std::string> pieces;
    for (const Version& version : newVersions)
        for (const Entry& entry : version.delta.changed)
            for (const std::string& id : entry.chunks)
                if (known.insert(id).second) pieces.push_back(id);
    if (progress) {
        progress(pieces.empty() ? std::string("Nothing new to send")
                                : "Packing " + std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece" : " pieces"));
    }

    // Pieces past one change's share go ahead in changes that add no version:
    // readers of the chain see nothing new in them, and a send cut off later
    // leaves them held by the vault, so the next send leaves them out.
    const std::size_t share = std::max<std::size_t>(1, piecesPerChange);
    std::size_t start = 0;
    for (; pieces.size() - start > share; start += share) {
        const std::vector<std::string> part(pieces.begin() + std::ptrdiff_t(start),
                                            pieces.begin() + std::ptrdiff_t(start + share));
        if (auto sent = sendChange(part, {}, names, progress); !sent) return sent;
    }
    if (start > 0) pieces.erase(pieces.begin(), pieces.begin() + std::ptrdiff_t(start));
    return sendChange(pieces, newVersions, newNames, progress);
}

platform::Status Project::sendChange(const std::vector<std::string>& pieces, const std::vector<Version>& newVersions,
                                     const Names& newNames, const ProgressText& progress) {
    // The pack is made, locked and sent piece by piece: no copy of it, plain
    // or locked, is ever written to disk.
    auto pack = Pack::Stream::make(pieces, store);
    if (!pack) return pack.error();
    ChangeMeta meta;
    meta.versions = newVersions;
    meta.names = newNames;
    meta.pack = pack->rows();
    auto change = pieces.empty()
                      ? vault->push(repo, std::nullopt, StoreJson::text(meta), tip, "snapshot", progress)
                      : vault->push(repo,
                                    VaultGit::Source{pack->size(),
                                                     [&](std::uint8_t* out, std::size_t capacity) {
                                                         return pack->read(out, capacity);
                                                     }},
                                    StoreJson::text(meta), tip, "snapshot", progress);
    if (!change) return change.error();
    VaultGit::keepRecord(platform::files::join(cache, "records"), *change, StoreJson::text(meta));

    for (const Version& version : newVersions) versions[version.id] = version;
    names = newNames;
    packs_[*change] = pack->rows();
    haveChanges.insert(*change);
    tip = *change;
    repo.tip = *change;
    return {};
}

}  // namespace versions
