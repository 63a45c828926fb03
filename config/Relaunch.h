#pragma once
// Starting the app again after a language change. The new process is started
// from an argument vector by exec, never through a shell: the executable's
// path is data, whatever characters it holds.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Relaunch {

// Starts `executable` with `arguments` (no shell) in a detached grandchild
// after `delay`; the caller does not wait for it. False when it could not fork.
bool launchDetached(const std::string& executable, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds delay);

// How a relaunch starts the new process and ends this one, as the caller
// hands them in. Empty: launchDetached a second later (so the quitting app
// has released its single-instance socket), and exit(0).
using Launcher = std::function<void(const std::string& executable,
                                    const std::vector<std::string>& arguments)>;
struct Hooks {
    Launcher launch;
    std::function<void()> terminate;
};

// Starts this program again (its own executable, no arguments), then ends
// this process.
void reopen(const Hooks& hooks = {});

}  // namespace Relaunch
