#pragma once
// The command line after the command word, read once: "--json" and the flags
// are recognised only as whole items before "--" and never as an option's
// value, so that user text ("--json" as a message, "-m" as a name) reaches
// the command as text.

#include <optional>
#include <set>
#include <string>
#include <vector>

class Arguments {
public:
    // `valued` are the option names that take the next item as their value.
    Arguments(std::vector<std::string> items, const std::set<std::string>& valued,
              const std::set<std::string>& flags);

    bool json() const { return json_; }
    // "--help" or "-h" before "--", where no option took it as its value.
    bool help() const { return help_; }
    // The first item before "--" that looks like an option ("-" and more)
    // but is none of the given ones; such an item is no positional argument.
    const std::optional<std::string>& unknown() const { return unknown_; }
    // The first value given to the option; none when it is absent or stands
    // last without a value (its name then stays a positional argument).
    std::optional<std::string> option(const std::string& name) const;
    bool flag(const std::string& name) const { return flags_.count(name) > 0; }
    // What is left, in order.
    const std::vector<std::string>& positional() const { return positional_; }

private:
    bool json_ = false;
    bool help_ = false;
    std::optional<std::string> unknown_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};
