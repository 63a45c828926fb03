#pragma once
// What the project page shows, as texts and colour roles: which sections it
// has, the header, the fact strip, the clutter rows, the busy worktrees, the
// plan's step cards, the footer and the free button. Every text is in the
// interface language; counts take its digits, while names, paths and
// branches keep their own characters. Pure functions of their arguments and
// the interface language.

#include "projects/Advice.h"
#include "projects/Project.h"
#include "ui/views/rules/Ink.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Page {

// One verdict line: a symbol in a colour, a title and an optional detail.
struct Line {
    std::string symbol;
    Ink ink = Ink::text;
    std::string title;
    std::optional<std::string> detail;
    bool operator==(const Line&) const = default;
};

enum class Tone { neutral, info, ok, warn, danger };
struct Badge {
    std::string text;
    Tone tone = Tone::neutral;
    bool operator==(const Badge&) const = default;
};

enum class Section {
    header,
    facts,
    plan,
    gitCheckup,
    clutter,
    lean,
    busyWorktrees,
    productionMap,
    impactReport,
    duplicates,
    safekeeping,
};
// The page's sections in order. `hasReport`: the impact report has been
// read; `planSteps`: the number of steps of the page's plan.
std::vector<Section> sections(const Project& project, bool hasReport, std::size_t planSteps);

// `template` with every `{name}` replaced by `value` (after the language's
// digits were applied to the template, so the value keeps its own).
std::string fill(std::string text, std::string_view name, std::string_view value);

// --- Header and facts ---
// The header's second line in its two parts, so that it may wrap inside the
// path (which has no spaces to break at) but never inside the branch.
struct PathLine {
    std::string path;    // the short path, isolated in Arabic
    std::string branch;  // "on main", the branch isolated in Arabic; empty: not known
};
PathLine pathLine(const Project& project);
// Both parts on one line, " · " between them.
std::string subtitle(const Project& project);
// The symbol on a cache page's icon; none on an ordinary page.
std::optional<std::string> iconSymbol(const Project& project);
struct Fact {
    std::string label;
    std::string value;
    Ink ink = Ink::text;
    bool operator==(const Fact&) const = default;
};
std::vector<Fact> facts(const Project& project, platform::TimePoint now);
// "Unknown", else the relative date with a capital first letter.
std::string touched(const Project& project, platform::TimePoint now);

// --- Clutter ---
inline constexpr std::size_t clutterShown = 8;
std::string clutterTitle(const Project& project);
struct ClutterRow {
    std::size_t index = 0;  // in the project's clutter list
    std::string folder;     // the item's path: its tick's identity
    std::string name;       // relative to the project when inside it
    std::string size;       // or "Measuring…"
    std::string rebuild;    // empty: the note is shown instead
    std::string note;
    std::string accessibility;  // the tick box's label
};
struct ClutterList {
    std::vector<ClutterRow> rows;
    // "And <n> more, <size>[, all ticked]" when rows are left out.
    std::optional<std::string> more;
};
ClutterList clutterList(const Project& project, bool showAll, const std::set<std::string>& chosen);
// The free button: "Move <size> to the Trash", or "Choose Folders to Free"
// and disabled when nothing is chosen.
struct FreeButton {
    std::string title;
    bool enabled = false;
};
FreeButton freeButton(const std::vector<Clutter>& chosen);
Line leanLine();
std::optional<Line> busyWorktrees(const Project& project);

// --- Plan ---
// The text before the first ". ", with its full stop; the whole text when
// there is no ". ".
std::string firstSentence(const std::string& text);
struct StepCard {
    enum class Leading { tick, note, waiting };
    Leading leading = Leading::tick;
    std::string title;
    std::string amount;  // may be empty
    Ink amountInk = Ink::accentText;
    std::string what;
    std::string safety;
    Ink safetyInk = Ink::ok;
    std::string safetySymbol;
    Ink safetySymbolInk = Ink::ok;
};
StepCard stepCard(const PlanStep& step);
struct Footer {
    bool shown = false;
    std::string title;
    std::string note;
};
// `chosen`: the steps that would run; `plan`: the whole plan (for the note).
Footer footer(const Project* project, const std::vector<PlanStep>& chosen, const std::vector<PlanStep>& plan);

}  // namespace Page
