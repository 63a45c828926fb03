#pragma once
// Whether another program is one of the maker's own: only by its signature.
// A sibling program carries, beside it, "<program>.ostrel-signature": a JSON
// object with "identifier" (its bundle identifier), "team" (the signing team)
// and "signature", standard Base64 of the Ed25519 signature by the maker's
// key over signedMessage(identifier, team, SHA-256 of the program file).
// Names, paths and process names are never trusted. The maker's public key is
// the app's store's "otTrustMakerKey" (Base64 of 32 bytes) when set, else the
// built-in one, which a release build must replace with the real key.
//
// The tables and the signature reading are the same for everyone; a trust
// object is handed the store its lists are kept in (the app's general store
// from the services bundle) and how the family is told an app connected.
//
// A running process is read through /proc/<pid>/exe (its real image, even
// when the path was replaced since) with its start time checked before and
// after, so a pid that was reused in between is refused.

#include "platform/Defaults.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

    struct Inputs {
        // Where the turned-off and connected lists and the maker's key are
        // kept; none: every list is empty, nothing is kept, the built-in key.
        std::shared_ptr<platform::Defaults> defaults;
        // Tells the family's apps that one connected (the note `appsChanged`
        // with its bundle identifier); empty: nobody is told.
        std::function<void(const std::string& note, const std::string& object)> tell;
        // How a caller's signature is read; empty: realSignature. Tests hand
        // in a fixed answer.
        std::function<std::optional<Signature>(const Caller&)> checker;
    };

    explicit OTTrust(Inputs inputs);

    // The bytes signed for a program.
    static std::string signedMessage(std::string_view identifier, std::string_view team, std::string_view digest);
    // The maker's key: the setting when it holds 32 Base64 bytes, else built in.
    std::vector<std::uint8_t> makerKey() const;

    // The signature beside the caller's program, checked under makerKey().
    std::optional<Signature> realSignature(const Caller& caller) const;
    std::optional<App> ostrelApp(const std::optional<Caller>& caller) const;
    std::optional<App> verifiedApp(const std::optional<Caller>& caller) const;
    bool isOstrelApp(int pid) const;
    bool isOstrelProgram(const std::string& path) const;

    static std::optional<std::string> name(const std::string& bundleID);
    static std::optional<std::string> nameOfID(const std::string& id);

    bool isTurnedOff(const std::string& bundleID) const;
    void setTurnedOff(const std::string& bundleID, bool off) const;
    bool hasConnected(const std::string& bundleID) const;
    void setConnected(const std::string& bundleID, bool connected) const;

    // The process at the other end of a connected Unix-domain socket, as a
    // caller: SO_PEERCRED's pid, which must run as this user and must have
    // started no later than `connectedTicks` (the boot clock, in ticks, read
    // just before connecting); a later start means the pid was reused.
    static std::optional<Caller> socketPeer(int socket, std::uint64_t connectedTicks);
    // Now on the clock /proc/<pid>/stat counts start times in.
    static std::uint64_t bootTicks();
    // A process's start time; nothing when it is gone.
    static std::optional<std::uint64_t> startTicks(int pid);

private:
    std::vector<std::string> list(const char* key) const;
    void writeList(const char* key, const std::string& bundleID, bool present) const;

    Inputs inputs_;
};

}  // namespace family
