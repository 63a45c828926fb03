#pragma once
// One proposed clean-up step for one project (or for a repository that is
// only on GitHub): what to do, why, which paths, how much it frees and how
// careful the user must be. Advice only: nothing acts on a recommendation by
// itself; the user carries it out with the app's other actions or by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Recommendation {
    // Raw values equal the case names; they are stored and compared as text.
    enum class Kind {
        project,       // archive the whole project, then Trash the folder
        duplicate,     // archive an extra copy of a project
        branch,        // back up and delete a git branch
        buildOutput,   // stop keeping a build-output folder in git
        dataFile,      // move a data file out of the code
        largeFile,     // take a big file nothing uses out of git
        unusedSource,  // source files nothing imports
        history,       // big files gone from the project but still in history
    };

    // Compares by raw value: low < check.
    enum class Risk { low = 0, check = 1 };

    Kind kind = Kind::project;
    std::string title{};                  // one line, in the interface language
    std::string detail{};                 // one sentence on what was found
    std::vector<std::string> evidence{};  // short facts, in display order
    // Project-relative paths; {""} is the project folder itself; for a
    // branch, the branch name.
    std::vector<std::string> paths{};
    std::int64_t bytes = 0;  // space freed; 0 when none (branches)
    Risk risk = Risk::low;
    std::string action{};  // what to do, one or two sentences

    bool operator==(const Recommendation&) const = default;

    static const std::vector<Kind>& allKinds();
    static std::string_view rawValue(Kind kind);
    // Exact, case-sensitive match of a raw value; nothing for any other text.
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    static int rawValue(Risk risk) { return static_cast<int>(risk); }
    // Nothing unless 0 or 1.
    static std::optional<Risk> riskFromRaw(int raw);
    // "Low risk" / "Check first", in the interface language.
    static std::string label(Risk risk);

    // The order of a report: risk ascending, then bytes descending; stable,
    // so equal keys keep the order they were produced in.
    static void sort(std::vector<Recommendation>& list);
};
