/*
 * Carries an update from feed to replaced install folder, with each refusal returned as a Failure.
 * The two install entry points differ only in how the archive gets into a private temporary
 * folder; both then hand it to installFrom, which checks digest, signature and zip directory
 * before unzip writes anything, and the unpacked tree, version and file list after. Only then does
 * replaceFolder copy the result beside the install and swap the two with one rename. Staging
 * objects own the temporary folders, so an early return removes them, and keepPrevious takes one
 * over when it holds the old install. The checks on the install folder must come before the sweep
 * and the swap, which change what lies around it.
 */
#include "app/shell/UpdateInstall.h"

#include "language/L.h"
#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Trash.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace update {

namespace {

// Zip fields are little-endian, so this value stands in the file as the bytes 50 4b 01 02, "PK"
// and two numbers.
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
// The fixed parts of the two records: the end record without its comment, and a central header
// without the name, extra field and comment that follow it.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr unsigned kUnixHost = 3;
constexpr std::chrono::minutes kUnzipTimeout{10};

// Nothing checks the range here, so the caller must know that at + 1 lies inside the data. The
// casts keep bytes above 0x7f from turning negative: 50 4b gives 0x50 | 0x4b << 8, which is
// 0x4b50.
std::uint32_t read16(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}
std::uint32_t read32(std::string_view data, std::size_t at) {
    // The low half comes first, and read16 returns an unsigned 32-bit value, so shifting a high
    // half such as 0xffff up by 16 cannot overflow a signed integer.
    return read16(data, at) | read16(data, at + 2) << 16;
}

// Searches backwards, because the record's place depends on the length of the comment after it.
// Every record field read later lies within the 22 bytes this result guarantees.
std::optional<std::size_t> endOfDirectory(std::string_view zip) {
    if (zip.size() < kEndSize) return std::nullopt;
    // The record ends the file, after a comment of at most 65,535 bytes.
    std::size_t lowest = zip.size() > kEndSize + 0xFFFF ? zip.size() - kEndSize - 0xFFFF : 0;
    // The test compares before it decrements, so `at` starts one too high and offset `lowest` is
    // still tried. With 100 bytes it starts at 79, tries 78 down to 0, and stops without reading
    // at a wrapped offset.
    for (std::size_t at = zip.size() - kEndSize + 1; at-- > lowest;) {
        // A signature alone could be part of the comment, so the record's own comment length must
        // also reach exactly to the end: at offset 100 in a 130-byte file it has to be 8.
        if (read32(zip, at) == kEndOfDirectory && at + kEndSize + read16(zip, at + 20) == zip.size()) return at;
    }
    return std::nullopt;
}

// Compares whole components rather than searching for two dots, so "lib/a..b" passes while
// "lib/../b" and a bare ".." do not.
bool nameStaysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // A NUL would end the name early for code that reads it as a C string, so the name checked and
    // the name used could differ.
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound includes size() because a trailing slash leaves an empty last component: "bin/"
    // gives "bin", then "" at 4, and start becomes 5, which ends the loop.
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Regular files and folders only; an archive made elsewhere than on Unix
// has no type bits, and its entries are plain files or folders to unzip.
bool isPlainEntry(unsigned host, std::uint32_t attributes) {
    if (host != kUnixHost) return true;
    // Unix archives keep the file mode in the upper 16 bits. Attributes 0xA1FF0000 give mode
    // 0120777, a symbolic link, which is refused; a mode without type bits counts as plain.
    mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

std::string words(std::string_view en, std::string_view ar) { return L::t(en, ar); }

Failure replaceFailure(std::string detail) { return Failure{FailureKind::replace, std::move(detail)}; }

// Removes the staging folder however the installation ends.
struct Staging {
    // An empty path means there is nothing to remove. keepPrevious clears it to hand the folder
    // over instead of having it deleted.
    std::string path;
    ~Staging() {
        if (!path.empty()) (void)platform::files::removeTree(path);
    }
};

// Anything in the unpacked tree that is not a plain file or folder, which
// unzip could have made from a local header the central directory hid.
bool holdsOnlyPlainEntries(const std::string& folder) {
    bool plain = true;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& entry) {
        if (!S_ISREG(entry.info.st_mode) && !S_ISDIR(entry.info.st_mode)) {
            plain = false;
            return platform::files::WalkAction::stop;
        }
        return platform::files::WalkAction::proceed;
    });
    return plain;
}

// Takes the first top-level folder, by sorted name, that holds bin/<program>, so the result does
// not depend on the order the disk lists names in. A bin folder at the top of the archive itself
// does not count: the app has to be inside a folder of its own.
std::optional<std::string> newInstallFolder(const std::string& unpacked, const std::string& program) {
    auto names = platform::files::names(unpacked);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string candidate = platform::files::join(unpacked, name);
        if (platform::files::isDirectory(candidate) &&
            platform::files::isRegularFile(candidate + "/bin/" + program)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<Failure> unpack(const std::string& archivePath, const std::string& destination,
                              platform::ProcessRunner& runner) {
    auto unzip = platform::findExecutable("unzip", "/usr/bin/unzip");
    if (!unzip) return replaceFailure(words("unzip isn't installed", "أداة unzip غير مثبّتة"));
    platform::ProcessRequest request;
    request.executable = *unzip;
    // No -: and no -X: names with ".." stay refused, and nothing takes
    // another owner.
    request.arguments = {"-q", "-o", archivePath, "-d", destination};
    request.timeout = kUnzipTimeout;
    auto output = runner.run(request);
    // A failing unzip is reported like an archive that does not read as a zip, while a missing
    // unzip is a fault of this system and gets a replace reason.
    if (!output.succeeded()) return Failure{FailureKind::notSigned, {}};
    return std::nullopt;
}

// Writes everything below `folder` (and the folder) through to the disk, so
// that after the exchange a crash cannot leave the install half-written.
platform::Status syncTree(const std::string& folder) {
    // Holds the first error while the walk goes on, so one file that fails does not keep the rest
    // from being synced, and the reported reason is the earliest one.
    int failed = 0;
    auto syncOne = [&failed](const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // errno is taken before close, which could overwrite it.
        if (fd < 0 || ::fsync(fd) != 0) failed = failed ? failed : errno;
        if (fd >= 0) ::close(fd);
    };
    platform::files::walk(folder, [&](const platform::files::WalkEntry& entry) {
        syncOne(entry.path);
        return platform::files::WalkAction::proceed;
    });
    // The walk covers what is below the folder; the folder's own list of names needs its own
    // fsync.
    syncOne(folder);
    if (failed) return platform::fail(L::systemError(failed));
    return {};
}

// Best effort, with no result: by the time it is called the exchange has happened, and a failed
// sync would not undo it.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Shared by replaceFolder, which makes the names, and sweepLeftovers, which recognises them; the
// two must stay in step.
constexpr std::string_view kLeftoverMark = ".update-";

// Keeps the install that was just replaced: beside the folder as
// <folder>.previous, the one kept there before going to the Trash. When that
// one cannot go, the copy stays under its staging name, renamed so that no
// sweep takes it.
void keepPrevious(const std::string& folder, Staging& beside, const std::string& old,
                  const std::string& dataHome) {
    std::string previous = previousFolderOf(folder);
    // The result can be ignored because a previous copy that stays, with files in it, makes the
    // rename below fail, and that leads to the fallback.
    if (platform::files::exists(previous)) (void)platform::trash::moveToTrash(previous, dataHome);
    if (::rename(old.c_str(), previous.c_str()) == 0) return;
    // The last six characters are the ones mkdtemp chose. For /opt/app.update-Ab12Cd the kept
    // folder becomes /opt/app.previous-Ab12Cd, with the old install in its "new" subfolder.
    std::string suffix = beside.path.substr(beside.path.size() - 6);
    std::string kept = previous + "-" + suffix;
    (void)::rename(beside.path.c_str(), kept.c_str());
    // Without this the destructor would delete the old install along with the staging folder.
    beside.path.clear();
}

// Puts `replacement` in place of `folder` in one step: it is copied beside
// the folder first (the staging folder may be on another disk) and synced,
// then the two are exchanged, so the folder is never missing or half-written.
std::optional<Failure> replaceFolder(const std::string& folder, const std::string& replacement,
                                     const std::string& dataHome) {
    // The copy goes into the same parent because a rename, and so the exchange, works only within
    // one file system.
    std::string besideTemplate = folder + std::string(kLeftoverMark) + "XXXXXX";
    // mkdtemp writes the chosen characters over the X's, so it needs a writable buffer ending in
    // NUL.
    std::vector<char> buffer(besideTemplate.begin(), besideTemplate.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return replaceFailure(L::systemError(errno));
    Staging beside{buffer.data()};
    std::string incoming = beside.path + "/new";
    std::error_code error;
    std::filesystem::copy(replacement, incoming, std::filesystem::copy_options::recursive, error);
    if (error) return replaceFailure(L::systemError(error.value()));
    // Has to come before the exchange: otherwise the new name could reach the disk ahead of the
    // files' contents.
    if (auto synced = syncTree(incoming); !synced) return replaceFailure(synced.error().message);
    // The exchange swaps both names at once or changes nothing. When it fails, the install is
    // untouched and `beside` removes the copy.
    if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        return replaceFailure(L::systemError(errno));
    }
    syncFolder(platform::files::parent(folder));
    // After the exchange `incoming` names the old install, not the new one.
    keepPrevious(folder, beside, incoming, dataHome);
    return std::nullopt;
}

std::string sharedFolderReason() {
    return words("its folder is shared with other programs", "مجلده مشترك مع برامج أخرى");
}

// The places no install folder may be or hold: the user's own and the
// system's shared prefixes and their standard folders.
std::vector<std::string> keptOutPlaces(const platform::Environment& places) {
    // Each entry stands for itself and the folders above it, not for what lies below: /opt is
    // refused, /opt/app is not.
    std::vector<std::string> kept = {
        "/",         "/bin",     "/boot",      "/dev",          "/etc",          "/home",
        "/lib",      "/lib64",   "/media",     "/mnt",          "/opt",          "/proc",
        "/root",     "/run",     "/sbin",      "/srv",          "/sys",          "/tmp",
        "/usr",      "/var",     "/usr/bin",   "/usr/lib",      "/usr/lib64",    "/usr/libexec",
        "/usr/sbin", "/usr/share", "/usr/local", "/usr/local/bin", "/usr/local/lib", "/usr/local/share",
    };
    for (const auto* place : {&places.home, &places.dataHome, &places.configHome, &places.cacheHome,
                              &places.runtimeDir, &places.tempDir}) {
        if (!place->empty()) kept.push_back(*place);
    }
    // The state home has no entry of its own in the environment; its
    // default place is inside home's .local, which holds the data home too.
    if (!places.home.empty()) kept.push_back(places.home + "/.local/state");
    for (const auto& shared : places.dataDirs) kept.push_back(shared);
    return kept;
}

// The added slash makes the match end at a component, so /usr/lib does not count as holding
// /usr/lib64. The root is tested apart, since "/" plus a slash would be the prefix of no normal
// path.
bool isOrHolds(const std::string& folder, const std::string& place) {
    return folder == "/" || place == folder || place.rfind(folder + "/", 0) == 0;
}

// One relative path a line, compared exactly later, so spaces count. Empty lines and those
// starting with # are skipped, a carriage return at the end is dropped, and a last line without a
// newline still counts.
std::set<std::string> manifestEntries(std::string_view text) {
    std::set<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() != '#') entries.emplace(line);
        start = end + 1;
    }
    return entries;
}

}  // namespace

std::string failureTitle() { return words("The update didn't install", "لم يُثبَّت التحديث"); }

std::string failureText(const Failure& failure) {
    switch (failure.kind) {
    case FailureKind::download:
        return words("Couldn't download it. Your current version still works.",
                     "تعذّر تنزيله. نسختك الحالية ما زالت تعمل.");
    case FailureKind::mismatch:
        return words("The download didn't match. Nothing was changed.", "التنزيل غير مطابق. لم يتغيّر شيء.");
    case FailureKind::replace:
        // The one kind that uses `detail`; for the others the kind alone decides the sentence.
        return L::format("Couldn't replace the app: {reason}", "تعذّر استبدال التطبيق: {reason}",
                         {{"reason", L::word(failure.detail)}});
    case FailureKind::notSigned:
        return words("The update isn't signed by Ostrel, so it wasn't installed.",
                     "التحديث غير موقَّع من Ostrel، لذلك لم يُثبَّت.");
    case FailureKind::notNewer:
        return words("The update isn't newer than the version you have, so it wasn't installed.",
                     "التحديث ليس أحدث من النسخة التي لديك، لذلك لم يُثبَّت.");
    }
    // Reached only with a value outside the enumeration, since each kind returns above.
    return {};
}

std::optional<Failure> unsafeEntry(std::string_view zip) {
    // An archive that does not read as a zip holds no app to trust.
    Failure unreadable{FailureKind::notSigned, {}};
    auto end = endOfDirectory(zip);
    if (!end) return unreadable;
    // The end record gives the entry count at offset 10, the directory's size at 12 and its start
    // at 16.
    std::size_t count = read16(zip, *end + 10);
    std::size_t size = read32(zip, *end + 12);
    std::size_t at = read32(zip, *end + 16);
    // The start is checked first, so the subtraction cannot go below zero, and the directory must
    // lie wholly before its end record.
    if (at > *end || size > *end - at) return unreadable;
    for (std::size_t seen = 0; seen < count; ++seen) {
        // Needed on each round, because the lengths added at the bottom come from the archive and
        // may have moved `at` past the end.
        if (at + kCentralSize > *end || read32(zip, at) != kCentralHeader) return unreadable;
        // The upper byte of the "made by" field is the host system: 0x031e gives 3, Unix, whose
        // attributes carry a file mode.
        unsigned host = read16(zip, at + 4) >> 8;
        std::size_t nameSize = read16(zip, at + 28);
        std::size_t extraSize = read16(zip, at + 30);
        std::size_t commentSize = read16(zip, at + 32);
        std::uint32_t attributes = read32(zip, at + 38);
        if (at + kCentralSize + nameSize > *end) return unreadable;
        std::string name(zip.substr(at + kCentralSize, nameSize));
        if (!nameStaysInside(name)) {
            return replaceFailure(L::format("the update names a place outside its folder: {name}",
                                            "يذكر التحديث مكانًا خارج مجلده: {name}", {{"name", L::name(name)}}));
        }
        if (!isPlainEntry(host, attributes)) {
            return replaceFailure(L::format("the update holds a link or special file: {name}",
                                            "يحوي التحديث رابطًا أو ملفًا خاصًا: {name}", {{"name", L::name(name)}}));
        }
        // The three variable parts follow the fixed one: a name of 8 bytes, an extra field of 24
        // and no comment put the next header 46 + 8 + 24 = 78 bytes on.
        at += kCentralSize + nameSize + extraSize + commentSize;
    }
    return std::nullopt;
}

// Drops the last two components, so the path must be the program's real one. Given a link such as
// /usr/local/bin/ostrel-zoru it would yield /usr/local, which notOwnFolder refuses.
std::string installFolderOf(const std::string& executable) {
    return platform::files::parent(platform::files::parent(executable));
}

std::optional<std::string> notOwnFolder(const std::string& folder, const std::string& program,
                                        const platform::Environment& places) {
    // A link would be exchanged, not the folder it names.
    if (!platform::files::isDirectory(folder)) return sharedFolderReason();
    // Both sides are resolved before they are compared, so a link somewhere in either path cannot
    // hide that they are the same place.
    std::string real = platform::files::resolved(folder);
    for (const auto& place : keptOutPlaces(places)) {
        if (isOrHolds(real, platform::files::resolved(place))) return sharedFolderReason();
    }
    if (!platform::files::isRegularFile(folder + "/bin/" + program)) return sharedFolderReason();
    auto manifest = platform::files::readFile(platform::files::join(folder, manifestName));
    if (!manifest) {
        return words("its folder has no list of what the install put there", "لا يحوي مجلده قائمة بما ثبّته التثبيت");
    }
    auto listed = manifestEntries(*manifest);
    bool onlyListed = true;
    // Skips the folder and one slash, so `folder` must not end in a slash: with /opt/app the
    // prefix is 9, and /opt/app/bin/x becomes "bin/x".
    std::size_t prefix = folder.size() + 1;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& entry) {
        std::string relative = entry.path.substr(prefix);
        bool plain = S_ISREG(entry.info.st_mode) || S_ISDIR(entry.info.st_mode);
        // Folders need lines of their own, "bin" as well as "bin/x"; the manifest itself needs
        // none. The check goes one way: a listed file that is absent does not matter, while one
        // unlisted entry, perhaps the user's own file, refuses the whole folder because the
        // exchange would carry it away.
        if (relative != manifestName && (!plain || !listed.count(relative))) {
            onlyListed = false;
            return platform::files::WalkAction::stop;
        }
        return platform::files::WalkAction::proceed;
    });
    if (!onlyListed) return sharedFolderReason();
    return std::nullopt;
}

std::optional<std::string> cannotReplace(const Installation& where) {
    // Comes first so that a folder that is not the app's own gets that reason, whatever its
    // permissions are.
    if (auto reason = notOwnFolder(where.installFolder, where.program, where.places)) return reason;
    // The exchange writes the folder's parent and, moving it to another
    // parent, the folder itself.
    for (const auto& path : {platform::files::parent(where.installFolder), where.installFolder}) {
        if (::access(path.c_str(), W_OK) != 0) {
            return L::format("you can't change its folder ({reason})", "لا يمكنك تغيير مجلده ({reason})",
                             {{"reason", L::word(L::systemError(errno))}});
        }
    }
    return std::nullopt;
}

std::string previousFolderOf(const std::string& folder) { return folder + ".previous"; }

// Deletes by name alone, so `folder` must already have passed notOwnFolder. installFrom calls it
// before replaceFolder makes its own copy, which carries the same kind of name.
void sweepLeftovers(const std::string& folder) {
    std::string parent = platform::files::parent(folder);
    std::string start = platform::files::lastComponent(folder) + std::string(kLeftoverMark);
    for (const auto& name : platform::files::names(parent)) {
        // Exactly mkdtemp's names: six characters after the mark.
        if (name.size() != start.size() + 6 || name.rfind(start, 0) != 0) continue;
        std::string path = platform::files::join(parent, name);
        if (platform::files::isDirectory(path)) (void)platform::files::removeTree(path);
    }
}

std::optional<BuildVersion> decodeVersionFile(std::string_view text) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so fails the next test.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto version = json.find("version");
    auto build = json.find("build");
    if (version == json.end() || !version->is_string() || version->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    // A file without a build counts as build "0", the same default the running installation has.
    BuildVersion out{version->get<std::string>(), "0"};
    if (build != json.end()) {
        // A whole number such as 57 becomes "57". Negative numbers, fractions and null make the
        // whole file invalid instead of falling back to "0".
        if (build->is_number_unsigned()) {
            out.build = build->dump();
        } else if (build->is_string()) {
            out.build = build->get<std::string>();
        } else {
            return std::nullopt;
        }
    }
    return out;
}

namespace {

// A file mapped for reading, for the zip's central directory: the pages
// come from the file as they are read, never a copy of it all in memory.
class MappedFile {
public:
    // Any failure leaves the object empty rather than reporting it; unsafeEntry then finds no end
    // record and refuses the archive as notSigned.
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat info {};
        // An empty file is left out because mmap refuses a length of zero.
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            // The mapping outlives the descriptor, which can therefore be closed right after.
            void* at = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = at;
                size_ = std::size_t(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) ::munmap(data_, size_);
    }
    // A copy would unmap the same pages a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // The view points into the mapping and must not be used after this object is gone.
    std::string_view bytes() const { return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view(); }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// The SHA-256 digest of the file, read in blocks; nothing when it cannot be read.
std::optional<platform::Sha256::Digest> digestOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    platform::Sha256 digest;
    std::vector<char> block(1 << 20);
    while (true) {
        const ssize_t read = ::read(fd, block.data(), block.size());
        // A signal can interrupt a read before any data arrives; that is no error, and the read is
        // tried again.
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (read == 0) break;
        digest.update(block.data(), std::size_t(read));
    }
    ::close(fd);
    return digest.finish();
}

// High half first: the byte 0xaf becomes "af". The letters are lower case, so the feed's text has
// to pass through lowered before the two are compared.
std::string hexOf(const platform::Sha256::Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Changes A to Z only, so the result does not depend on the locale.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Proves the archive at `archivePath` (its digest the feed's, signed by
// the maker, every entry plain) and puts its app in place; `staging` is the
// private folder the archive lies in.
std::optional<Failure> installFrom(const Feed& feed, const std::string& archivePath, const std::string& staging,
                                   const Installation& where) {
    auto digest = digestOf(archivePath);
    if (!digest) return replaceFailure(L::systemError(errno));
    // The digest comes before the signature so that a damaged download is reported as a mismatch,
    // not as an unsigned update.
    if (hexOf(*digest) != lowered(feed.sha256)) return Failure{FailureKind::mismatch, {}};
    const std::string_view digestBytes(reinterpret_cast<const char*>(digest->data()), digest->size());
    // A feed without a signature ends here with the same answer as one whose signature does not
    // fit.
    if (!feed.signature || !isSignedDigest(digestBytes, *feed.signature, where.makerKey)) {
        return Failure{FailureKind::notSigned, {}};
    }
    {
        // The block ends the mapping before unzip is started on the file.
        const MappedFile mapped(archivePath);
        if (auto unsafe = unsafeEntry(mapped.bytes())) return unsafe;
    }
    if (auto reason = cannotReplace(where)) return replaceFailure(*reason);
    sweepLeftovers(where.installFolder);
    std::string unpacked = staging + "/app";
    if (::mkdir(unpacked.c_str(), 0700) != 0) return replaceFailure(L::systemError(errno));
    if (auto failed = unpack(archivePath, unpacked, *where.runner)) return failed;
    // Looks at what is really on the disk, before anything inside the tree is read or copied.
    if (!holdsOnlyPlainEntries(unpacked)) {
        return replaceFailure(words("the update holds a link or special file", "يحوي التحديث رابطًا أو ملفًا خاصًا"));
    }
    auto replacement = newInstallFolder(unpacked, where.program);
    if (!replacement) return Failure{FailureKind::notSigned, {}};
    // The feed's version is not signed; the archive's own version file is,
    // so an old build offered under a new number is refused here.
    auto built = platform::files::readFile(platform::files::join(*replacement, versionFileName));
    auto version = built ? decodeVersionFile(*built) : std::nullopt;
    // A missing or unreadable version file is refused like an old one. The same version and build
    // is refused too: with 1.5 build 40 running, 1.5 build 41 passes and build 40 does not.
    if (!version || !isNewer(version->version, version->build, where.version, where.build)) {
        return Failure{FailureKind::notNewer, {}};
    }
    // An install without its list would be refused by notOwnFolder at the next update, so it could
    // never be replaced again.
    if (!platform::files::isRegularFile(platform::files::join(*replacement, manifestName))) {
        return replaceFailure(words("the update has no list of its files", "لا يحوي التحديث قائمة بملفاته"));
    }
    return replaceFolder(where.installFolder, *replacement, where.places.dataHome);
}

}  // namespace

platform::Status download(const Feed& feed, const std::string& path, std::stop_token stop, std::uint64_t limit) {
    // Built once, since nearly every failure below gives the same sentence.
    auto refused = platform::fail(failureText({FailureKind::download, {}}));
    if (!feed.url) return refused;
    const std::string& url = *feed.url;
    if (url.rfind("https://", 0) != 0 && !isLocal(url)) return refused;
    // O_EXCL makes the open fail when something already has this name, a link included, and 0600
    // keeps the file to this user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return refused;
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed by hand.
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        return refused;
    }
    platform::http::Request request;
    request.url = url;
    request.idle = std::chrono::seconds(600);
    request.downloadTo = file;
    request.downloadLimit = limit;
    request.stop = stop;
    auto answer = platform::http::perform(request);
    // fflush has to come first: it passes the stream's buffer to the system, and fsync can write
    // out only what the system already has. Both this and the close run whatever the answer was,
    // so the file is closed on each path below.
    const bool written = std::fflush(file) == 0 && ::fsync(fd) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (auto* none = std::get_if<platform::http::NoAnswer>(&answer)) {
        // A stop the caller asked for has its own error, so it can be told from a failed download.
        return none->stopped ? platform::Error(platform::stoppedError()) : refused;
    }
    // A full disk may show only at the flush or the close, so status 200 alone does not make a
    // success.
    if (std::get<platform::http::Response>(answer).status != 200 || !written || !closed) return refused;
    return {};
}

std::optional<Failure> install(const Feed& feed, std::string_view archive, const Installation& where) {
    auto folder = platform::files::makeTempFolder("ostrel-update-");
    if (!folder) return replaceFailure(folder.error().message);
    // Takes charge of the folder as soon as it exists, so each return below removes it.
    Staging staging{*folder};
    std::string archivePath = staging.path + "/update.zip";
    if (auto written = platform::files::writeAtomically(archivePath, archive, 0600); !written) {
        return replaceFailure(written.error().message);
    }
    return installFrom(feed, archivePath, staging.path, where);
}

std::optional<Failure> downloadAndInstall(const Feed& feed, const Installation& where, std::stop_token stop) {
    // Streamed into the private folder it is proved and unpacked in: an
    // archive is never held whole in memory.
    auto folder = platform::files::makeTempFolder("ostrel-update-");
    if (!folder) return replaceFailure(folder.error().message);
    Staging staging{*folder};
    const std::string archivePath = staging.path + "/update.zip";
    // A stopped download is reported as a download failure as well. The token is not looked at
    // after this, so an installation that has begun runs to its end.
    if (!download(feed, archivePath, stop)) return Failure{FailureKind::download, {}};
    return installFrom(feed, archivePath, staging.path, where);
}

int relaunch(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // execv takes pointers to non-const characters but does not change them. They point into the
    // caller's strings, which must stay alive and unchanged until the call.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    return errno;
}

}  // namespace update
