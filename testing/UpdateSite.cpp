/*
 * Packs builds into zip archives, signs them and serves them over loopback HTTP, so that a test
 * can play a whole update. buildEntries lays out a build with its manifest, makeZip turns the
 * entries into bytes, SigningKey::sign gives the signature for the feed, and UpdateSite answers
 * with whatever feed and archives were set. writeInstall puts the same kind of tree on disk,
 * sharing the version and manifest writers with buildEntries so that both sides agree. The site's
 * state is shared between the test and the server's handler under one mutex.
 */
#include "testing/UpdateSite.h"

#include "platform/Digest.h"
#include "platform/Files.h"
#include "testing/LoopbackServer.h"

#include <sys/stat.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Zip numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string base64(std::string_view bytes) {
    // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock adds a zero byte,
    // hence the + 1. A 32-byte key needs 4 * 11 + 1 = 45; it returns 44 without the zero, and the
    // resize cuts that off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}  // namespace

// Builds two strings side by side: body holds the local headers with names and data, directory the
// central records that point back into it. Names and modes are written unchecked, as given. Sizes
// and offsets are held in 32 bits and the entry count in 16, so archives must stay within those.
std::string makeZip(const std::vector<ZipEntry>& entries) {
    std::string body, directory;
    for (const auto& entry : entries) {
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        // Taken before the local header is appended, so it points at that header. A first entry
        // "a" with 5 bytes takes 30 + 1 + 5 = 36, which is the second entry's offset.
        auto offset = static_cast<std::uint32_t>(body.size());
        auto size = static_cast<std::uint32_t>(entry.data.size());
        // Local header: version 1.0, no flags, stored, no time.
        put32(body, 0x04034b50);
        // 0x21 is the DOS date 1 January 1980 (month 1 << 5 | day 1), the earliest the format can
        // hold; a zero date would have no valid month or day.
        put16(body, 10); put16(body, 0); put16(body, 0); put16(body, 0); put16(body, 0x21);
        // Compressed and uncompressed size are the same, because the data is stored.
        put32(body, crc); put32(body, size); put32(body, size);
        put16(body, static_cast<unsigned>(entry.name.size())); put16(body, 0);
        body += entry.name;
        body += entry.data;
        // Central header, made by Unix (3) so the mode travels.
        put32(directory, 0x02014b50);
        put16(directory, 3 << 8 | 30); put16(directory, 10); put16(directory, 0); put16(directory, 0);
        put16(directory, 0); put16(directory, 0x21);
        put32(directory, crc); put32(directory, size); put32(directory, size);
        put16(directory, static_cast<unsigned>(entry.name.size())); put16(directory, 0); put16(directory, 0);
        put16(directory, 0); put16(directory, 0);
        // Unix modes sit in the upper half of the external attributes: 0100644 is 0x81A4 and
        // becomes 0x81A40000. The file type bits travel too, which is how an entry can be a link.
        put32(directory, static_cast<std::uint32_t>(entry.mode) << 16);
        put32(directory, offset);
        directory += entry.name;
    }
    std::string zip = body + directory;
    put32(zip, 0x06054b50);
    put16(zip, 0); put16(zip, 0);
    // The format wants the count twice, for this disk and for the whole archive, which are equal
    // in a single-part zip.
    put16(zip, static_cast<unsigned>(entries.size())); put16(zip, static_cast<unsigned>(entries.size()));
    // The directory follows body directly, so the length of body is also the directory's offset.
    put32(zip, static_cast<std::uint32_t>(directory.size())); put32(zip, static_cast<std::uint32_t>(body.size()));
    put16(zip, 0);
    return zip;
}

namespace {

std::string versionFile(const std::string& version, const std::string& build) {
    return nlohmann::json{{"version", version}, {"build", build}}.dump() + "\n";
}

// Taking a set makes the text sorted and free of duplicates, so equal names give equal manifests
// whatever order they were found in.
std::string manifestText(const std::set<std::string>& entries) {
    std::string text = "# Everything the install put in this folder.\n";
    for (const auto& entry : entries) text += entry + "\n";
    return text;
}

}  // namespace

std::vector<ZipEntry> buildEntries(const std::string& top, const std::string& version, const std::string& build,
                                   const std::string& program, std::vector<ZipEntry> extra) {
    std::string root = top;
    // "zoru-2.0" and "zoru-2.0/" give the same root.
    if (root.empty() || root.back() != '/') root += '/';
    std::vector<ZipEntry> entries = {
        {"bin/", "", 040755},
        {"bin/ostrel-zoru", program, 0100755},
        {"version.json", versionFile(version, build), 0100644},
    };
    for (auto& entry : extra) entries.push_back(std::move(entry));
    std::set<std::string> listed;
    for (const auto& entry : entries) {
        std::string name = entry.name;
        // A folder entry ends in a slash in the zip but is listed without it, as manifestOf names
        // it from disk: "bin/" becomes "bin".
        if (!name.empty() && name.back() == '/') name.pop_back();
        listed.insert(name);
    }
    // Added after the names were collected, so the manifest does not list itself; manifestOf
    // leaves it out too.
    entries.push_back({"manifest", manifestText(listed), 0100644});
    std::vector<ZipEntry> out = {{root, "", 040755}};
    // The prefix is added last, because the manifest's names are relative to the install folder,
    // not to the archive.
    for (auto& entry : entries) out.push_back({root + entry.name, std::move(entry.data), entry.mode});
    return out;
}

std::string manifestOf(const std::string& folder) {
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string relative = entry.path().lexically_relative(folder).string();
        // Only the manifest at the top is left out; a file such as "bin/manifest" would be listed.
        if (relative != "manifest") listed.insert(relative);
    }
    return manifestText(listed);
}

void writeInstall(const std::string& folder, const std::string& version, const std::string& build,
                  const std::string& program) {
    std::filesystem::create_directories(folder + "/bin");
    auto written = platform::files::writeAtomically(folder + "/bin/ostrel-zoru", program, 0755);
    // Once a write has failed the later ones are skipped and the failure is carried down to the
    // throw.
    written = written ? platform::files::writeAtomically(folder + "/version.json", versionFile(version, build), 0644)
                      : written;
    // Must come last: manifestOf reads the folder, so it names just what is there by now,
    // including files that were in it before this call.
    written = written ? platform::files::writeAtomically(folder + "/manifest", manifestOf(folder), 0644) : written;
    if (!written) throw std::runtime_error("could not write the install in " + folder);
}

struct SigningKey::State {
    EVP_PKEY* key = nullptr;
};

SigningKey::SigningKey() : state_(std::make_unique<State>()) {
    state_->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!state_->key) throw std::runtime_error("could not make an Ed25519 key");
}

// The key is never null here, since a constructor that throws is not followed by its destructor.
SigningKey::~SigningKey() { EVP_PKEY_free(state_->key); }

std::string SigningKey::publicKey() const {
    std::string raw(32, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t size = raw.size();
    EVP_PKEY_get_raw_public_key(state_->key, reinterpret_cast<unsigned char*>(raw.data()), &size);
    raw.resize(size);
    return raw;
}

std::string SigningKey::publicKeyBase64() const { return base64(publicKey()); }

// The signed message is the archive's SHA-256 digest, not the archive, so whoever verifies must
// hash the archive first and pass the digest as the message.
std::string SigningKey::sign(std::string_view archive) const {
    platform::Sha256 digest;
    digest.update(archive);
    auto message = digest.finish();
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest type is given because Ed25519 does its own hashing; it also needs the whole
    // message in one call, hence EVP_DigestSign without updates.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, state_->key) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, message.data(),
                       message.size()) != 1) {
        throw std::runtime_error("could not sign");
    }
    return base64(signature);
}

struct UpdateSite::State {
    LoopbackServer server{"the update site"};
    // Guards every field below it; the handler runs on the server's threads while the test changes
    // or reads them.
    mutable std::mutex lock;
    std::string feed;
    int feedStatus = 404;
    // Request path to body and status.
    std::map<std::string, std::pair<std::string, int>> archives;
    std::vector<std::string> requested;
};

UpdateSite::UpdateSite() : state_(std::make_unique<State>()) {
    State& s = *state_;
    // One handler takes all GET paths and looks the answer up per request, so a test can change
    // the feed or archives while the server runs. It refers to the State on the heap, which stays
    // put.
    s.server.http().Get(".*", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard guard(s.lock);
        // Recorded before the lookup, so requests answered with 404 count as well.
        s.requested.push_back(req.path);
        if (req.path == "/updates/zoru.json") {
            res.status = s.feedStatus;
            res.set_content(s.feed, "application/json");
            return;
        }
        auto found = s.archives.find(req.path);
        if (found == s.archives.end()) {
            res.status = 404;
            return;
        }
        res.status = found->second.second;
        res.set_content(found->second.first, "application/zip");
    });
    s.server.start();
}

UpdateSite::~UpdateSite() {
    // Stops the server while the feed, archives and mutex still exist: server is State's first
    // member and would be destroyed after them.
    state_->server.stop();
}

std::string UpdateSite::address() const { return state_->server.address(); }

void UpdateSite::setFeed(const nlohmann::json& feed, int status) {
    std::lock_guard guard(state_->lock);
    state_->feed = feed.dump();
    state_->feedStatus = status;
}

std::string UpdateSite::putArchive(const std::string& path, std::string bytes, int status) {
    std::lock_guard guard(state_->lock);
    // The path must match the request exactly, leading slash included; putting the same path again
    // replaces the archive and its status.
    state_->archives[path] = {std::move(bytes), status};
    return address() + path;
}

std::vector<std::string> UpdateSite::requested() const {
    std::lock_guard guard(state_->lock);
    return state_->requested;
}

}  // namespace testing_support
