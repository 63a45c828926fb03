#pragma once
// Turns the app towards the demo sandbox for the rest of the process: one
// bundle of services in which the support folder (journal, caches), the
// settings folder (the general and background defaults, the language, their
// lock files), the Trash, the secrets (in memory) and the home that paths are
// shown against all lie in the sandbox, installed with one call; a vault
// grant handed to the app in its environment is dropped so nothing started
// from the demo reaches a real account (one naming a vault on this computer
// goes to the versions tool alone, DemoVersions.h). The account lives in
// memory and starts signed out. GitHub is signed in from memory and pointed
// at a loopback port where nothing answers; so is the update feed. Nothing is
// restored: the process ends in demo mode, and the sandbox goes with it.

#include "app/shell/DemoProjects.h"
#include "platform/Result.h"
#include "platform/Services.h"

#include <string>

namespace shell {

inline constexpr const char* demoSuite = "com.ostrel.zoru.demo";
inline constexpr const char* demoGitHubToken = "demo";
inline constexpr const char* demoGitHubBase = "http://127.0.0.1:9";
inline constexpr const char* demoUpdateFeed = "http://127.0.0.1:9/updates/zoru.json";

// The demo's bundle: the installed one with every store above replaced. The
// data folder stays the user's: the space history is read from it, and the
// demo never records one.
platform::Services demoServices(const DemoProjects& sandbox);

void enterDemo(const DemoProjects& sandbox);

// Demo mode's first step, taken before anything opens a settings file (the
// standard domain and the suites keep the folder they were first opened in):
// removes the sandboxes that killed or crashed demos left, makes this run's
// sandbox and enters it. The language the user chose comes along, read from
// the user's settings and written into the sandbox's. The demo's own start-up
// gets the same sandbox from `DemoProjects::makeBase`.
platform::Result<DemoProjects> startDemo();

// How to leave the demo, for its window: the menu's Quit with its shortcut,
// and that quitting removes the demo's files.
std::string quitHint();

}  // namespace shell
