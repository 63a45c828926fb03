/*
 * Decides whether a process or a program file belongs to the app family, and keeps the lists of
 * apps that are turned off or have connected. A caller is turned into a signature by hashing its
 * program and checking the signature file beside it under the maker's key; the team and the
 * identifier must then match the fixed values here. The turned-off list is applied last, as a
 * separate step, so an app can be recognised and still be refused. For a socket, the boot clock is
 * read before connecting, the peer is turned into a caller with its start time, and that caller is
 * then checked. The lists and an optional key live in the store handed in.
 */
#include "family/core/Trust.h"

#include "config/AppConfig.h"
#include "family/core/Base64.h"
#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/MakerKey.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <set>

namespace family {

namespace {

std::optional<std::string> linkTarget(const std::string& link) {
    std::array<char, 4096> target;
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    // readlink writes no terminating zero, so the string is built from the length it returned.
    return std::string(target.data(), static_cast<std::size_t>(length));
}

// Reads the signature file beside `program` and checks it against the image
// read through `image` under the maker's key.
std::optional<OTTrust::Signature> signatureOf(const std::string& image, const std::string& program,
                                              const std::vector<std::uint8_t>& makerKey) {
    // The two paths serve different ends: the signature file is found by the program's path, while
    // the digest is taken from `image`, which may be an open descriptor.
    auto text = platform::files::readFile(program + OTTrust::signatureSuffix);
    if (!text) return std::nullopt;
    auto file = nlohmann::json::parse(*text, nullptr, false);
    if (!file.is_object()) return std::nullopt;
    auto identifier = file.find("identifier");
    if (identifier == file.end() || !identifier->is_string()) return std::nullopt;
    OTTrust::Signature result{identifier->get<std::string>(), std::nullopt, false};
    if (auto team = file.find("team"); team != file.end() && team->is_string()) result.teamID = team->get<std::string>();
    auto signature = file.find("signature");
    auto digest = platform::sha256FileHex(image);
    // From here on a failure still returns the identifier and team, with `developerID` left false.
    // Callers must test that flag; having a result does not mean the signature checked out.
    if (signature == file.end() || !signature->is_string() || !digest) return result;
    auto bytes = base64::decode(signature->get<std::string>());
    // A missing team is signed as an empty line, so it has to be passed as empty text here for the
    // message to match.
    const std::string message = OTTrust::signedMessage(result.identifier, result.teamID.value_or(""), *digest);
    result.developerID =
        bytes && platform::maker::verifies(makerKey, *bytes,
                                           {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
    return result;
}

std::optional<OTTrust::Signature> signatureOfProcess(const OTTrust::Caller& caller,
                                                    const std::vector<std::uint8_t>& makerKey) {
    auto before = OTTrust::startTicks(caller.pid);
    // A start time of 0 means the caller was made without one, and whatever process holds the pid
    // now is taken. Otherwise the times must be equal, or the pid has passed to another process.
    if (!before || (caller.startTicks != 0 && *before != caller.startTicks)) return std::nullopt;
    const std::string link = "/proc/" + std::to_string(caller.pid) + "/exe";
    // Held open while it is read, so the image stays the one the process ran.
    int image = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
    if (image < 0) return std::nullopt;
    auto program = linkTarget(link);
    std::optional<OTTrust::Signature> result;
    // Going through the descriptor hashes the image opened above, even if another file is put at
    // the program's path in the meantime.
    if (program) result = signatureOf("/proc/self/fd/" + std::to_string(image), *program, makerKey);
    ::close(image);
    // The same process still holds the pid: nothing started in its place
    // while the image and its path were read.
    if (OTTrust::startTicks(caller.pid) != before) return std::nullopt;
    return result;
}

bool has(const std::vector<std::string>& list, const std::string& bundleID) {
    return std::find(list.begin(), list.end(), bundleID) != list.end();
}

}  // namespace

const std::string OTTrust::teamID(AppConfig::appleTeamID);

OTTrust::OTTrust(Inputs inputs) : inputs_(std::move(inputs)) {}

std::vector<std::string> OTTrust::list(const char* key) const {
    if (!inputs_.defaults) return {};
    return inputs_.defaults->stringArray(key).value_or(std::vector<std::string>{});
}

// The list passes through a set, so it is stored sorted and without duplicates; adding an entry
// twice or removing an absent one leaves the same members. Without a store nothing happens.
void OTTrust::writeList(const char* key, const std::string& bundleID, bool present) const {
    if (!inputs_.defaults) return;
    auto before = list(key);
    std::set<std::string> set(before.begin(), before.end());
    if (present) set.insert(bundleID);
    else set.erase(bundleID);
    (void)inputs_.defaults->set(key, std::vector<std::string>(set.begin(), set.end()));
}

// The keys are the identifiers `ostrelApp` accepts, so a new program is refused until it is added
// here, however it is signed. The two git helpers share the display name of the app they belong
// to.
const std::map<std::string, std::string>& OTTrust::apps() {
    static const std::map<std::string, std::string> table{
        {"com.ostrel.bar", "Ostrel Bar"},
        {"com.ostrel.zoru", "Ostrel Zoru"},
        {"com.ostrel.vault", "Ostrel Vault"},
        {"com.ostrel.git.ostrel-git", "Ostrel Zoru"},
        {"com.ostrel.git.git-remote-ostrel", "Ostrel Zoru"},
        {"com.ostrel.lens", "Ostrel Lens"},
        {"com.ostrel.scribe", "Ostrel Scribe"},
        {"com.ostrel.pulse", "Ostrel Pulse"},
        {"com.ostrel.dock", "Ostrel Dock"},
    };
    return table;
}

// "git" leads to a helper program, so `nameOfID("git")` gives "Ostrel Zoru", the same as "zoru".
// Each value must be a key of `apps()` for that lookup to find a name.
const std::map<std::string, std::string>& OTTrust::ids() {
    static const std::map<std::string, std::string> table{
        {"bar", "com.ostrel.bar"},       {"zoru", "com.ostrel.zoru"},     {"vault", "com.ostrel.vault"},
        {"git", "com.ostrel.git.ostrel-git"}, {"lens", "com.ostrel.lens"}, {"scribe", "com.ostrel.scribe"},
        {"pulse", "com.ostrel.pulse"},   {"dock", "com.ostrel.dock"},
    };
    return table;
}

// Leaves out the two git helpers, which `apps()` does accept; a new app has to be added to both.
const std::vector<std::string>& OTTrust::appBundles() {
    static const std::vector<std::string> list{"com.ostrel.lens",  "com.ostrel.scribe", "com.ostrel.pulse",
                                               "com.ostrel.vault", "com.ostrel.zoru",   "com.ostrel.dock",
                                               "com.ostrel.bar"};
    return list;
}

// Signer and checker must build the same bytes: the fixed first line, identifier, team and digest,
// parted by newlines with none at the end. Changing any of it makes existing signatures fail.
std::string OTTrust::signedMessage(std::string_view identifier, std::string_view team, std::string_view digest) {
    std::string message = "ostrel-signature-1\n";
    message.append(identifier).append("\n").append(team).append("\n").append(digest);
    return message;
}

std::vector<std::uint8_t> OTTrust::makerKey() const {
    if (auto stored = inputs_.defaults ? inputs_.defaults->string(makerKeyKey) : std::nullopt) {
        // A stored value that does not decode, or decodes to another length than 32 bytes, is
        // passed over for the built-in key.
        if (auto key = base64::decode(*stored); key && key->size() == 32) return *key;
    }
    const std::string key = platform::maker::builtInKey();
    return std::vector<std::uint8_t>(key.begin(), key.end());
}

std::optional<OTTrust::Signature> OTTrust::realSignature(const Caller& caller) const {
    if (caller.kind == Caller::Kind::pid) return caller.pid > 0 ? signatureOfProcess(caller, makerKey()) : std::nullopt;
    auto program = platform::files::resolved(caller.path);
    // A program on disk is its own image, so one resolved path serves for the digest and for
    // finding the signature file.
    return signatureOf(program, program, makerKey());
}

std::optional<OTTrust::App> OTTrust::ostrelApp(const std::optional<Caller>& caller) const {
    if (!caller) return std::nullopt;
    auto signature = inputs_.checker ? inputs_.checker(*caller) : realSignature(*caller);
    // All three tests are needed: the signature must check out, the team must be this one, and the
    // identifier must be in the table. A valid signature for an unlisted identifier is refused.
    if (!signature || !signature->developerID) return std::nullopt;
    if (!signature->teamID || *signature->teamID != teamID) return std::nullopt;
    auto found = apps().find(signature->identifier);
    if (found == apps().end()) return std::nullopt;
    return App{found->first, found->second};
}

std::optional<OTTrust::App> OTTrust::verifiedApp(const std::optional<Caller>& caller) const {
    auto app = ostrelApp(caller);
    if (app && isTurnedOff(app->bundleID)) return std::nullopt;
    return app;
}

// Both tests ignore the turned-off list; `verifiedApp` is the one that applies it. With only a pid
// given, the start time is read during the check.
bool OTTrust::isOstrelApp(int pid) const { return ostrelApp(Caller::ofPid(pid)).has_value(); }
bool OTTrust::isOstrelProgram(const std::string& path) const { return ostrelApp(Caller::ofProgram(path)).has_value(); }

std::optional<std::string> OTTrust::name(const std::string& bundleID) {
    auto found = apps().find(bundleID);
    if (found == apps().end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> OTTrust::nameOfID(const std::string& id) {
    auto found = ids().find(id);
    if (found == ids().end()) return std::nullopt;
    return name(found->second);
}

bool OTTrust::isTurnedOff(const std::string& bundleID) const { return has(list(offKey), bundleID); }

void OTTrust::setTurnedOff(const std::string& bundleID, bool off) const {
    writeList(offKey, bundleID, off);
    // Turning an app off also removes it from the connected list. Turning it on again does not put
    // it back; that takes a new `setConnected`.
    if (off) setConnected(bundleID, false);
}

bool OTTrust::hasConnected(const std::string& bundleID) const { return has(list(connectedKey), bundleID); }

void OTTrust::setConnected(const std::string& bundleID, bool connected) const {
    writeList(connectedKey, bundleID, connected);
    // The note goes out after the list is written, and on each call with true, even if the app was
    // already listed. Removal sends nothing.
    if (connected && inputs_.tell) inputs_.tell(appsChanged, bundleID);
}

std::uint64_t OTTrust::bootTicks() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const long hz = ::sysconf(_SC_CLK_TCK);
    // Seconds and nanoseconds are converted apart and rounded down: at 100 ticks a second, 12.345
    // s gives 1200 + 34 = 1234.
    return static_cast<std::uint64_t>(now.tv_sec) * static_cast<std::uint64_t>(hz) +
           static_cast<std::uint64_t>(now.tv_nsec) * static_cast<std::uint64_t>(hz) / 1000000000ULL;
}

std::optional<std::uint64_t> OTTrust::startTicks(int pid) {
    auto stat = platform::files::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // The name in parentheses may hold anything, spaces and ")" included:
    // fields are counted after its last ")".
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t position = close + 1;
    // The first field after the name is number 3, the state, and number 22 is the start time. If
    // the line ends early, `position` becomes npos and the next search returns nothing.
    for (int field = 3; field <= 22; ++field) {
        position = stat->find_first_not_of(' ', position);
        if (position == std::string::npos) return std::nullopt;
        auto end = stat->find(' ', position);
        if (field == 22) {
            try {
                return std::stoull(stat->substr(position, end - position));
            } catch (...) {
                return std::nullopt;
            }
        }
        position = end;
    }
    return std::nullopt;
}

std::optional<OTTrust::Caller> OTTrust::socketPeer(int socket, std::uint64_t connectedTicks) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0)
        return std::nullopt;
    // A peer run by another user is refused before its process is looked at.
    if (credentials.uid != ::getuid()) return std::nullopt;
    auto started = startTicks(credentials.pid);
    // With `connectedTicks` 5000, a process started at 5200 cannot be the one that connected; a
    // start at exactly 5000 is accepted.
    if (!started || *started > connectedTicks) return std::nullopt;
    // The start time goes along with the pid, so the later signature check can tell if the pid
    // changes hands after this point.
    return Caller::ofPid(credentials.pid, *started);
}

}  // namespace family
