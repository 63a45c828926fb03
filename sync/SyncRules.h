#pragma once
// What may be synced and how synced things are named: the whitelist of
// documents with their kinds and allowed keys, a second guard against texts
// that look like keys or tokens, folder paths written relative to the home
// folder, and the one fixed vault item id of each document.

#include "platform/Result.h"
#include "sync/SyncBody.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct SyncRule {
    SyncBody::Kind kind;
    // When present, the only keys allowed (an empty set refuses every key);
    // when absent, keys are not checked.
    std::optional<std::set<std::string>> keys;
    int cap = 2000;  // the owner's entry cap; the check does not test it

    SyncRule(SyncBody::Kind kind, std::optional<std::vector<std::string>> keys, int cap = 2000)
        : kind(kind), cap(cap) {
        if (keys) this->keys = std::set<std::string>(keys->begin(), keys->end());
    }
    bool operator==(const SyncRule&) const = default;
};

struct SyncWhitelist {
    std::string space;                     // the vault space of the documents ("zoru" in the app)
    std::map<std::string, SyncRule> rules;  // every document that may be synced

    // Nothing when the document may leave this computer; otherwise the first
    // rule it breaks: SyncError notListed, kindMismatch (rule's kind first),
    // keyNotListed (settings keys; member names of list and append-only
    // entries whose values are objects), or looksLikeToken.
    platform::Status check(const std::string& doc, const SyncBody& body) const;
};

namespace SyncScan {
// A long Base64, URL-safe or hexadecimal text with the look of a key or an
// access token. Paths, sentences, UUIDs and lower-case slugs are not.
bool looksLikeToken(std::string_view text);
}  // namespace SyncScan

namespace SyncPaths {
// The text synced for a folder: "~" for home, "~/..." inside home, else the
// absolute path. Both paths are made standard first ("." and ".." resolved,
// no trailing slash).
std::string relative(const std::string& folder, const std::string& home);
// The folder on this computer a synced text names (it need not exist).
std::string expand(const std::string& synced, const std::string& home);
// Whether a folder (not a file) is there.
bool exists(const std::string& synced, const std::string& home);
}  // namespace SyncPaths

namespace SyncID {
// The document's vault item id as lower-case UUID text: the first 16 bytes of
// SHA-256("sync:" + space + ":" + doc) with the version-4 and RFC 4122 marks.
// The same on every computer.
std::string document(const std::string& space, const std::string& doc);
}  // namespace SyncID
