/*
 * Obtains a GitHub token and uses it to list repositories and fetch single answers. token tries
 * its sources in turn and falls back to signIn, which shows a code, opens the page and blocks in
 * poll until GitHub decides or the code runs out. The listing gets its pages through data, which
 * asks bases for the address every time. The list and the set of names already seen are handed
 * through the listing helpers, so a repository reached twice appears once. The functions in Seams
 * are called without a check and must be set; its store may be null.
 */
#include "versions/hosting/GitHub.h"

#include "platform/DeviceSignIn.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/ToolSecrets.h"
#include "versions/store/Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>

namespace Import::GitHub {

using nlohmann::json;
using platform::Result;

namespace {

constexpr const char* userAgent = "Ostrel Git";
constexpr std::chrono::seconds timeout{60};

const char* const ranOut = "The code ran out. Try again.";

// An answer cut off at the size limit did arrive, so it gets its own sentence instead of a hint
// about the connection.
platform::Error noAnswer(const platform::http::NoAnswer& failure) {
    if (failure.overLimit)
        return Failure("GitHub's answer was larger than " + Words::bytes(std::int64_t(platform::github::maxAnswerBytes)) +
                       ", more than any answer it gives; it was left unread. Try again in a moment.")
            .error();
    return Failure("GitHub can't be reached (" + failure.text + "). Check your connection and try again.").error();
}

void openWithDesktop(const std::string& page) {
    // Started and left alone: the sign-in goes on whether or not a browser opens.
    platform::ProcessRequest request;
    request.executable = "xdg-open";
    request.arguments = {page};
    (void)platform::startDetached(request);
}

platform::github::DeviceSignIn signInAt(const std::string& web) {
    return platform::github::DeviceSignIn(web, clientID, userAgent, timeout);
}

// Asks until GitHub answers for good or the code runs out.
Result<std::string> poll(const platform::github::DeviceSignIn& signIn, const platform::github::DeviceCode& code,
                         const Seams& seams) {
    using Kind = platform::github::PollAnswer::Kind;
    using platform::github::Turn;
    Result<std::string> outcome = Failure(ranOut).error();
    const auto waited = platform::github::waitForToken(code, seams.sleep, [&] {
        auto answer = signIn.ask(code);
        if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) {
            outcome = noAnswer(*failure);
            return Turn::done;
        }
        const auto& read = std::get<platform::github::PollAnswer>(answer);
        // Only pending and slowDown keep the waiting going, and neither touches outcome. A
        // transport failure above ends the sign-in at once, with no second try.
        if (read.kind == Kind::pending) return Turn::wait;
        if (read.kind == Kind::slowDown) return Turn::slowDown;
        if (read.kind == Kind::granted) outcome = read.token;
        else if (read.kind == Kind::expired) outcome = Failure(ranOut).error();
        else if (read.kind == Kind::denied) outcome = Failure("GitHub sign-in was refused.").error();
        else outcome = Failure(read.description.value_or("GitHub didn't sign you in.")).error();
        return Turn::done;
    });
    if (waited == platform::github::Waited::ranOut) return Failure(ranOut).error();
    return outcome;
}

// Takes one repository entry into the list, each full name once.
void add(const json& entry, std::vector<Repo>& list, std::set<std::string>& seen) {
    auto basics = platform::github::repoEntry(entry);
    // insert reports false for a name already in the set, so the first entry for a repository wins
    // and later ones are dropped whole.
    if (!basics || !seen.insert(basics->fullName).second) return;
    list.push_back(Repo{basics->fullName, basics->name,
                        basics->cloneURL.value_or(std::string(publicWeb) + "/" + basics->fullName + ".git"),
                        basics->isPrivate, basics->defaultBranch});
}

// One page of a listing as JSON; a body that is no JSON reads as a value of
// no use, which ends the listing quietly.
platform::github::PageSource pages(std::string path, const std::string& token, const Seams& seams) {
    // token and seams are held by reference, so the returned function must be used up before the
    // caller's arguments go away, as both callers here do. path is moved in and owned.
    return [path = std::move(path), &token, &seams](int number) -> Result<json> {
        // The path ends in "page=", so the number completes it:
        // ".../repositories?per_page=100&page=2".
        auto body = data(path + std::to_string(number), token, seams);
        if (!body) return body.error();
        // With exceptions off, bad JSON becomes a discarded value, which addOwn tells apart from a
        // failed request.
        return json::parse(*body, nullptr, false);
    };
}

// A page that fails ends this installation's share of the listing, not the
// listing.
void addInstallation(long long id, const std::string& token, const Seams& seams, std::vector<Repo>& list,
                     std::set<std::string>& seen) {
    auto page = pages("/user/installations/" + std::to_string(id) + "/repositories?per_page=100&page=", token, seams);
    (void)platform::github::readPages(page, "repositories", [&](const json& entry) { add(entry, list, seen); });
}

platform::Status addOwn(const std::string& token, const Seams& seams, std::vector<Repo>& list,
                        std::set<std::string>& seen) {
    auto page = [read = pages("/user/repos?per_page=100&affiliation=owner,collaborator,organization_member&page=",
                              token, seams)](int number) -> Result<json> {
        auto answer = read(number);
        // Here bad JSON must be an error: this listing is the last resort, and an empty list would
        // look like an account without repositories.
        if (answer && answer->is_discarded()) return Failure("GitHub's list of repositories couldn't be read.").error();
        return answer;
    };
    // nullptr stands in place of a key, because /user/repos answers with the array itself, not
    // with an object around it.
    return platform::github::readPages(page, nullptr, [&](const json& entry) { add(entry, list, seen); });
}

}  // namespace

Seams Seams::system(platform::SecretStore& store, std::function<void(std::string_view line)> say) {
    Seams seams;
    // Only the address is kept, so the store must outlive the Seams.
    seams.store = &store;
    seams.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    seams.sleep = [](std::chrono::seconds interval) { std::this_thread::sleep_for(interval); };
    seams.say = std::move(say);
    seams.openPage = openWithDesktop;
    return seams;
}

Result<Bases> bases(const Seams& seams) {
    auto given = seams.environment("OSTREL_GITHUB_API");
    if (!given) return Bases{publicAPI, publicWeb};
    std::string address = *given;
    while (!address.empty() && address.back() == '/') address.pop_back();
    if (platform::http::checkAddress(address + "/login") != platform::http::AddressCheck::ok)
        return Failure("OSTREL_GITHUB_API must be an https address, or http on this computer.").error();
    return Bases{address, address};
}

Result<std::string> data(const std::string& path, const std::string& token, const Seams& seams) {
    auto base = bases(seams);
    if (!base) return base.error();
    platform::http::Request request;
    request.url = base->api + path;
    request.headers = {{"Authorization", "Bearer " + token},
                       {"Accept", "application/vnd.github+json"},
                       {"User-Agent", userAgent}};
    request.idle = timeout;
    request.downloadLimit = platform::github::maxAnswerBytes;
    auto answer = platform::http::perform(request);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return noAnswer(*failure);
    const auto& response = std::get<platform::http::Response>(answer);
    // Any status other than 200 or 401, a 403 or 404 included, ends in the same general sentence
    // below, without the body.
    if (response.status == 200) return response.body;
    if (response.status == 401)
        return Failure("GitHub didn't accept the sign-in. Try again with: " + Tool::name() + " import github --sign-in").error();
    return Failure("GitHub didn't answer as it should. Try again in a moment.").error();
}

Result<std::string> signIn(const Seams& seams) {
    auto base = bases(seams);
    if (!base) return base.error();
    const auto signIn = signInAt(base->web);
    auto started = signIn.start();
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&started)) return noAnswer(*failure);
    if (auto* refused = std::get_if<platform::github::NoCode>(&started))
        return Failure(refused->description.value_or("GitHub didn't give a sign-in code. Try again.")).error();
    const auto& code = std::get<platform::github::DeviceCode>(started);
    // The code is shown before the page is opened, since openPage doesn't report failures and the
    // user may have to type the address by hand.
    seams.say("ostrel: Sign in to GitHub. Type this code at " + code.verificationURL + ":\n\n    " + code.userCode + "\n");
    seams.openPage(code.verificationURL);
    return poll(signIn, code, seams);
}

Result<std::string> token(const std::optional<std::string>& given, bool keep, const Seams& seams) {
    // A given or environment token is returned as it is, neither tried against GitHub nor saved;
    // keep concerns only a fresh sign-in.
    if (given && !given->empty()) return *given;
    if (auto variable = seams.environment("GITHUB_TOKEN"); variable && !variable->empty()) return *variable;
    if (seams.store)
        if (auto kept = ToolSecrets::load(*seams.store, tokenService, tokenAccount); kept && !kept->empty()) return *kept;
    auto fresh = signIn(seams);
    if (fresh && keep && seams.store) ToolSecrets::save(*seams.store, *fresh, tokenService, tokenAccount);
    return fresh;
}

Result<std::string> tokenFromFile(const std::string& file) {
    std::string text;
    if (file == "-") {
        std::getline(std::cin, text);
    } else {
        auto read = platform::files::readFile(file);
        // An error with code 0 goes out with its own text; other codes are worded as a reason
        // together with the file name.
        if (!read && read.error().code == 0) return read.error();
        if (!read)
            return Failure("The GitHub token couldn't be read from " + file + ": " + Words::reason(read.error().code) + ".")
                .error();
        // Without a newline, find gives npos and the whole file is the line. "abc\r\nrest" gives
        // "abc\r" here, and the next step drops the "\r".
        text = read->substr(0, read->find('\n'));
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return Failure((file == "-" ? std::string("Standard input") : file) + " holds no GitHub token.").error();
    return text;
}

void hideGivenToken(int argc, char** argv) {
    // Stops one short of the end, so that a closing "--token" without a value doesn't lead past
    // the arguments. The text is overwritten in place, with its length unchanged.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--token")
            for (char* c = argv[i + 1]; *c; ++c) *c = 'x';
}

Result<std::vector<Repo>> repositories(const std::string& token, const Seams& seams) {
    std::vector<Repo> list;
    std::set<std::string> seen;
    // A token that reaches no installation, or whose installations can't be
    // read, lists the user's own repositories.
    auto body = data("/user/installations?per_page=100", token, seams);
    // A failed request and an answer without installations both give an empty list and take the
    // same path; a failure on that path is final, since nothing has been listed.
    auto ids = body ? platform::github::installations(*body) : std::vector<std::int64_t>{};
    if (ids.empty()) {
        if (auto own = addOwn(token, seams, list, seen); !own) return own.error();
    } else {
        for (std::int64_t id : ids) addInstallation(id, token, seams, list, seen);
    }
    platform::github::sortByFullName(list);
    return list;
}

}  // namespace Import::GitHub
