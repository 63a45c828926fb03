#pragma once
// The main window's sources for tests on the demo sandbox: this computer's
// (the fake home's), scanning the sandbox's folders, and with `demo` set up
// as demo mode sets them up (its build folder, no tool caches, no records,
// no program holding a folder).

#include "app/shell/DemoProjects.h"
#include "ui/window/state/WindowSources.h"

#include <memory>
#include <mutex>
#include <optional>

namespace testing_support {

inline WindowSources sandboxSources(const DemoProjects& sandbox, bool demo) {
    WindowSources s = WindowSources::system(platform::inPlace());
    s.roots = [roots = sandbox.roots()] { return roots; };
    if (demo) {
        s.derivedData = [derived = sandbox.derivedData()] { return derived; };
        s.toolCaches = false;
        s.keepsRecords = false;
        s.openFiles = nullptr;
    }
    return s;
}

// Docker that answers `leftovers` until cleared, then nothing left; never run.
inline void fixedDocker(WindowSources& s, Docker::Leftovers leftovers) {
    struct Known {
        std::mutex mutex;
        Docker::Leftovers leftovers;
    };
    auto known = std::make_shared<Known>();
    known->leftovers = leftovers;
    s.docker = [known](std::stop_token) {
        std::lock_guard lock(known->mutex);
        return std::optional<Docker::Leftovers>(known->leftovers);
    };
    s.clearDocker = [known] {
        std::lock_guard lock(known->mutex);
        known->leftovers = Docker::Leftovers{0, 0};
        return true;
    };
}

}  // namespace testing_support
