// The wake watch against a stand-in of logind on the test's session bus.

#include "platform/Wake.h"
#include "testing/LogindEmulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::WakeWatch;
using testing_support::LogindEmulator;
using namespace std::chrono_literals;

namespace {

TEST(WakeWatch, OnlyLogindsResumeCountsAsAWake) {
    const std::string bus = LogindEmulator::busAddress();
    if (bus.empty()) GTEST_SKIP() << "no D-Bus session bus";
    LogindEmulator logind;
    ASSERT_TRUE(logind.ownName());
    std::atomic<int> wakes{0};
    WakeWatch watch([&] { ++wakes; }, bus);
    ASSERT_TRUE(watch.active());

    // Signals from one sender arrive in order: had going to sleep counted, or
    // had the stranger's copy got through, the count would pass one.
    ASSERT_TRUE(LogindEmulator::announceAsStranger(false));
    ASSERT_TRUE(logind.announce(true));
    ASSERT_TRUE(logind.announce(false));
    for (int i = 0; i < 500 && wakes == 0; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(wakes, 1);
}

TEST(WakeWatch, WithoutABusItStaysInactive) {
    WakeWatch watch([] {}, "unix:path=/nonexistent/bus");
    EXPECT_FALSE(watch.active());
}

}  // namespace
