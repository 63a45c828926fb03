#include "vault/VaultMove.h"

#include "cleanup/Archiver.h"
#include "cleanup/Cleaner.h"
#include "language/L.h"
#include "platform/Environment.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "vault/VaultConnection.h"
#include "vault/detail/DateText.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace files = platform::files;

namespace VaultMove {

namespace {

// The work folder, removed with everything in it when the move ends; a
// failure to remove it costs only temporary space.
class WorkFolder {
public:
    static platform::Result<WorkFolder> make() {
        std::string path = files::join(platform::environment().tempDir,
                                       std::string(workFolderPrefix) + platform::newUUID());
        // Private, and never an existing folder: the temporary folder is shared.
        if (::mkdir(path.c_str(), 0700) != 0)
            return platform::fileError(platform::FileStep::makeTemporaryFolder, path, errno);
        return WorkFolder(std::move(path));
    }
    WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    WorkFolder& operator=(WorkFolder&&) = delete;
    ~WorkFolder() {
        if (!path_.empty()) (void)files::removeTree(path_);
    }
    const std::string& path() const { return path_; }

private:
    explicit WorkFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

platform::Error notPacked(const std::string& name) {
    return changeError(L::format("{name} couldn't be packed, so it stayed where it is.",
                                 "تعذّر حزم {name}، لذا بقي في مكانه.", {{"name", L::name(name)}}));
}

// One folder's steps, told as fractions of the whole move.
struct Steps {
    const Step& step;
    std::size_t index;
    std::size_t count;
    std::string name;

    void tell(const std::string& text, double within) const {
        if (step) step(text, (static_cast<double>(index) + within) / static_cast<double>(count));
    }
    void packing() const { tell(L::format("Packing {name}", "جارٍ حزم {name}", {{"name", L::name(name)}}), 0); }
    void saving(double fraction) const {
        tell(L::format("Saving {name} to Vault", "جارٍ حفظ {name} في Vault", {{"name", L::name(name)}}),
             0.8 * fraction);
    }
    void checking() const {
        tell(L::format("Checking {name} in Vault", "جارٍ التحقق من {name} في Vault", {{"name", L::name(name)}}),
             0.9);
    }
};

// Reads the stored copy back into its own check folder and compares its
// digest with the archive's. The check folder is left for the work folder's
// removal when this fails.
platform::Status prove(VaultDestination& destination, const VaultEntry& stored, const std::string& digest,
                       const std::string& checkFolder, const std::string& name, const std::stop_token& stop) {
    if (auto made = files::makeFolders(checkFolder, 0700); !made) return made.error();
    auto restored = destination.restore(stored, checkFolder, {}, stop);
    if (!restored) return restored.error();
    if (stop.stop_requested()) return platform::stoppedError();
    if (Archiver::sha256(*restored) != digest) return didNotMatch(name);
    return {};
}

// Packs, stores and proves one folder. A copy stored but not proven is taken
// out of the vault again (best effort: the error the user sees is the one
// that ended the move), so the vault never keeps a copy the move did not stand by.
platform::Status moveOne(VaultDestination& destination, const Clutter& folder, const Steps& steps,
                         const std::string& work, const std::string& date, platform::ProcessRunner& runner,
                         const std::stop_token& stop) {
    if (stop.stop_requested()) return platform::stoppedError();
    steps.packing();
    // A display name may hold a "/" (a tool cache's), never a file name.
    std::string fileName = steps.name + ".zip";
    std::replace(fileName.begin(), fileName.end(), '/', '-');
    const std::string archive = files::join(work, fileName);
    if (!zipFolder(folder.url, archive, runner, stop))
        return stop.stop_requested() ? platform::stoppedError() : notPacked(steps.name);
    const auto digest = Archiver::sha256(archive);
    if (!digest) return notPacked(steps.name);

    auto stored = destination.save(archive, steps.name + ", " + date, "",
                                   [&](double fraction) { steps.saving(fraction); }, stop);
    if (!stored) return stored.error();
    steps.checking();
    const std::string checkFolder = files::join(work, "check " + std::to_string(steps.index));
    if (auto proven = prove(destination, *stored, *digest, checkFolder, steps.name, stop); !proven) {
        (void)destination.trash(*stored);
        return proven.error();
    }
    (void)files::removeTree(archive);
    (void)files::removeTree(checkFolder);
    return {};
}

}  // namespace

platform::Error didNotMatch(const std::string& name) {
    return changeError(L::format(
        "The copy of {name} in Vault didn't match, so it was taken out again and the original stayed.",
        "لم تطابق نسخة {name} في Vault، لذا أُخرجت منها مجددًا وبقي الأصل.", {{"name", L::name(name)}}));
}

bool zipFolder(const std::string& folder, const std::string& archive, platform::ProcessRunner& runner,
               std::stop_token stop) {
    auto zip = Archiver::zipTool();
    if (!zip || !files::isDirectory(folder)) return false;
    platform::ProcessRequest request;
    request.executable = *zip;
    // From the parent, so the folder is the top entry. "./" keeps a name that
    // starts with "-" from reading as an option (zip drops it from the stored
    // names); no wildcards; links as links; no extra attributes.
    request.arguments = {"-q", "-r", "-y", "-nw", "-X", archive, "./" + files::lastComponent(folder)};
    request.workingDirectory = files::parent(folder);
    request.captureError = false;
    request.stop = std::move(stop);
    return runner.run(request).succeeded();
}

platform::Result<Outcome> move(VaultDestination* destination, const std::vector<Clutter>& folders,
                               const std::string& title, const std::vector<std::string>& busy, Trasher& mover,
                               platform::ProcessRunner& runner, const Step& step, std::stop_token stop) {
    if (!destination)
        return changeError(L::t("Ostrel Vault isn't on this computer.", "Ostrel Vault غير موجود على هذا الحاسوب."));
    auto work = WorkFolder::make();
    if (!work) return work.error();
    const std::string date = vault::detail::dateText(VaultDate::now(), VaultSavedFrom::DateStyle::mediumStyle,
                                                     vault::detail::userDateLocale());
    // unzip gives a name with a control character back under another name,
    // where it may land on a file of the same folder: such a folder is not
    // packed at all, before any folder is stored.
    for (const auto& folder : folders) {
        if (const auto name = Archiver::nameZipCannotKeep(folder.url))
            return changeError(L::format(
                "{file} in {name} has a control character in its name, which zip can't keep, so nothing was moved.",
                "اسم {file} في {name} يحتوي على محرف تحكم، ولا يحتفظ به zip، لذا لم يُنقل شيء.",
                {{"file", L::name(*name)}, {"name", L::name(folder.name())}}));
    }
    Outcome outcome;
    std::vector<Clutter> proven;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const Steps steps{step, i, folders.size(), folders[i].name()};
        if (auto moved = moveOne(*destination, folders[i], steps, work->path(), date, runner, stop); !moved)
            return moved.error();
        proven.push_back(folders[i]);
        outcome.saved.push_back(steps.name);
        outcome.bytes += std::max<std::int64_t>(folders[i].size, 0);
    }
    if (proven.empty()) return outcome;
    if (stop.stop_requested()) return platform::stoppedError();
    auto batch = Cleaner::freeUp(mover, proven, title, busy);
    if (!batch) return batch.error();
    outcome.batch = std::move(*batch);
    return outcome;
}

}  // namespace VaultMove
