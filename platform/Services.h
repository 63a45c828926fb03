#pragma once
// The one bundle of outside services a run works with: its places, its
// defaults store, its secret store, its child-process runner, its Trash and
// its clock. The app and the command-line tools build it in one place at
// start and install it with one call; demo mode puts a whole other bundle in
// place with one call too, and a test does so for a scope. Nothing below
// reads HOME or keeps a setter of its own.
//
//   platform::installServices(platform::Services::fromProcess());  // at start
//   platform::ScopedServices scoped(variant);                       // a test
//
// Members are shared, so a copy of the bundle (a variant of the current one
// with one service replaced) shares the other objects. Installing is for the
// start of a run, or a moment when no other thread is using the services:
// what a reader was handed stays alive, but it may be the old bundle's.

#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/Ids.h"
#include "platform/Process.h"
#include "platform/Result.h"
#include "platform/SecretStore.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// How an item is moved out of the way: the desktop's Trash unless demo mode
// moves items into a folder of its own (the clean-up library has both).
class Trasher {
public:
    virtual ~Trasher() = default;
    // Moves the item and returns where it now is.
    virtual Result<std::string> trash(const std::string& path) = 0;
    // Whether `path` lies where this trasher puts items. Items outside every
    // Trash are only ever moved back when their trasher holds them.
    virtual bool holds(const std::string& path) const = 0;
};

// Where the app's GitHub client sends its requests: GitHub's own web site
// and API, unless demo mode or a test points them at a stand-in.
struct GitHubAddresses {
    static constexpr const char* publicWeb = "https://github.com";
    static constexpr const char* publicAPI = "https://api.github.com";
    std::string web = publicWeb;  // no trailing slash
    std::string api = publicAPI;
};

// The suite the family's apps share, in every user's defaults folder.
inline constexpr const char* familySuiteName = "com.ostrel.shared";

struct Services {
    Environment environment;
    std::shared_ptr<Defaults> defaults;        // the app's general store
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<ProcessRunner> processes;
    std::shared_ptr<Trasher> trash;            // null: the desktop's Trash
    std::function<TimePoint()> clock;          // the present moment
    GitHubAddresses github;
    // Variables every run of the versions tool gets on top of the app's own:
    // a harness's vault grant, or the demo's; empty: none.
    std::map<std::string, std::string> versionsTool;
    // The family's shared suite: the status and e-mail the menu-bar app
    // shows, the screen columns the family's apps claim.
    std::shared_ptr<Defaults> familySuite;
    // Tells the family's other apps something on the session bus (a note and
    // its object); empty: they are told nothing (the demo keeps to itself).
    std::function<void(const std::string& note, const std::string& object)> tellFamily;

    // The real ones: places from this process's variables, the standard
    // defaults domain, the desktop's Secret Service, real child processes,
    // the desktop's Trash, the system clock, GitHub's own addresses, the
    // family's shared suite and the session bus.
    static Services fromProcess();
};

// The bundle of this run: Services::fromProcess() (with the environment in
// place) until one is installed.
const Services& services();

// A copy of the bundle of this run with the environment in place now (a
// test's scoped home, say), to vary and install.
Services inPlace();

// Makes `services`, its environment included, the bundle of this run.
void installServices(Services services);

// Puts `services`, its environment included, in place for the guard's life,
// then the previous bundle and environment back.
class ScopedServices {
public:
    explicit ScopedServices(Services services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    std::shared_ptr<const Services> previous_;
    ScopedEnvironment environment_;
};

}  // namespace platform
