#include "versions/hosting/GitHub.h"

#include "platform/Http.h"
#include "platform/Process.h"
#include "tools/output/ToolOutput.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/Keychain.h"
#include "versions/store/Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

namespace Import::GitHub {

using nlohmann::json;
using platform::Result;

namespace {

constexpr const char* userAgent = "Ostrel Git";
constexpr std::chrono::seconds timeout{60};

const char* const ranOut = "The code ran out. Try again.";

platform::Error noAnswer(const platform::http::NoAnswer& failure) {
    return Failure("GitHub can't be reached (" + failure.text + "). Check your connection and try again.").error();
}

void openWithDesktop(const std::string& page) {
    // Started and left alone: the sign-in goes on whether or not a browser opens.
    platform::ProcessRequest request;
    request.executable = "xdg-open";
    request.arguments = {page};
    (void)platform::startDetached(request);
}

// The answer's JSON object; the empty object for anything else.
Result<json> post(const std::string& address, const std::vector<std::pair<std::string, std::string>>& form) {
    platform::http::Request request;
    request.method = "POST";
    request.url = address;
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"User-Agent", userAgent}};
    request.body = formBody(form);
    request.idle = timeout;
    auto answer = platform::http::perform(request);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return noAnswer(*failure);
    json body = json::parse(std::get<platform::http::Response>(answer).body, nullptr, false);
    return body.is_object() ? body : json::object();
}

std::optional<std::string> text(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

platform::Error described(const json& answer, const char* fallback) {
    return Failure(text(answer, "error_description").value_or(fallback)).error();
}

// A JSON number as whole seconds, limited to [0, limit]; nothing when it is no number.
std::optional<std::chrono::seconds> seconds(const json& object, const char* key, std::chrono::seconds limit) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    double value = found->get<double>();
    if (std::isnan(value) || value <= 0) return std::chrono::seconds(0);
    if (value >= double(limit.count())) return limit;
    return std::chrono::seconds(static_cast<long long>(value));
}

std::chrono::seconds firstInterval(const json& code) {
    auto found = code.find("interval");
    bool whole = found != code.end() && (found->is_number_integer() || found->is_number_unsigned());
    if (!whole) return std::chrono::seconds(5);
    auto value = seconds(code, "interval", maxInterval);
    return *value >= std::chrono::seconds(6) ? *value : std::chrono::seconds(5);
}

struct Poll {
    std::string url;
    std::string deviceCode;
    std::chrono::seconds interval;
    std::chrono::seconds lifetime;
};

Result<std::string> poll(const Poll& plan, const Seams& seams) {
    std::chrono::seconds interval = plan.interval, waited{0};
    while (true) {
        seams.sleep(interval);
        waited += interval;
        auto answer = post(plan.url, {{"client_id", clientID},
                                      {"device_code", plan.deviceCode},
                                      {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}});
        if (!answer) return answer.error();
        if (auto token = text(*answer, "access_token"); token && !token->empty()) return *token;
        std::string error = text(*answer, "error").value_or("");
        if (error == "slow_down") {
            interval = std::min(interval + std::chrono::seconds(5), maxInterval);
        } else if (error == "expired_token") {
            return Failure(ranOut).error();
        } else if (error == "access_denied") {
            return Failure("GitHub sign-in was refused.").error();
        } else if (error != "authorization_pending") {
            return described(*answer, "GitHub didn't sign you in.");
        }
        if (waited >= plan.lifetime) return Failure(ranOut).error();
    }
}

// Reads the entries of one page into the list, each full name once.
void add(const json& page, std::vector<Repo>& list, std::set<std::string>& seen) {
    for (const json& entry : page) {
        if (!entry.is_object()) continue;
        auto fullName = text(entry, "full_name");
        auto name = text(entry, "name");
        if (!fullName || !name || !seen.insert(*fullName).second) continue;
        auto isPrivate = entry.find("private");
        list.push_back(Repo{*fullName, *name,
                            text(entry, "clone_url").value_or(std::string(publicWeb) + "/" + *fullName + ".git"),
                            isPrivate != entry.end() && isPrivate->is_boolean() && isPrivate->get<bool>(),
                            text(entry, "default_branch").value_or("main")});
    }
}

json objectsOrEmpty(const json& value) {
    if (!value.is_array()) return json::array();
    return value;
}

constexpr int pageSize = 100;
constexpr int maxPages = 10;

std::vector<long long> installations(const std::string& token, const Seams& seams) {
    std::vector<long long> ids;
    auto body = data("/user/installations?per_page=100", token, seams);
    if (!body) return ids;
    json answer = json::parse(*body, nullptr, false);
    if (!answer.is_object() || !answer.contains("installations") || !answer["installations"].is_array()) return ids;
    for (const json& installation : answer["installations"]) {
        if (!installation.is_object()) continue;
        auto id = installation.find("id");
        if (id != installation.end() && id->is_number_integer()) ids.push_back(id->get<long long>());
    }
    return ids;
}

void addInstallation(long long id, const std::string& token, const Seams& seams, std::vector<Repo>& list,
                     std::set<std::string>& seen) {
    for (int number = 1; number <= maxPages; ++number) {
        auto body = data("/user/installations/" + std::to_string(id) + "/repositories?per_page=100&page=" +
                             std::to_string(number), token, seams);
        if (!body) return;
        json answer = json::parse(*body, nullptr, false);
        if (!answer.is_object() || !answer.contains("repositories") || !answer["repositories"].is_array()) return;
        add(answer["repositories"], list, seen);
        if (answer["repositories"].size() < std::size_t(pageSize)) return;
    }
}

platform::Status addOwn(const std::string& token, const Seams& seams, std::vector<Repo>& list,
                        std::set<std::string>& seen) {
    for (int number = 1; number <= maxPages; ++number) {
        auto body = data("/user/repos?per_page=100&affiliation=owner,collaborator,organization_member&page=" +
                             std::to_string(number), token, seams);
        if (!body) return body.error();
        json answer = json::parse(*body, nullptr, false);
        if (answer.is_discarded()) return Failure("GitHub's list of repositories couldn't be read.").error();
        json page = objectsOrEmpty(answer);
        add(page, list, seen);
        if (page.size() < std::size_t(pageSize)) break;
    }
    return {};
}

}  // namespace

Seams Seams::system() {
    Seams seams;
    seams.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    seams.sleep = [](std::chrono::seconds interval) { std::this_thread::sleep_for(interval); };
    seams.say = [](std::string_view line) { ::say(line); };
    seams.openPage = openWithDesktop;
    return seams;
}

std::string formBody(const std::vector<std::pair<std::string, std::string>>& form) {
    static const char* hex = "0123456789ABCDEF";
    std::string body;
    for (const auto& [name, value] : form) {
        if (!body.empty()) body += '&';
        body += name + '=';
        for (unsigned char c : value) {
            if (std::isalnum(c) && c < 0x80) {
                body += char(c);
            } else {
                body += '%';
                body += hex[c >> 4];
                body += hex[c & 15];
            }
        }
    }
    return body;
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
    auto answer = platform::http::perform(request);
    if (auto* failure = std::get_if<platform::http::NoAnswer>(&answer)) return noAnswer(*failure);
    const auto& response = std::get<platform::http::Response>(answer);
    if (response.status == 200) return response.body;
    if (response.status == 401)
        return Failure("GitHub didn't accept the sign-in. Try again with: " + Tool::name() + " import github --sign-in").error();
    return Failure("GitHub didn't answer as it should. Try again in a moment.").error();
}

Result<std::string> signIn(const Seams& seams) {
    auto base = bases(seams);
    if (!base) return base.error();
    auto code = post(base->web + "/login/device/code", {{"client_id", clientID}});
    if (!code) return code.error();
    auto deviceCode = text(*code, "device_code");
    auto userCode = text(*code, "user_code");
    if (!deviceCode || !userCode) return described(*code, "GitHub didn't give a sign-in code. Try again.");
    std::string page = text(*code, "verification_uri").value_or(base->web + "/login/device");
    seams.say("ostrel: Sign in to GitHub. Type this code at " + page + ":\n\n    " + *userCode + "\n");
    seams.openPage(page);
    auto lifetime = seconds(*code, "expires_in", maxLifetime);
    if (lifetime && lifetime->count() <= 0) return Failure(ranOut).error();
    return poll(Poll{base->web + "/login/oauth/access_token", *deviceCode, firstInterval(*code),
                     lifetime.value_or(std::chrono::seconds(900))},
                seams);
}

Result<std::string> token(const std::optional<std::string>& given, bool keep, const Seams& seams) {
    if (given && !given->empty()) return *given;
    if (auto variable = seams.environment("GITHUB_TOKEN"); variable && !variable->empty()) return *variable;
    platform::SecretStore& store = seams.store ? *seams.store : Keychain::system();
    if (auto kept = Keychain::load(store, tokenService, tokenAccount); kept && !kept->empty()) return *kept;
    auto fresh = signIn(seams);
    if (fresh && keep) Keychain::save(store, *fresh, tokenService, tokenAccount);
    return fresh;
}

Result<std::vector<Repo>> repositories(const std::string& token, const Seams& seams) {
    std::vector<Repo> list;
    std::set<std::string> seen;
    auto ids = installations(token, seams);
    if (ids.empty()) {
        if (auto own = addOwn(token, seams, list, seen); !own) return own.error();
    } else {
        for (long long id : ids) addInstallation(id, token, seams, list, seen);
    }
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Repo& a, const Repo& b) { return lower(a.fullName) < lower(b.fullName); });
    return list;
}

}  // namespace Import::GitHub
