/*
 * Keeps manifests on disk, one file per version, and hands one back only after it passes the
 * checks here. Writing puts head, body and digest together in that order; reading tests the head
 * and digest before it parses the body, then compares the tree id. Both build the head with the
 * same helper, so a new layout number turns older copies into misses. Failures show up only as an
 * empty result or a copy not kept.
 */
#include "versions/store/KeptManifests.h"

#include "platform/Files.h"
#include "versions/store/Binary.h"
#include "versions/store/Model.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kDigest = 64;  // SHA-256 as hex digits

std::string firstLine() { return "ostrel kept manifest " + std::to_string(StoreBinary::layout) + "\n"; }

// Only a version id names a file here: ids come from the vault's records,
// and nothing else may reach the file system as a name.
bool isVersionID(std::string_view id) {
    return id.size() == kDigest &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::optional<Manifest> KeptManifests::read(const std::string& id, const std::string& tree) const {
    if (!isVersionID(id)) return std::nullopt;
    auto bytes = platform::files::readFile(path(id));
    if (!bytes) return std::nullopt;
    const std::string_view file = *bytes;
    const std::string head = firstLine() + id + "\n";
    // The length test also keeps the subtraction below from wrapping on a file shorter than the
    // digest.
    if (file.size() < head.size() + kDigest || file.substr(0, head.size()) != head) return std::nullopt;
    const std::string_view body = file.substr(0, file.size() - kDigest);
    if (Model::sha256(body) != file.substr(body.size())) return std::nullopt;
    auto manifest = StoreBinary::manifest(body.substr(head.size()));
    // The digest proves only that the bytes are as written; this ties them to the caller's tree.
    if (!manifest || manifest->treeID() != tree) return std::nullopt;
    return manifest;
}

std::set<std::string> KeptManifests::ids() const {
    std::set<std::string> out;
    for (auto& name : platform::files::names(folder_))
        if (isVersionID(name)) out.insert(std::move(name));
    return out;
}

void KeptManifests::keep(const std::string& id, const Manifest& manifest) const {
    if (!isVersionID(id)) return;
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return;
    std::string out = firstLine() + id + "\n";
    StoreBinary::append(out, manifest);
    out += Model::sha256(std::string_view(out));

    if (!platform::files::replaceUnsynced(path(id), out, 0600)) return;

    // The newest stay: a folder's head is written again whenever it moves.
    std::vector<std::pair<std::int64_t, std::string>> all;
    for (const auto& name : platform::files::names(folder_)) {
        struct stat info {};
        if (::lstat((folder_ + "/" + name).c_str(), &info) != 0) continue;
        all.emplace_back(std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, name);
    }
    if (all.size() <= kept) return;
    std::sort(all.begin(), all.end());
    // With 18 files, i takes 0 and 1, the two oldest. The copy just written is spared even if its
    // timestamp sorts it there.
    for (std::size_t i = 0; i + kept < all.size(); ++i)
        if (all[i].second != id) ::unlink((folder_ + "/" + all[i].second).c_str());
}
