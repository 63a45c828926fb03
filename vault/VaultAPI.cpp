/*
 * Sends vault actions as JSON POSTs and moves file contents through platform::transfer, giving
 * failures back as error values. call builds the request, refuses a bad address before anything is
 * sent, and hands the answer's status and body to answerOf. upload and download leave the transfer
 * to the platform and supply its failure sentences through transferWords. The methods are const
 * and keep nothing between calls.
 */
#include "vault/VaultAPI.h"

#include "language/L.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "vault/crypto/VaultError.h"
#include "platform/Http.h"
#include "platform/SignedTransfer.h"

#include <ostream>

namespace {

using nlohmann::json;
namespace http = platform::http;

constexpr std::string_view comingSoon = "Ostrel Vault is coming soon.";
constexpr std::string_view wentWrong = "Something went wrong. Try again.";
constexpr std::string_view badAnswer = "Bad answer.";
constexpr std::string_view uploadUnfinished = "The upload didn't finish. Try again.";
constexpr std::string_view downloadUnfinished = "The download didn't finish. Try again.";

platform::Error serverError(int status, std::string_view message) {
    return VaultError::server(status, std::string(message)).error();
}

platform::Error unreachable(const http::NoAnswer& failure) {
    // Tested first, because a request that was stopped on purpose must not be reported as a
    // service that can't be reached.
    if (failure.stopped) return platform::stoppedError();
    return VaultError::unreachable(VaultError::describe("http", failure.code, failure.text)).error();
}

// The status rules of an action's answer, in their order.
platform::Result<json> answerOf(long status, const std::string& text) {
    // Parses without exceptions. Text that isn't JSON, or isn't an object, becomes an empty
    // object, so an HTML page sent with a 404 counts as having no "error".
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) body = json::object();
    if (status == 503) return serverError(503, comingSoon);
    // Only a 404 without an "error" key means coming soon; one that has the key goes on to the
    // message lookup below.
    if (status == 404 && !body.contains("error")) return serverError(404, comingSoon);
    if (status == 200) return body;
    auto error = body.find("error");
    // Only a string is used as the message: a 500 with {"error": 5} gets the general sentence and
    // keeps its status.
    if (error != body.end() && error->is_string()) return serverError(int(status), error->get<std::string>());
    return serverError(int(status), wentWrong);
}

// The client's sentences for a transfer that fails; `unfinished` is the
// one for an answer other than 200.
platform::transfer::Words transferWords(std::string_view unfinished) {
    platform::transfer::Words words;
    words.unusable = [](http::AddressCheck why) {
        return why == http::AddressCheck::insecure ? unreachable(http::insecureRefusal()) : serverError(0, badAnswer);
    };
    words.noAnswer = [](const http::NoAnswer& failure) { return unreachable(failure); };
    // Captures a string_view, so the text must outlive the returned words. The callers pass
    // constants, which last as long as the program.
    words.unfinished = [unfinished] { return serverError(0, unfinished); };
    return words;
}

}  // namespace

VaultAPI::VaultAPI(std::string server, std::string from, std::optional<std::string> token)
    : VaultAPI(std::move(server), std::move(from), std::move(token), Timeouts{}) {}

VaultAPI::VaultAPI(std::string server, std::string from, std::optional<std::string> token, Timeouts timeouts)
    : server_(std::move(server)), from_(std::move(from)), token_(std::move(token)), timeouts_(timeouts) {}

platform::Result<json> VaultAPI::call(std::string_view action, const json& body) const {
    json payload = body.is_object() ? body : json::object();
    payload["app"] = "vault";
    payload["from"] = from_;
    http::Request request;
    // dump throws when a string isn't valid UTF-8; caught here, that becomes an ordinary failed
    // result.
    try {
        request.body = payload.dump();
    } catch (const json::exception&) {
        return platform::fail(L::t("The request to Ostrel Vault couldn't be written.",
                                   "تعذّرت كتابة الطلب إلى Ostrel Vault."));
    }
    request.method = "POST";
    request.url = http::appendingPath(server_, "api/vault/" + std::string(action));
    if (request.url.empty()) return unreachable({3, "The vault service's address isn't a valid address"});
    // Checked before the Authorization header is added, so the token is never put into a request
    // for a refused address.
    if (http::checkAddress(request.url) != http::AddressCheck::ok) return unreachable(http::insecureRefusal());
    request.headers.emplace_back("Content-Type", "application/json");
    if (token_) request.headers.emplace_back("Authorization", "Bearer " + *token_);
    request.idle = timeouts_.request;
    request.downloadLimit = platform::transfer::maxActionAnswerBytes;

    auto outcome = http::perform(request);
    if (auto* failure = std::get_if<http::NoAnswer>(&outcome)) {
        // Must come before the general case: here the service did answer, only at too great a
        // length, so it isn't unreachable.
        if (failure->overLimit) return serverError(0, badAnswer);
        return unreachable(*failure);
    }
    const http::Response& response = std::get<http::Response>(outcome);
    return answerOf(response.status, response.body);
}

platform::Status VaultAPI::upload(const std::string& file, const json& upload, std::stop_token stop) const {
    // Built once, on the first upload, and shared by later ones from any thread.
    static const auto words = transferWords(uploadUnfinished);
    return platform::transfer::upload(file, upload, words, {timeouts_.request, std::move(stop)});
}

platform::Result<std::string> VaultAPI::download(std::string_view address, std::uint64_t limit,
                                                 std::stop_token stop) const {
    static const auto words = transferWords(downloadUnfinished);
    // A new file of our own in the temporary folder.
    std::string path = platform::places::tempDir() + "/ostrel-vault-" + platform::newUUID();
    // Downloads wait by the session time-out, while uploads and actions use the request one.
    return platform::transfer::download(address, std::move(path), limit, words, {timeouts_.session, std::move(stop)});
}

void PrintTo(const VaultAPI& api, std::ostream* out) {
    *out << "VaultAPI(" << api.server() << ", " << api.from() << (api.hasToken() ? ", token set)" : ", no token)");
}
