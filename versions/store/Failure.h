#pragma once
// The one error of the command-line tools: a finished English sentence shown
// to the user unchanged after "ostrel: ". The tools are English only, so these
// sentences do not go through the language engine.
//
// Functions return platform::Result; a Failure travels as the platform::Error
// whose message is the sentence. Errors of the file system, of JSON parsing
// and of starting programs travel as the platform layer made them, so a
// caller never has to tell the two apart: printing either prints the sentence.

#include "platform/Result.h"

#include <ostream>
#include <string>
#include <utility>

struct Failure {
    std::string description;

    explicit Failure(std::string sentence) : description(std::move(sentence)) {}

    platform::Error error() const { return platform::Error{description, 0}; }
    operator platform::Error() const { return error(); }

    bool operator==(const Failure&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Failure& failure) {
        return out << failure.description;
    }
};
