// Reading the repositories the app's installations may see, and the account.

#include "git/GitHub.h"

#include "platform/Http.h"

#include <set>

namespace GitHub {

namespace {

using platform::github::text;
using platform::github::truth;

// Reads one installation's pages into `out`; a failed page fails the listing.
platform::Status readInstallation(const Client& client, std::int64_t id, std::vector<Repo>& out,
                                  std::set<std::string>& seen, const std::stop_token& stop) {
    // Fetches one page by number for readPages. A failed request is passed on as its error, while
    // a body that isn't JSON becomes a discarded value for readPages to judge.
    auto page = [&client, id, &stop](int number) -> platform::Result<Json> {
        auto body = client.get("/user/installations/" + std::to_string(id) + "/repositories?per_page=" +
                            std::to_string(platform::github::pageSize) + "&page=" + std::to_string(number),
                        stop);
        if (!body) return body.error();
        return Json::parse(*body, nullptr, false);
    };
    return platform::github::readPages(page, "repositories", [&](const Json& entry) {
        auto made = repo(entry);
        // A repository seen through two installations is listed once, from the first. The name is
        // copied into the set before the record is moved away. Entries that repo can't read are
        // skipped without failing the listing.
        if (made && seen.insert(made->fullName).second) out.push_back(std::move(*made));
    });
}

}  // namespace

// All or nothing: an error from one installation discards what the others gave, so a partial list
// is never taken for a full one. The set is shared across installations to catch repeats between
// them.
platform::Result<std::vector<Repo>> Client::repositories(std::stop_token stop) const {
    auto body = get("/user/installations?per_page=100", stop);
    if (!body) return body.error();
    std::vector<Repo> out;
    std::set<std::string> seen;
    for (std::int64_t id : platform::github::installations(*body))
        if (auto read = readInstallation(*this, id, out, seen, stop); !read) return read.error();
    platform::github::sortByFullName(out);
    return out;
}

// Makes a record only when the basic fields and a valid page address are there; other missing
// fields fall back to defaults.
std::optional<Repo> repo(const Json& entry) {
    auto basics = platform::github::repoEntry(entry);
    auto page = text(member(&entry, "html_url"));
    if (!basics || !page || platform::http::checkAddress(*page) == platform::http::AddressCheck::invalid)
        return std::nullopt;
    Repo made;
    made.fullName = basics->fullName;
    made.name = basics->name;
    made.htmlURL = *page;
    // Without a clone address, the page address plus ".git" is used.
    made.cloneURL = basics->cloneURL.value_or(*page + ".git");
    made.isPrivate = basics->isPrivate;
    made.isArchived = truth(member(&entry, "archived"));
    made.isFork = truth(member(&entry, "fork"));
    made.defaultBranch = basics->defaultBranch;
    made.pushedAt = date(member(&entry, "pushed_at"));
    made.sizeKB = number(member(&entry, "size")).value_or(0);
    return made;
}

// Any failure gives none, without saying why.
std::optional<Account> Client::account(std::stop_token stop) const {
    auto body = get("/user", std::move(stop));
    if (!body) return std::nullopt;
    return readAccount(*body);
}

std::optional<Account> readAccount(std::string_view bytes) {
    auto answer = object(bytes);
    if (!answer) return std::nullopt;
    auto login = text(member(&*answer, "login"));
    if (!login) return std::nullopt;
    // The login is required, but a missing plan is kept as none, which planWords puts into words.
    return Account{*login, text(member(member(&*answer, "plan"), "name"))};
}

}  // namespace GitHub
