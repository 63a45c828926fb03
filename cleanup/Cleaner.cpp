#include "cleanup/Cleaner.h"

#include "cleanup/detail/Text.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/GitRunner.h"
#include "platform/Text.h"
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
    const std::string p = cleanup::detail::resolvedPath(folder);
    return std::any_of(resolvedBusy.begin(), resolvedBusy.end(),
                       [&](const std::string& b) { return within(b, p); });
}

std::vector<std::string> resolvedAll(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& p : paths) out.push_back(cleanup::detail::resolvedPath(p));
    return out;
}

bool cleanWorktree(const std::string& folder) {
    if (!Clutter::isWorktree(folder)) return false;
    // Submodules are compared by their commits only (their own git would run
    // their own filters), so work inside them cannot be seen: such a
    // worktree is never judged clean.
    if (files::exists(files::join(folder, ".gitmodules"))) return false;
    auto status = platform::git::read({"status", "--porcelain"}, folder);
    return status.ok() && status.lines().empty();
}

std::string worktreeReason(const std::string& folder) {
    auto head = platform::git::read({"rev-parse", "--abbrev-ref", "HEAD"}, folder).lines();
    std::string branch = head.empty() ? "" : head.front();
    bool onRemote = !platform::git::read({"branch", "-r", "--contains", "HEAD"}, folder).lines().empty();
    bool known = !branch.empty() && branch != "HEAD";
    if (known && onRemote)
        return L::format("Saved on GitHub, branch {branch} checked", "محفوظ على GitHub، تم التحقق من الفرع {branch}",
                         {{"branch", L::name(branch)}});
    if (known)
        return L::format("Saved in the project's history, branch {branch} checked",
                         "محفوظ في سجل المشروع، تم التحقق من الفرع {branch}", {{"branch", L::name(branch)}});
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
        auto siblings = cleanup::detail::names(files::parent(files::standardize(item.url)));
        return Clutter::kindOf(item.url, siblings) == item.kind;
    }
    }
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// lsof prints a name's unprintable bytes escaped: "\\xNN" for any byte it
// cannot print in its locale (every non-ASCII byte in the C locale), "\\t",
// "\\n", "\\r", "\\b", "\\f" for those controls and "\\\\" for a backslash. The
// folder on disk has the raw bytes, so the name is compared in that form.
std::string unescapedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\' || i + 1 >= name.size()) {
            out += name[i];
            continue;
        }
        const char next = name[i + 1];
        const int high = next == 'x' && i + 3 < name.size() ? hexDigit(name[i + 2]) : -1;
        const int low = high >= 0 ? hexDigit(name[i + 3]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 3;
            continue;
        }
        const std::string_view plain = "\\tnrbf";
        const std::string_view meant = "\\\t\n\r\b\f";
        const std::size_t which = plain.find(next);
        if (which == std::string_view::npos) {
            out += name[i];
            continue;
        }
        out += meant[which];
        ++i;
    }
    return out;
}

// Other control bytes come out as "^" and a letter ("^A" for 0x01), which a
// name can also hold literally. Both readings are kept, so the folder counts
// as in use whichever it is.
std::optional<std::string> controlReading(const std::string& name) {
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char next = i + 1 < name.size() ? name[i + 1] : 0;
        if (name[i] == '^' && ((next >= '@' && next <= '_') || next == '?')) {
            out += next == '?' ? '\x7f' : static_cast<char>(next - '@');
            changed = true;
            ++i;
        } else {
            out += name[i];
        }
    }
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace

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
            const std::string path = unescapedName(line.substr(1));
            if (isSystemFile(path) || systemHelpers().count(program) != 0) continue;
            rows.push_back({path, program});
            if (auto other = controlReading(path)) rows.push_back({std::move(*other), program});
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
    // One locale whatever the user's: every byte lsof cannot print comes out
    // as an escape that parseLsof reads back.
    request.environment = {{"LC_ALL", "C"}};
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
    const std::string p = cleanup::detail::resolvedPath(folder);
    std::map<std::string, int> counts;
    std::optional<std::string> best;
    int bestCount = 0;
    for (const auto& row : usage) {
        if (!within(cleanup::detail::resolvedPath(row.path), p)) continue;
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
        return L::format("Comes back with {command}", "يعود بالأمر {command}", {{"command", L::name(item.rebuild)}});
    }
}

Journal::Partial freeUpSome(Trasher& mover, const std::vector<Clutter>& items, const std::string& title,
                            const std::vector<std::string>& busy) {
    const std::vector<std::string> open = resolvedAll(busy);
    std::vector<Journal::Item> moving;
    // One folder named twice (a worktree listed by two projects) would move
    // once and then fail, after part of the batch was journalled.
    std::set<std::string> seen;
    for (const auto& item : items) {
        if (!seen.insert(files::standardize(item.url)).second) continue;
        if (!stillClutter(item) || anyWithin(open, item.url)) continue;
        moving.push_back({item.url, std::max<std::int64_t>(item.size, 0)});
    }
    if (moving.empty()) {
        Journal::Partial none;
        none.batch.title = title;
        none.error = changeError(L::t("Those folders have already gone or changed, so nothing was moved.",
                                      "هذه المجلدات اختفت أو تغيّرت، فلم يُنقل شيء."));
        return none;
    }
    return Journal::trashSome(mover, moving, title);
}

platform::Result<TrashBatch> freeUp(Trasher& mover, const std::vector<Clutter>& items, const std::string& title,
                                    const std::vector<std::string>& busy) {
    auto moved = freeUpSome(mover, items, title, busy);
    if (moved.error) return *moved.error;
    return moved.batch;
}

}  // namespace Cleaner
