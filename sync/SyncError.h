#pragma once
// The settings-sync errors. Each describes itself with one English sentence,
// shown as it stands in the sync status line (like the vault's errors, they
// have no Arabic twin). As platform errors they carry that sentence and a
// code that names the case (-12001 to -12010), so callers can tell them
// apart with SyncError::caseOf().

#include "platform/Result.h"

#include <iosfwd>
#include <optional>
#include <string>

class SyncError {
public:
    enum class Case {
        conflictAgain, notListed, keyNotListed, looksLikeToken, kindMismatch, tooBig, paused, conflict, damaged,
        notConnected
    };

    static SyncError conflictAgain(std::string doc) { return {Case::conflictAgain, std::move(doc)}; }
    static SyncError notListed(std::string doc) { return {Case::notListed, std::move(doc)}; }
    static SyncError keyNotListed(std::string doc, std::string key) {
        return {Case::keyNotListed, std::move(doc), std::move(key)};
    }
    // `length`: the characters of the offending text; never shown.
    static SyncError looksLikeToken(std::string doc, int length) { return {Case::looksLikeToken, std::move(doc), {}, length}; }
    // Raw kind values: the rule's or the first body's first.
    static SyncError kindMismatch(std::string first, std::string second) {
        return {Case::kindMismatch, std::move(first), std::move(second)};
    }
    // `size`: the packed size in bytes.
    static SyncError tooBig(std::string doc, int size) { return {Case::tooBig, std::move(doc), {}, size}; }
    static SyncError paused(std::string reason) { return {Case::paused, std::move(reason)}; }
    static SyncError conflict() { return {Case::conflict}; }
    static SyncError damaged() { return {Case::damaged}; }
    static SyncError notConnected() { return {Case::notConnected}; }

    Case kind() const { return kind_; }
    std::string description() const;
    platform::Error error() const;
    // The case of a platform error made by error(); nothing for any other error.
    static std::optional<Case> caseOf(const platform::Error& error);
    static bool is(const platform::Error& error, Case kind) { return caseOf(error) == kind; }

    bool operator==(const SyncError&) const = default;
    friend void PrintTo(const SyncError& error, std::ostream* out);

private:
    SyncError(Case kind, std::string first = {}, std::string second = {}, int number = 0)
        : kind_(kind), first_(std::move(first)), second_(std::move(second)), number_(number) {}

    Case kind_;
    std::string first_;   // document name, kind, or reason
    std::string second_;  // key, or second kind
    int number_ = 0;      // length or size
};
