#pragma once
// Parallel loops over indexed result slots: iteration i writes slot i, so the
// results come out in a fixed order whatever the timing.

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

// Runs body(0) .. body(count-1) on up to `workers` threads (0: the machine's
// cores) and returns when all are done. body must be safe to run concurrently.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                 unsigned workers = 0);

template <class T, class F>
std::vector<T> parallelMap(std::size_t count, F&& make, unsigned workers = 0) {
    std::vector<T> slots(count);
    parallelFor(count, [&](std::size_t i) { slots[i] = make(i); }, workers);
    return slots;
}

unsigned hardwareThreads();

}  // namespace platform
