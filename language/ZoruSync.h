#pragma once
// The calls the core makes into settings sync: "local data that is synced
// has changed", and "these are the project folders of the newest scan". The
// sync engine, when there is one, plugs in with the hooks and decides what to
// do (it owns the debounce and which of the folders it records). Without an
// engine both calls do nothing. They never fail.

#include <functional>
#include <string>
#include <vector>

namespace ZoruSync {

void changed();

// Installs the engine's handler (empty: no engine). The hook runs on the
// thread that calls `changed()`, which is the main thread.
void setChangedHook(std::function<void()> hook);

// The folders of all projects of an applied scan, in the scan's order.
void noteProjects(const std::vector<std::string>& folders);
void setNoteProjectsHook(std::function<void(const std::vector<std::string>&)> hook);

}  // namespace ZoruSync
