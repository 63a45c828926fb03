/*
 * Turns each vault failure into a user-facing sentence and a negative code, and rebuilds the
 * failure from that pair. The code alone decides the case; the message is needed only to recover
 * the text of server and unreachable errors. Numbers and sentence parts are therefore shared by
 * both directions and must change together.
 */
#include "vault/crypto/VaultError.h"

#include <ostream>

namespace {

// Status 404 becomes -10404. The range down to serverLast belongs to server errors, so other codes
// must stay outside it.
constexpr int serverBase = -10000;  // server: serverBase - status
constexpr int serverLast = -10999;
constexpr int unreachableCode = -11000;
constexpr int damagedCode = -11001;
constexpr int notConnectedCode = -11002;
constexpr int offlineCode = -11003;
constexpr int lockedCode = -11004;

constexpr std::string_view unreachableHead = "Ostrel Vault can't be reached (";
constexpr std::string_view unreachableTail = "). Check your connection and try again.";

}  // namespace

VaultError VaultError::server(int status, std::string message) {
    return VaultError(Case::server, status, std::move(message));
}
VaultError VaultError::unreachable(std::string text) { return VaultError(Case::unreachable, 0, std::move(text)); }
// Cases without details keep status 0 and empty text, so the defaulted comparison finds two of the
// same case equal.
VaultError VaultError::damaged() { return VaultError(Case::damaged, 0, {}); }
VaultError VaultError::notConnected() { return VaultError(Case::notConnected, 0, {}); }
VaultError VaultError::offline() { return VaultError(Case::offline, 0, {}); }
VaultError VaultError::locked() { return VaultError(Case::locked, 0, {}); }

std::string VaultError::description() const {
    switch (kind_) {
    case Case::server: return text_;
    case Case::unreachable:
        return std::string(unreachableHead) + text_ + std::string(unreachableTail);
    case Case::damaged: return "This was changed or damaged after it was locked, so it wasn't opened.";
    case Case::notConnected: return "Connect Ostrel Vault first.";
    case Case::offline: return "Ostrel Vault can't be reached. Check your connection and try again.";
    case Case::locked: return "Your Vault is locked.";
    }
    // Reached only if kind_ holds a value outside the enum.
    return {};
}

platform::Error VaultError::error() const {
    int code = 0;
    switch (kind_) {
    // The range test keeps server codes clear of the others: status 1000 would give -11000, the
    // unreachable code. A status out of range is sent as -10000 and comes back as 0.
    case Case::server: code = (status_ >= 0 && status_ <= 999) ? serverBase - status_ : serverBase; break;
    case Case::unreachable: code = unreachableCode; break;
    case Case::damaged: code = damagedCode; break;
    case Case::notConnected: code = notConnectedCode; break;
    case Case::offline: code = offlineCode; break;
    case Case::locked: code = lockedCode; break;
    }
    return platform::fail(description(), code);
}

std::optional<VaultError> VaultError::from(const platform::Error& error) {
    const int code = error.code;
    // The subtraction undoes error(): -10000 minus -10404 is 404. The message is the server's own
    // text, since description() adds nothing to it.
    if (code <= serverBase && code >= serverLast) return server(serverBase - code, error.message);
    switch (code) {
    case damagedCode: return damaged();
    case notConnectedCode: return notConnected();
    case offlineCode: return offline();
    case lockedCode: return locked();
    case unreachableCode: {
        std::string_view m = error.message;
        // The code alone is not enough here, because the text must be cut out of the sentence. The
        // length test ensures that both cuts fit; a message of just head and tail gives an empty
        // text.
        if (m.size() < unreachableHead.size() + unreachableTail.size() || !m.starts_with(unreachableHead) ||
            !m.ends_with(unreachableTail)) {
            return std::nullopt;
        }
        m.remove_prefix(unreachableHead.size());
        m.remove_suffix(unreachableTail.size());
        return unreachable(std::string(m));
    }
    default: return std::nullopt;
    }
}

std::string VaultError::describe(std::string_view domain, long long code,
                                 std::string_view localizedDescription) {
    // Domain "net", code -7 and description "timed out" give "net -7, timed out".
    return std::string(domain) + " " + std::to_string(code) + ", " + std::string(localizedDescription);
}

void PrintTo(const VaultError& error, std::ostream* out) { *out << "VaultError(" << error.description() << ")"; }

bool isDamaged(const platform::Error& error) {
    // from() ignores the message for this code, so a damaged error is still recognised if its
    // sentence was changed on the way.
    std::optional<VaultError> vault = VaultError::from(error);
    return vault && *vault == VaultError::damaged();
}
