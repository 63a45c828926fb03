/*
 * Turns a GitHub repository record and its advice into the texts of the page for a repository that
 * isn't cloned. The display functions only read the record and format it. The address functions
 * form a chain: `webHost` settles which host counts, `checkedAddress` holds an address against it,
 * and `cloneCommand` builds its text from an address that passed.
 */
#include "ui/text/RepoText.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/text/ReportText.h"
#include "ui/views/rules/ViewRules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <set>

namespace RepoText {

namespace {

std::string lower(std::string text) {
    // `std::tolower` is undefined for negative values, so each byte is read as unsigned first.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// GitHub's figure in kilobytes, in bytes; a figure no repository has is
// held at the largest size rather than wrapping round.
std::int64_t bytesOf(std::int64_t kilobytes) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 1024;
    // Clamped before multiplying, so the product can't overflow. A negative figure becomes 0, and
    // 2048 gives 2,097,152.
    return std::clamp<std::int64_t>(kilobytes, 0, most) * 1024;
}

// Places in the language's list form, each keeping its own characters.
std::string listed(const std::vector<std::string>& items) {
    // One item stands alone, two read "a and b", three read "a, b, and c". No items give an empty
    // text, which `deploySentence` takes as no places.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && i + 1 == items.size())
            out += items.size() == 2 ? L::t(" and ", " و") : L::t(", and ", "، و");
        else if (i > 0)
            out += L::t(", ", "، ");
        out += L::isolate(items[i]);
    }
    return out;
}

// "@", "?", "#", "%", spaces and quotes are all left out, so an address with a user name or a
// query fails the check.
bool addressCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '/' || c == ':';
}

constexpr std::string_view https = "https://";

}  // namespace

std::vector<Page::Fact> facts(const GitHub::Repo& repo, platform::TimePoint now) {
    const std::string pushed = repo.pushedAt ? capitalizedFirst(L::ago(*repo.pushedAt, now)) : L::t("Unknown", "غير معروف");
    return {
        {L::t("Size", "الحجم"), Bytes::text(bytesOf(repo.sizeKB)), Ink::text},
        {L::t("Last pushed", "آخر رفع"), pushed, Ink::text},
        {L::t("Branches", "الفروع"), L::digits(std::to_string(repo.branches.size())), Ink::text},
    };
}

Page::Line notClonedLine() {
    return {"icloud.and.arrow.down", Ink::text3, L::t("Not cloned on this computer", "غير منسوخ على هذا الحاسوب"),
            L::t("Everything here is read from GitHub, read-only. Ostrel Zoru never changes anything there.",
                 "كل ما هنا مقروء من GitHub للقراءة فقط. لا يغيّر Ostrel Zoru شيئًا هناك.")};
}

std::string deploySentence(const GitHub::Repo& repo) {
    // Several branches may deploy to one place. The set names it once and sorts the places, so
    // main to B, dev to A and test to B read "A and B".
    const std::set<std::string> distinct = [&] {
        std::set<std::string> out;
        for (const auto& [branch, place] : repo.deployedBranches) out.insert(place);
        return out;
    }();
    const std::string places = listed({distinct.begin(), distinct.end()});
    const L::Value joined{places, true, false};  // each place is isolated already
    if (!places.empty() && repo.usesActions)
        return L::format("Deploys to {places}, and runs GitHub Actions.", "يُنشر إلى {places}، ويشغّل GitHub Actions.",
                         {{"places", joined}});
    if (!places.empty()) return L::format("Deploys to {places}.", "يُنشر إلى {places}.", {{"places", joined}});
    if (repo.usesActions) return L::t("Runs GitHub Actions.", "يشغّل GitHub Actions.");
    return L::t("No deployments or GitHub Actions found.", "لم يُعثر على عمليات نشر أو GitHub Actions.");
}

MapCard mapCard(const GitHub::Repo& repo) {
    MapCard card;
    card.title = L::t("Never touched: production and everything it uses", "لا يُمسّ أبدًا: الإنتاج وكل ما يستخدمه");
    card.liveLabel = L::t("Live branches", "الفروع الحية");
    const auto live = GitHub::liveBranches(repo);
    // Badge and reason are pushed together, so both lists have the same length and index i belongs
    // to one branch.
    for (std::size_t i = 0; i < live.size() && i < 5; ++i) {
        card.liveBranches.push_back({live[i].name, Page::Tone::ok});
        card.reasons.push_back(live[i].reason);
    }
    card.deploys = deploySentence(repo);
    const std::size_t held = repo.reviewBranches.size();
    if (held == 1)
        card.pullRequests = L::t("Open pull requests keep 1 branch safe.", "طلبات الدمج المفتوحة تُبقي فرعًا واحدًا في أمان.");
    else if (held > 1)
        card.pullRequests = L::format("Open pull requests keep {n} branches safe.", "طلبات الدمج المفتوحة تُبقي {n} من الفروع في أمان.",
                                      {{"n", L::word(std::to_string(held))}});
    return card;
}

std::optional<Page::Line> adviceLine(const GitHub::Advice& advice) {
    const std::string kept = Report::keptSummary(advice.kept);
    const std::optional<std::string> detail = kept.empty() ? std::nullopt : std::optional<std::string>(kept);
    // Asked first, so the "Nothing to tidy" line appears even when branches are kept; they are
    // then its detail. Cards with nothing kept need no line.
    if (advice.items.empty())
        return Page::Line{"checkmark.seal.fill", Ink::ok,
                          L::t("Nothing to tidy. Every branch is live, merged recently or still being worked on.",
                               "لا شيء للترتيب. كل فرع حي، أو دُمج مؤخرًا، أو ما زال العمل عليه جاريًا."),
                          detail};
    if (advice.kept.empty()) return std::nullopt;
    return Page::Line{"lock.fill", Ink::text3,
                      L::format("Kept because something uses it: {n}", "محفوظ لأن شيئًا يستخدمه: {n}",
                                {{"n", L::word(std::to_string(advice.kept.size()))}}),
                      detail};
}

std::string webHost(const std::string& webBase) {
    if (webBase.rfind(https, 0) != 0) return GitHub::publicHost;
    const std::string rest = webBase.substr(https.size());
    // Without a slash the whole rest is the host. A port stays part of it: HOST:8443/team after
    // the scheme gives host:8443.
    const std::string host = lower(rest.substr(0, rest.find('/')));
    if (host.empty() || !std::all_of(host.begin(), host.end(), addressCharacter)) return GitHub::publicHost;
    return host;
}

std::optional<std::string> checkedAddress(const std::string& address, const std::string& webBase) {
    if (address.rfind(https, 0) != 0 || !std::all_of(address.begin(), address.end(), addressCharacter)) return std::nullopt;
    const std::string rest = address.substr(https.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos || slash + 1 == rest.size()) return std::nullopt;  // no path: not a repository
    // Host and port must both match, whatever the case of the letters. The address itself is
    // returned as it came, since its path may depend on case.
    if (lower(rest.substr(0, slash)) != webHost(webBase)) return std::nullopt;
    return address;
}

std::optional<std::string> cloneCommand(const GitHub::Repo& repo, const std::string& webBase) {
    auto address = checkedAddress(repo.cloneURL, webBase);
    if (!address) {
        address = checkedAddress(repo.htmlURL, webBase);
        if (address) {
            // One closing slash is dropped before the ending is added, so owner/name/ becomes
            // owner/name.git and not owner/name/.git.
            if (address->back() == '/') address->pop_back();
            *address += ".git";
        }
    }
    if (!address) return std::nullopt;
    return "git clone " + *address;
}

}  // namespace RepoText
