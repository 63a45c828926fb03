#pragma once
// One desktop keyring serves every test of a run, and the tools keep their
// connection under one fixed name in it: a test that saves that item while
// another removes it would see the other's doing. Such tests take turns
// through this lock, held for the test's life. It lives in the run's own
// runtime folder, beside the keyring it guards.

#include "platform/FileLock.h"

#include <cstdlib>
#include <string>

namespace testing_support {

inline platform::FileLock keptConnectionTurn() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    return platform::FileLock(std::string(run && *run ? run : "/tmp") + "/oz-tests-kept-connection.lock");
}

}  // namespace testing_support
