#include "versions/store/Version.h"

#include <cmath>
#include <cstdio>
#include <ctime>

Version::Version(std::string tree, std::vector<std::string> parents, Author author, Model::Time time,
                 std::string message, Delta delta,
                 std::optional<std::map<std::string, std::string>> origin)
    : id(makeID(tree, parents, author, time, message)),
      tree(std::move(tree)),
      parents(std::move(parents)),
      author(std::move(author)),
      time(time),
      message(std::move(message)),
      delta(std::move(delta)),
      origin(std::move(origin)) {}

std::string Version::text(const std::string& tree, const std::vector<std::string>& parents,
                          const Author& author, Model::Time time, const std::string& message) {
    std::string out;
    out += Model::version;
    out += " version\n";
    out += "tree " + tree + "\n";
    for (const std::string& parent : parents) out += "parent " + parent + "\n";
    out += "author " + author.name + " <" + author.email + ">\n";
    out += "time " + clock(time) + "\n";
    out += "message " + std::to_string(message.size()) + "\n";
    out += message;
    return out;
}

std::string Version::makeID(const std::string& tree, const std::vector<std::string>& parents,
                            const Author& author, Model::Time time, const std::string& message) {
    return Model::sha256(text(tree, parents, author, time, message));
}

std::string Version::shortID() const { return id.substr(0, 10); }

std::string Version::title() const {
    // A carriage return ends a line too, alone or before a line feed: messages
    // written on other systems must not title themselves with a stray "\r".
    constexpr const char* lineEnds = "\r\n";
    std::size_t start = message.find_first_not_of(lineEnds);
    if (start == std::string::npos) return {};
    std::size_t end = message.find_first_of(lineEnds, start);
    return message.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// Unix seconds of 0000-01-01 and 9999-12-31T23:59:59: a four-digit year
// cannot say more, and gmtime must never see a value it cannot hold.
constexpr double earliestUnix = -62'167'219'200.0;
constexpr double latestUnix = 253'402'300'799.0;

}  // namespace

std::string Version::clock(Model::Time time) {
    double unix = std::floor(time + Model::referenceToUnix);
    if (!(unix >= earliestUnix)) unix = earliestUnix;  // NaN lands here too
    if (unix > latestUnix) unix = latestUnix;
    std::time_t seconds = static_cast<std::time_t>(unix);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}
