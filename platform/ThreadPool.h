#pragma once
// Parallel loops over indexed result places: iteration i writes place i, so
// the results come out in a fixed order whatever the timing. (No name here is
// "slots": Qt code includes this header, and Qt makes that word a macro.)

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
    std::vector<T> places(count);
    parallelFor(count, [&](std::size_t i) { places[i] = make(i); }, workers);
    return places;
}

unsigned hardwareThreads();

}  // namespace platform
