#include "projects/GitCheck.h"

#include "projects/LargeFileCache.h"
#include "projects/detail/Text.h"

#include <algorithm>
#include <map>
#include <set>

namespace GitCheck {
namespace {

using projects::detail::parseDouble;
using projects::detail::parseInteger;
using projects::detail::split;
using platform::git::Output;

constexpr double staleSeconds = staleDays * 86'400;  // 7,776,000

int integerOr0(const std::string& text) {
    const auto value = parseInteger(text);
    if (!value || *value > INT32_MAX || *value < INT32_MIN) return 0;
    return static_cast<int>(*value);
}

std::set<std::string> keptNames(const GitReport& report) {
    return {"main", "master", "develop", "trunk", report.branch.value_or("")};
}

void readCommits(GitReport& report, const std::string& folder) {
    if (const auto seconds = parseDouble(platform::git::read({"log", "-1", "--format=%ct"}, folder).text))
        report.lastCommit = platform::fromSecondsSince1970(*seconds);
    auto roots = platform::git::read({"rev-list", "--max-parents=0", "HEAD"}, folder).lines();
    std::sort(roots.begin(), roots.end());
    if (!roots.empty()) {
        std::string joined;
        for (const auto& root : roots) joined += (joined.empty() ? "" : ",") + root;
        report.rootCommit = joined;
    }
    report.commitCount = integerOr0(platform::git::read({"rev-list", "--count", "--all"}, folder).text);
    const auto branch = platform::git::read({"symbolic-ref", "--quiet", "--short", "HEAD"}, folder).lines();
    if (!branch.empty()) report.branch = branch.front();
}

void readRemotes(GitReport& report, const std::string& folder) {
    const auto remotes = platform::git::read({"remote"}, folder).lines();
    report.remoteCount = static_cast<int>(remotes.size());
    if (remotes.empty()) {
        report.unpushed = report.commitCount;
        return;
    }
    const bool hasOrigin = std::find(remotes.begin(), remotes.end(), "origin") != remotes.end();
    const std::string name = hasOrigin ? "origin" : remotes.front();
    report.remote = displayRemote(platform::git::read({"config", "--get", "remote." + name + ".url"}, folder).text);
    report.unpushed =
        integerOr0(platform::git::read({"rev-list", "--count", "--branches", "--not", "--remotes"}, folder).text);
}

std::vector<std::string> staleBranches(const std::string& text, platform::TimePoint now,
                                       const std::set<std::string>& excluded) {
    const double cutoff = platform::secondsSince1970(now) - staleSeconds;
    std::vector<std::string> stale;
    for (const auto& line : split(text, '\n')) {
        const auto pieces = split(line, '\t');
        if (pieces.size() != 2) continue;
        const auto committed = parseDouble(pieces[1]);
        if (!committed || !(cutoff > *committed)) continue;
        if (!excluded.count(pieces[0])) stale.push_back(pieces[0]);
    }
    std::sort(stale.begin(), stale.end());
    return stale;
}

void readBranches(Answers& answers, const std::string& folder) {
    answers.mergedLines = platform::git::read({"branch", "--merged", "HEAD", "--format=%(refname:short)"}, folder).lines();
    // On a detached HEAD git lists "(HEAD detached at 1a2b3c4)" among the
    // merged branches; a branch name can never hold a space, so such lines
    // are not branches.
    std::erase_if(answers.mergedLines,
                  [](const std::string& line) { return line.find(' ') != std::string::npos; });
    answers.branchDates = platform::git::read({"for-each-ref", "refs/heads",
                               "--format=%(refname:short)\t%(committerdate:unix)"},
                              folder)
                              .text;
}

}  // namespace

Answers ask(const std::string& folder) {
    Answers answers;
    GitReport& report = answers.report;
    readCommits(report, folder);
    readRemotes(report, folder);
    report.uncommitted = static_cast<int>(
        platform::git::read({"status", "--porcelain", "--untracked-files=normal"}, folder).lines().size());
    if (report.commitCount <= 0) return answers;
    readBranches(answers, folder);
    report.largeFiles = LargeFileCache::files(folder);
    return answers;
}

GitReport judged(const Answers& answers, platform::TimePoint now) {
    GitReport report = answers.report;
    if (report.commitCount <= 0) return report;
    const auto kept = keptNames(report);
    std::set<std::string> merged;
    for (const auto& name : answers.mergedLines)
        if (!kept.count(name)) merged.insert(name);
    report.mergedBranches.assign(merged.begin(), merged.end());
    std::set<std::string> excluded = kept;
    excluded.insert(answers.mergedLines.begin(), answers.mergedLines.end());
    report.staleBranches = staleBranches(answers.branchDates, now, excluded);
    return report;
}

GitReport report(const std::string& folder, platform::TimePoint now) { return judged(ask(folder), now); }

std::vector<std::string> newest(const std::string& folder) {
    const Output out = platform::git::read({"rev-list", "--max-count=200", "HEAD"}, folder);
    if (!out.ok()) return {};
    return out.lines();
}

std::optional<int> commitsMissing(const std::vector<std::string>& commits,
                                  const std::string& folder) {
    if (commits.empty()) return std::nullopt;
    std::string input;
    for (const auto& commit : commits) input += commit + "\n";
    const Output known =
        platform::git::read({"cat-file", "--batch-check=%(objectname) %(objecttype)"}, folder, input);
    std::set<std::string> present;
    for (const auto& line : known.lines()) {
        const auto pieces = split(line, ' ');
        if (pieces.size() == 2 && pieces[1] == "commit") present.insert(pieces[0]);
    }
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (!present.count(commits[i])) continue;
        if (platform::git::read({"branch", "-r", "--contains", commits[i]}, folder).lines().empty())
            return std::nullopt;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> commitsMissingFrom(const std::string& source, const std::string& folder) {
    return commitsMissing(newest(source), folder);
}

}  // namespace GitCheck
