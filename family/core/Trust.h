#pragma once
// Whether another program is one of the maker's own: only by its signature.
// A sibling program carries, beside it, "<program>.ostrel-signature": a JSON
// object with "identifier" (its bundle identifier), "team" (the signing team)
// and "signature", standard Base64 of the Ed25519 signature by the maker's
// key over signedMessage(identifier, team, SHA-256 of the program file).
// Names, paths and process names are never trusted. The maker's public key is
// the standard defaults' "otTrustMakerKey" (Base64 of 32 bytes) when set, else
// the built-in one, which a release build must replace with the real key.
//
// A running process is read through /proc/<pid>/exe (its real image, even
// when the path was replaced since) with its start time checked before and
// after, so a pid that was reused in between is refused.
//
// `checker` is replaceable for tests only (and the demo); the product never
// installs anything but realSignature.

#include "platform/Defaults.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace family {

struct OTTrust {
    // Whose signature to test: a running process, or a program on disk.
    struct Caller {
        enum class Kind { pid, program };
        Kind kind = Kind::program;
        int pid = 0;
        // For a pid: its start time in clock ticks after boot, as read when the
        // caller was made (0: not known, read it now).
        std::uint64_t startTicks = 0;
        std::string path;  // for a program

        static Caller ofPid(int pid, std::uint64_t startTicks = 0) { return {Kind::pid, pid, startTicks, {}}; }
        static Caller ofProgram(std::string path) { return {Kind::program, 0, 0, std::move(path)}; }
        bool operator==(const Caller&) const = default;
    };

    struct Signature {
        std::string identifier;
        std::optional<std::string> teamID;
        bool developerID = false;  // the signature checked out under the maker's key
        bool operator==(const Signature&) const = default;
    };

    struct App {
        std::string bundleID;
        std::string name;
        bool operator==(const App&) const = default;
    };

    static const std::string teamID;
    static constexpr const char* offKey = "otTrustTurnedOff";
    static constexpr const char* connectedKey = "otTrustConnected";
    static constexpr const char* makerKeyKey = "otTrustMakerKey";
    static constexpr const char* appsChanged = "com.ostrel.apps.changed";
    static constexpr const char* signatureSuffix = ".ostrel-signature";

    static const std::map<std::string, std::string>& apps();  // bundle identifier -> display name
    static const std::map<std::string, std::string>& ids();   // short name -> bundle identifier
    static const std::vector<std::string>& appBundles();      // the apps in list order

    // Replaceable, at start-up only.
    static std::function<std::optional<Signature>(const Caller&)> checker;
    static std::function<platform::Defaults&()> defaults;
    static std::function<void(const std::string& bundleID)> announce;

    // The bytes signed for a program.
    static std::string signedMessage(std::string_view identifier, std::string_view team, std::string_view digest);
    // The maker's key: the setting when it holds 32 Base64 bytes, else built in.
    static std::vector<std::uint8_t> makerKey();

    static std::optional<Signature> realSignature(const Caller& caller);
    static std::optional<App> ostrelApp(const std::optional<Caller>& caller);
    static std::optional<App> verifiedApp(const std::optional<Caller>& caller);
    static bool isOstrelApp(int pid);
    static bool isOstrelProgram(const std::string& path);

    static std::optional<std::string> name(const std::string& bundleID);
    static std::optional<std::string> nameOfID(const std::string& id);

    static bool isTurnedOff(const std::string& bundleID);
    static void setTurnedOff(const std::string& bundleID, bool off);
    static bool hasConnected(const std::string& bundleID);
    static void setConnected(const std::string& bundleID, bool connected);

    // The process at the other end of a connected Unix-domain socket, as a
    // caller: SO_PEERCRED's pid, which must run as this user and must have
    // started no later than `connectedTicks` (the boot clock, in ticks, read
    // just before connecting); a later start means the pid was reused.
    static std::optional<Caller> socketPeer(int socket, std::uint64_t connectedTicks);
    // Now on the clock /proc/<pid>/stat counts start times in.
    static std::uint64_t bootTicks();
    // A process's start time; nothing when it is gone.
    static std::optional<std::uint64_t> startTicks(int pid);
};

}  // namespace family
