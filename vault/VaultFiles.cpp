/*
 * Turns a stored vault entry back into an ordinary file and picks the name it gets. The work runs
 * as one chain: fetch the locked bytes, unlock them into a private temporary folder, compare the
 * size with the record, then move the result under a cleaned, unused name. Nothing appears in the
 * target folder before the size check has passed. Temporary files belong to guard objects, so each
 * early return cleans up by itself. No state is kept between calls.
 */
#include "vault/VaultFiles.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "platform/Text.h"
#include "vault/crypto/VaultCrypto.h"
#include "vault/crypto/VaultError.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;
using platform::Result;
using platform::Status;

namespace {

void report(const VaultSpace::Progress& progress, double fraction) {
    if (progress) progress(fraction);
}

// Removes a file when the restore ends, unless it was handed on.
class Leftover {
public:
    explicit Leftover(std::string path) : path_(std::move(path)) {}
    ~Leftover() { if (!path_.empty()) ::unlink(path_.c_str()); }
    // Not copyable, since a copy's destructor would unlink the file while the other object still
    // refers to it.
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// Removes a private temporary folder, whatever is left in it, when the restore ends.
class PrivateFolder {
public:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
    ~PrivateFolder() { (void)platform::files::removeTree(path_); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

private:
    std::string path_;
};

Result<std::string> downloadLocked(const VaultEntry& entry, const VaultAPI& api, const std::stop_token& stop) {
    auto answer = api.call("download", json{{"id", entry.id}});
    if (!answer) return answer.error();
    // A reply that is no object, has no "url", or holds a non-string there is passed to the
    // download as an empty address.
    auto url = answer->is_object() ? answer->find("url") : answer->end();
    bool isText = answer->is_object() && url != answer->end() && url->is_string();
    // The sealed record says how large the plain file is, so the locked one
    // can be no larger than that plus its framing.
    const std::int64_t plain = entry.record.file ? entry.record.file->size : -1;
    const std::uint64_t limit = plain >= 0 ? VaultCrypto::lockedSize(std::uint64_t(plain)) : 0;
    return api.download(isText ? url->get<std::string>() : std::string(), limit, stop);
}

// Moves the restored file into place, never over an existing file. The
// temporary folder may lie on another file system; then the bytes are copied.
Status placeFile(const std::string& from, const std::string& to) {
    auto moved = platform::files::moveNoReplace(from, to);
    // Only EXDEV, a rename across file systems, goes on to the copy; success and all other errors
    // end here.
    if (moved || moved.error().code != EXDEV) return moved.ok() ? Status{} : Status{platform::fileError(platform::FileStep::move, from, moved.error().code)};
    std::error_code failure;
    // With copy_options::none an existing target is an error and is not overwritten. The source
    // stays behind after a copy; the caller's guards remove it.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, failure);
    if (failure) {
        // On EEXIST the file at the target is not ours and must stay; after other failures a
        // partial copy is removed.
        if (failure.value() != EEXIST) ::unlink(to.c_str());
        return platform::fileError(platform::FileStep::move, from, failure.value());
    }
    return {};
}

}  // namespace

namespace VaultFiles {

Result<std::string> restore(const VaultEntry& entry, const VaultAPI& api, const std::string& folder,
                            const VaultSpace::Progress& progress, std::stop_token stop) {
    // The later reads of the recorded size and name dereference the file info without asking
    // again.
    if (!entry.record.file) return VaultError::damaged().error();
    if (stop.stop_requested()) return platform::stoppedError();
    auto downloaded = downloadLocked(entry, api, stop);
    if (!downloaded) return downloaded.error();
    Leftover locked(*downloaded);
    if (stop.stop_requested()) return platform::stoppedError();
    report(progress, 0.6);

    // The plain bytes wait in a folder only this user can enter, and are 0600
    // themselves: the temporary folder is shared with every other user.
    auto privateFolder = platform::files::makeTempFolder("ostrel-vault-");
    if (!privateFolder) return privateFolder.error();
    PrivateFolder folderGuard(*privateFolder);
    // Guards run in reverse order: this file, its folder, then the locked download. Once the file
    // has been moved, the unlink finds nothing.
    Leftover plain(*privateFolder + "/ostrel-vault-" + platform::newUUID());
    // Maps the unlocking fraction onto its share of the whole: 0.5 becomes 0.6 + 0.35 * 0.5 =
    // 0.775.
    auto unlockProgress = progress ? VaultCrypto::Progress([&](double f) { progress(0.6 + 0.35 * f); })
                                   : VaultCrypto::Progress();
    if (auto opened = VaultCrypto::unlockFile(locked.path(), plain.path(), entry.id, entry.key, unlockProgress); !opened)
        return opened.error();

    struct stat info {};
    if (::stat(plain.path().c_str(), &info) != 0) {
        int err = errno;
        return platform::fileError(platform::FileStep::read, plain.path(), err);
    }
    if (std::int64_t(info.st_size) != entry.record.file->size) return VaultError::damaged().error();
    // Last point where a stop counts; once placing begins, it runs to its end.
    if (stop.stop_requested()) return platform::stoppedError();

    // The name is free only as of this listing. If another program takes it meanwhile, placing
    // fails and does not overwrite.
    std::string destination = freeName(safeName(entry.record.file->name), folder);
    if (auto placed = placeFile(plain.path(), destination); !placed) return placed.error();
    report(progress, 1.0);
    return destination;
}

std::string safeName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == ':') c = '-';
    // Takes unsigned char because std::isspace is undefined for negative values, which bytes of
    // UTF-8 text can have as plain char.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    std::size_t start = 0;
    while (start < out.size() && blank(out[start])) ++start;
    out.erase(0, start);
    // Checked after trimming, so " .env" counts as hidden too and becomes "Restored file.env".
    if (out.empty() || out.front() == '.') out = "Restored file" + out;
    return out;
}

std::string freeName(std::string_view name, const std::string& folder) {
    std::set<std::string> taken;
    for (const std::string& existing : platform::files::names(folder)) taken.insert(platform::text::lowerASCII(existing));
    std::string whole(name);
    std::filesystem::path asPath(whole);
    // Only the last suffix counts: "a.tar.gz" gives "gz" and the stem "a.tar", so its next name is
    // "a.tar 2.gz".
    std::string extension = asPath.has_extension() ? asPath.extension().string().substr(1) : std::string();
    std::string stem = extension.empty() ? whole : whole.substr(0, whole.size() - extension.size() - 1);
    std::string candidate = whole;
    // Each try starts from the stem, so numbers don't pile up: with "report.PDF" and "Report
    // 2.pdf" present, "Report.pdf" becomes "Report 3.pdf".
    for (int number = 2; taken.count(platform::text::lowerASCII(candidate)); ++number)
        candidate = stem + " " + std::to_string(number) + (extension.empty() ? "" : "." + extension);
    return platform::files::join(folder, candidate);
}

}  // namespace VaultFiles
