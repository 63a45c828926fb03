/*
 * Turns a sync error into its sentence and into a platform error whose code carries the case, then
 * reads the case back from such a code. error() and caseOf() undo each other, so both depend on
 * firstCode and on the order of the enum.
 */
#include "sync/SyncError.h"

#include <ostream>

namespace {

constexpr int firstCode = -12001;  // conflictAgain; the cases follow downwards in order
// Must equal the number of enum cases: caseOf() gives nothing for a case past this count.
constexpr int caseCount = 10;

}  // namespace

std::string SyncError::description() const {
    switch (kind_) {
    case Case::conflictAgain: return first_ + " kept changing on another computer. It will sync next time.";
    case Case::notListed: return first_ + " isn't on the sync list, so it stayed on this computer.";
    case Case::keyNotListed: return second_ + " in " + first_ + " isn't on the sync list, so nothing was sent.";
    case Case::looksLikeToken: return "Something in " + first_ + " looks like a key or token, so nothing was sent.";
    case Case::kindMismatch: return "Two computers disagree about a document's shape (" + first_ + " and " + second_ + ").";
    // Whole-number division rounds down, so 1535 bytes reads as 1 KB.
    case Case::tooBig: return first_ + " is too big to sync (" + std::to_string(number_ / 1024) + " KB).";
    case Case::paused: return first_;
    case Case::conflict: return "This changed on another computer. Trying again.";
    case Case::damaged: return "A synced document was changed or damaged, so it was left out.";
    case Case::notConnected: return "Connect Ostrel Vault to keep this on your other computers.";
    }
    return {};
}

// tooBig has enum value 5, so its code is -12001 - 5 = -12006.
platform::Error SyncError::error() const { return platform::fail(description(), firstCode - int(kind_)); }

std::optional<SyncError::Case> SyncError::caseOf(const platform::Error& error) {
    const int index = firstCode - error.code;
    // Code -12011 gives index 10 and is turned away before the cast could make a value outside the
    // enum.
    if (index < 0 || index >= caseCount) return std::nullopt;
    return Case(index);
}

void PrintTo(const SyncError& error, std::ostream* out) { *out << "SyncError(" << error.description() << ")"; }
