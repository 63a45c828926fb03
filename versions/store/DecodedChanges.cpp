#include "versions/store/DecodedChanges.h"

#include "platform/Fd.h"
#include "versions/store/Binary.h"
#include "versions/store/Json.h"
#include "versions/store/Model.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kDigest = 64;  // SHA-256 as hex digits
constexpr std::size_t kLength = 8;

std::string firstLine() { return "ostrel decoded changes " + std::to_string(StoreBinary::layout) + "\n"; }

void appendLength(std::string& out, std::uint64_t n) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(n >> shift));
}

std::uint64_t lengthAt(std::string_view bytes) {
    std::uint64_t n = 0;
    for (int shift = 0, i = 0; shift < 64; shift += 8, ++i) n |= std::uint64_t(static_cast<std::uint8_t>(bytes[i])) << shift;
    return n;
}

// The entries of a whole, checked file; none at all for any other.
std::unordered_map<std::string_view, std::string_view> entriesOf(std::string_view file) {
    const std::string head = firstLine();
    if (file.size() < head.size() + kDigest || file.substr(0, head.size()) != head) return {};
    const std::string_view body = file.substr(0, file.size() - kDigest);
    if (Model::sha256(body) != file.substr(body.size())) return {};
    std::unordered_map<std::string_view, std::string_view> out;
    for (std::string_view rest = body.substr(head.size()); !rest.empty();) {
        if (rest.size() < kDigest + kLength) return {};
        const std::uint64_t size = lengthAt(rest.substr(kDigest, kLength));
        if (size > rest.size() - kDigest - kLength) return {};
        out.emplace(rest.substr(0, kDigest), rest.substr(kDigest + kLength, size));
        rest.remove_prefix(kDigest + kLength + size);
    }
    return out;
}

// Written whole under a name of its own, then renamed over the old file.
bool replace(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".tmp-XXXXXX";
    const platform::Fd out(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600
    if (out.get() < 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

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
    held_ = entriesOf(bytes_);
}

DecodedChanges::~DecodedChanges() {
    if (!bytes_.empty()) ::munmap(const_cast<char*>(bytes_.data()), bytes_.size());
}

std::optional<ChangeMeta> DecodedChanges::decode(std::string_view record) {
    std::string digest = Model::sha256(record);
    const bool first = seen_.insert(digest).second;
    if (auto found = held_.find(digest); found != held_.end()) {
        // Checked with the whole file, so it reads back; if it somehow did not,
        // the text below still gives the right answer.
        if (auto meta = StoreBinary::changeMeta(found->second)) {
            if (first) asked_.emplace_back(std::move(digest), found->second);
            return meta;
        }
    }
    auto meta = StoreJson::changeMeta(record);
    if (!meta) return std::nullopt;
    if (first) {
        StoreBinary::append(made_.emplace_back(), *meta);
        asked_.emplace_back(std::move(digest), made_.back());
        lacked_ = true;
    }
    return meta;
}

bool DecodedChanges::keep() {
    if (!lacked_ && asked_.size() == held_.size()) return false;
    std::string out = firstLine();
    for (const auto& [digest, form] : asked_) {
        out += digest;
        appendLength(out, form.size());
        out += form;
    }
    out += Model::sha256(std::string_view(out));
    return replace(path_, out);
}
