/*
 * Holds one process-wide hook for each of the two sync notices and calls it when the notice is
 * given. A mutex guards both hooks; a notice with no hook set does nothing.
 */
#include "language/ZoruSync.h"

#include <mutex>

namespace ZoruSync {

namespace {
std::mutex hookMutex;
std::function<void()> changedHook;
std::function<void(const std::vector<std::string>&)> projectsHook;
}  // namespace

void changed() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        // Calling a copy lets another thread replace the hook meanwhile; the replaced one may
        // therefore still be running after the setter returns.
        hook = changedHook;
    }
    if (hook) hook();  // outside the lock: the engine may call back in
}

void setChangedHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex);
    changedHook = std::move(hook);
}

void noteProjects(const std::vector<std::string>& folders) {
    std::function<void(const std::vector<std::string>&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = projectsHook;
    }
    if (hook) hook(folders);
}

void setNoteProjectsHook(std::function<void(const std::vector<std::string>&)> hook) {
    std::lock_guard lock(hookMutex);
    projectsHook = std::move(hook);
}

}  // namespace ZoruSync
