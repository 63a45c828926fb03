#pragma once
// Turns the app towards the demo sandbox for the rest of the process: one
// bundle of services in which the support folder (journal, caches), the
// Trash, the general and background defaults (the demo suite, with its
// bytes-freed total reset), the secrets (in memory) and the home that paths
// are shown against all lie in the sandbox, installed with one call; a vault
// grant handed to the app in its environment is dropped so nothing started
// from the demo reaches a real account (one naming a vault on this computer
// goes to the versions tool alone, DemoVersions.h). GitHub is signed in from
// memory and pointed at a loopback port where nothing answers. Nothing is
// restored: the process ends in demo mode.

#include "app/shell/DemoProjects.h"
#include "platform/Services.h"

namespace shell {

inline constexpr const char* demoSuite = "com.ostrel.zoru.demo";
inline constexpr const char* demoGitHubToken = "demo";
inline constexpr const char* demoGitHubBase = "http://127.0.0.1:9";

// The demo's bundle: the installed one with every store above replaced. The
// space history stays in the data folder, as outside the demo.
platform::Services demoServices(const DemoProjects& sandbox);

void enterDemo(const DemoProjects& sandbox);

}  // namespace shell
