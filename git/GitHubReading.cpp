// Reading the repositories the app's installations may see, and the account.

#include "git/GitHub.h"

#include "platform/Http.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace GitHub {

namespace {

constexpr int pageSize = 100;
constexpr int maxPages = 10;

std::optional<std::string> text(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool truth(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads one installation's pages into `out`; a failed page fails the listing.
platform::Status readInstallation(std::int64_t id, std::vector<Repo>& out, std::set<std::string>& seen) {
    for (int page = 1; page <= maxPages; ++page) {
        auto body = get("/user/installations/" + std::to_string(id) + "/repositories?per_page=" +
                        std::to_string(pageSize) + "&page=" + std::to_string(page));
        if (!body) return body.error();
        auto answer = object(*body);
        const auto found = entries(member(answer ? &*answer : nullptr, "repositories"));
        for (const Json& entry : found) {
            auto made = repo(entry);
            if (made && seen.insert(made->fullName).second) out.push_back(std::move(*made));
        }
        // A page short of full is the last; skipped entries still count.
        if (found.size() < std::size_t(pageSize)) break;
    }
    return {};
}

}  // namespace

platform::Result<std::vector<Repo>> repositories() {
    auto body = get("/user/installations?per_page=100");
    if (!body) return body.error();
    auto answer = object(*body);
    std::vector<Repo> out;
    std::set<std::string> seen;
    for (const Json& installation : entries(member(answer ? &*answer : nullptr, "installations"))) {
        auto id = number(member(&installation, "id"));
        if (!id) continue;
        if (auto read = readInstallation(*id, out, seen); !read) return read.error();
    }
    std::stable_sort(out.begin(), out.end(), [](const Repo& a, const Repo& b) { return lower(a.fullName) < lower(b.fullName); });
    return out;
}

std::optional<Repo> repo(const Json& entry) {
    auto fullName = text(member(&entry, "full_name"));
    auto name = text(member(&entry, "name"));
    auto page = text(member(&entry, "html_url"));
    if (!fullName || !name || !page || platform::http::checkAddress(*page) == platform::http::AddressCheck::invalid)
        return std::nullopt;
    Repo made;
    made.fullName = *fullName;
    made.name = *name;
    made.htmlURL = *page;
    made.cloneURL = text(member(&entry, "clone_url")).value_or(*page + ".git");
    made.isPrivate = truth(member(&entry, "private"));
    made.isArchived = truth(member(&entry, "archived"));
    made.isFork = truth(member(&entry, "fork"));
    made.defaultBranch = text(member(&entry, "default_branch")).value_or("main");
    made.pushedAt = date(member(&entry, "pushed_at"));
    made.sizeKB = number(member(&entry, "size")).value_or(0);
    return made;
}

std::optional<Account> account() {
    auto body = get("/user");
    if (!body) return std::nullopt;
    return readAccount(*body);
}

std::optional<Account> readAccount(std::string_view bytes) {
    auto answer = object(bytes);
    if (!answer) return std::nullopt;
    auto login = text(member(&*answer, "login"));
    if (!login) return std::nullopt;
    return Account{*login, text(member(member(&*answer, "plan"), "name"))};
}

}  // namespace GitHub
