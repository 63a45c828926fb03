/*
 * Zips a project folder, unpacks the zip to compare it with the source, saves a copy in the
 * destination and, if asked, moves the original to the Trash. One walk fills a Contents, and the
 * same lists then feed zip's name list, the comparison and the figures of the outcome. Steps run
 * in a fixed order and a failure ends the run, so the original is moved only after the saved copy
 * has the same hash as the checked zip. Zipping and unpacking happen in a temporary folder that
 * its owner object removes. A stop travels up as an error until archive turns it into an outcome.
 */
#include "cleanup/Archiver.h"

#include "cleanup/detail/Text.h"
#include "language/L.h"
#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/Bytes.h"
#include "projects/SizeCache.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;

namespace Archiver {
namespace {

constexpr std::size_t pieceSize = 1 << 20;  // 1 MiB: memory stays flat for any file size

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Progress may be empty; testing it here lets the steps of the run report without asking first.
void report(const Progress& progress, const std::string& text, double fraction) {
    if (progress) progress(text, fraction);
}

// ---- secrets ----

// The text after the last "." of a name that has a stem: ".pem" alone has no
// extension, "x.pem" has "pem".
std::string_view pathExtension(std::string_view name) {
    // Only the last part counts: "a.tar.gz" gives "gz". A name that ends in its dot gives an empty
    // extension, which isSecretExtension answers with false.
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// The lookup is exact, so the name must already be in lower case. isSecret has to ask this first,
// because each of these names also begins with ".env." and would count as a secret.
bool isAllowedEnvFile(std::string_view name) {
    static const std::set<std::string, std::less<>> allowed = {
        ".env.example", ".env.sample", ".env.template", ".env.dist", ".env.defaults"};
    return allowed.count(name) != 0;
}

bool isSecretName(std::string_view name) {
    static const std::set<std::string, std::less<>> names = {
        ".npmrc", ".pypirc", ".netrc", ".htpasswd", "credentials.json", "service-account.json",
        "secrets.json", "secrets.yml", "secrets.yaml", "id_rsa", "id_ed25519", "id_ecdsa", "id_dsa"};
    return names.count(name) != 0;
}

bool isSecretExtension(std::string_view extension) {
    static const std::set<std::string, std::less<>> extensions = {
        "pem", "key", "p12", "pfx", "keystore", "jks", "mobileprovision", "p8"};
    return !extension.empty() && extensions.count(extension) != 0;
}

// ---- listing ----

// The names beside a folder, read once per parent during one walk.
class SiblingNames {
public:
    // Only the last parent is remembered, so neighbours visited one after another share one
    // reading. The reference leads to the one set kept here: a later call for a folder with
    // another parent replaces its content, so it should be used before asking again.
    const std::set<std::string>& of(const std::string& folder) {
        std::string parent = files::parent(folder);
        if (parent != parent_) {
            parent_ = parent;
            names_ = cleanup::detail::names(parent);
        }
        return names_;
    }

private:
    std::string parent_;
    std::set<std::string> names_;
};

// Only the .git at the top of the project counts: ".git" and ".git/config" match, while "sub/.git"
// and ".gitignore" don't.
bool isGitPath(std::string_view relative) { return relative == ".git" || startsWith(relative, ".git/"); }

// Files, links and folders that stay in: returns whether to descend.
bool listFolder(const std::string& path, const std::string& relative, SiblingNames& siblings,
                Contents& out) {
    // A worktree is left out whole. Its size comes from the cache and isn't measured here, so one
    // that isn't cached adds 0 to the clutter figure.
    if (Clutter::isWorktree(path)) {
        out.clutterSize += SizeCache::cached(path).value_or(0);
        return false;
    }
    // This must stay ahead of the clutter test: a folder inside .git, such as one named after a
    // branch, is part of the repository and is kept whatever its name suggests.
    if (isGitPath(relative)) {
        out.folders.push_back(relative);
        return true;
    }
    // The names beside the folder are part of the judgement, not just its own name. False makes
    // the walk skip everything below, so the measured size is added once for the whole tree.
    if (Clutter::kindOf(path, siblings.of(path))) {
        out.clutterSize += Bytes::size(path);
        return false;
    }
    out.folders.push_back(relative);
    return true;
}

// A secret is noted in out.secrets in either case and joins out.files only when secrets are
// included, so it can stand in both lists. Files below .git skip the secret test, since leaving
// one out could break the repository. A .DS_Store goes into no list.
void listFile(const std::string& relative, bool includeSecrets, Contents& out) {
    const std::string name = files::lastComponent(relative);
    if (name == ".DS_Store") return;
    if (!startsWith(relative, ".git/") && isSecret(name)) {
        out.secrets.push_back(relative);
        if (includeSecrets) out.files.push_back(relative);
        return;
    }
    out.files.push_back(relative);
}

// ---- verify ----

std::optional<std::string> linkText(const std::string& path) {
    // readlink cuts a long text short without an error and adds no closing zero. A result that
    // fills the buffer may therefore be cut, so only a shorter one is accepted; otherwise the
    // buffer grows from 4096 to 8192 and so on, and the link is read again.
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

// A file that can't be hashed counts as different on either side, so a file missing from the copy
// shows up as a mismatch. The copy isn't read when the source already failed.
bool sameFile(const std::string& source, const std::string& copy) {
    auto a = sha256(source);
    if (!a) return false;
    auto b = sha256(copy);
    return b && *a == *b;
}

// Compares the texts of the links and not what they point to, so a link whose target doesn't exist
// still matches if its text came back unchanged.
bool sameLink(const std::string& source, const std::string& copy) {
    auto a = linkText(source);
    auto b = linkText(copy);
    return a && b && *a == *b;
}

// ---- the run ----

// Removes the work folder however the run ends; a failure to remove is ignored.
class WorkFolder {
public:
    // Takes over a folder that already exists. It must be one this run made, because the
    // destructor removes the whole tree.
    explicit WorkFolder(std::string path) : path_(std::move(path)) {}
    ~WorkFolder() { (void)files::removeTree(path_); }
    // With a copy, two objects would own one path, and the first to go would remove the folder
    // while the other still needs it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A fresh folder "OstrelZoru-<UUID>" in the temporary folder, readable only by us.
platform::Result<std::string> makeWorkFolder() {
    const std::string temp = platform::places::tempDir();
    // mkdir below makes a single level, so the temporary folder itself has to be there first.
    if (auto made = files::makeFolders(temp); !made) return made.error();
    std::string path = files::join(temp, "OstrelZoru-" + platform::newUUID());
    // mkdir fails on a name that exists, so success means the folder is new and belongs to this
    // run, and may be removed as a tree later.
    if (::mkdir(path.c_str(), 0700) != 0) return platform::fileError(platform::FileStep::makeFolder, path, errno);
    return path;
}

// Makes one level and fails if the name is taken, so the folder that unzip fills starts out empty.
platform::Status makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) return platform::fileError(platform::FileStep::makeFolder, path, errno);
    return {};
}

// A process that was ended by a signal or ran out of time did start. Those cases are left to the
// status test that follows in runZip and runUnzip, which gives a message about the archive
// instead.
bool didNotStart(const platform::ProcessOutput& output) {
    return output.status == -1 && output.signal == 0 && !output.timedOut;
}

platform::Error couldNotStart(const std::string& program) {
    return platform::fail(
        L::format("{program} couldn't be started.", "تعذّر تشغيل {program}.", {{"program", L::name(program)}}));
}

// Leading the list with each folder makes empty folders come back, and
// without recursion nothing that was left out enters the zip.
std::string nameList(const std::string& folderName, const Contents& listing) {
    // For a folder app with the subfolder src, the file src/a.c and the link cur, the lines are
    // app, app/src, app/src/a.c and app/cur. The last one has no line break after it.
    std::string list = folderName;
    for (const auto* group : {&listing.folders, &listing.files, &listing.links})
        for (const auto& relative : *group) list += "\n" + folderName + "/" + relative;
    return list;
}

// The folder's own name leads every line of the name list, so it must not
// break a line either.
bool hasLineBreak(const std::string& folderName, const Contents& listing) {
    // zip takes one name per line from its input, so a name with a break in it would be read as
    // two other names.
    if (folderName.find_first_of("\n\r") != std::string::npos) return true;
    for (const auto* group : {&listing.files, &listing.folders, &listing.links})
        for (const auto& relative : *group)
            if (relative.find_first_of("\n\r") != std::string::npos) return true;
    return false;
}

// unzip leaves control characters out of the names it unpacks (and zip
// itself changes DEL), so such a file never comes back under its own name.
bool isControl(char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }

// The first name that holds a control character: the folder's own name, then
// the listed paths in the order the name list gives them.
std::optional<std::string> nameWithControl(const std::string& folderName, const Contents& listing) {
    // Each path is tested whole and the files come first. When a folder with a tab in its name
    // holds a file, the answer is therefore the file's path, even if the file's own name is plain.
    const auto holds = [](const std::string& name) { return std::any_of(name.begin(), name.end(), isControl); };
    if (holds(folderName)) return folderName;
    for (const auto* group : {&listing.files, &listing.folders, &listing.links})
        for (const auto& relative : *group)
            if (holds(relative)) return relative;
    return std::nullopt;
}

// The name with each control character shown by its Unicode picture (a tab
// as U+2409), so the user can see what to rename.
std::string visible(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (!isControl(c)) {
            out.push_back(c);
            continue;
        }
        // The pictures for 0x01 to 0x1F lie at U+2400 plus the code, and DEL has its own at
        // U+2421. The next three lines write the code point as three bytes of UTF-8: a tab gives
        // U+2409, which becomes E2 90 89.
        const char32_t picture = c == 0x7F ? 0x2421 : 0x2400 + static_cast<char32_t>(c);
        out += static_cast<char>(0xE0 | (picture >> 12));
        out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (picture & 0x3F));
    }
    return out;
}

// `path` is `folder` or lies below it (both spelled the same way).
bool isInside(const std::string& path, const std::string& folder) {
    // The added slash keeps /a/app2 from counting as inside /a/app. The root gets none, because a
    // path such as /a doesn't begin with "//".
    return path == folder || startsWith(path, folder == "/" ? folder : folder + "/");
}

bool destinationInsideProject(const std::string& destination, const std::string& project) {
    if (isInside(files::standardize(destination), files::standardize(project))) return true;
    // Through a link the same place has another spelling; the archive must
    // still not land in the folder that may go to the Trash.
    return isInside(cleanup::detail::resolvedPath(destination), cleanup::detail::resolvedPath(project));
}

// Holds the reasons to refuse that can be known before anything is written; nullopt means go
// ahead. Work that is only on this computer stops the run just when the original is to be trashed,
// so such a project can still be archived if it stays in place.
std::optional<platform::Error> refusal(const Project& project, const Destination& destination,
                                       const Options& options) {
    const std::string name = project.name();
    if (!files::exists(project.url))
        return changeError(
            L::format("{name} isn't there any more.", "{name} لم يعد موجودًا.", {{"name", L::name(name)}}));
    if (destinationInsideProject(destination.folder, project.url))
        return changeError(L::t("Choose a place outside the project to keep its archive.",
                                "اختر مكانًا خارج المشروع لحفظ أرشيفه."));
    if (options.trashOriginal && project.hasLocalOnlyWork())
        return changeError(L::format("{name} has work that's only on this computer, so it can't be moved to the Trash.",
                                     "في {name} عمل موجود على هذا الحاسوب فقط، لذا لا يمكن نقله إلى سلة المهملات.",
                                     {{"name", L::name(name)}}));
    return std::nullopt;
}

platform::Status runZip(const std::string& projectFolder, const Contents& listing,
                        const std::string& zipPath, platform::ProcessRunner& runner, const std::stop_token& stop) {
    const std::string folderName = files::lastComponent(projectFolder);
    auto zip = zipTool();
    if (!zip) return couldNotStart("zip");
    platform::ProcessRequest request;
    request.executable = *zip;
    // Quiet; links stored as links; no wildcards, so "*", "?" and "[" are
    // literal; no extra attributes; names from standard input.
    request.arguments = {"-q", "-y", "-nw", "-X", zipPath, "-@"};
    // The names in the list begin with the project folder's own name, so they can only be found
    // from its parent. This also puts a single folder at the top of the zip, where makeCheckedZip
    // looks for it.
    request.workingDirectory = files::parent(projectFolder);
    request.input = nameList(folderName, listing);
    request.captureError = false;
    request.stop = stop;
    auto output = runner.run(request);
    // A stop is looked at before the status, because a process ended by the stop may also show a
    // failed status and would then be reported as an error of zip.
    if (output.stopped) return platform::stoppedError();
    if (didNotStart(output)) return couldNotStart("zip");
    if (output.status != 0)
        return changeError(L::format("zip couldn't finish making the archive of {name}.",
                                     "تعذّر على zip إكمال أرشيف {name}.", {{"name", L::name(folderName)}}));
    return {};
}

platform::Status runUnzip(const std::string& folderName, const std::string& work,
                          platform::ProcessRunner& runner, const std::stop_token& stop) {
    auto unzip = unzipTool();
    if (!unzip) return couldNotStart("unzip");
    platform::ProcessRequest request;
    request.executable = *unzip;
    // The archive by its name inside the work folder: unzip reads wildcards in
    // the archive's path, and the temporary folder's own path may hold some.
    request.arguments = {"-q", "archive.zip", "-d", files::join(work, "check")};
    request.workingDirectory = work;
    request.captureError = false;
    request.stop = stop;
    auto output = runner.run(request);
    if (output.stopped) return platform::stoppedError();
    if (didNotStart(output)) return couldNotStart("unzip");
    // Any status but 0 refuses the archive, including 1, which unzip uses for mere warnings.
    if (output.status != 0)
        return changeError(L::format("The archive of {name} couldn't be unpacked, so it wasn't kept.",
                                     "تعذّر فك أرشيف {name}، فلم يُحفظ.", {{"name", L::name(folderName)}}));
    return {};
}

platform::Status checkCopy(const Contents& listing, const std::string& projectFolder,
                           const std::string& copy, const Progress& progress, const std::stop_token& stop) {
    // The comparison covers 0.5 to 0.9 of the run's progress: file 26 of 100 reports 0.5 + 0.4 *
    // 26 / 100 = 0.604. The product starts with a double, so nothing is lost to whole-number
    // division, and `of` is at least 1 because verify reports from inside its loop over the files.
    auto mismatches = verify(
        listing, projectFolder, copy,
        [&](int done, int of) {
            report(progress,
                   L::format("Checking file {done} of {of}", "جارٍ فحص الملف {done} من {of}",
                             {{"done", L::number(done)}, {"of", L::number(of)}}),
                   0.5 + 0.4 * done / of);
        },
        stop);
    // This has to come before the list is judged: a stopped verify returns early, and its empty
    // list would otherwise pass for a full match.
    if (stop.stop_requested()) return platform::stoppedError();
    if (mismatches.empty()) return {};
    const auto count = static_cast<std::int64_t>(mismatches.size());
    const std::string& first = mismatches.front();
    return changeError(
        L::format("{count} files didn't match after unpacking (such as {first}), so nothing was kept or moved.",
                  "{count} ملفات لم تتطابق بعد الفك (مثل {first})، فلم يُحفظ أو يُنقل شيء.",
                  {{"count", L::number(count)}, {"first", L::name(first)}}));
}

// Copies into a new file, never over one; a partial copy is removed, also
// when a stop is asked for between pieces.
platform::Status copyNew(const std::string& from, const std::string& to, const std::stop_token& stop) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return platform::fileError(platform::FileStep::open, from, errno);
    // O_EXCL makes the open fail if the name exists, so a file that appeared after zipName chose
    // the name isn't overwritten. It also means that the file unlinked after an error is one
    // created here.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // Kept before the close, which may set errno to something else.
        int error = errno;
        ::close(in);
        return platform::fileError(platform::FileStep::create, to, error);
    }
    std::vector<char> piece(pieceSize);
    int error = 0;
    for (;;) {
        // The stop is carried as an error number, so it leaves through the same closing and
        // removing as a failed read or write.
        if (stop.stop_requested()) {
            error = ECANCELED;
            break;
        }
        ssize_t n = ::read(in, piece.data(), piece.size());
        // An interrupted read brought nothing and is simply repeated. A result of 0 is the end of
        // the file and leaves the loop with error still 0.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        // write may take less than it was given, so it continues from done: if the first call
        // takes 1,000,000 bytes of a full piece, the next gets the remaining 48,576.
        for (ssize_t done = 0; done < n && error == 0;) {
            ssize_t w = ::write(out, piece.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) error = errno;
            else done += w;
        }
        if (error) break;
    }
    // Some write errors show only when the data is flushed or the file is closed. Both are
    // checked, since the original may go to the Trash once this copy counts as good.
    if (error == 0 && ::fsync(out) != 0) error = errno;
    // The file is closed in every case, but an error from closing doesn't replace an earlier one,
    // which is nearer to the cause.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error == 0) return {};
    ::unlink(to.c_str());
    // The number alone isn't enough, as a system call could fail with ECANCELED too; it counts as
    // a stop only if one was asked for.
    if (error == ECANCELED && stop.stop_requested()) return platform::stoppedError();
    return platform::fileError(platform::FileStep::copy, to, error);
}

platform::Result<std::string> saveCopy(const Project& project, const Destination& destination,
                                       const std::string& zipPath, const std::stop_token& stop) {
    std::string saved = zipName(project.url, destination.folder);
    if (auto copied = copyNew(zipPath, saved, stop); !copied) return copied.error();
    // Both files are read again after the copying, so the comparison covers what was written and
    // not just what was sent. A hash that can't be made counts as a mismatch.
    auto checked = sha256(zipPath);
    auto copy = sha256(saved);
    if (!checked || !copy || *checked != *copy) {
        // copyNew made this file and never writes over one, so it is this
        // run's own bad copy: an archive that failed its check is not kept.
        ::unlink(saved.c_str());
        const std::string place = files::lastComponent(destination.folder);
        return changeError(L::format("The archive saved in {place} doesn't match the one that was checked.",
                                     "الأرشيف المحفوظ في {place} لا يطابق الأرشيف الذي فُحص.",
                                     {{"place", L::name(place)}}));
    }
    return saved;
}

// Zip, unpack and compare inside the work folder; the zip's path when it passed.
platform::Result<std::string> makeCheckedZip(const Project& project, const Contents& listing,
                                             const std::string& work, const Progress& progress,
                                             platform::ProcessRunner& runner, const std::stop_token& stop) {
    const std::string folderName = files::lastComponent(project.url);
    const std::string zipPath = files::join(work, "archive.zip");
    // This count has the same name as the namespace alias. files::join still works below it,
    // because a name in front of :: is looked up among namespaces, types and templates and not
    // among variables.
    const auto files = static_cast<std::int64_t>(listing.files.size());
    report(progress,
           L::t("Zipping " + std::to_string(files) + " files",
                "جارٍ ضغط " + L::count(files, "file", "files", "ملف واحد", "ملفين", "ملفات", "ملفًا")),
           0.1);
    if (auto zipped = runZip(project.url, listing, zipPath, runner, stop); !zipped) return zipped.error();
    if (stop.stop_requested()) return platform::stoppedError();

    report(progress, L::t("Unpacking to check every file", "جارٍ الفك لفحص كل ملف"), 0.45);
    // runUnzip builds this same path from the work folder, so the two must change together. The
    // unpacked project is one level deeper, under its own folder name.
    const std::string check = files::join(work, "check");
    if (auto made = makeFolder(check); !made) return made.error();
    if (auto unpacked = runUnzip(folderName, work, runner, stop); !unpacked) return unpacked.error();
    if (stop.stop_requested()) return platform::stoppedError();
    if (auto same = checkCopy(listing, project.url, files::join(check, folderName), progress, stop); !same)
        return same.error();
    return zipPath;
}

Outcome resultOf(const std::string& saved, const Contents& listing, const Options& options) {
    Outcome result;
    result.zip = saved;
    result.fileCount = static_cast<int>(listing.files.size());
    // Links are compared as well as files, so 120 files and 3 links give a fileCount of 120 and a
    // checkedCount of 123. Folders are only looked for and are in neither figure.
    result.checkedCount = static_cast<int>(listing.files.size() + listing.links.size());
    result.zipSize = Bytes::size(saved);
    result.leftOutClutter = listing.clutterSize;
    // The listing names the secrets even when they went into the zip, so they are passed on as
    // left out only when they really were.
    if (!options.includeSecrets) result.leftOutSecrets = listing.secrets;
    return result;
}

}  // namespace

// Expects a bare name, not a path, and ignores case. ".env.example" is let through first,
// ".env.local" is caught by its beginning, "prod.env" by its end, "id_rsa" by its whole name and
// "server.PEM" by its extension.
bool isSecret(std::string_view name) {
    const std::string lower = cleanup::detail::lowered(name);
    if (isAllowedEnvFile(lower)) return false;
    if (lower == ".env" || startsWith(lower, ".env.") || endsWith(lower, ".env")) return true;
    if (isSecretName(lower)) return true;
    return isSecretExtension(pathExtension(lower));
}

Contents contents(const std::string& folder, bool includeSecrets) {
    Contents out;
    const std::string root = files::standardize(folder);
    // The root may itself be a link to a folder, so the test follows it, while the paths below
    // keep the root's own spelling. Anything that isn't a folder gives an empty listing.
    if (!files::isDirectory(files::resolved(root))) return out;
    SiblingNames siblings;
    files::walk(root, [&](const files::WalkEntry& entry) {
        // Cuts off the root and the slash after it: below /p/app, /p/app/src/a.c becomes src/a.c.
        // The root "/" already ends in its slash, so no further character is cut. Both paths are
        // standardized, or the lengths might not fit.
        const std::string relative = files::standardize(entry.path).substr(root.size() + (root == "/" ? 0 : 1));
        const mode_t mode = entry.info.st_mode;
        // Sockets, pipes and devices match none of these branches and so enter no list.
        if (S_ISLNK(mode)) {
            out.links.push_back(relative);
        } else if (S_ISDIR(mode)) {
            if (!listFolder(entry.path, relative, siblings, out)) return files::WalkAction::skipChildren;
        } else if (S_ISREG(mode)) {
            listFile(relative, includeSecrets, out);
        }
        return files::WalkAction::proceed;
    });
    return out;
}

// Answers from a walk of its own, without a listing, and ends at the first name that holds a
// control character. The result is a path relative to the folder, or the folder's own name,
// already made visible for showing to the user.
std::optional<std::string> nameZipCannotKeep(const std::string& folder) {
    const auto holds = [](const std::string& name) { return std::any_of(name.begin(), name.end(), isControl); };
    const std::string root = files::standardize(folder);
    if (holds(files::lastComponent(root))) return visible(files::lastComponent(root));
    std::optional<std::string> found;
    files::walk(root, [&](const files::WalkEntry& entry) {
        const std::string name = files::lastComponent(entry.path);
        if (!holds(name)) return files::WalkAction::proceed;
        found = visible(files::standardize(entry.path).substr(root.size() + (root == "/" ? 0 : 1)));
        return files::WalkAction::stop;
    });
    return found;
}

std::string zipName(const std::string& projectFolder, const std::string& destinationFolder,
                    platform::TimePoint date) {
    std::time_t seconds = platform::Clock::to_time_t(date);
    std::tm local{};
    // localtime_r, unlike localtime, isn't bound to load the time zone settings, so they are
    // loaded first; the day in the name is the local one.
    tzset();
    localtime_r(&seconds, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return Journal::freeName(files::lastComponent(projectFolder) + " " + day + ".zip", destinationFolder);
}

std::optional<std::string> sha256(const std::string& file) { return platform::sha256FileHex(file, pieceSize); }

// Returns the relative paths that differ: files by hash, then links by text, then folders that
// aren't there. After a stop the list is incomplete, so a caller must check the token before
// taking an empty one as a match.
std::vector<std::string> verify(const Contents& contents, const std::string& source, const std::string& copy,
                                const std::function<void(int, int)>& progress, const std::stop_token& stop) {
    std::vector<std::string> mismatches;
    const std::size_t n = contents.files.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (stop.stop_requested()) return mismatches;
        const std::string& relative = contents.files[i];
        if (!sameFile(files::join(source, relative), files::join(copy, relative))) mismatches.push_back(relative);
        // Reports the first file, every 25th after it and the last: with 60 files the calls are
        // for 1, 26, 51 and 60. Without files it is never called.
        if (progress && (i % 25 == 0 || i + 1 == n)) progress(static_cast<int>(i + 1), static_cast<int>(n));
    }
    for (const auto& relative : contents.links)
        if (!sameLink(files::join(source, relative), files::join(copy, relative))) mismatches.push_back(relative);
    for (const auto& relative : contents.folders)
        if (!files::exists(files::join(copy, relative))) mismatches.push_back(relative);
    return mismatches;
}

std::optional<std::string> zipTool() { return platform::findExecutable("zip", "/usr/bin/zip"); }
std::optional<std::string> unzipTool() { return platform::findExecutable("unzip", "/usr/bin/unzip"); }

namespace {

// The whole run; a stop noticed anywhere comes back as platform::stoppedError(), after
// whatever it had begun in the destination was removed.
platform::Result<Outcome> archiveUnlessStopped(const Project& project, const Destination& destination,
                                              const Options& options, const Progress& progress,
                                              platform::ProcessRunner& runner) {
    const std::stop_token& stop = options.stop;
    if (stop.stop_requested()) return platform::stoppedError();
    const std::string folderName = files::lastComponent(project.url);
    if (auto refused = refusal(project, destination, options)) return *refused;
    // Comes after the refusals, so a refused run never gets as far as preparing the destination.
    if (auto prepared = destination.prepare(); !prepared) return prepared.error();

    if (stop.stop_requested()) return platform::stoppedError();
    report(progress, L::t("Listing files", "جارٍ سرد الملفات"), 0.02);
    const Contents listing = contents(project.url, options.includeSecrets);
    // Asked before the test for control characters, which would match a line break too, so that a
    // line break gets its own message.
    if (hasLineBreak(folderName, listing))
        return changeError(L::format("A file name in {name} has a line break in it, which zip can't take.",
                                     "في {name} اسم ملف يحتوي على فاصل سطر، ولا يقبله zip.",
                                     {{"name", L::name(folderName)}}));
    if (const auto name = nameWithControl(folderName, listing))
        return changeError(L::format("{file} in {name} has a control character in its name, which zip can't keep.",
                                     "اسم {file} في {name} يحتوي على محرف تحكم، ولا يحتفظ به zip.",
                                     {{"file", L::name(visible(*name))}, {"name", L::name(folderName)}}));

    if (stop.stop_requested()) return platform::stoppedError();
    auto workPath = makeWorkFolder();
    if (!workPath) return workPath.error();
    // Lives until this function returns, so the zip is still there for saveCopy, and each return
    // from here on removes the folder.
    WorkFolder work(*workPath);
    auto zipPath = makeCheckedZip(project, listing, work.path(), progress, runner, stop);
    if (!zipPath) return zipPath.error();

    report(progress, L::t("Saving the archive", "جارٍ حفظ الأرشيف"), 0.92);
    auto saved = saveCopy(project, destination, *zipPath, stop);
    if (!saved) return saved.error();
    // The last point a stop is taken: past it the original goes to the Trash.
    if (stop.stop_requested()) {
        ::unlink(saved->c_str());
        return platform::stoppedError();
    }
    Outcome result = resultOf(*saved, listing, options);

    if (options.trashOriginal) {
        report(progress, L::t("Moving the original to the Trash", "جارٍ نقل الأصل إلى سلة المهملات"), 0.97);
        // If this fails, its error is returned and the saved archive stays in the destination.
        auto batch = Journal::trash(*options.trashOriginal, {{project.url, project.size}}, "Archived " + folderName);
        if (!batch) return batch.error();
        result.trashed = *batch;
    }
    report(progress, L::t("Done", "تم"), 1.0);
    return result;
}

}  // namespace

platform::Result<Outcome> archive(const Project& project, const Destination& destination,
                                 platform::ProcessRunner& runner, const Options& options, const Progress& progress) {
    auto made = archiveUnlessStopped(project, destination, options, progress, runner);
    // To the caller a stop is a result and not an error. The other fields then keep their
    // defaults, so `stopped` has to be looked at before the zip's path is used.
    if (made.wasStopped()) return Outcome{.stopped = true};
    return made;
}

}  // namespace Archiver
