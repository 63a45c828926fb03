#pragma once
// Tests that need a tool or a facility of the machine (lsof, trash-cli, a
// second mount). On a developer's machine a missing one skips the test with
// its reason; in CI (CI=true) the install script provides them all, so a
// missing one fails the test instead of letting it pass unrun.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

inline bool inCI() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace testing_support

// Usable in a test body or in SetUp(): either way the test stops there.
#define OZ_NEEDS(condition, what)                                                   \
    do {                                                                            \
        if (!(condition)) {                                                         \
            if (::testing_support::inCI()) FAIL() << (what) << " (required in CI)"; \
            GTEST_SKIP() << (what);                                                 \
        }                                                                           \
    } while (false)
