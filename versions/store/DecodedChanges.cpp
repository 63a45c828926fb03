#include "versions/store/DecodedChanges.h"

#include "platform/Digest.h"
#include "platform/Fd.h"
#include "platform/Files.h"
#include "versions/store/Binary.h"
#include "versions/store/Json.h"
#include "versions/store/Model.h"
#include "versions/store/Words.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Identity = DecodedChanges::Identity;

constexpr std::size_t kDigest = 64;  // SHA-256 as hex digits
constexpr std::size_t kCheck = 8;    // the file's CRC-32 as hex digits
constexpr std::size_t kNumber = 8;
constexpr std::size_t kIdentity = 7 * kNumber;

std::string firstLine() { return "ostrel decoded changes " + std::to_string(StoreBinary::layout) + ".3\n"; }

void appendNumber(std::string& out, std::uint64_t n) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(n >> shift));
}

std::uint64_t numberAt(std::string_view bytes) {
    std::uint64_t n = 0;
    for (int shift = 0, i = 0; shift < 64; shift += 8, ++i) n |= std::uint64_t(static_cast<std::uint8_t>(bytes[i])) << shift;
    return n;
}

std::array<std::uint64_t, 7> numbersOf(const Identity& id) {
    return {id.device, id.inode, id.size, id.modifiedSeconds, id.modifiedNanoseconds, id.changedSeconds,
            id.changedNanoseconds};
}

Identity identityAt(std::string_view bytes) {
    std::array<std::uint64_t, 7> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = numberAt(bytes.substr(i * kNumber));
    return {n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
}

Identity identityOf(const struct stat& info) {
    return {std::uint64_t(info.st_dev),         std::uint64_t(info.st_ino),         std::uint64_t(info.st_size),
            std::uint64_t(info.st_mtim.tv_sec), std::uint64_t(info.st_mtim.tv_nsec), std::uint64_t(info.st_ctim.tv_sec),
            std::uint64_t(info.st_ctim.tv_nsec)};
}

// Whether a change to the file from now on must show in its change time, on
// a file system that keeps whole seconds at the coarsest.
bool settled(const struct stat& info) {
    struct timespec now {};
    return ::clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec > info.st_ctim.tv_sec + 1;
}

struct Entries {
    std::unordered_map<std::string_view, std::string_view> forms;
    std::unordered_map<std::string_view, DecodedChanges::Noted> files;
};

// The entries of a whole, checked file; none at all for any other. A file's
// note whose digest has no form is of no use, so it is passed over.
Entries entriesOf(std::string_view file) {
    const std::string head = firstLine();
    if (file.size() < head.size() + kCheck || file.substr(0, head.size()) != head) return {};
    const std::string_view body = file.substr(0, file.size() - kCheck);
    if (DecodedChanges::check(body) != file.substr(body.size())) return {};
    Entries out;
    for (std::string_view rest = body.substr(head.size()); !rest.empty();) {
        const char kind = rest.front();
        rest.remove_prefix(1);
        const std::size_t fixed = kind == 'D' ? kDigest + kNumber : kind == 'F' ? kDigest + kIdentity + kNumber : 0;
        if (fixed == 0 || rest.size() < fixed) return {};
        const std::uint64_t size = numberAt(rest.substr(fixed - kNumber));
        if (size > rest.size() - fixed) return {};
        const std::string_view digest = rest.substr(0, kDigest), tail = rest.substr(fixed, size);
        if (kind == 'D') out.forms.emplace(digest, tail);
        else out.files.insert_or_assign(tail, DecodedChanges::Noted{identityAt(rest.substr(kDigest)), digest});
        rest.remove_prefix(fixed + size);
    }
    std::erase_if(out.files, [&](const auto& file) { return !out.forms.count(file.second.digest); });
    return out;
}

platform::Error unreadable(const std::string& path, int code) {
    return platform::fail("Couldn't read " + path + ": " + Words::reason(code) + ".", code);
}

// All of an open file, from where it stands.
platform::Result<std::string> readAll(int fd, const std::string& path, std::size_t expected) {
    std::string out(expected + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(path, errno);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return out;
}

// The SHA-256 (hex) of an open file's bytes from where it stands.
platform::Result<std::string> digestOf(int fd, const std::string& path) {
    platform::Sha256 hash;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(path, errno);
        if (n == 0) break;
        hash.update(buffer.data(), static_cast<std::size_t>(n));
    }
    return hash.finishHex();
}


}  // namespace

std::string DecodedChanges::check(std::string_view bytes) {
    const unsigned crc = libdeflate_crc32(0, bytes.data(), bytes.size());
    char out[kCheck + 1];
    std::snprintf(out, sizeof out, "%08x", crc);
    return std::string(out, kCheck);
}

DecodedChanges::DecodedChanges(std::string path) : path_(std::move(path)) {
    // Mapped rather than read: pages of a file in the page cache come in
    // several at a time, where a fresh copy of them faulted in one by one, and
    // on a history of thousands of versions that cost as much as decoding.
    // The file is only ever replaced by a rename, so the mapping stays whole.
    const platform::Fd in(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || info.st_size <= 0) return;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, in.get(), 0);
    if (mapped == MAP_FAILED) return;
    bytes_ = std::string_view(static_cast<const char*>(mapped), static_cast<std::size_t>(info.st_size));
    auto entries = entriesOf(bytes_);
    held_ = std::move(entries.forms);
    files_ = std::move(entries.files);
}

DecodedChanges::~DecodedChanges() {
    if (!bytes_.empty()) ::munmap(const_cast<char*>(bytes_.data()), bytes_.size());
}

std::optional<ChangeMeta> DecodedChanges::decode(std::string_view record, Versions* versions) {
    return decode(record, Model::sha256(record), Into{versions, nullptr});
}

std::optional<ChangeMeta> DecodedChanges::decode(std::string_view record, Unread& versions) {
    return decode(record, Model::sha256(record), Into{nullptr, &versions});
}

platform::Result<std::optional<ChangeMeta>> DecodedChanges::decodeFile(const std::string& path, Versions* versions) {
    return decodeFile(path, Into{versions, nullptr});
}

platform::Result<std::optional<ChangeMeta>> DecodedChanges::decodeFile(const std::string& path, Unread& versions) {
    return decodeFile(path, Into{nullptr, &versions});
}

std::optional<ChangeMeta> DecodedChanges::fromForm(std::string_view form, Into into) {
    if (into.forms) return StoreBinary::changeMeta(form, into.forms->versions, into.forms->pack);
    return into.map ? StoreBinary::changeMeta(form, *into.map) : StoreBinary::changeMeta(form);
}

platform::Result<std::optional<ChangeMeta>> DecodedChanges::decodeFile(const std::string& path, Into versions) {
    // The identity comes from the descriptor the bytes are read through, so
    // the two are of one file even when the name is given to another meanwhile.
    const platform::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) return unreadable(path, errno);
    const Identity identity = identityOf(info);
    if (auto file = files_.find(path); file != files_.end() && file->second.identity == identity) {
        // Every note read from the file has its digest's form beside it.
        const std::string_view form = held_.at(file->second.digest);
        if (auto meta = fromForm(form, versions)) {
            std::string digest(file->second.digest);
            if (seen_.insert(digest).second) asked_.emplace_back(digest, form);
            noted_.try_emplace(path, Noting{identity, std::move(digest)});
            return meta;
        }
    }
    // Its digest first, through a small buffer: a record file written just
    // now (after a save, until it can be noted) is read at every load, and
    // only one whose description this cache lacks needs its text in memory.
    std::optional<ChangeMeta> meta;
    std::string digest;
    if (!held_.empty()) {
        auto streamed = digestOf(in.get(), path);
        if (!streamed) return streamed.error();
        if (auto found = held_.find(*streamed); found != held_.end()) {
            meta = fromForm(found->second, versions);
            if (meta) {
                digest = std::move(*streamed);
                if (seen_.insert(digest).second) asked_.emplace_back(digest, found->second);
            }
        }
    }
    if (!meta) {
        // Read whole from the start, and digested again: the file may have
        // changed since.
        if (::lseek(in.get(), 0, SEEK_SET) != 0) return unreadable(path, errno);
        auto text = readAll(in.get(), path, static_cast<std::size_t>(info.st_size));
        if (!text) return text.error();
        digest = Model::sha256(*text);
        meta = decode(*text, digest, versions);
    }
    if (meta && settled(info) && noted_.try_emplace(path, Noting{identity, digest}).second) {
        auto file = files_.find(path);
        if (file == files_.end() || file->second.identity != identity || file->second.digest != digest)
            renoted_ = true;
    }
    return meta;
}

std::optional<ChangeMeta> DecodedChanges::decode(std::string_view record, std::string digest, Into versions) {
    const bool first = seen_.insert(digest).second;
    if (auto found = held_.find(digest); found != held_.end()) {
        // Checked with the whole file, so it reads back; if it somehow did not,
        // the text below still gives the right answer.
        if (auto meta = fromForm(found->second, versions)) {
            if (first) asked_.emplace_back(std::move(digest), found->second);
            return meta;
        }
    }
    auto meta = StoreJson::changeMeta(record);
    if (!meta) return std::nullopt;
    if (first || versions.forms) StoreBinary::append(made_.emplace_back(), *meta);
    if (first) {
        asked_.emplace_back(std::move(digest), made_.back());
        lacked_ = true;
    }
    if (versions.forms) {
        // Its versions are read again from the form when wanted, like those
        // the file held.
        if (!StoreBinary::changeMeta(made_.back(), versions.forms->versions, versions.forms->pack)) return std::nullopt;
        meta->versions.clear();
        meta->pack.clear();
    } else if (versions.map) {
        versions.map->clear();
        for (Version& one : meta->versions) {
            std::string id = one.id;
            versions.map->insert_or_assign(std::move(id), std::move(one));
        }
        meta->versions.clear();
    }
    return meta;
}

bool DecodedChanges::keep() {
    // A note the file holds of a record file not noted now (changed too
    // lately to be noted again, or no longer read) never matches that file
    // again, so it alone is no reason to write the whole file anew: the
    // statuses just after a save would each write it.
    if (!lacked_ && asked_.size() == held_.size() && !renoted_) return false;
    std::string out = firstLine();
    for (const auto& [digest, form] : asked_) {
        out += 'D';
        out += digest;
        appendNumber(out, form.size());
        out += form;
    }
    for (const auto& [path, noted] : noted_) {
        out += 'F';
        out += noted.digest;
        for (const std::uint64_t n : numbersOf(noted.identity)) appendNumber(out, n);
        appendNumber(out, path.size());
        out += path;
    }
    out += check(out);
    return platform::files::replaceUnsynced(path_, out, 0600).ok();
}
