// A repository's details as GitHub tells them, what of it must stay, and the
// tidy-up advice made from them. The advice only tells the user what to do
// on GitHub's own pages; nothing here changes anything there.

#include "git/GitHub.h"

#include "language/L.h"
#include "platform/Text.h"
#include "projects/LiveBranches.h"

#include <algorithm>
#include <cctype>

namespace GitHub {

namespace {

using platform::github::text;
using platform::github::truth;

// One request of the details; any failure counts as an empty answer.
std::optional<Json> answer(const Client& client, const std::string& path, const std::stop_token& stop) {
    // All three outcomes of a request end up as one optional: a refused or stopped request and a
    // body that isn't JSON both give none, so the readers below never handle an error.
    auto body = client.get(path, stop);
    if (!body) return std::nullopt;
    // With exceptions turned off, a malformed body comes back as a discarded value instead of
    // throwing, which the next line turns into none.
    Json value = Json::parse(*body, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Turns a failed answer into a null pointer, the form that member and entries take. The pointer
// borrows from the optional and owns nothing.
const Json* whole(const std::optional<Json>& value) { return value ? &*value : nullptr; }

// A branch name as one piece of a URL path; "/" stays, as GitHub expects.
std::string pathPiece(const std::string& name) { return platform::text::percentEncode(name, "-._~!$&'()*+,;=:@/"); }

// Replaces the branch list with one page of at most 100 names. The old list goes before the
// request, so a failed answer can't leave outdated branches behind. Both ahead and lastCommit
// start empty, which means "not compared" until compare fills them in.
void readBranches(const Client& client, Repo& repo, const std::string& base, const std::stop_token& stop) {
    repo.branches.clear();
    for (const Json& entry : entries(whole(answer(client, base + "/branches?per_page=100", stop)))) {
        auto name = text(member(&entry, "name"));
        if (!name) continue;
        repo.branches.push_back(Branch{*name, truth(member(&entry, "protected")), std::nullopt, std::nullopt});
    }
}

// Collects the branch each open pull request comes from. The ref carries no owner, so a pull
// request from a fork whose branch is also called "fix" marks this repository's "fix" as under
// review. Repeated names do no harm, because the list is only searched.
void readPulls(const Client& client, Repo& repo, const std::string& base, const std::stop_token& stop) {
    repo.reviewBranches.clear();
    for (const Json& entry : entries(whole(answer(client, base + "/pulls?state=open&per_page=100", stop)))) {
        if (auto ref = text(member(member(&entry, "head"), "ref"))) repo.reviewBranches.push_back(*ref);
    }
}

// Maps each deployed ref to its environment. A ref can also be a tag or a commit; such a key
// matches no branch in liveBranches, but it still makes the map non-empty, which is enough for
// recommendations to hold back the archive advice.
void readDeployments(const Client& client, Repo& repo, const std::string& base, const std::stop_token& stop) {
    for (const Json& entry : entries(whole(answer(client, base + "/deployments?per_page=100", stop)))) {
        auto ref = text(member(&entry, "ref"));
        if (!ref || repo.deployedBranches.count(*ref)) continue;  // the first listed wins
        repo.deployedBranches[*ref] = text(member(&entry, "environment")).value_or(L::t("an environment", "بيئة"));
    }
}

// Asks, one request per branch, how far each of the first branches is ahead of the default one, so
// readBranches must have run before. Branches past the limit, or whose request fails, keep an
// empty ahead, and branchAdvice then keeps them instead of judging them.
void compare(const Client& client, Repo& repo, const std::string& base, int limit, const std::stop_token& stop) {
    // A negative limit becomes 0 and a large one shrinks to the list: with 12 branches, 30 gives
    // 12 and -1 gives 0.
    const int compared = std::min<int>(std::max(limit, 0), int(repo.branches.size()));
    for (int i = 0; i < compared && !stop.stop_requested(); ++i) {
        Branch& branch = repo.branches[std::size_t(i)];
        // The default branch uses up one place of the limit but costs no request.
        if (branch.name == repo.defaultBranch) continue;
        auto found =
            answer(client, base + "/compare/" + pathPiece(repo.defaultBranch) + "..." + pathPiece(branch.name), stop);
        if (!found) continue;
        auto ahead = number(member(&*found, "ahead_by"));
        // Clamped before narrowing, so a huge or negative count in the answer can't overflow the
        // int.
        if (ahead) branch.ahead = int(std::clamp<std::int64_t>(*ahead, 0, 1 << 30));
        const Json* commits = member(&*found, "commits");
        // Calling back() on an empty array is undefined, hence the check. A branch with nothing of
        // its own lists no commits and keeps an empty lastCommit, which is fine because
        // branchAdvice settles ahead == 0 without looking at the date.
        if (commits && commits->is_array() && !commits->empty())
            branch.lastCommit = date(member(member(member(&commits->back(), "commit"), "committer"), "date"));
    }
}

std::string firstLowered(std::string reason) {
    // The reason follows "Branch x: " in keptLine, so "Protected on GitHub" becomes "protected on
    // GitHub". Arabic has no letter case, and its first byte is only part of a UTF-8 character, so
    // it stays untouched.
    if (!L::isArabic() && !reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

std::string keptLine(const std::string& name, const std::string& words) {
    return L::format("Branch {name}: {words}", "الفرع {name}: {words}", {{"name", L::name(name)}, {"words", L::name(words)}});
}

// Meant for a branch with ahead == 0 that liveBranches did not name. The evidence about
// protection, pull requests and deploys is not checked here; it rests on recommendations having
// filtered those branches out.
Recommendation merged(const Repo& repo, const std::string& name) {
    Recommendation r;
    r.kind = Recommendation::Kind::branch;
    r.title = L::format("Tidy branch {name}", "رتّب الفرع {name}", {{"name", L::name(name)}});
    r.detail = L::format("Merged into {main}, and not used by any deploy or pull request.",
                         "مدموج في {main}، ولا يستخدمه أي نشر أو طلب سحب.", {{"main", L::name(repo.defaultBranch)}});
    r.evidence = {L::format("Every commit is already in {main}", "كل إيداعاته موجودة في {main}", {{"main", L::name(repo.defaultBranch)}}),
                  L::t("Not protected", "غير محمي"), L::t("No open pull request", "لا طلب سحب مفتوح"), L::t("Not deployed", "غير منشور")};
    r.paths = {name};
    r.risk = Recommendation::Risk::low;
    r.action = L::t("Delete it on GitHub (Branches page). GitHub lets you restore a deleted branch for a while.",
                    "احذفه على GitHub (صفحة Branches). يتيح لك GitHub استعادة الفرع المحذوف لفترة.");
    return r;
}

std::string commitCount(int ahead) {
    const std::string english = ahead == 1 ? "1 commit" : std::to_string(ahead) + " commits";
    return L::isArabic() ? L::count(ahead, "commit", "commits", "إيداع واحد", "إيداعان", "إيداعات", "إيداعًا") : english;
}

// Needs a compared branch, since ahead is dereferenced without a check; branchAdvice returns early
// when it is empty. The risk is higher than in merged because these commits are not in the default
// branch, so deleting the branch could lose them.
Recommendation stale(const Repo& repo, const Branch& branch, int months) {
    const std::string age = Project::age(months);
    Recommendation r;
    r.kind = Recommendation::Kind::branch;
    r.title = L::format("Tidy branch {name}", "رتّب الفرع {name}", {{"name", L::name(branch.name)}});
    r.detail = L::format("{count} not in {main}, untouched {age}.", "{count} ليست في {main}، ولم يُلمس منذ {age}.",
                         {{"count", L::word(commitCount(*branch.ahead))}, {"main", L::name(repo.defaultBranch)}, {"age", L::word(age)}});
    r.evidence = {L::format("No commits for {age}", "لا إيداعات منذ {age}", {{"age", L::word(age)}}),
                  L::t("No open pull request", "لا طلب سحب مفتوح"), L::t("Not protected or deployed", "غير محمي وغير منشور")};
    r.paths = {branch.name};
    r.risk = Recommendation::Risk::check;
    r.action = L::t("Back up the history to a bundle first, check nobody still needs it, then delete it on GitHub.",
                    "انسخ السجل احتياطيًا في حزمة أولًا، وتأكد أن لا أحد يحتاجه، ثم احذفه على GitHub.");
    return r;
}

// The evidence lines are fixed words, true only because recommendations calls this after finding
// no deployments and no Actions.
Recommendation archive(const Repo& repo, const std::string& age) {
    Recommendation r;
    r.kind = Recommendation::Kind::project;
    r.title = L::t("Archive the repository on GitHub", "أرشف المستودع على GitHub");
    r.detail = L::format("Nothing pushed in {age}, and nothing deploys it.", "لم يُرفع شيء منذ {age}، ولا شيء ينشره.", {{"age", L::word(age)}});
    r.evidence = {L::format("No pushes for {age}", "لا رفع منذ {age}", {{"age", L::word(age)}}), L::t("No deployments", "لا عمليات نشر"),
                  L::t("No GitHub Actions", "لا GitHub Actions")};
    r.paths = {""};
    // Kilobytes become bytes, so 2048 gives 2097152. A size too large to multiply is capped at the
    // maximum, as signed overflow would be undefined.
    r.bytes = repo.sizeKB > INT64_MAX / 1024 ? INT64_MAX : repo.sizeKB * 1024;
    r.risk = Recommendation::Risk::check;
    r.action = L::t("Back up its history, then use Archive this repository in its GitHub settings. It stays readable and can be unarchived.",
                    "انسخ سجله احتياطيًا، ثم استخدم Archive this repository في إعدادات GitHub. يبقى قابلًا للقراءة ويمكن إلغاء أرشفته.");
    return r;
}

// Puts a branch that isn't live into exactly one of the two lists. The order of the tests matters:
// without a comparison nothing is advised, and a fully merged branch is offered for tidying
// however recent its work is.
void branchAdvice(const Repo& repo, const Branch& branch, platform::TimePoint now, Advice& out) {
    if (!branch.ahead) {
        out.kept.push_back(keptLine(branch.name, L::t("not compared yet", "لم تتم مقارنته بعد")));
        return;
    }
    // A missing date counts as 0 months and a date later than now is raised to 0, so neither can
    // make a branch look old.
    const int months = branch.lastCommit ? std::max(0, Project::calendarMonths(*branch.lastCommit, now)) : 0;
    if (*branch.ahead == 0) {
        out.items.push_back(merged(repo, branch.name));
    } else if (months < Project::untouchedMonths) {
        out.kept.push_back(keptLine(branch.name, L::format("worked on in the last {n} months", "عُمل عليه في آخر {n} أشهر",
                                                           {{"n", L::number(Project::untouchedMonths)}})));
    } else {
        out.items.push_back(stale(repo, branch, months));
    }
}

}  // namespace

// Works on its own copy of the repository and returns it filled in. Failed requests are not
// reported, and after a stop the result may be only partly filled. compare comes last because it
// walks the branches read first and spends the most requests.
Repo Client::details(Repo repo, int limit, std::stop_token stop) const {
    const std::string base = "/repos/" + repo.fullName;
    readBranches(*this, repo, base, stop);
    readPulls(*this, repo, base, stop);
    readDeployments(*this, repo, base, stop);
    // Only total_count is needed, so one entry per page keeps the answer small. A missing count is
    // taken as 0.
    auto workflows = answer(*this, base + "/actions/workflows?per_page=1", stop);
    repo.usesActions = number(member(whole(workflows), "total_count")).value_or(0) >= 1;
    compare(*this, repo, base, limit, stop);
    return repo;
}

// Gives each branch that must stay one reason, the first that fits: a protected branch that is
// also deployed says only "Protected on GitHub". The branch's name is consulted last, after the
// facts GitHub reports. A branch with no reason is left out, and that absence is what opens it to
// tidy-up advice.
std::vector<ProductionMap::LiveBranch> liveBranches(const Repo& repo) {
    std::vector<ProductionMap::LiveBranch> out;
    for (const Branch& branch : repo.branches) {
        std::optional<std::string> reason;
        if (branch.name == repo.defaultBranch) {
            reason = L::t("Default branch", "الفرع الافتراضي");
        } else if (branch.protected_) {
            reason = L::t("Protected on GitHub", "محمي على GitHub");
        } else if (auto deployed = repo.deployedBranches.find(branch.name); deployed != repo.deployedBranches.end()) {
            reason = L::format("Deployed to {environment}", "منشور على {environment}", {{"environment", L::name(deployed->second)}});
        } else if (std::find(repo.reviewBranches.begin(), repo.reviewBranches.end(), branch.name) != repo.reviewBranches.end()) {
            reason = L::t("Has an open pull request", "عليه طلب سحب مفتوح");
        } else {
            reason = ProductionReader::deployName(branch.name);
        }
        if (reason) out.push_back({branch.name, *reason});
    }
    return out;
}

// Live branches go to the kept list first, and the remaining ones pass through branchAdvice, so no
// branch is both live and advised for deletion. The repository itself is judged last.
Advice recommendations(const Repo& repo, platform::TimePoint now) {
    Advice out;
    const auto live = liveBranches(repo);
    for (const auto& branch : live) {
        // The default branch is live too, but gets no line of its own.
        if (branch.name != repo.defaultBranch) out.kept.push_back(keptLine(branch.name, firstLowered(branch.reason)));
    }
    for (const Branch& branch : repo.branches) {
        const bool isLive = std::any_of(live.begin(), live.end(), [&](const auto& l) { return l.name == branch.name; });
        if (!isLive) branchAdvice(repo, branch, now, out);
    }
    if (repo.pushedAt && !repo.isArchived) {
        const int months = std::max(0, Project::calendarMonths(*repo.pushedAt, now));
        // Counted in calendar months: 11 say nothing about the repository, while 14 either keep it
        // with a reason or suggest archiving it.
        if (months >= 12) {
            const std::string age = Project::age(months);
            if (!repo.deployedBranches.empty() || repo.usesActions) {
                out.kept.push_back(L::format("The repository: untouched {age}, but it still deploys or runs Actions",
                                             "المستودع: لم يُلمس منذ {age}، لكنه ما زال يُنشر أو يشغّل Actions", {{"age", L::word(age)}}));
            } else {
                out.items.push_back(archive(repo, age));
            }
        }
    }
    // Only the advice is sorted; the kept lines stay in the order they were added.
    Recommendation::sort(out.items);
    return out;
}

bool isCloned(const Repo& repo, const std::vector<Project>& projects) {
    // Only the remote's host is lower-cased below, so publicHost must already be lower-case. The
    // whole text has to match, which means a clone of a fork under another owner doesn't count.
    const std::string wanted = std::string(publicHost) + "/" + platform::text::lowerASCII(repo.fullName);
    return std::any_of(projects.begin(), projects.end(), [&](const Project& p) {
        return p.git && p.git->remote && platform::text::lowerASCII(*p.git->remote) == wanted;
    });
}

}  // namespace GitHub
