#pragma once
// The value model of a scanned project folder, shared by the scan, the
// insight, the clean-up and every screen. All types are plain values, copied
// freely between threads; none refers to anything else. Locations are
// file-system paths (std::string).

#include "language/ProjectKind.h"
#include "platform/Ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One removable, re-creatable folder inside a project, or a tool's download
// cache.
struct Clutter {
    // The raw values (see rawValue) are part of the Trash review's contract:
    // it turns a trashed folder's name back into a kind through them.
    enum class Kind {
        nodeModules,
        next,
        nuxt,
        turbo,
        parcel,
        svelteKit,
        pods,
        venv,
        pycache,
        rustTarget,
        gradle,
        swiftBuild,
        derivedData,
        toolCache,
        worktree,
    };

    std::string url;
    Kind kind = Kind::nodeModules;
    std::int64_t size = -1;  // negative: not measured yet (counts as 0 in totals)
    std::string rebuild;     // display text only; never handed to a shell
    std::string note;        // one sentence in the current language

    bool operator==(const Clutter&) const = default;

    // The tool cache's display name for `toolCache`, else the folder's last
    // path component.
    std::string name() const;
    bool isMeasured() const { return size >= 0; }

    // Every kind, in declaration order.
    static const std::vector<Kind>& allKinds();
    // "node_modules", ".next", ..., "Python environment", "Worktree".
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> fromRawValue(std::string_view raw);
    // The label shown to the user (a translated pair for some kinds).
    static std::string label(Kind kind);

    // The kind of a folder by its last path component and its siblings'
    // names; nothing when the folder is not clutter. (Named kindOf because
    // `kind` is the field.) Never yields derivedData, toolCache or worktree.
    static std::optional<Kind> kindOf(const std::string& folder,
                                      const std::set<std::string>& siblings);

    struct Rebuild {
        std::string command;  // empty when the folder comes back by itself
        std::string note;
        bool operator==(const Rebuild&) const = default;
    };
    // The command that brings a folder of `kind` back, and the note on how.
    static Rebuild rebuildFor(Kind kind, const std::string& folder,
                              const std::set<std::string>& siblings);

    // A linked checkout of another repository: its ".git" is a regular file
    // whose UTF-8 text begins "gitdir:" and contains "/worktrees/".
    static bool isWorktree(const std::string& folder);
};

template <>
struct std::hash<Clutter> {
    std::size_t operator()(const Clutter& c) const noexcept;
};

// A project's git state as the git check found it. The default value is the
// empty report: absent strings and date, zero counts, empty lists.
struct GitReport {
    struct LargeFile {
        std::string path;
        std::int64_t size = 0;
        bool operator==(const LargeFile&) const = default;
    };

    std::optional<std::string> remote;  // display form; origin preferred
    int remoteCount = 0;
    int commitCount = 0;
    int unpushed = 0;
    int uncommitted = 0;
    std::optional<std::string> branch;
    std::vector<std::string> mergedBranches;
    std::vector<std::string> staleBranches;
    std::vector<LargeFile> largeFiles;
    std::optional<platform::TimePoint> lastCommit;
    // The first commit's id (every copy of a repository shares it); several
    // roots are joined by "," in ascending order.
    std::optional<std::string> rootCommit;

    bool hasRemote() const { return remoteCount > 0; }
    bool operator==(const GitReport&) const = default;
};

// One project folder with everything the scan learned about it. Build it with
// designated initialisers in field order; only the first four are required
// in practice, the rest start empty.
struct Project {
    struct Badge {
        enum class Tone { danger, warning, info, calm, good, quiet };
        std::string text;
        Tone tone = Tone::quiet;
        bool operator==(const Badge&) const = default;
    };
    struct BusyWorktree {
        std::string name;  // ends in " (locked)" for a locked worktree
        int changes = 0;
        bool operator==(const BusyWorktree&) const = default;
    };

    static constexpr int untouchedMonths = 6;

    std::string url{};
    std::vector<ProjectKind> kinds{};
    std::int64_t size = 0;
    std::vector<Clutter> clutter{};
    std::optional<platform::TimePoint> newestSource{};
    std::optional<GitReport> git{};  // absent until the git check has run
    bool hasGit = false;
    std::vector<std::string> sameRepositoryAs{};
    bool looksLikeCopy = false;
    std::optional<std::string> backedUpVia{};
    int notSyncedVia = 0;
    bool isXcodeCache = false;
    std::optional<std::string> cacheNote{};
    std::optional<std::string> title{};
    std::vector<std::string> worktrees{};
    std::int64_t gitSize = 0;
    std::vector<BusyWorktree> busyWorktrees{};

    bool operator==(const Project&) const = default;

    const std::string& id() const { return url; }
    std::string name() const;
    ProjectKind mainKind() const;
    std::int64_t clutterSize() const;
    bool isMeasuring() const;
    std::optional<platform::TimePoint> lastTouched() const;
    bool isDuplicate() const;
    bool notBackedUp() const;
    int unpushed() const;
    int uncommitted() const;
    int notSaved() const;
    bool hasLocalOnlyWork() const;
    // Whole calendar months (local time) from lastTouched() to now; 0 without
    // a date.
    int monthsUntouched(platform::TimePoint now) const;
    bool isUntouched() const;  // against the present moment

    static std::string age(int months);
    std::vector<Badge> badges(platform::TimePoint now) const;

    // Whole calendar months from `from` to `to` in local time, as a
    // calendar's month component counts them (negative when `to` is earlier).
    static int calendarMonths(platform::TimePoint from, platform::TimePoint to);
};
