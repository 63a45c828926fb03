#pragma once
// The one call the core makes into settings sync: "local data that is synced
// has changed". The sync engine, when there is one, plugs in with
// `setChangedHook` and schedules a pass (it owns the debounce). Without an
// engine `changed()` does nothing. It never fails.

#include <functional>

namespace ZoruSync {

void changed();

// Installs the engine's handler (empty: no engine). The hook runs on the
// thread that calls `changed()`, which is the main thread.
void setChangedHook(std::function<void()> hook);

}  // namespace ZoruSync
