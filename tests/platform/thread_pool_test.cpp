/*
 * Runs parallelFor and parallelMap with bodies that mostly sleep for short, varied times, so that
 * they overlap and finish out of index order. Bodies report to a Concurrency counter as they enter
 * and leave, and the test reads it once the call has returned. The checks cover result order, the
 * worker limit, the return of exceptions to the caller, nested loops and the reuse of threads from
 * one loop to the next.
 */
#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts the bodies running at once, and the most seen together.
struct Concurrency {
    std::atomic<int> active{0};
    std::atomic<int> most{0};

    void enter() {
        // The value from the increment itself is kept, since a second read of active could already
        // include other threads.
        int now = ++active;
        int seen = most.load();
        // Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen
        // 1, if another thread stores 4 first, seen becomes 4 and the loop ends without lowering
        // it.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --active; }
};

// Sleeps from 0 to maxMicros - 1 microseconds; maxMicros must be above zero because it is a
// divisor. The generator is local and seeded from the index, so threads share nothing and the
// pauses asked for repeat from run to run.
void randomPause(std::size_t seed, int maxMicros) {
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 17u);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % maxMicros));
}

class ParallelForWorkers : public ::testing::TestWithParam<unsigned> {};

TEST_P(ParallelForWorkers, ResultsLandInIndexOrderAndEachIndexRunsOnce) {
    const unsigned workers = GetParam();
    const std::size_t count = 400;
    // Atomic counters, so that an index wrongly run by two threads at once would still be counted
    // twice.
    std::vector<std::atomic<int>> runs(count);
    Concurrency concurrency;

    auto results = platform::parallelMap<std::string>(
        count,
        [&](std::size_t i) {
            concurrency.enter();
            ++runs[i];
            randomPause(i, 800);
            concurrency.leave();
            return "item " + std::to_string(i);
        },
        workers);

    ASSERT_EQ(results.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(results[i], "item " + std::to_string(i));
        EXPECT_EQ(runs[i].load(), 1) << "index " << i;
    }
    // Zero workers asks for the default, so the limit to hold is the hardware thread count.
    unsigned bound = workers == 0 ? platform::hardwareThreads() : workers;
    EXPECT_LE(concurrency.most.load(), static_cast<int>(bound));
    if (bound > 1) {
        EXPECT_GT(concurrency.most.load(), 1) << "the loop never ran in parallel";
    }
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, ParallelForWorkers, ::testing::Values(0u, 1u, 2u, 3u, 8u, 32u),
                         ::testing::PrintToStringParamName());

TEST(ParallelFor, OneWorkerRunsOnTheCallingThreadInOrder) {
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    platform::parallelFor(
        50,
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // A plain vector without a lock is enough only because one worker keeps all bodies on
            // the calling thread.
            order.push_back(i);
        },
        1);
    std::vector<std::size_t> expected(50);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(ParallelFor, NothingToDoCallsNothing) {
    bool called = false;
    platform::parallelFor(0, [&](std::size_t) { called = true; }, 4);
    EXPECT_FALSE(called);
}

class ParallelForFailure : public ::testing::TestWithParam<unsigned> {};

// The error comes back on the calling thread, and only once no body is
// running any more: the caller may then free what the bodies were using.
TEST_P(ParallelForFailure, FirstErrorIsRethrownAfterEveryBodyHasStopped) {
    Concurrency concurrency;
    std::atomic<int> started{0};
    auto body = [&](std::size_t i) {
        concurrency.enter();
        ++started;
        randomPause(i, 2000);
        concurrency.leave();
        // Thrown after leave(), so the failing body does not itself hold active above zero in the
        // check below.
        if (i == 37) throw std::runtime_error("failed at 37");
    };

    try {
        platform::parallelFor(300, body, GetParam());
        FAIL() << "no exception came back";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "failed at 37");
    }
    EXPECT_EQ(concurrency.active.load(), 0);
    int startedAtReturn = started.load();
    // Far longer than the longest pause of 2 ms, so a body still waiting to start would show up in
    // the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(started.load(), startedAtReturn) << "a body started after the call returned";
    // With one worker the indices run in order, so 38 bodies start, 0 to 37; with more, some
    // others may already be under way.
    EXPECT_LT(startedAtReturn, 300) << "iterations after the failure were not skipped";
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, ParallelForFailure, ::testing::Values(1u, 4u, 16u),
                         ::testing::PrintToStringParamName());

TEST(ParallelFor, WhenEveryBodyThrowsExactlyOneErrorComesBack) {
    Concurrency concurrency;
    auto body = [&](std::size_t i) {
        concurrency.enter();
        randomPause(i, 500);
        concurrency.leave();
        throw std::out_of_range("slot " + std::to_string(i));
    };
    // Only the type is checked, because which slot fails first depends on timing.
    EXPECT_THROW(platform::parallelFor(64, body, 8), std::out_of_range);
    EXPECT_EQ(concurrency.active.load(), 0);
}

// A scan runs loops inside the bodies of other loops; with every pool thread
// taken by the outer loop the inner ones must still finish.
TEST(ParallelFor, NestedLoopsFinishWithCorrectResults) {
    const std::size_t outer = 24;
    const std::size_t inner = 40;
    auto sums = platform::parallelMap<std::size_t>(
        outer,
        [&](std::size_t o) {
            auto parts = platform::parallelMap<std::size_t>(inner, [&](std::size_t i) {
                // The seed differs for each pair: outer 2 and inner 5 give 85.
                randomPause(o * inner + i, 300);
                return o * 1000 + i;
            });
            std::size_t sum = 0;
            for (std::size_t p : parts) sum += p;
            return sum;
        },
        4);
    for (std::size_t o = 0; o < outer; ++o) {
        // Outer 2 expects 2 * 1000 * 40 + 40 * 39 / 2 = 80780, so a lost or mixed-up inner result
        // changes the sum.
        EXPECT_EQ(sums[o], o * 1000 * inner + inner * (inner - 1) / 2) << "outer " << o;
    }
}

// Many small loops one after another, as a scan does: the kept threads must
// pick up each new loop, whatever is left over from the previous ones.
TEST(ParallelFor, ManySmallLoopsInARow) {
    for (std::size_t round = 0; round < 300; ++round) {
        auto values = platform::parallelMap<std::size_t>(5, [&](std::size_t i) { return round + i; }, 4);
        // Values depend on the round, so a result left from an earlier loop is noticed: round 7
        // expects 7 to 11.
        for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], round + i);
    }
}

}  // namespace
