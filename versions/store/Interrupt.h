#pragma once
// Ctrl+C, a closed terminal or a plain kill while a tool runs. install()
// blocks SIGINT, SIGTERM and SIGHUP in the calling thread (so in every thread
// started after it; children get a clean mask when they start) and hands them
// to a watcher thread. On the first one the watcher asks the run to stop
// through stopToken(), ends the child processes with their process groups,
// and gives the run `grace` to wind down by itself (a transfer ends through
// the token, a half-made repository is put away). After that, or at once on
// a second signal, it removes the work folder and ends the process with
// status 128 + the signal's number, as a shell reports it. A signal from the
// parent process during the grace is the first one passed on, not a second.

#include <chrono>
#include <stop_token>

namespace Interrupt {

// Call once, from main, before any other thread starts.
void install(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

// Asked for on the first signal; never asked without install().
std::stop_token stopToken();

// 128 + the signal that arrived; 0 while none has.
int exitStatus();

// Sends SIGTERM to every child of this process and its process group.
void endChildren();

}  // namespace Interrupt
