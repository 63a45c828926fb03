#pragma once
// Errors are values that cannot be ignored. The error carries the finished
// sentence the user sees (already in the interface language where the caller
// has one), so nothing above has to rephrase it.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
    std::string message;  // a finished user sentence
    int code = 0;         // optional machine-readable detail (errno, exit status, ...)
    // The work ended because a stop was asked: neither a success to show nor
    // a failure to report. The message is never shown.
    bool stopped = false;

    bool operator==(const Error&) const = default;
};

inline Error fail(std::string message, int code = 0) { return Error{std::move(message), code}; }

// The answer of work that a stop ended before it was done.
inline Error stoppedError() { return Error{"stopped", 0, true}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(state_) : std::move(fallback); }

    const Error& error() const { assert(!ok()); return std::get<1>(state_); }
    bool wasStopped() const { return !ok() && error().stopped; }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { assert(!ok()); return *error_; }
    bool wasStopped() const { return !ok() && error_->stopped; }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace platform
