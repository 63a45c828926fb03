#include "versions/store/Grant.h"

#include "platform/Files.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Bridge.h"
#include "versions/store/Failure.h"
#include "versions/store/ToolSecrets.h"
#include "versions/store/Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace {

const std::string kService(Grant::service);
const std::string kAccount(Grant::account);

Failure notAConnection() { return Failure("That isn't an Ostrel Vault connection."); }

// Our JSON reader says nothing a user could act on, so bytes that are not
// JSON get the sentence the platform's own decoder gives.
platform::Error notJSON() {
    return platform::fail("The data couldn't be read because it isn't in the correct format.");
}

std::optional<std::string> stringAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool isSchemeCharacter(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// An absolute address: a scheme, "://", a host, and nothing the URL grammar
// refuses outright (blanks, controls, quotes, angle brackets).
bool isAddress(std::string_view text) {
    auto colon = text.find("://");
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i], i == 0)) return false;
    }
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            return false;
        }
    }
    auto rest = text.substr(colon + 3);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    auto host = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
    return !host.empty() && host.front() != ':';
}

// A bearer token is visible ASCII only (RFC 6750 allows fewer still).
bool isTokenText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

std::string notConnectedSentence() {
    return "This computer isn't connected to your Ostrel Vault yet. Open Ostrel Vault, unlock it, then run: " +
           Tool::name() + " connect";
}

// Asks the vault app; a grant that passes the checks is kept and returned.
platform::Result<Grant> askAndKeep(const Grant::Sources& sources, bool* asked) {
    auto answer = Bridge::ask("grant", {std::string(Grant::space)}, sources.vaultApp);
    if (!answer) return answer.error();
    *asked = true;
    auto grant = Grant::fromJSON(*answer);
    if (!grant) return grant.error();
    ToolSecrets::save(sources.secrets, *answer, kService, kAccount);
    return grant;
}

}  // namespace

Grant::Sources Grant::system(platform::SecretStore& secrets) { return Sources{secrets, vaultAppCheck()}; }

platform::Result<Grant> Grant::fromJSON(std::string_view bytes) {
    auto object = nlohmann::json::parse(bytes, nullptr, false);
    if (object.is_discarded()) return notJSON();
    if (!object.is_object()) return notAConnection().error();
    if (stringAt(object, "space") != std::string(space)) return notAConnection().error();
    auto server = stringAt(object, "server");
    if (!server || !isAddress(*server)) return notAConnection().error();
    auto token = stringAt(object, "token");
    // The token goes into a request header as it is: a line break in it would
    // add headers of the grant writer's choosing.
    if (!token || !isTokenText(*token)) return notAConnection().error();
    auto keyText = stringAt(object, "key");
    auto keyBytes = keyText ? VaultCrypto::base64Decode(*keyText) : std::nullopt;
    auto key = keyBytes ? VaultCrypto::SymmetricKey::fromBytes(*keyBytes) : std::nullopt;
    if (keyBytes) VaultCrypto::wipe(keyBytes->data(), keyBytes->size());
    if (!key) return notAConnection().error();
    return Grant{stringAt(object, "email").value_or(""), *server, *token, *key,
                 stringAt(object, "grant").value_or("")};
}

platform::Result<Grant> Grant::load(const Sources& sources) {
    if (const char* path = std::getenv(std::string(fileVariable).c_str())) {
        auto text = platform::files::readFile(path);
        if (!text) return text.error();
        return fromJSON(*text);
    }
    if (auto kept = ToolSecrets::load(sources.secrets, kService, kAccount)) return fromJSON(*kept);
    bool asked = false;
    auto grant = askAndKeep(sources, &asked);
    // An ask that failed or was refused leaves the user one thing to do; an
    // answer that came but is no grant is told as it is.
    if (!grant && !asked) {
        // A store that cannot be opened is why nothing was kept: said as it
        // is, not taken for a computer never connected.
        if (auto cannot = sources.secrets.cannotOpen()) return Failure(*cannot).error();
        return Failure(notConnectedSentence()).error();
    }
    return grant;
}

platform::Result<Grant> Grant::connect(const Sources& sources) {
    bool asked = false;
    return askAndKeep(sources, &asked);
}

void Grant::forget(const Sources& sources) { ToolSecrets::remove(sources.secrets, kService, kAccount); }

void PrintTo(const Grant& grant, std::ostream* out) {
    *out << "Grant{email: \"" << grant.email << "\", server: \"" << grant.server << "\", grant: \"" << grant.grant
         << "\"}";
}
