// Live branches: the default branch, the tag count and the local branches
// production may follow, each with the reason the user reads.
#include "projects/LiveBranches.h"

#include "language/L.h"
#include "projects/GitCheck.h"
#include "projects/detail/InsightText.h"
#include "projects/detail/Text.h"

#include <algorithm>
#include <array>

namespace ProductionReader {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Expects the name already in lower case, as deployName passes it, and compares it whole: "prod"
// matches, "prod-eu" and "team/main" do not.
bool deployLike(std::string_view lower) {
    static constexpr std::array<std::string_view, 10> names = {
        "main", "master", "trunk", "production", "prod", "live", "stable", "staging", "develop", "development"};
    return std::find(names.begin(), names.end(), lower) != names.end();
}

// Takes a lower-case name that is one of these words or continues it with "/" or "-":
// "release/2.1" and "hotfix-login" match, "released" does not. "releases/1" fails on "release",
// because "s" follows, and then matches on "releases".
bool releaseLike(std::string_view lower) {
    static constexpr std::array<std::string_view, 4> names = {"release", "releases", "deploy", "hotfix"};
    for (const auto name : names) {
        if (lower == name) return true;
        // The strict length test keeps the index name.size() inside the text; a name of equal
        // length was settled by the comparison before.
        if (lower.size() > name.size() && startsWith(lower, name) &&
            (lower[name.size()] == '/' || lower[name.size()] == '-'))
            return true;
    }
    return false;
}

// The line is cut at its first "/" only: "origin/release/2" names
// "release/2", a line without "/" is taken whole.
std::optional<std::string> remoteHead(const platform::git::Output& out) {
    const auto lines = out.lines();
    // Without a line there is no remote head, and chooseDefaultBranch goes on to the local
    // branches.
    if (lines.empty()) return std::nullopt;
    const std::string& line = lines.front();
    const auto slash = line.find('/');
    if (slash == std::string::npos) return line;
    std::string rest = line.substr(slash + 1);
    if (!rest.empty()) return rest;
    // Nothing follows the slash: "origin/" gives "origin", and a lone "/" gives no name.
    return slash > 0 ? std::optional<std::string>(line.substr(0, slash)) : std::nullopt;
}

}  // namespace

BranchNames::BranchNames(std::string_view text) {
    for (auto& token : projects::detail::tokens(text, "_./-*")) {
        if (endsWith(token, "/**") || endsWith(token, "/*")) prefixes.push_back(token.substr(0, token.find('*')));
        else words.insert(std::move(token));
    }
}

// Case counts here, unlike in deployName. A prefix keeps its slash, so "release/" covers
// "release/2" but neither "release" nor "releases/2".
bool BranchNames::covers(std::string_view branch) const {
    if (words.count(std::string(branch))) return true;
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return startsWith(branch, prefix); });
}

std::optional<std::string> deployName(std::string_view branch) {
    const std::string lower = projects::detail::lowercased(branch);
    if (lower == "gh-pages") return L::t("Serves GitHub Pages", "يخدم GitHub Pages");
    if (deployLike(lower)) return L::t("Named like a deploy branch", "اسمه كاسم فرع نشر");
    if (releaseLike(lower)) return L::t("Named like a release branch", "اسمه كاسم فرع إصدار");
    return std::nullopt;
}

std::string defaultBranchReason() { return L::t("Default branch", "الفرع الافتراضي"); }
std::string checkedOutReason() { return L::t("Checked out now", "المسحوب حاليًا"); }
std::string namedInReason(std::string_view path) {
    return L::format("Named in {path}", "مذكور في {path}", {{"path", L::name(std::string(path))}});
}

std::optional<std::string> chooseDefaultBranch(const std::optional<std::string>& remote,
                                               const std::vector<std::string>& localBranches,
                                               const std::optional<std::string>& checkedOut) {
    // Origin's answer is taken even when no local branch has that name; liveBranches then gives no
    // branch the default reason.
    if (remote) return remote;
    // The order of the candidates decides, not that of localBranches: with "trunk" listed before
    // "main", the result is still "main".
    for (const char* candidate : {"main", "master", "trunk"})
        if (std::find(localBranches.begin(), localBranches.end(), candidate) != localBranches.end())
            return std::string(candidate);
    return checkedOut;
}

std::vector<ProductionMap::LiveBranch> liveBranches(const std::vector<std::string>& localBranches,
                                                    const std::optional<std::string>& defaultBranch,
                                                    const std::optional<std::string>& checkedOut,
                                                    const std::vector<std::string>& deployFiles,
                                                    const std::vector<BranchNames>& names) {
    std::vector<ProductionMap::LiveBranch> live;
    for (const auto& branch : localBranches) {
        std::optional<std::string> reason;
        // A branch that is both the default and checked out gets the default reason, since the
        // later tests run only while no reason is set.
        if (defaultBranch && *defaultBranch == branch) reason = defaultBranchReason();
        else if (checkedOut && *checkedOut == branch) reason = checkedOutReason();
        // Stops at the first deploy file that covers the branch, so the order of deployFiles picks
        // the path the user reads. Both sizes bound the index because names[i] and deployFiles[i]
        // are read as a pair.
        for (std::size_t i = 0; !reason && i < deployFiles.size() && i < names.size(); ++i)
            if (names[i].covers(branch)) reason = namedInReason(deployFiles[i]);
        if (!reason) reason = deployName(branch);
        if (reason) live.push_back({branch, *reason});
    }
    return live;
}

void readBranches(const Project& project, const std::vector<std::string>& deployFiles,
                  const std::vector<BranchNames>& names, ProductionMap& map) {
    if (!project.hasGit) return;
    const auto locals = platform::git::read({"for-each-ref", "refs/heads", "--format=%(refname:short)"}, project.url);
    // A failed listing counts as no local branches: no branch is then live, though the default may
    // still come from origin or the checked-out branch.
    const std::vector<std::string> localBranches = locals.ok() ? locals.lines() : std::vector<std::string>{};
    const auto head = platform::git::read({"symbolic-ref", "--quiet", "--short", "refs/remotes/origin/HEAD"}, project.url);
    const std::optional<std::string> checkedOut = project.git ? project.git->branch : std::nullopt;
    // Has to come before the call to liveBranches, which compares each branch with
    // map.defaultBranch.
    map.defaultBranch = chooseDefaultBranch(remoteHead(head), localBranches, checkedOut);
    const auto tags = platform::git::read({"tag", "--list"}, project.url);
    // 0 stands both for a repository without tags and for a failed listing.
    map.tagCount = tags.ok() ? static_cast<std::int64_t>(tags.lines().size()) : 0;
    map.liveBranches = liveBranches(localBranches, map.defaultBranch, checkedOut, deployFiles, names);
}

}  // namespace ProductionReader
