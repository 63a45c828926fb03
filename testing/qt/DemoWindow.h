#pragma once
// The whole main window on the demo's sample projects, in the test's own
// process: the sandbox made under a fake home, the app's places and Trash
// pointed into it, motion stilled, the interface in English. A fixture
// inherits `DemoWindow` beside its gtest base, calls `makeSandbox()` in SetUp
// and `leaveSandbox()` in TearDown.

#include "app/shell/DemoProjects.h"
#include "language/L.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "ui/model/WindowSources.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class MainWindowController;

namespace testing_support {

class DemoWindow {
protected:
    // Makes the sandbox and points the app at it; a fatal test failure when
    // the sandbox cannot be made.
    void makeSandbox();
    // Puts the app's places back and removes the sandbox; a second call does
    // nothing.
    void leaveSandbox();

    // Runs the event loop until `done` answers true or `ms` pass; its last answer.
    static bool waitFor(const std::function<bool()>& done, int ms = 120'000);
    // Starts a scan and waits for it, then for the folders it left unmeasured
    // to be measured and their sizes to reach the views (a turn later).
    static void scanAndSettle(MainWindowController& main);

    FakeHome home;
    std::unique_ptr<DemoProjects> sandbox;
    std::unique_ptr<ScopedSandbox> onSandbox;
    L::ScopedLanguageForTesting en{false};
};

// The window's sources: this computer's (the fake home's), scanning the
// sandbox's folders, and with `demo` set up as demo mode sets them up (its
// build folder, no tool caches, no records, no program holding a folder).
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
