#include "cleanup/Cleaner.h"

#include "cleanup/detail/Text.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "projects/GitCheck.h"
#include "projects/ToolCaches.h"

#include <algorithm>
#include <map>

namespace files = platform::files;

namespace Cleaner {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// `path` is `folder` or lies inside it; both already resolved.
bool within(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return startsWith(path, prefix);
}

bool isSystemFile(std::string_view path) {
    return startsWith(path, "/System/") || startsWith(path, "/usr/") || startsWith(path, "/bin/");
}

bool anyWithin(const std::vector<std::string>& resolvedBusy, const std::string& folder) {
    const std::string p = cleanup_detail::resolvedPath(folder);
    return std::any_of(resolvedBusy.begin(), resolvedBusy.end(),
                       [&](const std::string& b) { return within(b, p); });
}

std::vector<std::string> resolvedAll(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& p : paths) out.push_back(cleanup_detail::resolvedPath(p));
    return out;
}

bool cleanWorktree(const std::string& folder) {
    if (!Clutter::isWorktree(folder)) return false;
    auto status = GitCheck::run({"status", "--porcelain"}, folder);
    return status.ok() && status.lines().empty();
}

std::string worktreeReason(const std::string& folder) {
    auto head = GitCheck::run({"rev-parse", "--abbrev-ref", "HEAD"}, folder).lines();
    std::string branch = head.empty() ? "" : head.front();
    bool onRemote = !GitCheck::run({"branch", "-r", "--contains", "HEAD"}, folder).lines().empty();
    bool known = !branch.empty() && branch != "HEAD";
    if (known && onRemote)
        return L::t("Saved on GitHub, branch " + branch + " checked",
                    "محفوظ على GitHub، تم التحقق من الفرع " + branch);
    if (known)
        return L::t("Saved in the project's history, branch " + branch + " checked",
                    "محفوظ في سجل المشروع، تم التحقق من الفرع " + branch);
    if (onRemote) return L::t("Saved on GitHub, checked", "محفوظ على GitHub، تم التحقق");
    return L::t("Saved in the project's history, checked", "محفوظ في سجل المشروع، تم التحقق");
}

}  // namespace

const std::set<std::string>& systemHelpers() {
    static const std::set<std::string> helpers = {
        "NotificationCenter", "usernoted", "mds", "mds_stores", "mdworker",
        "mdworker_shared", "Finder", "QuickLookUIService", "quicklookd", "fseventsd",
        "lsd", "iconservicesagent", "Dock", "backupd", "bird"};
    return helpers;
}

bool stillClutter(const Clutter& item) {
    // A link is never its target here: a folder replaced by a link fails.
    if (files::kindOf(item.url) != files::Kind::directory) return false;
    switch (item.kind) {
    case Clutter::Kind::derivedData:
        return files::lastComponent(item.url) == "DerivedData";
    case Clutter::Kind::toolCache:
        return ToolCaches::isCache(item.url);
    case Clutter::Kind::worktree:
        return cleanWorktree(item.url);
    default: {
        auto siblings = cleanup_detail::names(files::parent(files::standardize(item.url)));
        return Clutter::kindOf(item.url, siblings) == item.kind;
    }
    }
}

std::vector<Usage> parseLsof(std::string_view output) {
    const std::string text = platform::text::repairUTF8(output);
    std::vector<Usage> rows;
    std::string program;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (startsWith(line, "c")) {
            program = std::string(line.substr(1));
        } else if (startsWith(line, "n/")) {
            std::string_view path = line.substr(1);
            if (isSystemFile(path) || systemHelpers().count(program) != 0) continue;
            rows.push_back({std::string(path), program});
        }
    }
    return rows;
}

std::vector<Usage> usage(platform::ProcessRunner& runner) {
    auto lsof = platform::findExecutable("lsof", "/usr/bin/lsof");
    if (!lsof) return {};
    platform::ProcessRequest request;
    request.executable = *lsof;
    request.arguments = {"-w", "-Fcn"};
    request.captureError = false;
    request.timeout = lsofTimeout;
    auto out = runner.run(request);
    // lsof exits 1 whenever some file could not be read; only a run that did not
    // start or did not finish gives nothing.
    if (out.timedOut || (out.status < 0 && out.output.empty())) return {};
    return parseLsof(out.output);
}

std::vector<std::string> inUse(platform::ProcessRunner& runner) {
    std::vector<std::string> paths;
    for (auto& row : usage(runner)) paths.push_back(std::move(row.path));
    return paths;
}

bool isInUse(const std::string& folder, const std::vector<std::string>& busy) {
    return anyWithin(resolvedAll(busy), folder);
}

std::optional<std::string> usedBy(const std::string& folder, const std::vector<Usage>& usage) {
    const std::string p = cleanup_detail::resolvedPath(folder);
    std::map<std::string, int> counts;
    std::optional<std::string> best;
    int bestCount = 0;
    for (const auto& row : usage) {
        if (!within(cleanup_detail::resolvedPath(row.path), p)) continue;
        int count = ++counts[row.program];
        if (count > bestCount) {
            bestCount = count;
            best = row.program;
        }
    }
    return best;
}

std::string reason(const Clutter& item) {
    switch (item.kind) {
    case Clutter::Kind::derivedData:
        return L::t("Xcode makes it again on the next build", "يعيد Xcode إنشاءه في البناء التالي");
    case Clutter::Kind::toolCache:
        return L::t("Downloads again when a project needs it", "يُنزَّل مجددًا عندما يحتاجه مشروع");
    case Clutter::Kind::worktree:
        return worktreeReason(item.url);
    default:
        if (item.rebuild.empty()) return item.note;
        return L::t("Comes back with " + item.rebuild, "يعود بالأمر " + item.rebuild);
    }
}

platform::Result<TrashBatch> freeUp(const std::vector<Clutter>& items, const std::string& title,
                                    const std::optional<std::vector<std::string>>& busy) {
    const std::vector<std::string> open = resolvedAll(busy ? *busy : inUse());
    std::vector<Journal::Item> moving;
    for (const auto& item : items) {
        if (!stillClutter(item) || anyWithin(open, item.url)) continue;
        moving.push_back({item.url, std::max<std::int64_t>(item.size, 0)});
    }
    if (moving.empty())
        return changeError(L::t("Those folders have already gone or changed, so nothing was moved.",
                                "هذه المجلدات اختفت أو تغيّرت، فلم يُنقل شيء."));
    return Journal::trash(moving, title);
}

}  // namespace Cleaner
