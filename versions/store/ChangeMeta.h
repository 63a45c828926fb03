#pragma once
// The description of one change of a versions project, sealed into the vault
// beside its pack file: the versions it adds, the names after it, and where
// each piece lies in the pack.

#include "versions/store/Model.h"
#include "versions/store/Version.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    std::string id;           // SHA-256 of the piece's plain bytes
    std::int64_t offset = 0;  // where the stored bytes begin in the pack file
    std::int64_t size = 0;    // stored bytes
    std::int64_t plain = 0;   // plain bytes; size == plain means stored as is, else raw DEFLATE

    bool operator==(const PackEntry&) const = default;
};

struct ChangeMeta {
    // Readers check neither word; writers leave both at their defaults.
    std::string format = "snapshot-1";
    std::vector<Version> versions;
    Names names;
    std::string chunking = std::string(Model::chunking);
    std::vector<PackEntry> pack;  // one row per piece, in file order

    bool operator==(const ChangeMeta&) const = default;
};
