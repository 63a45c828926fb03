#include "app/shell/UpdateInstall.h"

#include "language/L.h"
#include "platform/Files.h"
#include "platform/Http.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace update {

namespace {

constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr unsigned kUnixHost = 3;
constexpr std::chrono::minutes kUnzipTimeout{10};

std::uint32_t read16(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}
std::uint32_t read32(std::string_view data, std::size_t at) {
    return read16(data, at) | read16(data, at + 2) << 16;
}

std::optional<std::size_t> endOfDirectory(std::string_view zip) {
    if (zip.size() < kEndSize) return std::nullopt;
    // The record ends the file, after a comment of at most 65,535 bytes.
    std::size_t lowest = zip.size() > kEndSize + 0xFFFF ? zip.size() - kEndSize - 0xFFFF : 0;
    for (std::size_t at = zip.size() - kEndSize + 1; at-- > lowest;) {
        if (read32(zip, at) == kEndOfDirectory && at + kEndSize + read16(zip, at + 20) == zip.size()) return at;
    }
    return std::nullopt;
}

bool nameStaysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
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
    mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

std::string words(std::string_view en, std::string_view ar) { return L::t(en, ar); }

Failure replaceFailure(std::string detail) { return Failure{FailureKind::replace, std::move(detail)}; }

// Removes the staging folder however the installation ends.
struct Staging {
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
    if (!output.succeeded()) return Failure{FailureKind::notSigned, {}};
    return std::nullopt;
}

// Puts `replacement` in place of `folder` in one step: it is copied beside
// the folder first (the staging folder may be on another disk), then the
// two are exchanged, so the folder is never missing or half-written.
std::optional<Failure> replaceFolder(const std::string& folder, const std::string& replacement) {
    std::string besideTemplate = folder + ".update-XXXXXX";
    std::vector<char> buffer(besideTemplate.begin(), besideTemplate.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return replaceFailure(L::systemError(errno));
    Staging beside{buffer.data()};
    std::string incoming = beside.path + "/new";
    std::error_code error;
    std::filesystem::copy(replacement, incoming, std::filesystem::copy_options::recursive, error);
    if (error) return replaceFailure(L::systemError(error.value()));
    if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        return replaceFailure(L::systemError(errno));
    }
    return std::nullopt;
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
        return L::format("Couldn't replace the app: {reason}", "تعذّر استبدال التطبيق: {reason}",
                         {{"reason", L::word(failure.detail)}});
    case FailureKind::notSigned:
        return words("The update isn't signed by Ostrel, so it wasn't installed.",
                     "التحديث غير موقَّع من Ostrel، لذلك لم يُثبَّت.");
    }
    return {};
}

std::optional<Failure> unsafeEntry(std::string_view zip) {
    // An archive that does not read as a zip holds no app to trust.
    Failure unreadable{FailureKind::notSigned, {}};
    auto end = endOfDirectory(zip);
    if (!end) return unreadable;
    std::size_t count = read16(zip, *end + 10);
    std::size_t size = read32(zip, *end + 12);
    std::size_t at = read32(zip, *end + 16);
    if (at > *end || size > *end - at) return unreadable;
    for (std::size_t seen = 0; seen < count; ++seen) {
        if (at + kCentralSize > *end || read32(zip, at) != kCentralHeader) return unreadable;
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
        at += kCentralSize + nameSize + extraSize + commentSize;
    }
    return std::nullopt;
}

std::string installFolderOf(const std::string& executable) {
    return platform::files::parent(platform::files::parent(executable));
}

bool isOwnInstallFolder(const std::string& folder, const std::string& program) {
    if (!platform::files::isRegularFile(folder + "/bin/" + program)) return false;
    static const std::set<std::string> topLevel = {"bin", "lib", "libexec", "share"};
    for (const auto& name : platform::files::names(folder)) {
        if (!topLevel.count(name)) return false;
    }
    for (const auto& name : platform::files::names(folder + "/bin")) {
        bool family = name.rfind("ostrel-", 0) == 0 || name.rfind("git-remote-ostrel", 0) == 0;
        if (!family) return false;
    }
    return true;
}

platform::Result<std::string> download(const Feed& feed, std::stop_token stop, std::uint64_t limit) {
    auto refused = platform::fail(failureText({FailureKind::download, {}}));
    if (!feed.url) return refused;
    const std::string& url = *feed.url;
    if (url.rfind("https://", 0) != 0 && !isLocal(url)) return refused;
    platform::http::Request request;
    request.url = url;
    request.idle = std::chrono::seconds(600);
    request.downloadLimit = limit;
    request.stop = stop;
    auto answer = platform::http::perform(request);
    if (auto* none = std::get_if<platform::http::NoAnswer>(&answer)) {
        return none->stopped ? platform::Error(platform::stoppedError()) : refused;
    }
    auto& response = std::get<platform::http::Response>(answer);
    if (response.status != 200) return refused;
    return std::move(response.body);
}

std::optional<Failure> install(const Feed& feed, std::string_view archive, const Installation& where) {
    if (!matches(archive, feed.sha256)) return Failure{FailureKind::mismatch, {}};
    if (!feed.signature || !isSigned(archive, *feed.signature, where.makerKey)) {
        return Failure{FailureKind::notSigned, {}};
    }
    if (auto unsafe = unsafeEntry(archive)) return unsafe;
    if (!isOwnInstallFolder(where.installFolder, where.program)) {
        return replaceFailure(words("its folder is shared with other programs", "مجلده مشترك مع برامج أخرى"));
    }
    auto folder = platform::files::makeTempFolder("ostrel-update-");
    if (!folder) return replaceFailure(folder.error().message);
    Staging staging{*folder};
    std::string archivePath = staging.path + "/update.zip";
    if (auto written = platform::files::writeAtomically(archivePath, archive, 0600); !written) {
        return replaceFailure(written.error().message);
    }
    std::string unpacked = staging.path + "/app";
    if (::mkdir(unpacked.c_str(), 0700) != 0) return replaceFailure(L::systemError(errno));
    if (auto failed = unpack(archivePath, unpacked, *where.runner)) return failed;
    if (!holdsOnlyPlainEntries(unpacked)) {
        return replaceFailure(words("the update holds a link or special file", "يحوي التحديث رابطًا أو ملفًا خاصًا"));
    }
    auto replacement = newInstallFolder(unpacked, where.program);
    if (!replacement) return Failure{FailureKind::notSigned, {}};
    return replaceFolder(where.installFolder, *replacement);
}

std::optional<Failure> downloadAndInstall(const Feed& feed, const Installation& where, std::stop_token stop) {
    auto archive = download(feed, stop);
    if (!archive) return Failure{FailureKind::download, {}};
    return install(feed, *archive, where);
}

int relaunch(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    return errno;
}

}  // namespace update
