#pragma once
// The versions tool in demo mode. The demo keeps versions of its sample
// projects only in a vault on this computer: a harness that starts the app
// with a grant (OSTREL_GIT_GRANT) naming a loopback vault service (the
// emulator) gets the design-tokens versions; any other grant is dropped, so
// nothing started from the demo reaches a real account. What the tool moves
// out of the way goes to the sandbox's Trash, and its cache lies in the
// sandbox's support folder.

#include "app/shell/DemoProjects.h"
#include "git/OstrelGit.h"

#include <functional>
#include <string>

namespace shell {

// The tool's extra environment for the demo, from the app's variables as
// `variable` gives them: always the sandbox's home, XDG folders, cache and
// Trash, with no way to the session's keyring or the vault app; the grant
// only when its file names a vault service on this computer (http or https
// to localhost, 127.0.0.0/8 or [::1]).
OstrelGit::Variables demoVersionsEnvironment(const DemoProjects& sandbox,
                                             const std::function<const char*(const char*)>& variable);

// Whether the demo's tool has a vault of its own to keep versions in.
bool keepsVersions(const OstrelGit::Variables& environment);

}  // namespace shell
