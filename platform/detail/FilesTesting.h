#pragma once
// Test-only hook into the atomic writer: runs between the temporary file being
// written and the rename over the target, so a test can crash there.

#include <functional>

namespace platform::files::detail {
extern std::function<void()> beforeRenameForTesting;
}
