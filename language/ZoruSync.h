#pragma once
// The calls the core makes into settings sync: "local data that is synced
// has changed", and "these are the project folders of the newest scan". The
// owner of the sync engine (app/) fills them and hands them to whoever makes
// such changes; the engine decides what to do (it owns the debounce and which
// of the folders it records). Empty, as in demo mode or without an engine,
// both calls do nothing. They never fail.
//
// Threads: called on the main thread, and the engine's handlers run there.

#include <functional>
#include <string>
#include <vector>

namespace ZoruSync {

struct Notes {
    std::function<void()> onChanged;
    // The folders of all projects of an applied scan, in the scan's order.
    std::function<void(const std::vector<std::string>&)> onProjects;

    void changed() const {
        if (onChanged) onChanged();
    }
    void noteProjects(const std::vector<std::string>& folders) const {
        if (onProjects) onProjects(folders);
    }
};

}  // namespace ZoruSync
