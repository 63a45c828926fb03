/*
 * Stores settings as one JSON object per domain file and reads them back by type. A lookup asks
 * the command line first, then the values held in memory, then the file, and the typed readers
 * turn whatever it finds into their type or a fallback. Writes go to the file alone, through one
 * locked read-modify-write that refuses to replace a file it could not read and keeps a damaged
 * one aside. Failed writes are reported on standard error.
 */
#include "platform/Defaults.h"

#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace platform {

using nlohmann::json;

namespace {

// ---- The argument domain ----------------------------------------------------

struct ArgumentDomain {
    std::mutex mutex;
    bool set = false;                  // setArgumentDomain was called
    json values = json::object();
    std::vector<std::string> parsedFrom;  // the captured command line `values` came from
};

ArgumentDomain& argumentDomain() {
    static ArgumentDomain domain;
    return domain;
}

bool isArgumentKey(const std::string& word) {
    // "-Key": one dash, then a name. "--demo" is a switch and "-3" a value.
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') return false;
    return !std::isdigit(static_cast<unsigned char>(word[1]));
}

// "-n 3" is the number 3 and "-flag true" a boolean; a value that is not JSON
// ("-name hello") is taken as the text itself.
json argumentValue(const std::string& text) {
    json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? json(text) : parsed;
}

// A key takes the next word whatever it looks like: "-a -b 3" gives a = "-b", and the 3 is
// skipped. A key in last place has no value and is dropped; of a repeated key the last value wins.
json parseArguments(const std::vector<std::string>& arguments) {
    json values = json::object();
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (!isArgumentKey(arguments[i])) continue;
        values[arguments[i].substr(1)] = argumentValue(arguments[i + 1]);
        ++i;
    }
    return values;
}

// Until the program entry hands over its arguments explicitly, the command line
// captured at start is the argument domain.
std::optional<json> argumentLookup(const std::string& key) {
    auto& domain = argumentDomain();
    std::lock_guard lock(domain.mutex);
    // Parses again only when the captured command line has changed since the last lookup. Once
    // `setArgumentDomain` has run, the captured line is no longer consulted.
    if (!domain.set && domain.parsedFrom != places::arguments()) {
        domain.parsedFrom = places::arguments();
        domain.values = parseArguments(domain.parsedFrom);
    }
    auto found = domain.values.find(key);
    if (found == domain.values.end()) return std::nullopt;
    return *found;
}

// ---- The domain file --------------------------------------------------------

enum class FileState { missing, readable, corrupt, unreadable };

struct FileContents {
    FileState state = FileState::missing;
    json values = json::object();
};

FileContents readDomainFile(const std::string& path) {
    auto text = files::readFile(path);
    if (!text) {
        // Only ENOENT counts as missing, which lets a writer start a new file. Any other error
        // means settings may exist that cannot be seen, so `rewrite` must not write over them.
        bool missing = text.error().code == ENOENT;
        return {missing ? FileState::missing : FileState::unreadable, json::object()};
    }
    json parsed = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // An empty file or a top-level array counts as corrupt too, since the domain must be an
    // object.
    if (parsed.is_discarded() || !parsed.is_object()) return {FileState::corrupt, json::object()};
    return {FileState::readable, std::move(parsed)};
}

// Keeps a file that could not be read beside the new one: "<name>.corrupt",
// then "<name>.corrupt.1", ... so an earlier one is never replaced.
std::optional<std::string> moveCorruptAside(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        std::string aside = path + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        auto moved = files::moveNoReplace(path, aside);
        if (moved) return aside;
        // Only a name already taken is worth another try; the names run up to ".corrupt.999".
        if (moved.error().code != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void complain(const std::string& line) { std::cerr << "ostrel: " << line << std::endl; }

// ---- Typed reading ----------------------------------------------------------

std::optional<bool> booleanFromText(const std::string& text) {
    const std::string lower = platform::text::lowerASCII(text);
    if (lower == "true" || lower == "yes" || lower == "1") return true;
    if (lower == "false" || lower == "no" || lower == "0") return false;
    return std::nullopt;
}

std::optional<std::int64_t> integerFromReal(double value) {
    // The range check keeps the conversion defined (NaN fails both comparisons).
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The upper end is exclusive because 2^63 is one more than the largest int64, while -2^63
    // itself fits. The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
    if (!(value >= -limit && value < limit)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

// ---- Defaults ---------------------------------------------------------------

Defaults::Defaults(std::string domain, std::string folder)
    : domain_(std::move(domain)), path_(files::join(folder, domain_ + ".json")) {}

Defaults& Defaults::standard() {
    static Defaults defaults("com.ostrel.zoru", places::defaultsFolder());
    return defaults;
}

Defaults& Defaults::suite(const std::string& name) {
    // The name becomes a file name: never a path of its own.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw std::invalid_argument("not a defaults suite name: " + name);
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Defaults>> suites;
    std::lock_guard lock(mutex);
    // The map holds pointers and drops no entry, so a returned reference stays valid as more
    // suites are added, and one name gives the same object each time.
    auto& slot = suites[name];
    if (!slot) slot = std::make_unique<Defaults>(name, places::defaultsFolder());
    return *slot;
}

void Defaults::setArgumentDomain(const std::vector<std::string>& arguments) {
    auto& domain = argumentDomain();
    std::lock_guard lock(domain.mutex);
    domain.set = true;
    // Replaces the whole domain rather than adding to it; an empty list leaves no argument values
    // at all.
    domain.values = parseArguments(arguments);
}

// Searches the three sources in order, so an argument hides a volatile value and both hide the
// stored one. A stored JSON null counts as found and comes back as a null value, not as nothing.
std::optional<json> Defaults::object(const std::string& key) const {
    if (auto fromArguments = argumentLookup(key)) return fromArguments;
    {
        std::lock_guard lock(mutex_);
        auto found = volatile_.find(key);
        if (found != volatile_.end()) return *found;
    }
    // The file is read afresh on each lookup that gets this far, so changes made by another
    // process are seen. `mutex_` has been released by now.
    json values = snapshot();
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return *found;
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> Defaults::stringArray(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> strings;
    for (const auto& element : *value) {
        // One element that is not text rejects the whole array; an empty array is a valid, empty
        // result.
        if (!element.is_string()) return std::nullopt;
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

bool Defaults::boolean(const std::string& key, bool fallback) const {
    auto value = object(key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    // Any number but zero is true, so 0.5 is true as well. Text that is none of the six known
    // words gives the fallback.
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return booleanFromText(value->get<std::string>()).value_or(fallback);
    return fallback;
}

std::int64_t Defaults::integer(const std::string& key, std::int64_t fallback) const {
    auto value = object(key);
    if (!value) return fallback;
    // Tested first because the JSON library counts unsigned numbers as integers too. A value above
    // the int64 maximum, such as 2^63, gives the fallback instead of turning negative.
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? fallback : std::int64_t(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) return integerFromReal(value->get<double>()).value_or(fallback);
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // Text is not converted, so a stored "3" gives the fallback here, though `boolean` does read
    // text.
    return fallback;
}

double Defaults::real(const std::string& key, double fallback) const {
    auto value = object(key);
    if (!value) return fallback;
    if (value->is_number()) return value->get<double>();
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    return fallback;
}

namespace {

// One read-modify-write of the domain file under its lock. `change` edits the
// values and says whether anything changed; nothing is written otherwise.
template <class Change>
bool rewrite(const std::string& path, Change change) {
    // The folder has to exist before the lock file can be created in it. Folder and settings file
    // are made for the owner only (0700 and 0600).
    if (auto made = files::makeFolders(files::parent(path), 0700); !made) {
        complain(made.error().message);
        return false;
    }
    // An exclusive flock on "<file>.lock", held for one read-modify-write.
    const FileLock lock(path + ".lock");
    if (!lock.held()) {
        complain("cannot lock the settings file " + path + "; the setting was not saved.");
        return false;
    }
    // Read only once the lock is held: values read earlier could miss another process's write, and
    // writing them back would undo it.
    FileContents contents = readDomainFile(path);
    if (contents.state == FileState::unreadable) {
        // Writing now would replace settings we could not read.
        complain("cannot read the settings file " + path + "; the setting was not saved.");
        return false;
    }
    // No change counts as success, and a damaged file then stays where it is. For a missing or
    // damaged file `change` is given an empty object.
    if (!change(contents.values)) return true;
    if (contents.state == FileState::corrupt) {
        // The damaged file must be out of the way before the write below, which would otherwise
        // replace the only copy.
        auto aside = moveCorruptAside(path);
        if (!aside) {
            complain("the settings file " + path + " is damaged and could not be moved aside; the setting was not saved.");
            return false;
        }
        complain("the settings file " + path + " was damaged; it is kept as " + *aside + " and a new one was started.");
    }
    if (auto written = files::writeAtomically(path, contents.values.dump(2) + "\n", 0600); !written) {
        complain(written.error().message);
        return false;
    }
    return true;
}

// Every key and text inside is UTF-8, which is all a JSON file can hold.
bool isText(const json& value) {
    // `dump` is run only for its check: it throws type_error on text that is not UTF-8, in nested
    // keys as well as values. Without this test the same exception would leave `rewrite` while it
    // writes.
    try {
        (void)value.dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

}  // namespace

bool Defaults::set(const std::string& key, const json& value) {
    if (!text::isValidUTF8(key) || !isText(value)) {
        complain("the setting " + text::repairUTF8(key) + " holds text that is not UTF-8; it was not saved.");
        return false;
    }
    // `mutex_` keeps this object's threads apart, and the file lock inside `rewrite` does so for
    // other processes.
    std::lock_guard lock(mutex_);
    // Writes even when the value is the same as before. A true result means it was stored; an
    // argument or volatile value of the same key still hides it from reads.
    return rewrite(path_, [&](json& values) {
        values[key] = value;
        return true;
    });
}


// Takes the key out of the file only; a volatile value stays until `removeVolatile`. An absent key
// causes no write.
void Defaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    (void)rewrite(path_, [&](json& values) { return values.erase(key) > 0; });
}

// Lives in this object's memory and is never written to the file, so it ends with the process.
void Defaults::setVolatile(const std::string& key, const json& value) {
    std::lock_guard lock(mutex_);
    volatile_[key] = value;
}

void Defaults::removeVolatile(const std::string& key) {
    std::lock_guard lock(mutex_);
    volatile_.erase(key);
}

// Holds the file's values alone, without arguments or volatile ones. A missing, damaged or
// unreadable file gives an empty object, with no complaint.
json Defaults::snapshot() const { return readDomainFile(path_).values; }

}  // namespace platform
