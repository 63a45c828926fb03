/*
 * Collects the facts about one repository: its commits, remote, unpushed and uncommitted work,
 * branches and large files. The quick path first reads the settings, then answers most questions
 * from one status call, one ref listing and one history walk held as a graph. When one of these
 * fails or can't give an exact answer, it starts over and asks git each question separately. Both
 * paths fill the same record, and a last step without git calls turns its raw branch lines into
 * merged and stale branches for a given time. A separate pair of functions compares the commits of
 * two folders.
 */
#include "projects/GitCheck.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/LargeFileCache.h"
#include "projects/detail/GitDirs.h"
#include "projects/detail/HistoryGraph.h"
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

// Git's answer is empty when a command fails, so a failure reads as 0, as does a number that
// doesn't fit an int.
int integerOr0(const std::string& text) {
    const auto value = parseInteger(text);
    if (!value || *value > INT32_MAX || *value < INT32_MIN) return 0;
    return static_cast<int>(*value);
}

// These branches are never offered as merged or stale. Without a current branch the set gets an
// empty string, which matches no branch name.
std::set<std::string> keptNames(const GitReport& report) {
    return {"main", "master", "develop", "trunk", report.branch.value_or("")};
}

void readCommits(GitReport& report, const std::string& folder) {
    // Before the first commit git prints no time, the parse fails and lastCommit stays absent.
    if (const auto seconds = parseDouble(platform::git::read({"log", "-1", "--format=%ct"}, folder).text))
        report.lastCommit = platform::fromSecondsSince1970(*seconds);
    // A history joined from unrelated ones has several roots. Sorting them before joining gives
    // the same text for the same history, whatever order git prints them in.
    auto roots = platform::git::read({"rev-list", "--max-parents=0", "HEAD"}, folder).lines();
    std::sort(roots.begin(), roots.end());
    if (!roots.empty()) {
        std::string joined;
        for (const auto& root : roots) joined += (joined.empty() ? "" : ",") + root;
        report.rootCommit = joined;
    }
    report.commitCount = integerOr0(platform::git::read({"rev-list", "--count", "--all"}, folder).text);
    // Prints nothing on a detached HEAD, which leaves the branch absent. It does name the branch
    // before the first commit exists.
    const auto branch = platform::git::read({"symbolic-ref", "--quiet", "--short", "HEAD"}, folder).lines();
    if (!branch.empty()) report.branch = branch.front();
}

void readRemotes(GitReport& report, const std::string& folder) {
    const auto remotes = platform::git::read({"remote"}, folder).lines();
    report.remoteCount = static_cast<int>(remotes.size());
    if (remotes.empty()) {
        // With no remote, no commit has a copy elsewhere that git knows of, so all of them count
        // as unpushed.
        report.unpushed = report.commitCount;
        return;
    }
    const bool hasOrigin = std::find(remotes.begin(), remotes.end(), "origin") != remotes.end();
    const std::string name = hasOrigin ? "origin" : remotes.front();
    report.remote = displayRemote(platform::git::read({"config", "--get", "remote." + name + ".url"}, folder).text);
    // Counts commits on local branches that no remote-tracking ref reaches. This compares with the
    // state of the last fetch or push and doesn't contact the remote.
    report.unpushed =
        integerOr0(platform::git::read({"rev-list", "--count", "--branches", "--not", "--remotes"}, folder).text);
}

// Each line is a name, a tab and the commit time in seconds. With now at 10,000,000 the cutoff is
// 2,224,000: a branch dated 2,223,999 is stale, one dated exactly 2,224,000 is not.
std::vector<std::string> staleBranches(const std::string& text, platform::TimePoint now,
                                       const std::set<std::string>& excluded) {
    const double cutoff = platform::secondsSince1970(now) - staleSeconds;
    std::vector<std::string> stale;
    for (const auto& line : split(text, '\n')) {
        const auto pieces = split(line, '\t');
        if (pieces.size() != 2) continue;
        const auto committed = parseDouble(pieces[1]);
        // Written as a negated comparison so that a NaN is skipped too.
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

// Every question on its own, in the documented order: the reference the
// folded questions are held to, and their way out where they cannot be exact.
Answers oneByOne(const std::string& folder) {
    // This path fills the report, the merged lines and the branch dates. The untracked folders,
    // remote roots and plain-history flag of the answers keep their defaults.
    Answers answers;
    GitReport& report = answers.report;
    readCommits(report, folder);
    readRemotes(report, folder);
    // Git prints one line per change and, in this mode, a single line for a wholly untracked
    // folder, however many files it holds.
    report.uncommitted = static_cast<int>(
        platform::git::read({"status", "--porcelain", "--untracked-files=normal"}, folder).lines().size());
    // Without commits there are no branches to judge and no history to search for large files.
    if (report.commitCount <= 0) return answers;
    readBranches(answers, folder);
    report.largeFiles = LargeFileCache::files(folder);
    return answers;
}

// Resolves a path written in a git config file: "~/x" goes under the home folder, an absolute path
// stays, and anything else is taken relative to `base`.
std::string expanded(const std::string& path, const std::string& base) {
    namespace files = platform::files;
    if (path.rfind("~/", 0) == 0) return files::join(platform::places::home(), path.substr(2));
    if (!path.empty() && path[0] == '/') return path;
    return files::join(base, path);
}

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Pieces of `line` between tabs, empty ones kept: fields have fixed places.
std::vector<std::string_view> fields(std::string_view line) {
    // The pieces point into `line`, which must outlive them. "a\t\tb" gives three pieces, the
    // middle one empty.
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// What the porcelain status (version 2, with its branch lines) says.
struct Status {
    bool ok = false;
    std::optional<std::string> head;  // HEAD's commit; absent before the first
    bool detached = false;
    int changes = 0;
    std::vector<std::string> untrackedFolders;
};

Status readStatus(const std::string& folder, const Settings& settings) {
    const auto out = platform::git::readStatus({"status", "--porcelain=v2", "--branch", "--untracked-files=normal"},
                                               folder, settings.filters);
    Status status;
    status.ok = out.ok();
    for (const auto& line : out.lines()) {
        // Header lines start with "# "; every other line is one changed or untracked entry.
        if (line.rfind("# ", 0) != 0) {
            // For "? build/" of 8 characters, the cut starts at 2 and keeps 8 - 3 = 5, which drops
            // the marker and the trailing slash and leaves "build".
            ++status.changes;
            // A quoted path is left out: it is only a shortcut.
            if (line.size() > 3 && line.rfind("? ", 0) == 0 && line[2] != '"' && line.back() == '/')
                status.untrackedFolders.push_back(line.substr(2, line.size() - 3));
        } else if (line.rfind("# branch.oid ", 0) == 0) {
            // 13 is the length of "# branch.oid " with its final space. Git prints "(initial)" in
            // place of an id before the first commit.
            const std::string oid = line.substr(13);
            if (oid != "(initial)") status.head = oid;
        } else if (line == "# branch.head (detached)") {
            status.detached = true;
        }
    }
    return status;
}

// `commit` is the commit a tag finally points to, so it can be looked up in the history graph;
// `head` marks the branch HEAD resolves to.
struct Ref {
    std::string name, commit, shortName, date;
    bool head = false;
};

struct Refs {
    bool ok = false;
    std::vector<Ref> all;
    std::string printed;  // "<object> <ref>" lines, the large-file cache's fingerprint text
};

Refs readRefs(const std::string& folder) {
    // Tabs separate the fields: git allows no control character in a ref's name.
    const auto out = platform::git::read(
        {"for-each-ref", "--format=%(refname)%09%(objectname)%09%(*objectname)%09%(HEAD)%09%(committerdate:unix)%09%(refname:short)"},
        folder);
    Refs refs;
    refs.ok = out.ok();
    for (const auto& line : out.lines()) {
        const auto parts = fields(line);
        // One line of another shape discredits the whole listing: ok turns false, and ask() goes
        // back to single questions.
        if (parts.size() != 6) {
            refs.ok = false;
            return refs;
        }
        // Uses the object the ref itself names, not the peeled commit, so replacing an annotated
        // tag changes this text even when the commit stays the same.
        refs.printed += (refs.printed.empty() ? "" : "\n") + std::string(parts[1]) + " " + std::string(parts[0]);
        // Peeled: a ref to a tag reaches the tag's commit.
        refs.all.push_back({std::string(parts[0]), std::string(parts[2].empty() ? parts[1] : parts[2]),
                            std::string(parts[5]), std::string(parts[4]), parts[3] == "*"});
    }
    return refs;
}

bool under(const Ref& ref, std::string_view prefix) { return ref.name.rfind(prefix, 0) == 0; }

// The starting points for a graph search; a prefix without refs gives an empty list.
std::vector<std::string> tipsUnder(const Refs& refs, std::string_view prefix) {
    std::vector<std::string> tips;
    for (const auto& ref : refs.all)
        if (under(ref, prefix)) tips.push_back(ref.commit);
    return tips;
}

// The current branch as "symbolic-ref --short" names it. The ref listing
// marks the branch HEAD resolves to; that is the one HEAD names only when
// the HEAD file says so itself (not through a further link).
std::optional<std::string> currentBranch(const std::string& folder, const Status& status, const Refs& refs) {
    if (status.detached) return std::nullopt;
    // Before the first commit the branch has no ref yet, so none can be marked in the listing and
    // only symbolic-ref can name it.
    if (status.head) {
        const auto marked = std::find_if(refs.all.begin(), refs.all.end(), [](const Ref& r) { return r.head; });
        const auto dirs = projects::detail::gitDirsOf(folder);
        if (marked != refs.all.end() && dirs) {
            const auto file = platform::files::readFile(platform::files::join(dirs->gitDir, "HEAD"));
            if (file && projects::detail::trimmed(*file) == "ref: " + marked->name) return marked->shortName;
        }
    }
    // Reached when the listing and the HEAD file don't agree or can't be read, at the price of one
    // more git call.
    const auto branch = platform::git::read({"symbolic-ref", "--quiet", "--short", "HEAD"}, folder).lines();
    if (branch.empty()) return std::nullopt;
    return branch.front();
}

// True only when the graph git shows is the recorded one. Shallow clones cut the history off,
// grafts and replace refs alter parents or commits, and a partial clone may lack objects.
bool plainHistoryOf(const std::string& folder, const Settings& settings, const Refs& refs) {
    namespace files = platform::files;
    const auto dirs = projects::detail::gitDirsOf(folder);
    if (!dirs || settings.partialClone) return false;
    if (files::exists(files::join(dirs->commonDir, "shallow")) || files::exists(files::join(dirs->commonDir, "info/grafts")))
        return false;
    return std::none_of(refs.all.begin(), refs.all.end(), [](const Ref& r) { return under(r, "refs/replace/"); });
}

}  // namespace

// Reads the whole configuration in one call. With -z, git prints the origin, a NUL, then the key,
// a line break, the value and another NUL, so pieces come in pairs. The config files met on the
// way, with their includes and the ignore and attributes files they name, are collected too.
Settings settings(const std::string& folder) {
    const auto out = platform::git::read({"config", "-z", "--list", "--show-origin"}, folder);
    const auto pieces = split(out.text, '\0');
    Settings settings;
    settings.ok = out.ok();
    std::set<std::string> files, remotes;
    // The test on i + 1 leaves out the unpaired piece after the final NUL.
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const std::string& origin = pieces[i];
        const std::string& entry = pieces[i + 1];
        const std::size_t lineBreak = entry.find('\n');
        // A key written without a value has no line break; then the whole entry is the key and the
        // value is empty.
        const std::string key = entry.substr(0, lineBreak);
        const std::string value = lineBreak == std::string::npos ? "" : entry.substr(lineBreak + 1);
        // Git lowers the section and the key but keeps a remote's name as written.
        const std::size_t lastDot = key.rfind('.');
        // "remote." has 7 characters, so a last dot beyond 7 guarantees a name:
        // "remote.pushdefault" is skipped. Cutting at the last dot keeps dots inside names, so
        // "remote.my.fork.url" gives "my.fork".
        if (key.rfind("remote.", 0) == 0 && lastDot != std::string::npos && lastDot > 7) {
            const std::string name = key.substr(7, lastDot - 7);
            remotes.insert(name);
            // A later entry overwrites an earlier one, which agrees with "git config --get"
            // returning the last value.
            if (key.compare(lastDot, std::string::npos, ".url") == 0) settings.urls[name] = value;
        }
        if (key.rfind("filter.", 0) == 0 && lastDot != std::string::npos && lastDot > 7)
            settings.filters.insert(key.substr(7, lastDot - 7));
        if (key == "extensions.partialclone") settings.partialClone = true;
        // Settings from elsewhere, such as the command line, have no file to record. Their remotes
        // and filters were already taken above.
        if (origin.rfind("file:", 0) != 0) continue;
        const std::string file = expanded(origin.substr(5), folder);
        files.insert(file);
        const bool include = key == "include.path" || (key.rfind("includeif.", 0) == 0 && endsWith(key, ".path"));
        // Git resolves a relative include against the folder of the file that contains it, not
        // against the repository.
        if (include) files.insert(expanded(value, platform::files::parent(file)));
        if (key == "core.excludesfile" || key == "core.attributesfile") files.insert(expanded(value, folder));
    }
    // The sets remove duplicates and sort, so the first remote is the first by name.
    settings.files.assign(files.begin(), files.end());
    settings.remotes.assign(remotes.begin(), remotes.end());
    return settings;
}

// Any doubt about the folded answers, here or after the history walk, drops them entirely and asks
// one by one; the two ways are never mixed within one result.
Answers ask(const std::string& folder, const Settings& settings) {
    if (!settings.ok) return oneByOne(folder);
    const Status status = readStatus(folder, settings);
    const Refs refs = readRefs(folder);
    if (!status.ok || !refs.ok) return oneByOne(folder);
    // The graph is given HEAD's id up front because the walk passes each commit's time only once,
    // and headTime() is asked for later.
    projects::detail::HistoryGraph graph(status.head.value_or(""));
    platform::ProcessRequest walk = platform::git::request(
        platform::git::Mode::read, {"rev-list", "--all", "--no-commit-header", "--format=%H %ct %P"}, folder);
    // The output goes into the graph as it arrives, so a long history need not be held as text.
    // finish() has to follow the last chunk and precede the first query.
    walk.onOutput = [&graph](std::string_view chunk) { graph.take(chunk); };
    const platform::ProcessOutput walked = platform::git::runner().run(walk);
    // A runner that does not stream hands everything over at the end.
    if (!walked.output.empty()) graph.take(walked.output);
    graph.finish();
    // A failed walk or a full graph would give counts that are too low, and without HEAD's commit
    // in the graph nothing could be said about what HEAD reaches.
    if (!walked.succeeded() || graph.full() || (status.head && !graph.has(*status.head))) return oneByOne(folder);

    Answers answers;
    GitReport& report = answers.report;
    // A count too large for an int becomes 0, the same result integerOr0 gives on the other path.
    report.commitCount = graph.commits() > INT32_MAX ? 0 : static_cast<int>(graph.commits());
    const auto fromHead = graph.reachable(status.head ? std::vector<std::string>{*status.head} : std::vector<std::string>{});
    if (status.head) {
        if (const auto seconds = graph.headTime() ? parseDouble(*graph.headTime()) : std::nullopt)
            report.lastCommit = platform::fromSecondsSince1970(*seconds);
        const auto roots = graph.roots(fromHead);
        std::string joined;
        for (const auto& root : roots) joined += (joined.empty() ? "" : ",") + root;
        if (!joined.empty()) report.rootCommit = joined;
    }
    report.branch = currentBranch(folder, status, refs);
    report.remoteCount = static_cast<int>(settings.remotes.size());
    // Worked out even without a configured remote, because remoteRoots below needs it and
    // remote-tracking refs can exist without one.
    const auto fromRemotes = graph.reachable(tipsUnder(refs, "refs/remotes/"));
    if (settings.remotes.empty()) {
        report.unpushed = report.commitCount;
    } else {
        const bool hasOrigin =
            std::find(settings.remotes.begin(), settings.remotes.end(), "origin") != settings.remotes.end();
        const std::string name = hasOrigin ? "origin" : settings.remotes.front();
        const auto url = settings.urls.find(name);
        // A remote without an address passes an empty text on, as the single question does when
        // git prints nothing.
        report.remote = displayRemote(url == settings.urls.end() ? "" : url->second);
        // The graph's form of "--branches --not --remotes": commits reached from local branches,
        // less those reached from remote-tracking refs.
        const std::size_t unpushed = graph.countOnly(graph.reachable(tipsUnder(refs, "refs/heads/")), fromRemotes);
        report.unpushed = unpushed > INT32_MAX ? 0 : static_cast<int>(unpushed);
    }
    report.uncommitted = status.changes;
    answers.untrackedFolders = status.untrackedFolders;
    answers.remoteRoots = graph.roots(fromRemotes);
    answers.plainHistory = plainHistoryOf(folder, settings, refs);
    if (report.commitCount <= 0) return answers;
    // A branch is merged when HEAD's history contains its tip. With commits A, B, C in a row and
    // HEAD at C, a branch at B is merged. The date lines have the shape readBranches gets from
    // git, since staleBranches parses both.
    for (const auto& ref : refs.all) {
        if (!under(ref, "refs/heads/")) continue;
        if (status.head && graph.in(fromHead, ref.commit)) answers.mergedLines.push_back(ref.shortName);
        answers.branchDates += (answers.branchDates.empty() ? "" : "\n") + ref.shortName + "\t" + ref.date;
    }
    // The fingerprint comes from refs already read, which spares the cache from listing them
    // again.
    report.largeFiles = LargeFileCache::files(folder, LargeFileCache::fingerprintOf(refs.printed));
    return answers;
}

// Needs only the answers and a time, so the same answers can be judged again later without asking
// git.
GitReport judged(const Answers& answers, platform::TimePoint now) {
    GitReport report = answers.report;
    if (report.commitCount <= 0) return report;
    const auto kept = keptNames(report);
    std::set<std::string> merged;
    for (const auto& name : answers.mergedLines)
        if (!kept.count(name)) merged.insert(name);
    report.mergedBranches.assign(merged.begin(), merged.end());
    std::set<std::string> excluded = kept;
    // All merged branches are excluded, so no branch appears in both lists.
    excluded.insert(answers.mergedLines.begin(), answers.mergedLines.end());
    report.staleBranches = staleBranches(answers.branchDates, now, excluded);
    return report;
}

// Takes the one-by-one path directly, without settings or the history walk.
GitReport report(const std::string& folder, platform::TimePoint now) { return judged(oneByOne(folder), now); }

// Newest first, at most 200. A folder without commits or a failing git gives an empty list, for
// which commitsMissing has no answer.
std::vector<std::string> newest(const std::string& folder) {
    const Output out = platform::git::read({"rev-list", "--max-count=200", "HEAD"}, folder);
    if (!out.ok()) return {};
    return out.lines();
}

// Expects ids newest first and returns how many come before the first one this folder also has,
// provided a remote-tracking branch contains it. For c3, c2, c1 where the folder has c2 and c1,
// the answer is 1. No answer means no common commit in the list, or one that was not pushed.
std::optional<int> commitsMissing(const std::vector<std::string>& commits,
                                  const std::string& folder) {
    if (commits.empty()) return std::nullopt;
    std::string input;
    for (const auto& commit : commits) input += commit + "\n";
    // One call checks all ids, given one per line on its input, instead of one process per commit.
    const Output known =
        platform::git::read({"cat-file", "--batch-check=%(objectname) %(objecttype)"}, folder, input);
    std::set<std::string> present;
    for (const auto& line : known.lines()) {
        const auto pieces = split(line, ' ');
        // An unknown id is answered with "missing" in place of the type, so checking for two
        // pieces alone would not be enough.
        if (pieces.size() == 2 && pieces[1] == "commit") present.insert(pieces[0]);
    }
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (!present.count(commits[i])) continue;
        // The newest shared commit decides alone: if no remote-tracking branch contains it, older
        // ones are not tried.
        if (platform::git::read({"branch", "-r", "--contains", commits[i]}, folder).lines().empty())
            return std::nullopt;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

// The direction matters: it counts the commits at the tip of `source` that `folder` lacks, not the
// reverse.
std::optional<int> commitsMissingFrom(const std::string& source, const std::string& folder) {
    return commitsMissing(newest(source), folder);
}

}  // namespace GitCheck
