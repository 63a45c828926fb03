#include "language/ZoruSync.h"

#include <mutex>

namespace ZoruSync {

namespace {
std::mutex hookMutex;
std::function<void()> changedHook;
}  // namespace

void changed() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = changedHook;
    }
    if (hook) hook();  // outside the lock: the engine may call back in
}

void setChangedHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex);
    changedHook = std::move(hook);
}

}  // namespace ZoruSync
