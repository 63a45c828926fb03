#pragma once
// This computer's copies of the files of a few versions of one repository,
// so that the files of a version need not be rebuilt from every delta of its
// first-parent line each time (status asks for the head's on every run).
//
// One file per version in `<repository cache>/manifests`, named by the
// version id: a first line naming the form and its layout, the version id
// and a line feed, the manifest in its compact form (Binary.h), and last the
// SHA-256 (hex) of everything before it. A copy is used only when it is
// whole, names the version asked for, and its tree id equals the version's
// tree; anything else counts as no copy. Size and pieces are not in the tree
// id, but they follow from the content the id names, and a copy cut short or
// changed by a byte fails its SHA-256.
//
// Files are written under a name of their own (mode 0600, in a folder of
// mode 0700) and renamed into place, never synced: a file a crash left short
// fails its check. Only the newest few are kept; two commands at once each
// leave whole files, and a copy removed under a reader is simply not there.

#include "versions/store/Manifest.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>

class KeptManifests {
public:
    // How many copies the folder keeps at most.
    static constexpr std::size_t kept = 16;

    explicit KeptManifests(std::string folder) : folder_(std::move(folder)) {}

    // The copy of version `id` whose tree is `tree`, when a good one is kept.
    std::optional<Manifest> read(const std::string& id, const std::string& tree) const;
    // The ids of the versions with a copy, as the folder lists them now.
    std::set<std::string> ids() const;
    // Keeps a copy of version `id`'s files (failures are passed over: it is
    // only a cache), then removes the oldest copies past `kept`.
    void keep(const std::string& id, const Manifest& manifest) const;

    // The path of version `id`'s copy.
    std::string path(const std::string& id) const { return folder_ + "/" + id; }

private:
    std::string folder_;
};
