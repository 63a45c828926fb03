#include "projects/ImpactReport.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>

namespace ImpactReport {

namespace {

// A Markdown code span that holds `name` whole: its fence is one backtick
// longer than the longest run inside (a branch or file name may hold
// backticks), and a name that begins or ends with a backtick, or has spaces
// at both ends, gets one space inside each fence, which Markdown takes off.
std::string codeSpan(const std::string& name) {
    std::size_t longest = 0, run = 0;
    for (const char c : name) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const bool spaced = !name.empty() && name.front() == ' ' && name.back() == ' ' &&
                        name.find_first_not_of(' ') != std::string::npos;
    const bool pad = !name.empty() && (name.front() == '`' || name.back() == '`' || spaced);
    const std::string space = pad ? " " : "";
    return fence + space + name + space + fence;
}

// Names, paths and the sentences the report already holds go into its
// lines as they are, keeping their own letters and digits.
std::string joined(const std::vector<std::string>& list, const std::string& separator,
                   std::size_t limit = SIZE_MAX, bool asCode = false) {
    std::string out;
    for (std::size_t i = 0; i < list.size() && i < limit; ++i) {
        if (i) out += separator;
        out += asCode ? codeSpan(list[i]) : list[i];
    }
    return out;
}

void keptSection(const Outcome& report, std::vector<std::string>& lines) {
    const auto& map = report.map;
    lines.push_back(L::t("## Kept, because production depends on it", "## باقٍ، لأن الإنتاج يعتمد عليه"));
    for (const auto& live : map.liveBranches)
        lines.push_back(L::format("- Branch {branch}: {reason}", "- الفرع {branch}: {reason}",
                                  {{"branch", L::name(codeSpan(live.name))}, {"reason", L::name(live.reason)}}));
    if (!map.deploysWith.empty()) {
        const std::string comma = L::t(", ", "، ");
        lines.push_back(L::format("- Deploys with {tools} ({files})", "- يُنشر عبر {tools} ({files})",
                                  {{"tools", L::name(joined(map.deploysWith, comma))},
                                   {"files", L::name(joined(map.deployFiles, comma))}}));
    }
    lines.push_back(L::format("- {live} files reached from {entries} entry points", "- {live} ملفًا يُوصل إليها من {entries} نقطة دخول",
                              {{"live", L::number(static_cast<std::int64_t>(map.liveFiles.size()))},
                               {"entries", L::number(static_cast<std::int64_t>(map.entryPoints.size()))}}));
    for (const auto& sentence : report.kept) lines.push_back("- " + sentence);
}

// The whole project folder ({""}) needs no paths line.
bool namesPaths(const Recommendation& r) {
    return r.paths.size() >= 2 || (r.paths.size() == 1 && !r.paths[0].empty());
}

void recommendationLines(const Recommendation& r, std::vector<std::string>& lines) {
    const std::string size = r.bytes < 1 ? std::string() : L::t(", ", "، ") + Bytes::text(r.bytes);
    lines.push_back("");
    lines.push_back("### " + r.title + " (" + Recommendation::label(r.risk) + size + ")");
    lines.push_back(r.detail);
    for (const auto& item : r.evidence) lines.push_back("- " + item);
    if (namesPaths(r)) {
        constexpr std::size_t shownPaths = 20;
        lines.push_back(L::format("- Paths: {paths}", "- المسارات: {paths}",
                                  {{"paths", L::name(joined(r.paths, L::t(", ", "، "), shownPaths, true))}}));
    }
    lines.push_back("");
    lines.push_back(L::format("What to do: {action}", "ما العمل: {action}", {{"action", L::name(r.action)}}));
}

}  // namespace

std::string markdown(const Outcome& report, const Project& project) {
    std::vector<std::string> lines;
    lines.push_back(L::format("# {name}: impact report", "# {name}: تقرير الأثر", {{"name", L::name(project.name())}}));
    lines.push_back("");
    keptSection(report, lines);
    lines.push_back("");
    lines.push_back(L::t("## Can move", "## يمكن نقله"));
    if (report.recommendations.empty()) lines.push_back(L::t("Nothing. This project is focused.", "لا شيء. هذا المشروع مركّز."));
    for (const auto& r : report.recommendations) recommendationLines(r, lines);
    // Text for the clipboard and other editors: no direction marks.
    std::string text;
    for (const auto& line : lines) text += L::plain(line) + "\n";
    return text;
}

}  // namespace ImpactReport
