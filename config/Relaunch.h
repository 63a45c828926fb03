#pragma once
// Starting the app again after a language change. The new process is started
// from an argument vector by exec, never through a shell: the executable's
// path is data, whatever characters it holds.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Relaunch {

// Relaunches the app about a second after it has quit, then asks the app to
// terminate through the hook the app installed (exit(0) when none).
void reopen();
void setTerminateHook(std::function<void()> hook);

// Starts `executable` with `arguments` (no shell) in a detached grandchild
// after `delay`; the caller does not wait for it. False when it could not fork.
bool launchDetached(const std::string& executable, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds delay);

// Receives the relaunch (executable, arguments) instead of starting it.
using Launcher = std::function<void(const std::string& executable,
                                    const std::vector<std::string>& arguments)>;
void setLauncherForTesting(Launcher launcher);  // empty: the real launcher

}  // namespace Relaunch
