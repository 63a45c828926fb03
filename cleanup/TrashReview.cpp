/*
 * Judges trashed items one at a time: check() tries its recognisers in a fixed order, from exact
 * places (a known tool cache, the shared build folder) through a spare git worktree to clutter or
 * a plain folder. A recogniser that returns true has filled in the kind, project and reason, which
 * ends the search; the last one gives an answer for whatever is left. `safe` starts false and is
 * set only where a way back was found, so an unrecognised item is kept. audit() runs this over
 * what the journal still holds.
 */
#include "cleanup/TrashReview.h"

#include "cleanup/detail/Text.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/GitRunner.h"
#include "platform/Text.h"
#include "projects/Project.h"
#include "projects/ToolCaches.h"

#include <algorithm>
#include <optional>
#include <set>

namespace files = platform::files;

std::string TrashItem::name() const {
    if (ToolCaches::row(entry.original) != nullptr) return ToolCaches::name(entry.original);
    return files::lastComponent(entry.original);
}

namespace TrashReview {
namespace {

std::string comesBackWith(const std::string& command) {
    return L::format("Comes back with {command}", "يعود بالأمر {command}", {{"command", L::name(command)}});
}

bool knownCache(TrashItem& item, const std::string& home) {
    // The match is on the place the item came from, not on where it lies now: a move to the Trash
    // may have changed its name. Both sides are standardized so that they compare in the same
    // form.
    const std::string original = files::standardize(item.entry.original);
    for (const auto& row : ToolCaches::known()) {
        if (files::standardize(ToolCaches::location(row, home)) != original) continue;
        item.safe = true;
        item.kind = L::t("Download cache", "ذاكرة التنزيل المؤقتة");
        item.project = row.name;
        item.why = row.rebuild.empty()
                       ? L::format("{tool} downloads it again when it's needed", "يُنزّله {tool} مجددًا عند الحاجة",
                                   {{"tool", L::name(row.name)}})
                       : comesBackWith(row.rebuild);
        return true;
    }
    return false;
}

// The shared build folder the free-up list offers beside the projects: known
// by its place, as the list knew it, never by a folder's name alone.
bool sharedBuild(TrashItem& item, const std::string& place) {
    // An empty place is refused first, so that it can never count as a match.
    if (place.empty() || files::standardize(item.entry.original) != files::standardize(place)) return false;
    const auto rebuild = Clutter::rebuildFor(Clutter::Kind::derivedData, place, {});
    item.safe = true;
    item.kind = Clutter::label(Clutter::Kind::derivedData);
    item.project = "Xcode";
    // Some kinds have no single command that rebuilds them; their note then serves as the whole
    // reason.
    item.why = rebuild.command.empty() ? rebuild.note : comesBackWith(rebuild.command);
    return true;
}

// Needs item.project to be set already, since the sentences name it. The full "refs/heads/" form
// keeps a tag of the same name from being taken for the branch. A git call that fails for another
// reason, such as a repository folder that is gone, also ends in "Keep it".
void branchVerdict(TrashItem& item, const std::string& repository, const std::string& branch) {
    const std::string& project = item.project;
    auto exists = platform::git::read({"rev-parse", "--verify", "--quiet", "refs/heads/" + branch}, repository);
    if (!exists.ok()) {
        item.why = L::format("Keep it: its line of work ({branch}) is no longer in {project}",
                             "أبقِه: خط عمله ({branch}) لم يعد موجودًا في {project}",
                             {{"branch", L::name(branch)}, {"project", L::name(project)}});
        return;
    }
    item.safe = true;
    // Asks which remote-tracking branches contain the branch's tip, as the repository last saw
    // them; nothing is fetched. The verdict is already settled here, and the answer only picks the
    // wording.
    auto remote = platform::git::read({"branch", "-r", "--contains", "refs/heads/" + branch}, repository);
    item.why = remote.lines().empty()
                   ? L::format("Its work stays in {project}'s history, in {branch}", "يبقى عمله في سجل {project}، في {branch}",
                               {{"project", L::name(project)}, {"branch", L::name(branch)}})
                   : L::format("Its work is on GitHub, in {branch}", "عمله موجود على GitHub، في {branch}",
                               {{"branch", L::name(branch)}});
}

// A linked worktree has a small text file named .git that points into its main repository, where
// an ordinary clone has a folder. Once that marker is found the answer is true even if the work
// can't be traced, so the item never falls through to the clutter tests.
bool spareWorktree(TrashItem& item) {
    auto marker = files::readFile(files::join(item.entry.inTrash, ".git"));
    if (!marker || !platform::text::isValidUTF8(*marker) || marker->rfind("gitdir:", 0) != 0) return false;
    const std::string admin = cleanup::detail::trimmed(std::string_view(*marker).substr(7));
    // For "gitdir: /src/app/.git/worktrees/fix", admin is "/src/app/.git/worktrees/fix", the cut
    // leaves "/src/app" and the project is "app". Without that middle part the whole path stands
    // for the repository.
    const auto cut = admin.find("/.git/worktrees/");
    const std::string repository = cut == std::string::npos ? admin : admin.substr(0, cut);
    item.project = files::lastComponent(repository);
    item.kind = L::t("Spare copy", "نسخة عمل إضافية");
    // The worktree's own HEAD is kept in the main repository, not in the trashed folder. If it
    // can't be read, head stays empty, both tests below fail and the item is kept.
    auto headText = files::readFile(admin + "/HEAD");
    const bool readable = headText && platform::text::isValidUTF8(*headText);  // read as text, or not at all
    const std::string head = readable ? cleanup::detail::trimmed(*headText) : "";
    const std::string ref = "ref: refs/heads/";
    // HEAD names a branch, or holds a bare commit id when detached. "ref: refs/heads/fix/login"
    // gives the branch "fix/login", slashes included.
    if (head.rfind(ref, 0) == 0) {
        branchVerdict(item, repository, head.substr(ref.size()));
        return true;
    }
    // For a detached HEAD, this succeeds only when the id names an existing object that leads to a
    // commit. --end-of-options makes git read the text as an object name even if it starts with a
    // dash.
    if (!head.empty() && platform::git::read({"cat-file", "-e", "--end-of-options", head + "^{commit}"}, repository).ok()) {
        item.safe = true;
        item.why = L::format("Its work stays in {project}'s history", "يبقى عمله في سجل {project}",
                             {{"project", L::name(item.project)}});
        return true;
    }
    item.why = L::format("Keep it: its work couldn't be found in {project}", "أبقِه: تعذّر العثور على عمله في {project}",
                         {{"project", L::name(item.project)}});
    return true;
}

// A clutter kind recognised by a trashed folder's name alone. Only kinds whose
// raw value is the name such a folder really has count: the others' raw values
// ("Worktree", "Download cache", "Rust build", "Python environment", ...) are
// descriptions no clutter folder is called, so a folder carrying one is the
// user's own and must not be offered for deleting as clutter.
std::optional<Clutter::Kind> kindByName(const std::string& name) {
    using Kind = Clutter::Kind;
    auto kind = Clutter::fromRawValue(name);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case Kind::venv:
    case Kind::rustTarget:
    case Kind::swiftBuild:
    case Kind::derivedData:
    case Kind::toolCache:
    case Kind::worktree:
        return std::nullopt;
    // A kind added later is accepted by name through this branch, so one whose raw value is only a
    // description must join the list above.
    default:
        return kind;
    }
}

// A folder told apart by what it holds (a Python environment by its
// pyvenv.cfg) took its contents to the Trash: they are looked at there.
std::optional<Clutter::Kind> kindByContents(const std::string& name, const std::string& inTrash) {
    // Both the name and the pyvenv.cfg are required: ".env", for one, is also a common name for a
    // settings file.
    static const std::set<std::string> environments = {".venv", "venv", "env", ".env"};
    if (environments.count(name) == 0) return std::nullopt;
    if (!files::isRegularFile(files::join(inTrash, "pyvenv.cfg"))) return std::nullopt;
    return Clutter::Kind::venv;
}

void clutterOrFolder(TrashItem& item) {
    const std::string original = files::standardize(item.entry.original);
    const std::string parent = files::parent(original);
    // These are the names beside the original place as they are now, not as they were when the
    // item was removed; if the parent folder is gone, the set is empty.
    const auto siblings = cleanup::detail::names(parent);
    item.project = files::lastComponent(parent);
    // The original place is tried first, then the contents, then the bare name; a later test runs
    // only when the earlier ones found nothing.
    auto kind = Clutter::kindOf(original, siblings);
    if (!kind) kind = kindByContents(files::lastComponent(original), item.entry.inTrash);
    if (!kind) kind = kindByName(files::lastComponent(original));
    if (!kind) {
        item.kind = L::t("Folder", "مجلد");
        item.why = L::t("Keep it: Ostrel Zoru can't tell how it comes back", "أبقِه: لا يستطيع Ostrel Zoru معرفة كيف يعود");
        return;
    }
    item.safe = true;
    item.kind = Clutter::label(*kind);
    auto rebuild = Clutter::rebuildFor(*kind, original, siblings);
    item.why = rebuild.command.empty() ? rebuild.note : comesBackWith(rebuild.command);
}

}  // namespace

TrashItem check(const TrashBatch::Entry& entry, const std::string& batch, const std::string& home,
                const std::string& derivedData) {
    TrashItem item{batch, entry, "", "", false, ""};
    if (knownCache(item, home)) return item;
    if (sharedBuild(item, derivedData.empty() ? AppConfig::derivedData(home) : derivedData)) return item;
    // Has to run before the clutter tests: a worktree whose folder name matches a clutter kind
    // would otherwise be judged by that name, without asking git about its work.
    if (spareWorktree(item)) return item;
    clutterOrFolder(item);
    return item;
}

std::vector<TrashItem> audit(const Trasher& trasher, const std::string& home, const std::string& derivedData) {
    std::vector<TrashItem> items;
    for (const auto& held : Journal::stillInTrash(trasher))
        items.push_back(check(held.entry, held.batch.id, home, derivedData));
    // Items of equal size, such as several unmeasured ones recorded as 0, stay in journal order.
    std::stable_sort(items.begin(), items.end(),
                     [](const TrashItem& a, const TrashItem& b) { return a.entry.size > b.entry.size; });
    return items;
}

}  // namespace TrashReview
