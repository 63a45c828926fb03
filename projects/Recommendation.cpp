/*
 * Converts recommendation kinds and risks to stored values and back, words a risk for display and
 * puts a report in order. Reading a kind back walks allKinds and compares each rawValue, so the
 * list and the switch must both cover a kind for its stored text to be recognised.
 */
#include "projects/Recommendation.h"

#include "language/L.h"

#include <algorithm>

const std::vector<Recommendation::Kind>& Recommendation::allKinds() {
    static const std::vector<Kind> kinds = {
        Kind::project,   Kind::duplicate, Kind::branch,       Kind::buildOutput,
        Kind::dataFile,  Kind::largeFile, Kind::unusedSource, Kind::history,
    };
    return kinds;
}

std::string_view Recommendation::rawValue(Kind kind) {
    switch (kind) {
        case Kind::project: return "project";
        case Kind::duplicate: return "duplicate";
        case Kind::branch: return "branch";
        case Kind::buildOutput: return "buildOutput";
        case Kind::dataFile: return "dataFile";
        case Kind::largeFile: return "largeFile";
        case Kind::unusedSource: return "unusedSource";
        case Kind::history: return "history";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return "project";
}

std::optional<Recommendation::Kind> Recommendation::kindFromRaw(std::string_view raw) {
    for (const Kind kind : allKinds())
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::optional<Recommendation::Risk> Recommendation::riskFromRaw(int raw) {
    if (raw == 0) return Risk::low;
    if (raw == 1) return Risk::check;
    return std::nullopt;
}

std::string Recommendation::label(Risk risk) {
    if (risk == Risk::check) return L::t("Check first", "تحقّق أولًا");
    return L::t("Low risk", "خطر منخفض");
}

void Recommendation::sort(std::vector<Recommendation>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Recommendation& a, const Recommendation& b) {
        // Risk decides before size: (check, 900), (low, 10), (low, 50) becomes (low, 50), (low,
        // 10), (check, 900).
        if (a.risk != b.risk) return a.risk < b.risk;
        return a.bytes > b.bytes;
    });
}
