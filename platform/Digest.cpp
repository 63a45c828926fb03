/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes bytes as hexadecimal text. A Sha256
 * owns one context: the constructor starts it, update feeds it, and finish closes it and so comes
 * last. The one-shot and file functions run that same sequence. A failing digest step aborts the
 * process, while a file that cannot be read gives nothing.
 */
#include "platform/Digest.h"

#include "platform/Fd.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

std::string hex(const void* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half goes first: 0xaf becomes "a", then "f".
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0x0f];
    }
    return out;
}

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

// A digest that cannot even be set up means the crypto library is broken;
// going on would give wrong answers that pass for checked ones.
Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) std::abort();
}
// Defaulted here because deleting or moving state_ needs the complete State. A moved-from Sha256
// has no State left, so it may only be assigned to or destroyed.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* bytes, std::size_t size) {
    // An empty piece is skipped, so a null pointer with size 0 does not reach OpenSSL.
    if (size > 0 && EVP_DigestUpdate(state_->context, bytes, size) != 1) std::abort();
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) std::abort();
    return digest;
}

std::string Sha256::finishHex() {
    const Digest digest = finish();
    return hex(digest.data(), digest.size());
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finishHex();
}

std::optional<Sha256::Digest> sha256File(const std::string& path, std::size_t pieceSize) {
    // Only a regular file: a folder would read as empty and pass for an empty
    // file, and a pipe would block.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    // The check is made on the open descriptor, so the file examined is the file read, even if the
    // path is replaced meanwhile.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    Sha256 digest;
    // At least one byte: a read into an empty buffer returns 0, which would look like the end of
    // the file.
    std::vector<unsigned char> piece(pieceSize > 0 ? pieceSize : 1);
    for (;;) {
        ssize_t n = ::read(fd.get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        digest.update(piece.data(), static_cast<std::size_t>(n));
    }
    return digest.finish();
}

std::optional<std::string> sha256FileHex(const std::string& path, std::size_t pieceSize) {
    const auto digest = sha256File(path, pieceSize);
    if (!digest) return std::nullopt;
    return hex(digest->data(), digest->size());
}

}  // namespace platform
