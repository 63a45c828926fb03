#pragma once
// The maker's update site on 127.0.0.1, and what a test needs to make an
// update of its own: a signing key pair (made fresh, never the maker's) and
// zip archives written entry by entry, so a test can put in exactly the
// names and kinds (a "../" name, a link) a careless archiver would not.
//
//   GET /updates/zoru.json   the feed a test set (404 until then)
//   GET <any other path>     an archive a test put there (404 otherwise)
//
// Requested paths are recorded, so a test can say nothing was fetched.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct ZipEntry {
    std::string name;
    std::string data;            // a link's target for a link
    mode_t mode = 0100644;       // type and permission bits, as unzip restores them
};
// A zip archive of stored (uncompressed) entries, made on "Unix".
std::string makeZip(const std::vector<ZipEntry>& entries);

// A build as the maker packs it: the install folder's tree under `top`
// ("zoru-2.0/"), with bin/ostrel-zoru (`program`), the version file naming
// `version` and `build`, `extra` entries (names relative to top), and the
// manifest listing them all.
std::vector<ZipEntry> buildEntries(const std::string& top, const std::string& version, const std::string& build,
                                   const std::string& program = "#!/bin/sh\n", std::vector<ZipEntry> extra = {});
// An install folder as the install step leaves it: the same files, written
// into `folder`, and a manifest naming everything in it.
void writeInstall(const std::string& folder, const std::string& version, const std::string& build,
                  const std::string& program = "#!/bin/sh\n");
// The manifest the install step writes for what is now in `folder`.
std::string manifestOf(const std::string& folder);

class SigningKey {
public:
    SigningKey();  // a fresh Ed25519 key pair
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    std::string publicKey() const;        // 32 raw bytes
    std::string publicKeyBase64() const;
    // Base64 of the signature over the SHA-256 digest of `archive`, as the
    // feed's "signature" carries it.
    std::string sign(std::string_view archive) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class UpdateSite {
public:
    UpdateSite();
    ~UpdateSite();
    UpdateSite(const UpdateSite&) = delete;
    UpdateSite& operator=(const UpdateSite&) = delete;

    std::string address() const;  // "http://127.0.0.1:<port>"
    std::string feedAddress() const { return address() + "/updates/zoru.json"; }

    void setFeed(const nlohmann::json& feed, int status = 200);
    // Serves `bytes` at `path` ("/zoru-2.0.zip") with the status; returns the full address.
    std::string putArchive(const std::string& path, std::string bytes, int status = 200);
    std::vector<std::string> requested() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
