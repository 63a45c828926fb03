#pragma once
// The one error type of everything that talks to the vault or opens what came
// from it. Its sentences are English only, in the app too: they have no Arabic
// twin, so they do not go through the language engine.
//
// Functions of the vault return platform::Result; their errors are made with
// VaultError::error(), and VaultError::from() recognises them again. The
// platform::Error code carries the case (negative numbers, so they never meet
// an errno or an exit status): damaged -11001, notConnected -11002,
// offline -11003, locked -11004, unreachable -11000, and server
// -10000 - status (status 0 to 999).

#include "platform/Result.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

class VaultError {
public:
    enum class Case { server, unreachable, damaged, notConnected, offline, locked };

    // The vault service answered, but not with success: the HTTP status (0 for
    // a failed transfer or an unusable answer) and the service's or client's message.
    static VaultError server(int status, std::string message);
    // The request never got an answer; `text` is describe() of the transport error.
    static VaultError unreachable(std::string text);
    static VaultError damaged();
    static VaultError notConnected();
    static VaultError offline();
    static VaultError locked();

    Case kind() const { return kind_; }
    int status() const { return status_; }            // server only
    const std::string& text() const { return text_; }  // server and unreachable

    // The user-facing sentence.
    std::string description() const;

    // As a platform error (message = description()), and back.
    platform::Error error() const;
    static std::optional<VaultError> from(const platform::Error& error);

    // A transport error written as its domain, a blank, its code in decimal,
    // ", " and its own description. Feeds unreachable().
    static std::string describe(std::string_view domain, long long code,
                                std::string_view localizedDescription);

    bool operator==(const VaultError&) const = default;
    friend void PrintTo(const VaultError& error, std::ostream* out);

private:
    VaultError(Case kind, int status, std::string text)
        : kind_(kind), status_(status), text_(std::move(text)) {}

    Case kind_;
    int status_ = 0;
    std::string text_;
};

// True when `error` is VaultError::damaged().
bool isDamaged(const platform::Error& error);
