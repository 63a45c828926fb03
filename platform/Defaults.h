#pragma once
// User defaults: one JSON file per domain in the defaults folder, read-modify-
// written atomically under flock. Lookups go: argument domain ("-Key value" on
// the command line), then volatile values set in this process, then the file.
// A corrupt file reads as empty and is moved aside (name + ".corrupt") before
// the next write, so a write never silently drops what could not be read.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Defaults {
public:
    // `domain` names the file: folder/domain + ".json".
    Defaults(std::string domain, std::string folder);

    // The app's own domain "com.ostrel.zoru", and named suites such as the
    // family's shared "com.ostrel.shared" (demo mode swaps its store for the
    // suite "com.ostrel.zoru.demo" itself), all in places::defaultsFolder() as
    // it is at first use. The same name always gives the same object. A suite
    // name is a file name: one with "/" in it throws std::invalid_argument.
    static Defaults& standard();
    static Defaults& suite(const std::string& name);

    // "-Key value" pairs from the command line, read before anything else, for
    // every domain. The value is JSON when it parses as JSON ("-n 3", "-flag
    // true") and the text itself otherwise. Until this is called, the command
    // line captured by places::captureArguments is used.
    static void setArgumentDomain(const std::vector<std::string>& arguments);

    // Typed reads give the fallback (or nothing) when the value does not fit:
    // boolean also takes numbers (non-zero) and the texts "true"/"yes"/"1",
    // "false"/"no"/"0" in any case; integer takes booleans and in-range
    // numbers (truncated); real takes numbers and booleans.
    std::optional<nlohmann::json> object(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    bool boolean(const std::string& key, bool fallback = false) const;
    std::int64_t integer(const std::string& key, std::int64_t fallback = 0) const;
    double real(const std::string& key, double fallback = 0) const;

    // Stores the value; false when it was refused: a key or a text inside the
    // value that is not UTF-8 (no JSON file can hold it, and replacement
    // characters would store a different path or name), or a file that cannot
    // be written. The reason goes to standard error; nothing else changes.
    bool set(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);

    // The volatile domain: values for this process only, never written.
    void setVolatile(const std::string& key, const nlohmann::json& value);
    void removeVolatile(const std::string& key);

    // Everything in the file (not the argument or volatile values).
    nlohmann::json snapshot() const;

    const std::string& path() const { return path_; }

private:
    std::string domain_;
    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json volatile_ = nlohmann::json::object();
};

}  // namespace platform
