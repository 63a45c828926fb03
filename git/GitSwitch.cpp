// Putting a project back on its default branch.
#include "git/GitActions.h"

#include "git/detail/Remote.h"
#include "git/detail/Text.h"
#include "language/L.h"

#include <array>

namespace GitActions {
namespace {

using detail::startsWith;

constexpr std::string_view heads = "refs/heads/";
constexpr std::string_view originHeads = "refs/remotes/origin/";

// The first line of `text` with `prefix` cut off; absent when the line does
// not begin with it or nothing follows. Full ref names are asked for because
// git's short forms are ambiguous ("heads/main" beside a tag "main",
// "remotes/origin/main" beside a branch "origin/main") and a branch name may
// hold slashes ("release/2.0").
std::optional<std::string> refAfter(const platform::git::Output& answer, std::string_view prefix) {
    const auto lines = answer.lines();
    if (lines.empty() || !startsWith(lines.front(), prefix)) return std::nullopt;
    std::string name = lines.front().substr(prefix.size());
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> currentBranch(const std::string& folder) {
    return refAfter(platform::git::read({"symbolic-ref", "--quiet", "HEAD"}, folder), heads);
}

std::optional<std::string> defaultBranch(const std::string& folder) {
    for (const std::string name : {"main", "master", "trunk"})
        if (platform::git::read({"show-ref", "--verify", "--quiet", std::string(heads) + name}, folder).ok())
            return name;
    return refAfter(platform::git::read({"symbolic-ref", "--quiet", "refs/remotes/origin/HEAD"}, folder),
                    originHeads);
}

struct WorkingTree {
    int changed = 0;
    int untracked = 0;
};

WorkingTree workingTree(const std::string& folder) {
    WorkingTree tree;
    for (const auto& line : platform::git::read({"status", "--porcelain"}, folder).lines())
        ++(startsWith(line, "??") ? tree.untracked : tree.changed);
    return tree;
}

struct Blocker {
    std::string sentence;
    SwitchBlock kind;
};

std::optional<Blocker> blocker(const WorkingTree& tree, const std::string& current, const std::string& folder) {
    if (tree.changed == 1)
        return Blocker{L::t("1 file has changes that aren't saved to Git yet. Commit it first, so nothing is lost.",
                            "في ملف واحد تغييرات لم تُحفظ في Git بعد. أودِعه أولًا حتى لا يضيع شيء."),
                       SwitchBlock::uncommittedChanges};
    if (tree.changed > 1)
        return Blocker{L::format("{0} files have changes that aren't saved to Git yet. Commit them first, so nothing is lost.",
                                 "في {0} ملفات تغييرات لم تُحفظ في Git بعد. أودِعها أولًا حتى لا يضيع شيء.",
                                 {L::word(std::to_string(tree.changed))}),
                       SwitchBlock::uncommittedChanges};
    const auto local = platform::git::read(
        {"rev-list", "--count", std::string(heads) + current, "--not", "--remotes"}, folder);
    if (detail::wholeNumber(local.text).value_or(0) > 0)
        return Blocker{L::format("{branch} has work that's only on this computer. Save it online first (the step above).",
                                 "في {branch} عمل موجود على هذا الحاسوب فقط. احفظه على الإنترنت أولًا (الخطوة السابقة).",
                                 {{"branch", L::name(current)}}),
                       SwitchBlock::localOnlyWork};
    return std::nullopt;
}

SwitchOutcome notUpdated(const std::string& to, const std::string& reason) {
    return {true, false,
            L::format("Now on {branch}. It couldn't be updated as a simple step forward, so it was left as it was: {reason}",
                      "أنت الآن على {branch}. تعذّر تحديثه بخطوة بسيطة إلى الأمام، فتُرك كما هو: {reason}",
                      {{"branch", L::name(to)}, {"reason", L::word(reason)}})};
}

// Brings `to` (just switched to) up to date from `remote`, fast-forward only.
SwitchOutcome update(const std::string& to, const std::string& remote, const std::string& folder) {
    // git pull hands its remote to git fetch without the "--" that ends the
    // options, so a remote whose name begins with a dash would be read as an
    // option there; such a remote is not pulled from.
    if (startsWith(remote, "-"))
        return notUpdated(to, L::format("Git would read the remote's name \"{remote}\" as an option.",
                                        "كان Git سيقرأ اسم النسخة البعيدة \"{remote}\" كخيار.",
                                        {{"remote", L::name(remote)}}));
    // The full name fetches the branch even when the remote has a tag of the same name.
    const auto out = run({"pull", "--ff-only", remote, std::string(heads) + to}, folder);
    if (!out.ok()) return notUpdated(to, plainReason(out.text));
    return {true, true,
            L::format("Now on {branch}, up to date with the online copy.",
                      "أنت الآن على {branch}، ومحدَّث مع النسخة على الإنترنت.", {{"branch", L::name(to)}})};
}

}  // namespace

std::optional<SwitchPlan> switchPlan(const std::string& folder) {
    const auto current = currentBranch(folder);
    if (!current) return std::nullopt;
    const auto target = defaultBranch(folder);
    if (!target || *target == *current) return std::nullopt;
    const WorkingTree tree = workingTree(folder);
    const auto blocked = blocker(tree, *current, folder);
    if (!blocked) return SwitchPlan{*current, *target, tree.untracked};
    return SwitchPlan{*current, *target, tree.untracked, blocked->sentence, blocked->kind};
}

SwitchOutcome switchToMain(const SwitchPlan& plan, const std::string& folder) {
    if (plan.blocker) return {false, false, *plan.blocker};
    const auto switched = run({"switch", "--", plan.to}, folder);
    if (!switched.ok()) {
        const std::string reason = plainReason(switched.text);
        return {false, false,
                L::format("Git couldn't switch to {branch}: {reason}", "تعذّر على Git الانتقال إلى {branch}: {reason}",
                          {{"branch", L::name(plan.to)}, {"reason", L::word(reason)}})};
    }
    const auto remote = detail::remoteName(folder);
    if (!remote)
        return {true, false,
                L::format("Now on {branch}. There's no online copy to update from.",
                          "أنت الآن على {branch}. لا توجد نسخة على الإنترنت للتحديث منها.", {{"branch", L::name(plan.to)}})};
    return update(plan.to, *remote, folder);
}

}  // namespace GitActions
